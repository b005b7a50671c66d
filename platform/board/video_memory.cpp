// Hands out video memory, non-local memory and system memory to surfaces.
#include "board/video_memory.h"

#include <sanitizer/asan_interface.h>
#include <sys/mman.h>
#include <unistd.h>

#include <algorithm>
#include <cstdio>
#include <cstdlib>
#include <map>

#include "common/machine_state.h"

namespace machine {
namespace {

// Keeps the books of video, non-local and system memory and gives each surface its pixels.
// AllocateStorage lays a surface out, reserves its place, then finds real memory for it: a file
// for tiled surfaces, the aperture for textures, guarded memory for the rest. ~Storage undoes
// whatever of that was done. VideoMemory's two maps hold plain pointers to surfaces that others
// own, and lookups by offset or by address go through them.
constexpr DisplayMode DEFAULT_MODE{800, 600, 32};
constexpr uint64_t LARGEST_SURFACE_BYTES = 256 << 20;
constexpr unsigned PLAIN_ROW_ALIGNMENT = 8;
constexpr uint32_t RUBBISH = 0x5BA53CC7;

struct Budget {
    unsigned total;
    unsigned used = 0;

    // The total can be set below what is in use; with 150 used of 100 this gives 0 instead of
    // wrapping.
    unsigned Free() const { return total - std::min(used, total); }
};

DisplayMode ModeFromEnvironment() {
    DisplayMode mode = DEFAULT_MODE;
    const char* text = std::getenv("KESTREL_DISPLAY");
    if (text && std::sscanf(text, "%dx%dx%d", &mode.width, &mode.height, &mode.bitsPerPixel) != 3)
        Stop("KESTREL_DISPLAY is \"%s\", not of the form 800x600x32", text);
    return mode;
}

// Gives the surface the size and pitch of whole tiles.
bool LayOutInTiles(Storage& storage, int width, int height, int bytesPerPixel) {
    if (std::max(width, height) > LINEAR_WINDOW_PIXELS) return false;
    // Two pitches are kept: videoPitch for the range reserved in video memory, rows.pitch for the
    // file that a linear window maps.
    storage.videoPitch = RoundUp(width * bytesPerPixel, TILE_ROW_BYTES);
    storage.rows = {nullptr, LinearWindowPitch(bytesPerPixel),
                    int(storage.videoPitch) / bytesPerPixel, RoundUp(height, TILE_ROWS),
                    bytesPerPixel};
    storage.bytes = storage.videoPitch * storage.rows.height;
    return storage.videoPitch / TILE_ROW_BYTES <= MAX_PITCH_IN_TILES;
}

bool LayOutInRows(Storage& storage, int width, int height, int bytesPerPixel) {
    // Multiplied in 64 bits, so that a huge size is refused rather than wrapped.
    if (uint64_t(width) * height * bytesPerPixel > LARGEST_SURFACE_BYTES) return false;
    storage.videoPitch = RoundUp(width * bytesPerPixel, PLAIN_ROW_ALIGNMENT);
    storage.rows = {nullptr, int(storage.videoPitch), width, height, bytesPerPixel};
    storage.bytes = RoundUp(storage.RowBytes(), TILE_BYTES);
    return true;
}

class VideoMemory final : public ChipBus {
public:
    VideoMemory() { SetMode(ModeFromEnvironment()); }

    void SetMode(DisplayMode newMode) {
        const auto [width, height, bits] = mode = newMode;
        if (std::min(width, height) < 1 || bits % 8 != 0 || bits < 8 || bits > 32 ||
            !LayOutInTiles(screen, width, height, bits / 8))
            Stop("the board has no mode %dx%dx%d", width, height, bits);
        screen.window = SCREEN_WINDOW;
        screen.rows.pixels = WindowAddress(SCREEN_WINDOW);
        // Surfaces of the previous mode may still exist, but are no longer found at their offsets;
        // ~Storage checks for that. The screen is put back at offset 0, which LocalStorageAt
        // relies on.
        local = {{0, &screen}};
        localBudget.used = screen.bytes;
    }

    // From the top down, away from the screen.
    bool PlaceLocally(Storage& storage) {
        if (storage.bytes > localBudget.Free()) return false;
        // Takes the first gap that is large enough. With 1000 bytes, the screen in 0-300 and a
        // surface in 900-1000, a request for 200 finds no room above the surface, then 600 bytes
        // below it, and lands at 700. Scattered gaps can fail a request even when the budget has
        // room.
        uint32_t gapEnd = VIDEO_MEMORY_BYTES;
        for (auto below = local.rbegin(); below != local.rend(); ++below) {
            if (gapEnd - (below->first + below->second->bytes) >= storage.bytes) {
                storage.offset = gapEnd - storage.bytes;
                local[storage.offset] = &storage;
                localBudget.used += storage.bytes;
                return true;
            }
            gapEnd = below->first;
        }
        return false;
    }

    std::optional<Plane> RenderTarget(uint32_t offset, unsigned pitchInTiles,
                                      unsigned bytesPerPixel) override {
        const Storage* storage = LocalStorageAt(offset);
        // Textures and plain surfaces are refused: their pixels do not lie in window rows.
        if (!storage || !storage->window || storage->window == TEXTURE_WINDOW) return {};
        const PixelRows& rows = storage->rows;
        if (offset % TILE_BYTES != 0 || storage->videoPitch != pitchInTiles * TILE_ROW_BYTES ||
            unsigned(rows.bytesPerPixel) != bytesPerPixel)
            return {};

        // With a pitch of 10 tiles, tile 23 is column 3 of tile row 2.
        const unsigned tile = (offset - storage->offset) / TILE_BYTES;
        const int x = tile % pitchInTiles * TILE_ROW_BYTES / bytesPerPixel;
        const int y = tile / pitchInTiles * TILE_ROWS;
        return Plane{rows.At(x, y), rows.pitch, rows.width - x, rows.height - y};
    }

    std::span<const uint8_t> LocalMemory(uint32_t offset) override {
        const Storage* storage = LocalStorageAt(offset);
        // Only textures have their pixels in the aperture at their offset.
        if (!storage || storage->window != TEXTURE_WINDOW) return {};
        return {ApertureBase() + offset, storage->offset + storage->bytes - offset};
    }

    std::span<const uint8_t> NonLocalMemory(uint32_t address) override {
        const auto* storage = FindAtOrBelow(plain, address);
        if (!storage || (*storage)->pool != Pool::NON_LOCAL) return {};
        return PlainSurfaceBytes(reinterpret_cast<void*>(address));
    }

    DisplayMode mode;
    Storage screen;
    std::map<uint32_t, Storage*> local;   // by offset
    std::map<uintptr_t, Storage*> plain;  // by address
    Budget localBudget{VIDEO_MEMORY_BYTES};
    Budget nonLocalBudget{0};
};

// On failure the descriptor stays in the storage, and ~Storage closes it.
uint8_t* MapPixelFile(Storage& storage) {
    storage.file = memfd_create("surface", MFD_CLOEXEC);
    if (storage.file < 0 || ftruncate(storage.file, storage.RowBytes()) != 0) return nullptr;
    void* pixels =
        mmap(nullptr, storage.RowBytes(), PROT_READ | PROT_WRITE, MAP_SHARED, storage.file, 0);
    return pixels == MAP_FAILED ? nullptr : static_cast<uint8_t*>(pixels);
}

}  // namespace

Storage::~Storage() {
    VideoMemory& memory = The<VideoMemory>();
    WithdrawFromWindow(*this);
    // A surface that never got a place has offset 0, where the screen is found, and one from an
    // earlier mode may find another in its place. Neither may give back bytes.
    if (pool == Pool::LOCAL && LocalStorageAt(offset) == this) {
        memory.local.erase(offset);
        memory.localBudget.used -= bytes;
        if (window == TEXTURE_WINDOW) ASAN_POISON_MEMORY_REGION(rows.pixels, bytes);
    }
    if (memory.plain.erase(reinterpret_cast<uintptr_t>(rows.pixels)) && pool == Pool::NON_LOCAL)
        memory.nonLocalBudget.used -= bytes;
    if (file >= 0) {
        if (rows.pixels) munmap(rows.pixels, RowBytes());
        close(file);
    }
}

std::unique_ptr<Storage> AllocateStorage(Pool pool, std::optional<LinearWindow> window, int width,
                                         int height, int bytesPerPixel) {
    VideoMemory& memory = The<VideoMemory>();
    auto storage = std::make_unique<Storage>();
    storage->pool = pool;
    storage->window = window;
    const bool tiled = window == COLOR_WINDOW || window == DEPTH_WINDOW;
    if (!(tiled ? LayOutInTiles : LayOutInRows)(*storage, width, height, bytesPerPixel)) return {};
    if (pool == Pool::LOCAL && !memory.PlaceLocally(*storage)) return {};
    // Only tested here; the budget is charged once the memory exists. PlaceLocally charges at
    // once, and ~Storage refunds that if the pixels then fail.
    if (pool == Pool::NON_LOCAL && storage->bytes > memory.nonLocalBudget.Free()) return {};

    uint8_t*& pixels = storage->rows.pixels;
    if (tiled) {
        pixels = MapPixelFile(*storage);
    } else if (window == TEXTURE_WINDOW) {
        pixels = ApertureBase() + storage->offset;
        // Pairs with the poisoning in ~Storage, which makes the use of a freed texture's bytes
        // show.
        ASAN_UNPOISON_MEMORY_REGION(pixels, storage->bytes);
    } else if ((pixels = storage->plainMemory.emplace(storage->bytes, Guard::END).Bytes())) {
        memory.plain[reinterpret_cast<uintptr_t>(pixels)] = storage.get();
        if (pool == Pool::NON_LOCAL) memory.nonLocalBudget.used += storage->bytes;
    }
    return pixels ? std::move(storage) : nullptr;
}

const Storage* LocalStorageAt(uint32_t offset) {
    // No null test is needed, as the screen is at or below every offset. An offset in a gap gives
    // null: 950 against a surface at 700 with 200 bytes is 250 in, past its end.
    const Storage* storage = *FindAtOrBelow(The<VideoMemory>().local, offset);
    return offset - storage->offset < storage->bytes ? storage : nullptr;
}

std::span<uint8_t> PlainSurfaceBytes(const void* address) {
    const auto key = reinterpret_cast<uintptr_t>(address);
    const auto* storage = FindAtOrBelow(The<VideoMemory>().plain, key);
    if (!storage) return {};
    const std::span<uint8_t> all((*storage)->rows.pixels, (*storage)->bytes);
    // An address past the end gives an empty span, as the distance is cut to the size.
    return all.subspan(std::min(key - reinterpret_cast<uintptr_t>(all.data()), all.size()));
}

unsigned TotalVideoMemory() { return The<VideoMemory>().localBudget.total; }

bool HasNonLocalMemory() { return The<VideoMemory>().nonLocalBudget.total != 0; }

ChipBus& Bus() { return The<VideoMemory>(); }

const Storage& Screen() { return The<VideoMemory>().screen; }

void SetScreenMode(DisplayMode mode) {
    The<VideoMemory>().SetMode(mode);
    FillPixels(Screen().rows, Screen().rows.Bounds(), 0);
}

ColorMasks ScreenMasks() {
    switch (CurrentDisplayMode().bitsPerPixel) {
        case 8: return RGB_332;
        case 16: return RGB_565;
        default: return RGB_888;
    }
}

void SpoilVideoMemory() {
    const auto spoil = [](const Storage* storage) {
        if (storage->pool == Pool::SYSTEM) return;
        FillPixels(storage->rows, storage->rows.Bounds(), storage == &Screen() ? 0 : RUBBISH);
    };
    // A local surface without a window is in both maps and is filled twice, to the same effect.
    for (const auto& [offset, storage] : The<VideoMemory>().local) spoil(storage);
    for (const auto& [address, storage] : The<VideoMemory>().plain) spoil(storage);
}

DisplayMode CurrentDisplayMode() {
    MachineLock lock;
    return The<VideoMemory>().mode;
}

void SetFreeVideoMemory(unsigned bytes) {
    MachineLock lock;
    Budget& budget = The<VideoMemory>().localBudget;
    // Sets what is free, not the whole: with 300 used, 200 gives a total of 500. TotalVideoMemory
    // then reports the lowered total too.
    budget.total = budget.used + std::min(bytes, VIDEO_MEMORY_BYTES - budget.used);
}

unsigned FreeVideoMemory() {
    // WindowAreaOf calls this with the machine lock held, so the lock must allow nested holds.
    MachineLock lock;
    return The<VideoMemory>().localBudget.Free();
}

unsigned VideoMemoryBytes() {
    MachineLock lock;
    return TotalVideoMemory();
}

void SetNonLocalMemory(unsigned bytes) {
    MachineLock lock;
    // Surfaces already allocated stay, even if they exceed the new total.
    The<VideoMemory>().nonLocalBudget.total = bytes;
}

unsigned NonLocalMemoryBytes() {
    MachineLock lock;
    return The<VideoMemory>().nonLocalBudget.total;
}

}  // namespace machine
