/*
 * Copies a DLL's headers and sections from the bytes of its file into fresh memory, patches them
 * for the address where they landed, and fills the import slots with what the resolver returns.
 * The constructor does all of it in a fixed order, and the sections get their final protection
 * last because the steps before still write to them. Afterwards EntryPoint and Export only look
 * things up in the mapped memory. Addresses within the image count from its base, and they are
 * checked by Slice, which throws BadImage for a range that does not fit.
 */
#include "runtime/dll_image.h"

#include <sys/mman.h>

#include <algorithm>
#include <cstring>
#include <string>

namespace machine {
namespace {

constexpr uint16_t DOS_SIGNATURE = 0x5A4D;
constexpr uint32_t DOS_HEADER_LINK = 0x3C;
constexpr uint32_t PE_SIGNATURE = 0x4550;
constexpr uint16_t MACHINE_I386 = 0x14C;
constexpr uint16_t FILE_IS_DLL = 0x2000;
constexpr uint16_t PE32_MAGIC = 0x10B;
constexpr uint32_t PAGE_BYTES = 4096;

constexpr uint32_t SECTION_EXECUTE = 0x20000000;
constexpr uint32_t SECTION_WRITE = 0x80000000;
constexpr uint32_t IMPORT_BY_ORDINAL = 0x80000000;

// A relocation is 16 bits: its type above its offset in the page.
constexpr unsigned RELOCATION_TYPE_SHIFT = 12;
enum { RELOCATION_PADDING = 0, RELOCATION_WORD = 3 };

enum { EXPORT_DIRECTORY = 0, IMPORT_DIRECTORY = 1, RELOCATION_DIRECTORY = 5 };

struct FileHeader {
    uint32_t signature;
    uint16_t machine, sectionCount;
    uint32_t unused[3];
    uint16_t optionalHeaderBytes, characteristics;
};

struct Section {
    char name[8];
    uint32_t size, address, fileSize, fileOffset;
    uint32_t unused[3];
    uint32_t characteristics;
};

struct RelocationBlock {
    uint32_t page, bytes;
};

struct ImportedLibrary {
    uint32_t names;
    uint32_t unused[2];
    uint32_t libraryName, addresses;
};

struct ExportTables {
    uint32_t unused[6];
    uint32_t nameCount, addresses, names, ordinals;
};

template <class Byte>
std::span<Byte> Slice(std::span<Byte> bytes, uint32_t offset, uint32_t size) {
    // The size is compared with what remains, as offset + size could wrap round. With 100 bytes,
    // offset 40 and size 0xFFFFFFF0 the sum would be 24, but only 60 bytes remain, so it throws.
    // The offset is tested first, or the subtraction itself could wrap.
    if (offset > bytes.size() || size > bytes.size() - offset)
        throw BadImage("it is cut short, or points outside itself");
    return bytes.subspan(offset, size);
}

template <class T>
T ReadFrom(std::span<const uint8_t> bytes, uint32_t offset) {
    T value;
    // Copied rather than cast, since nothing aligns the offsets that a file contains.
    std::memcpy(&value, Slice(bytes, offset, sizeof value).data(), sizeof value);
    return value;
}

}  // namespace

DllImage::Mapping::~Mapping() {
    if (!bytes.empty()) munmap(bytes.data(), bytes.size());
}

DllImage::DllImage(std::span<const uint8_t> file, const ImportResolver& resolve) {
    struct OptionalHeader {
        uint16_t magic, linkerVersion;
        uint32_t unusedSizes[3], entryPoint, unusedBases[2], preferredBase, sectionAlignment;
        uint32_t unusedVersions[5], imageBytes, headerBytes, unusedSettings[8];
        Directory directories[16];
    };
    // The struct is filled straight from the file, so padding would shift its fields: 96 bytes of
    // settings, then 16 directories of 8 bytes each.
    static_assert(sizeof(OptionalHeader) == 224);

    if (ReadFrom<uint16_t>(file, 0) != DOS_SIGNATURE) throw BadImage("it is not a Windows image");
    const uint32_t start = ReadFrom<uint32_t>(file, DOS_HEADER_LINK);
    const auto header = ReadFrom<FileHeader>(file, start);
    const auto optional = ReadFrom<OptionalHeader>(file, start + sizeof header);
    if (header.signature != PE_SIGNATURE) throw BadImage("it is not a Windows image");
    if (header.machine != MACHINE_I386 || optional.magic != PE32_MAGIC)
        throw BadImage("it is not for the 32-bit x86");
    if (!(header.characteristics & FILE_IS_DLL)) throw BadImage("it is not a DLL");
    // Protection applies to whole pages, so two sections on one page could not have different
    // access.
    if (optional.sectionAlignment % PAGE_BYTES) throw BadImage("its sections share pages");
    entryPoint_ = optional.entryPoint;
    exports_ = optional.directories[EXPORT_DIRECTORY];

    // Never at the preferred base, so that the relocations are put to use.
    void* base = mmap(nullptr, optional.imageBytes, PROT_READ | PROT_WRITE,
                      MAP_PRIVATE | MAP_ANONYMOUS, -1, 0);
    if (base == MAP_FAILED) throw BadImage("there is no room for it");
    // From here on memory_ owns the pages. If a later step throws, its destructor unmaps them,
    // although that of DllImage does not run.
    memory_.bytes = {static_cast<uint8_t*>(base), optional.imageBytes};

    const auto load = [&](uint32_t address, uint32_t fileOffset, uint32_t size) {
        std::ranges::copy(Slice(file, fileOffset, size),
                          Slice(memory_.bytes, address, size).begin());
    };
    const auto forEachSection = [&](auto visit) {
        // The table follows the optional header, whose length the file states and which may differ
        // from the struct above.
        const uint32_t table = start + sizeof header + header.optionalHeaderBytes;
        for (unsigned i = 0; i < header.sectionCount; i++)
            visit(ReadFrom<Section>(file, table + i * sizeof(Section)));
    };
    load(0, 0, optional.headerBytes);
    forEachSection([&](const Section& section) {
        // The smaller size counts. With size 0x1234 and fileSize 0x400, 0x400 bytes are copied and
        // the rest keep the zeros of the new mapping; with fileSize 0x1400, the padding beyond
        // 0x1234 stays behind.
        load(section.address, section.fileOffset, std::min(section.size, section.fileSize));
    });
    Relocate(optional.directories[RELOCATION_DIRECTORY], optional.preferredBase);
    BindImports(optional.directories[IMPORT_DIRECTORY], resolve);
    forEachSection([&](const Section& section) {
        const int access = PROT_READ | (section.characteristics & SECTION_WRITE ? PROT_WRITE : 0) |
                           (section.characteristics & SECTION_EXECUTE ? PROT_EXEC : 0);
        const auto bytes = Slice(memory_.bytes, section.address, section.size);
        // Fails, among other reasons, when the section does not start on a page boundary.
        if (mprotect(bytes.data(), bytes.size(), access)) throw BadImage("a section is misplaced");
    });
}

template <class T>
T DllImage::Read(uint32_t address) const {
    return ReadFrom<T>(memory_.bytes, address);
}

void DllImage::Write(uint32_t address, uint32_t value) {
    std::memcpy(Slice(memory_.bytes, address, sizeof value).data(), &value, sizeof value);
}

// The view points into the mapping, so it must not outlive the image. A text without a final zero
// throws once Read passes the end of the image.
std::string_view DllImage::Text(uint32_t address) const {
    size_t length = 0;
    while (Read<char>(address + length)) length++;
    return {reinterpret_cast<const char*>(&memory_.bytes[address]), length};
}

void DllImage::Relocate(Directory relocations, uint32_t preferredBase) {
    if (relocations.size == 0) throw BadImage("it has no relocations");
    // Unsigned arithmetic also covers a base below the preferred one. With base 0x08000000 and
    // preferred base 0x10000000 the shift is 0xF8000000, and the word 0x10001234 wraps round to
    // 0x08001234.
    const uint32_t shift = reinterpret_cast<uintptr_t>(Base()) - preferredBase;
    for (uint32_t done = 0; done < relocations.size;) {
        const uint32_t start = relocations.address + done;
        const auto block = Read<RelocationBlock>(start);
        // A block counts its own header in its size. The lower limit also guarantees progress, as
        // a size of zero would keep the outer loop at the same block for ever.
        if (block.bytes < sizeof block || block.bytes > relocations.size - done)
            throw BadImage("a block of relocations has an impossible size");
        for (uint32_t at = sizeof block; at < block.bytes; at += sizeof(uint16_t)) {
            const uint16_t entry = Read<uint16_t>(start + at);
            // The entry 0x3A10 on page 0x2000 has type 3 and offset 0xA10, so the word at 0x2A10
            // is changed.
            const uint32_t address = block.page + entry % PAGE_BYTES;
            switch (entry >> RELOCATION_TYPE_SHIFT) {
                case RELOCATION_PADDING: break;
                case RELOCATION_WORD: Write(address, Read<uint32_t>(address) + shift); break;
                default: throw BadImage("it has a relocation of an unknown type");
            }
        }
        done += block.bytes;
    }
}

void DllImage::BindImports(Directory imports, const ImportResolver& resolve) {
    if (imports.size == 0) return;
    // An entry without a library name ends the list; the size of the directory serves only to tell
    // whether there are imports.
    for (uint32_t at = imports.address;; at += sizeof(ImportedLibrary)) {
        const auto library = Read<ImportedLibrary>(at);
        if (!library.libraryName) return;
        const std::string libraryName(Text(library.libraryName));
        // Two parallel arrays of 32-bit slots: names are read from one until a zero, and addresses
        // are written to the same positions in the other. The image's code calls through the
        // second.
        for (uint32_t slot = 0; const auto entry = Read<uint32_t>(library.names + slot);
             slot += 4) {
            if (entry & IMPORT_BY_ORDINAL)
                throw BadImage("it imports by ordinal from " + libraryName);
            const std::string name(Text(entry + sizeof(uint16_t)));  // after the hint
            const void* address = resolve(libraryName, name);
            if (!address) throw BadImage("unknown import " + name + " from " + libraryName);
            Write(library.addresses + slot, reinterpret_cast<uintptr_t>(address));
        }
    }
}

void* DllImage::EntryPoint() const { return Slice(memory_.bytes, entryPoint_, 1).data(); }

void* DllImage::Export(std::string_view name) const {
    // An image without an export directory gets zeroed tables, so the loop is skipped and the name
    // is reported as missing.
    const auto tables = exports_.size ? Read<ExportTables>(exports_.address) : ExportTables{};
    for (uint32_t i = 0; i < tables.nameCount; i++) {
        if (Text(Read<uint32_t>(tables.names + 4 * i)) != name) continue;
        // A name's position leads to its address through the ordinals. If name 2 has ordinal 5,
        // that is read at ordinals + 4 and the address at addresses + 20.
        const uint32_t ordinal = Read<uint16_t>(tables.ordinals + 2 * i);
        return Slice(memory_.bytes, Read<uint32_t>(tables.addresses + 4 * ordinal), 1).data();
    }
    throw BadImage("it does not export " + std::string(name));
}

}  // namespace machine
