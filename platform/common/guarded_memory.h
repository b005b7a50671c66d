// Memory between two inaccessible pages.
#pragma once

#include <cstddef>
#include <cstdint>

namespace machine {

inline constexpr size_t PAGE_BYTES = 4096;

template <class T>
constexpr T RoundUp(T value, size_t multiple) {
    return T((value + multiple - 1) / multiple * multiple);
}

// Which end of the block touches its guard page.
enum class Guard { START, END };

class GuardedMemory {
public:
    // Filled with zeros.
    GuardedMemory(size_t bytes, Guard guard, bool executable = false);
    ~GuardedMemory();
    GuardedMemory(const GuardedMemory&) = delete;
    GuardedMemory& operator=(const GuardedMemory&) = delete;

    // Null if the address space is used up.
    uint8_t* Bytes() const { return bytes_; }
    size_t ByteCount() const { return byteCount_; }

private:
    void* mapping_;
    size_t mappingBytes_;
    uint8_t* bytes_ = nullptr;
    size_t byteCount_;
};

}  // namespace machine
