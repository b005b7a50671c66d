// Builds texture objects, and keeps the chip's copies in step with their images and palettes.
#include "chip/texture.h"

#include "chip/qztc.h"
#include "chip/texture_formats.h"
#include "chip/texture_residency.h"
#include "core/protocol.h"
#include "pixel/texture_level.h"

namespace kestrel {
namespace {

uint8_t* DefineTextureImage(GLContext& ctx, TextureObject& object, int index,
                            GLenum requestedFormat, int width, int height, int border) {
    TextureLevel& level = object.levels[index];
    if (FitsTextureLimit(index, width, height, border)) {
        if (level.texels) EvictTexture(object);
        MarkTexelsChanged(object);
        object.notBoxFiltered = false;
    }
    if (!AllocTextureLevel(ctx, object, index, requestedFormat, width, height, border))
        return nullptr;
    if (border == 0)
        SetChipFormat(ctx, level,
                      ChooseChipTextureFormat(ctx, *level.storageFormat, requestedFormat));
    return level.texels;
}

// After the destination of `info` has been written. If the tiled copy cannot be made now, the
// upload tries again. A sub-image may be stored while another context's upload gives the level
// the chip format of the chain, which remakes the copy: the copy's format and memory are read and
// written under the table's lock, and only then is the upload asked for.
void RefreshTiledCopy(GLContext& ctx, const SpanInfo& info, TextureObject& object, int index) {
    TextureLevel& level = object.levels[index];
    const int x = info.dest.modes.skipPixels;
    const int y = info.dest.modes.skipRows;
    {
        const TextureTableLock lock;
        if (level.tiled)
            level.chipFormat->storeSubImage(level, {x, y, x + info.width, y + info.height});
        else
            LayoutTextureLevel(ctx, level);
    }
    MarkTexelsChanged(object);
}

void CopyTextureLevel(GLContext& ctx, SpanInfo& info, TextureObject& object, int index) {
    // Taking the buffer lock can validate, and so compress the level before it has its image.
    TextureLevel& level = object.levels[index];
    if (IsQztcFormat(level.requestedFormat)) Free(ctx, level.tiled);
    if (ctx.copyFramebufferToImage(ctx, object, info)) RefreshTiledCopy(ctx, info, object, index);
}

// The chip's palette always has 256 entries; a narrower table repeats in it. Entries may be given
// while another context uploads the palette, so its copy is made under the table's lock.
void LoadTexturePalette(GLContext& ctx, TextureObject& object) {
    const ColorTable& table = object.ownTable;
    if (table.width == 0) return;
    {
        const TextureTableLock lock;
        if (!object.chipPalette) object.chipPalette = Allocate<uint16_t>(ctx, CHIP_PALETTE_ENTRIES);
        if (!object.chipPalette) return;
        for (int i = 0; i < CHIP_PALETTE_ENTRIES; ++i)
            object.chipPalette[i] =
                table.convertEntry(table.data + i % table.width * table.components);
    }
    MarkPaletteChanged(object);
}

void FreeTextureStorage(GLContext& ctx, TextureObject& object, int level) {
    Free(ctx, object.levels[level].tiled);
    FreeTextureLevelStorage(ctx, object, level);
}

void ForgetTextureObject(GLContext& ctx, TextureObject& object) {
    UnregisterTextureObject(object);
    Free(ctx, object.chipPalette);
    FreeTextureObject(ctx, object);
}

}  // namespace

TextureObject* CreateTextureObject(GLContext& ctx, GLuint name, TextureTarget target) {
    TextureObject* object = Allocate<TextureObject>(ctx);
    if (!object) return nullptr;
    SetTextureObjectDefaults(*object, name, target);
    object->defineLevel = IsProxy(*object) ? CheckProxyTextureLevel : DefineTextureImage;
    object->storeLevel = StoreTextureLevel;
    object->copyLevel = CopyTextureLevel;
    object->loadPalette = LoadTexturePalette;
    object->makeResident = MakeTextureResident;
    object->makePaletteResident = MakePaletteResident;
    object->freeStorage = FreeTextureStorage;
    object->destroy = ForgetTextureObject;
    RegisterTextureObject(*object);
    return object;
}

void StoreTextureLevel(GLContext& ctx, SpanInfo& info, TextureObject& object, int level) {
    if (SetupSourceLayout(info) && SetupDestLayout(info) && ctx.convertImage(ctx, info, true))
        RefreshTiledCopy(ctx, info, object, level);
}

// Any other image goes through the software copy, and is compressed from there. Ready-made blocks
// go to the chip as they are, and the software copy is decoded from them.
void StoreCompressedTextureLevel(GLContext& ctx, SpanInfo& info, TextureObject& object, int index) {
    if (!IsQztcFormat(info.source.format)) return StoreTextureLevel(ctx, info, object, index);
    if (!SetupDestLayout(info)) return;

    const int first = Max(index, 0);
    const int last = Max(index, -index);
    const uint8_t* blocks = info.source.base;
    for (int i = first; i <= last; ++i) {
        TextureLevel& level = object.levels[i];
        const int height = MipmapSize(info.height, i - first);
        DecodeQztcImage(level.width, height, blocks, i == first ? info.dest.row : level.texels);
        LayoutTextureLevel(ctx, level, blocks);
        blocks += QztcImageSize(level.width, height);
    }
}

}  // namespace kestrel
