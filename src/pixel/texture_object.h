// Texture objects with their levels and palettes, as the software sampler and the chip share them.
#pragma once

#include "core/context.h"
#include "dlist/name_space.h"

namespace kestrel {

struct TexelFormat;

// The requested format of a level that has no image.
inline constexpr GLenum UNSET_LEVEL_FORMAT = 1;

constexpr bool IsQztcFormat(GLenum format) {
    return format == GL_RGB_QZTC || format == GL_RGB4_QZTC;
}

struct ComponentBits {
    int red, green, blue, alpha, luminance, intensity;
};

struct TextureStorageFormat {
    GLenum sizedFormat;
    ComponentBits bits;
    int bitsPerTexel;
    GLenum layoutFormat, layoutType;  // as the span pipeline knows it
    int elementSize;
    TexelLayout layout;
};

// One unsigned byte for each component of the base format.
struct ColorTable {
    uint8_t* data;
    size_t capacity;        // bytes
    GLenum internalFormat;  // 0 while empty
    int width;
    ComponentBits bits;
    GLenum baseFormat;
    int components;

    // The chip's side.
    uint32_t chipFormatCode;
    uint16_t (*convertEntry)(const uint8_t* entry);
};

enum UploadState : uint32_t { UPLOAD_NO_IMAGE = 0, UPLOAD_NEEDED = 1, UPLOAD_RESIDENT = 3 };

struct TextureLevel {
    uint8_t* texels;
    int width, height;            // with the border; a 1D level has 2 x border + 1 rows
    int innerWidth, innerHeight;  // without it
    float innerWidthFloat, innerHeightFloat;
    int widthLog2, heightLog2;
    int border;
    GLenum requestedFormat;  // UNSET_LEVEL_FORMAT while there is no image
    GLenum baseFormat;
    GLenum sizedFormat;
    const TextureStorageFormat* storageFormat;
    ComponentBits bits;
    TexelFetchProc fetchTexel;

    // The chip's side.
    const TexelFormat* chipFormat;  // null when the chip cannot draw the level
    uint32_t chipFormatCode;
    uint8_t* tiled;        // the texels as the chip wants them; null until they are made
    uint32_t chipAddress;  // as the texture address register takes it
};

// A DirectDraw surface that is used as plain bytes.
struct VideoBlock {
    IDirectDrawSurface* surface;
    uint32_t size;
    bool nonLocal;
};

// An object's neighbours in one of the lists of the ResidentTextureTable.
struct TextureLinks {
    TextureObject* previous;
    TextureObject* next;
};

// The name holds one reference, and so does each binding. An object belongs to no context: any that
// shares its name may be the one to free it. Drawing writes nothing into it but its chip
// part, under the lock of the ResidentTextureTable; what a context derives from it to draw with is
// the context's own.
struct TextureObject : NamedObject {
    std::atomic<int32_t> bindings;  // by contexts, which can outlast the name
    // Held by a bind around the count and the load of the working copy, and by a change that the
    // object refuses while bound elsewhere from its test to its end. So such a change lands wholly
    // before another context's bind, or not at all. Taken before the driver mutex and the hardware
    // lock, as a copy from the frame buffer holds it while it reads; only a context's default
    // objects, which no other context binds, are bound under the mutex.
    std::atomic_flag changeLock;
    TextureParams params;
    GLuint name;
    std::atomic<float> priority;  // any context may set it, also while others have it bound
    TextureTarget target;
    int dimensions;
    int lastLevel;
    TextureLevel levels[MAX_TEXTURE_LEVELS];
    ColorTable ownTable;  // an index texture's palette, unless a context uses its shared one

    // Sizes include the border. Returns the level's texels, or null when it has none to store.
    uint8_t* (*defineLevel)(GLContext&, TextureObject&, int level, GLenum requestedFormat,
                            int width, int height, int border);
    StoreTextureProc storeLevel;  // of the level last defined
    StoreTextureProc copyLevel;
    void (*loadPalette)(GLContext&, TextureObject&);  // after ownTable has changed
    void (*freeStorage)(GLContext&, TextureObject&, int level);
    void (*destroy)(GLContext&, TextureObject&);

    // The chip's side. The two procedures are cheap when there is nothing to do; they fail when the
    // chip cannot have the texture, for its format or for lack of video memory.
    UploadState uploadState;
    UploadState paletteUploadState;
    uint32_t paletteChipAddress;  // as the palette address register takes it
    bool notBoxFiltered;  // of the levels uploaded, which the chip's mipmap filter would show
    VideoBlock videoTexels, videoPalette;
    int uploadedLevels;
    uint16_t* chipPalette;  // the system copy of videoPalette
    TextureLinks allObjectsLinks, residentLinks;
    bool (*makeResident)(GLContext&, TextureObject&);
    bool (*makePaletteResident)(GLContext&, TextureObject&);
};

}  // namespace kestrel
