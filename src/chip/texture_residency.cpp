// Gives textures and palettes their surfaces, uploads them, and evicts the oldest when video memory
// runs out.
#include "chip/texture_residency.h"

#include <ddraw.h>

#include <cstdlib>
#include <cstring>
#include <initializer_list>
#include <utility>

#include "chip/chip.h"
#include "chip/texture.h"
#include "chip/texture_formats.h"
#include "core/protocol.h"
#include "core/spin_lock.h"
#include "icd/icd.h"
#include "pixel/texture_level.h"

namespace kestrel {
namespace {

constexpr uint32_t NON_LOCAL_ADDRESS_BITS = 0x3;
constexpr uint32_t PALETTE_BYTES = CHIP_PALETTE_ENTRIES * sizeof(uint16_t);
// The least room that a texture gets, and where a lone small level is repeated in it, in units of
// that level's size.
constexpr uint32_t MIN_SMALL_LEVELS = 4;
constexpr uint32_t LONE_LEVEL_COPIES[] = {2, 3};
constexpr int BOX_FILTER_TOLERANCE = 64;

// Objects in the order in which they were appended.
template <TextureLinks TextureObject::*Links>
struct TextureList {
    TextureObject* head;
    TextureObject* tail;

    void Append(TextureObject& object) {
        object.*Links = {tail, nullptr};
        (tail ? (tail->*Links).next : head) = &object;
        tail = &object;
    }

    // Does nothing for an object that is not in the list.
    void Remove(TextureObject& object) {
        const TextureLinks links = object.*Links;
        if (!links.previous && head != &object) return;
        (links.previous ? (links.previous->*Links).next : head) = links.next;
        (links.next ? (links.next->*Links).previous : tail) = links.previous;
        object.*Links = {};
    }
};

struct ResidentTextureTable {
    std::atomic_flag locked;
    GLContext* users;
    IDirectDraw* directDraw;
    TextureList<&TextureObject::allObjectsLinks> allObjects;
    // Those with a surface of either kind, the oldest first. Use does not reorder them.
    TextureList<&TextureObject::residentLinks> resident;
};

constinit ResidentTextureTable table{};

bool Uses(const GLContext& user, const TextureObject& object) {
    return user.chipTexture == &object || user.chipPalette == &object;
}

bool IsInUse(const TextureObject& object) {
    for (const GLContext* user = table.users; user; user = user->nextTextureUser)
        if (Uses(*user, object)) return true;
    return false;
}

// Makes every context whose registers name the object pick its texture again before it draws.
void NotifyUsers(const TextureObject& object) {
    for (GLContext* user = table.users; user; user = user->nextTextureUser)
        if (Uses(*user, object)) user->chipTextureStale = true;
}

bool IsLost(const VideoBlock& block) { return block.surface && block.surface->IsLost() != DD_OK; }

void ReleaseBlock(VideoBlock& block) {
    if (block.surface) block.surface->Release();
    block = {};
}

void EvictResidentTexture(TextureObject& object) {
    ReleaseBlock(object.videoTexels);
    ReleaseBlock(object.videoPalette);
    if (object.uploadState == UPLOAD_RESIDENT) object.uploadState = UPLOAD_NEEDED;
    object.paletteUploadState = UPLOAD_NEEDED;
    object.paletteChipAddress = 0;
    table.resident.Remove(object);

    NotifyUsers(object);
    for (GLContext* user = table.users; user; user = user->nextTextureUser)
        for (TextureObject** slot : {&user->chipTexture, &user->chipPalette})
            if (*slot == &object) *slot = nullptr;
}

void AddResidentTexture(TextureObject& object) {
    table.resident.Remove(object);
    table.resident.Append(object);
}

// Evicts one texture at least, and more until `size` bytes are free. False when none could go.
bool EvictUntilFree(GLContext& ctx, uint32_t size) {
    bool evicted = false;
    for (TextureObject *object = table.resident.head, *next; object; object = next) {
        next = object->residentLinks.next;
        if (IsInUse(*object)) continue;
        EvictResidentTexture(*object);
        evicted = true;
        int32_t total, available;
        if (!QueryVideoMemory(ctx, total, available) || available >= int32_t(size)) break;
    }
    return evicted;
}

// A surface in the display's format: a palette's has a pixel for each entry, and a texture's has
// rows as long as the screen's.
bool CreateBlock(GLContext& ctx, VideoBlock& block, uint32_t size, bool palette) {
    DDSURFACEDESC mode{};
    mode.dwSize = sizeof mode;
    if (table.directDraw->GetDisplayMode(&mode) != DD_OK) return false;
    const uint32_t pixelBytes = mode.ddpfPixelFormat.dwRGBBitCount / 8;
    if (pixelBytes != sizeof(uint16_t) && pixelBytes != sizeof(uint32_t)) return false;
    const uint32_t width = palette ? CHIP_PALETTE_ENTRIES : mode.dwWidth;
    const uint32_t pitch = RoundUp(width * pixelBytes, TILE_ROW_BYTES);

    DDSURFACEDESC description{};
    description.dwSize = sizeof description;
    description.dwFlags = DDSD_CAPS | DDSD_HEIGHT | DDSD_WIDTH;
    description.ddsCaps.dwCaps = ctx.textureMemoryKind | DDSCAPS_VIDEOMEMORY;
    description.dwWidth = pitch / pixelBytes;
    description.dwHeight = (size + pitch - 1) / pitch;
    for (;;) {
        IDirectDrawSurface* surface = nullptr;
        const HRESULT result = table.directDraw->CreateSurface(&description, &surface, nullptr);
        if (result == DD_OK) {
            block = {surface, size, ctx.textureMemoryKind == DDSCAPS_NONLOCALVIDMEM};
            return true;
        }
        if (result != DDERR_OUTOFVIDEOMEMORY || !EvictUntilFree(ctx, size)) return false;
    }
}

// Calls write(bytes, chipAddress) with at least `size` bytes of one of the object's blocks, which
// is created if need be.
template <class Write>
bool Upload(GLContext& ctx, TextureObject& object, VideoBlock& block, uint32_t size, Write write) {
    NotifyUsers(object);
    if (block.size < size) {
        ReleaseBlock(block);
        if (!CreateBlock(ctx, block, size, &block == &object.videoPalette)) return false;
        AddResidentTexture(object);
    }

    DDSURFACEDESC locked{};
    locked.dwSize = sizeof locked;
    if (block.surface->Lock(nullptr, &locked, DDLOCK_WAIT, nullptr) != DD_OK) return false;
    uint8_t* bytes = block.nonLocal ? static_cast<uint8_t*>(locked.lpSurface)
                                    : TranslateSurfaceAddress(ctx, locked.lpSurface);
    if (bytes)
        write(bytes, block.nonLocal ? reinterpret_cast<uintptr_t>(bytes) | NON_LOCAL_ADDRESS_BITS
                                    : uint32_t(bytes - ctx.apertureBase));
    block.surface->Unlock(locked.lpSurface);
    return bytes;
}

// Whether level 1 is far from the average of level 0, judged by its first texel.
bool CheckMipmapBoxFiltered(const TextureObject& object) {
    const TextureLevel& base = object.levels[0];
    if (base.baseFormat == GL_COLOR_INDEX) return false;
    const int channels = base.storageFormat->bitsPerTexel / 8;
    const int right = base.width > 1 ? channels : 0;
    const int above = base.height > 1 ? base.width * channels : 0;
    for (int c = 0; c < channels; ++c) {
        const uint8_t* first = base.texels + c;
        const int average = (first[0] + first[right] + first[above] + first[above + right]) / 4;
        if (std::abs(average - object.levels[1].texels[c]) >= BOX_FILTER_TOLERANCE) return true;
    }
    return false;
}

bool UploadLevels(GLContext& ctx, TextureObject& object, int count) {
    object.uploadState = UPLOAD_NEEDED;

    // The format of a level can depend on the state in which it was given, but a chain has one.
    const TextureLevel& base = object.levels[0];
    uint32_t offsets[MAX_TEXTURE_LEVELS + 1] = {};
    uint32_t size = 0;
    for (int i = 0; i < count; ++i) {
        TextureLevel& level = object.levels[i];
        SetChipFormat(ctx, level, base.chipFormat);
        if (!LayoutTextureLevel(ctx, level)) return false;
        size = offsets[i] + LayoutOf(level).Size();
        offsets[i + 1] = offsets[i] + MipmapStride(LayoutOf(level));
    }
    const TiledLayout baseLayout = LayoutOf(base);
    if (baseLayout.IsSmall()) size = Max(size, MIN_SMALL_LEVELS * baseLayout.Size());

    return Upload(ctx, object, object.videoTexels, size, [&](uint8_t* bytes, uint32_t address) {
        for (int i = 0; i < count; ++i) {
            TextureLevel& level = object.levels[i];
            std::memcpy(bytes + offsets[i], level.tiled, LayoutOf(level).Size());
            level.chipAddress = address + offsets[i];
        }
        if (count == 1 && baseLayout.IsSmall())
            for (const uint32_t place : LONE_LEVEL_COPIES)
                std::memcpy(bytes + place * baseLayout.Size(), base.tiled, baseLayout.Size());
        object.uploadedLevels = count;
        object.uploadState = UPLOAD_RESIDENT;
        object.notBoxFiltered = count > 1 && CheckMipmapBoxFiltered(object);
    });
}

bool UploadPalette(GLContext& ctx, TextureObject& object) {
    auto write = [&](uint8_t* bytes, uint32_t address) {
        std::memcpy(bytes, object.chipPalette, PALETTE_BYTES);
        object.paletteChipAddress = address;
        object.paletteUploadState = UPLOAD_RESIDENT;
    };
    return object.chipPalette && Upload(ctx, object, object.videoPalette, PALETTE_BYTES, write);
}

// Puts the object in one of the context's two slots, and uploads it unless isCurrent().
template <class IsCurrent, class UploadProc>
bool UseOnChip(GLContext& ctx, TextureObject*& slot, TextureObject& object, IsCurrent isCurrent,
               UploadProc upload) {
    if (!surfacesUsable) return false;
    {
        const TextureTableLock lock;
        if (!table.directDraw) return false;
        if (IsLost(object.videoTexels) || IsLost(object.videoPalette)) EvictResidentTexture(object);
        if (isCurrent()) {
            slot = &object;
            return true;
        }
    }

    // Queued commands may name the memory that is about to be overwritten or released.
    ctx.flushCommands(ctx);
    ctx.waitIdle(ctx);
    const TextureTableLock lock;
    slot = &object;
    // The upload notifies this context too, which is picking already.
    const bool wasStale = ctx.chipTextureStale;
    const bool uploaded = upload();
    if (!uploaded) slot = nullptr;
    ctx.chipTextureStale = wasStale;
    return uploaded;
}

uint32_t QueryNonLocalVideoMemory(uint32_t options) {
    DDCAPS caps{};
    caps.dwSize = sizeof caps;
    const bool available = table.directDraw && table.directDraw->GetCaps(&caps, nullptr) == DD_OK &&
                           (caps.dwCaps2 & DDCAPS2_NONLOCALVIDMEM);
    return available && !(options & OPTION_LOCAL_TEXTURES) ? DDSCAPS_NONLOCALVIDMEM
                                                           : DDSCAPS_OFFSCREENPLAIN;
}

// Users come and go under the driver mutex, which DirectDraw's reference count needs.
void AttachResidentTextureTable(GLContext& ctx) {
    IDirectDraw* directDraw = table.directDraw ? table.directDraw : AcquireDirectDraw();
    const TextureTableLock lock;
    table.directDraw = directDraw;
    ctx.nextTextureUser = table.users;
    table.users = &ctx;
}

// Takes the context out of the table's users. True when the last leaves DirectDraw to be released.
bool ReleaseTextureManager(GLContext& ctx) {
    const TextureTableLock lock;
    GLContext** link = &table.users;
    while (*link != &ctx) link = &(*link)->nextTextureUser;
    *link = ctx.nextTextureUser;
    return !table.users && std::exchange(table.directDraw, nullptr);
}

}  // namespace

TextureTableLock::TextureTableLock() : SpinLockGuard(table.locked) {}

// Fails without DirectDraw: the context would draw every texture in software for as long as it
// lives.
bool InitTextureDevice(GLContext& ctx) {
    ctx.createTextureObject = CreateTextureObject;
    if (!ctx.os.handle) return true;  // the context of threads without one never draws

    const DriverMutexLock mutex;
    AttachResidentTextureTable(ctx);
    ctx.textureMemoryKind = QueryNonLocalVideoMemory(ctx.chipOptions);
    return table.directDraw;
}

void DetachResidentTextureTable(GLContext& ctx) {
    if (!ctx.textureMemoryKind) return;
    ctx.textureMemoryKind = 0;

    const DriverMutexLock mutex;
    if (ReleaseTextureManager(ctx)) ReleaseDirectDraw();
}

void RegisterTextureObject(TextureObject& object) {
    const TextureTableLock lock;
    table.allObjects.Append(object);
}

void UnregisterTextureObject(TextureObject& object) {
    const TextureTableLock lock;
    EvictResidentTexture(object);
    table.allObjects.Remove(object);
}

void MarkTexelsChanged(TextureObject& object) {
    const TextureTableLock lock;
    object.uploadState = UPLOAD_NEEDED;
    NotifyUsers(object);
}

void MarkPaletteChanged(TextureObject& object) {
    const TextureTableLock lock;
    object.paletteUploadState = UPLOAD_NEEDED;
    NotifyUsers(object);
}

void EvictTexture(TextureObject& object) {
    const TextureTableLock lock;
    EvictResidentTexture(object);
}

// A texture that another context has on the chip stays, unless it is lost: that context's thread
// may be drawing with it at this moment.
void EvictAllTextures(GLContext& ctx) {
    FlushCommandBuffer(ctx);
    const TextureTableLock lock;
    ctx.chipTexture = ctx.chipPalette = nullptr;
    for (TextureObject *object = table.resident.head, *next; object; object = next) {
        next = object->residentLinks.next;
        if (!IsInUse(*object) || IsLost(object->videoTexels) || IsLost(object->videoPalette))
            EvictResidentTexture(*object);
    }
}

bool MakeTextureResident(GLContext& ctx, TextureObject& object) {
    if (!object.levels[0].chipFormat) return false;
    const int levels = IsMipmapFilter(object.params.minFilter) ? object.lastLevel + 1 : 1;
    auto isCurrent = [&] {
        ctx.chipPalette = nullptr;
        ctx.chipTextureStale = false;
        return object.uploadState == UPLOAD_RESIDENT && object.uploadedLevels >= levels;
    };
    return UseOnChip(ctx, ctx.chipTexture, object, isCurrent,
                     [&] { return UploadLevels(ctx, object, levels); });
}

bool MakePaletteResident(GLContext& ctx, TextureObject& object) {
    return UseOnChip(
        ctx, ctx.chipPalette, object, [&] { return object.paletteUploadState == UPLOAD_RESIDENT; },
        [&] { return UploadPalette(ctx, object); });
}

}  // namespace kestrel
