/*
 * Supplies the GL core with zero-filled memory, with the drawable behind a context, and with
 * option bits from the registry. The core reaches memory and drawable through the OsInterface
 * record, whose functions go by the context's handle, so asking for the drawable needs a bound
 * one. The allocators all draw on GlobalAlloc, which is why one FreeBlock serves them.
 */
#include "icd/os_services.h"

#include <cstdlib>
#include <cstring>

#include "icd/context_handle.h"
#include "icd/drawable.h"

namespace kestrel {

void* AllocateBlock(size_t bytes) { return bytes ? GlobalAlloc(GPTR, bytes) : nullptr; }

void* AllocateBlockArray(size_t count, size_t size) {
    size_t bytes;
    // A product that overflows gives null, not a block that is too short.
    return __builtin_mul_overflow(count, size, &bytes) ? nullptr : AllocateBlock(bytes);
}

void* ReallocateBlock(void* block, size_t bytes) {
    void* moved = AllocateBlock(bytes);
    // On failure the old block stays valid and still belongs to the caller. With zero bytes the
    // block is freed, and null is then no failure.
    if (bytes && !moved) return nullptr;
    if (block && moved) std::memcpy(moved, block, Min<size_t>(GlobalSize(block), bytes));
    FreeBlock(block);
    return moved;
}

void FreeBlock(void* block) {
    if (block) GlobalFree(block);
}

namespace {

int DrawableSize(GLContext& ctx, int& width, int& height) {
    Drawable& drawable = *ctx.os.handle->drawable;
    // The window may have changed size since the last call, so the rectangle is read again first.
    RefreshClientRect(drawable);
    width = drawable.width;
    height = drawable.height;
    return width;
}

}  // namespace

OsInterface OsInterfaceFor(ContextHandle* handle) {
    return {
        .alloc = [](GLContext*, size_t bytes) { return AllocateBlock(bytes); },
        .allocArray = [](GLContext*, size_t n, size_t size) { return AllocateBlockArray(n, size); },
        .realloc = [](GLContext*, void* block, size_t n) { return ReallocateBlock(block, n); },
        .free = [](GLContext*, void* block) { FreeBlock(block); },
        .warning = DoNothing,
        .fatalError = [] { std::abort(); },
        .currentDrawable = [](GLContext& ctx) { return &ctx.os.handle->drawable->core; },
        .drawableSize = DrawableSize,
        .handle = handle,
        .handleDc = [](ContextHandle* served) { return served->dc; },
        .handleWindow = [](ContextHandle* served) { return served->window; },
    };
}

uint32_t ReadDriverOptions() {
    constexpr uint32_t DEFAULTS = OPTION_BUFFER_REGIONS;
    // Each keyword turns its option away from the default.
    constexpr struct {
        const char* name;
        const char* keyword;
        uint32_t option;
    } SWITCHES[] = {
        {"VO", "ON", OPTION_LOCAL_TEXTURES},
        {"ICDRegion", "OFF", OPTION_BUFFER_REGIONS},
        {"ICDFlip", "ON", OPTION_PAGE_FLIP},
    };
    constexpr DWORD VALUE_BYTES = 10;

    uint32_t options = DEFAULTS;
    HKEY key;
    // Without the key the defaults hold.
    if (RegOpenKeyExA(HKEY_CURRENT_CONFIG, "Display\\Settings", 0, KEY_READ, &key) != ERROR_SUCCESS)
        return options;
    for (const auto& [name, keyword, option] : SWITCHES) {
        char text[VALUE_BYTES + 1] = {};  // the data need not end in a zero
        DWORD bytes = VALUE_BYTES;
        const auto result =
            RegQueryValueExA(key, name, nullptr, nullptr, reinterpret_cast<BYTE*>(text), &bytes);
        // Data longer than 10 bytes makes the query fail and so leaves the default. The comparison
        // ignores case, so "off" for ICDRegion clears its bit and "on" for ICDFlip sets one.
        if (result == ERROR_SUCCESS && lstrcmpiA(text, keyword) == 0) options ^= option;
    }
    RegCloseKey(key);
    return options;
}

}  // namespace kestrel
