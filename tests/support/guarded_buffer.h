// An array that ends (or starts) at an inaccessible page, so that one byte too many faults, even in
// generated code, which no sanitizer sees.
#pragma once

#include <algorithm>
#include <initializer_list>
#include <span>

#include "common/guarded_memory.h"

namespace test {

using machine::Guard;

template <class T = uint8_t>
class GuardedBuffer : private machine::GuardedMemory, public std::span<T> {
public:
    // Filled with zeros.
    explicit GuardedBuffer(size_t count, Guard guard = Guard::END)
        : GuardedMemory(count * sizeof(T), guard),
          std::span<T>(reinterpret_cast<T*>(Bytes()), count) {}

    explicit GuardedBuffer(std::span<const T> values, Guard guard = Guard::END)
        : GuardedBuffer(values.size(), guard) {
        std::ranges::copy(values, this->begin());
    }

    GuardedBuffer(std::initializer_list<T> values) : GuardedBuffer(std::span<const T>(values)) {}
};

}  // namespace test
