// A 32-bit Windows DLL, mapped into this process as the system's loader would map it.
#pragma once

#include <cstdint>
#include <functional>
#include <span>
#include <stdexcept>
#include <string_view>

namespace machine {

struct BadImage : std::runtime_error {
    using runtime_error::runtime_error;
};

// Null when there is no such import.
using ImportResolver = std::function<const void*(std::string_view library, std::string_view name)>;

// Everything here throws BadImage, saying what is wrong or missing.
class DllImage {
public:
    // Maps the sections, relocates them and binds the imports. No code of the image runs.
    DllImage(std::span<const uint8_t> file, const ImportResolver& resolve);

    void* Base() const { return memory_.bytes.data(); }
    std::span<const uint8_t> Bytes() const { return memory_.bytes; }
    void* EntryPoint() const;
    void* Export(std::string_view name) const;

private:
    struct Directory {
        uint32_t address, size;
    };

    struct Mapping {
        Mapping() = default;
        Mapping(const Mapping&) = delete;
        ~Mapping();

        std::span<uint8_t> bytes;
    };

    template <class T>
    T Read(uint32_t address) const;
    void Write(uint32_t address, uint32_t value);
    std::string_view Text(uint32_t address) const;

    void Relocate(Directory relocations, uint32_t preferredBase);
    void BindImports(Directory imports, const ImportResolver& resolve);

    Mapping memory_;
    uint32_t entryPoint_;
    Directory exports_;
};

}  // namespace machine
