// Texture objects with their levels and palettes, as the software sampler and the chip share them.
#pragma once

#include "core/context.h"

namespace kestrel {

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
    GLenum target;
    uint8_t* data;
    GLenum internalFormat;  // 0 while empty
    int width;
    ComponentBits bits;
    GLenum baseFormat;
    int components;
    uint32_t chipFormatCode;
};

enum UploadState : uint32_t { UPLOAD_NO_IMAGE = 0, UPLOAD_NEEDED = 1, UPLOAD_RESIDENT = 3 };

struct TextureLevel {
    uint8_t* texels;
    int width, height;            // with the border; a 1D level has 2 x border + 1 rows
    int innerWidth, innerHeight;  // without it
    float innerWidthFloat, innerHeightFloat;
    int widthLog2, heightLog2;
    int border;
    GLenum requestedFormat;  // 1 while unset
    GLenum baseFormat;
    GLenum sizedFormat;
    const TextureStorageFormat* storageFormat;
    ComponentBits bits;
    TexelFetchProc fetchTexel;

    // The chip's side.
    uint32_t chipFormatCode;
    uint32_t chipAddress;  // as the texture address register takes it
};

struct TextureObject {
    int32_t refcount;
    TextureParams params;
    GLuint name;
    float priority;
    TextureTarget target;
    int dimensions;
    int lastLevel;
    TextureLevel levels[MAX_TEXTURE_LEVELS];
    ColorTable ownTable;
    TextureObject* paletteOwner;  // this, or the shared palette's object; set by IsTextureComplete

    const ColorTable& activeTable() const { return paletteOwner->ownTable; }

    // The software sampler's side, set by PickTextureSampling.
    GLenum baseFormat;
    float lodThreshold;
    TextureFragmentProc sampleFragment;
    void (*envFunction)(GLContext&, Color&, const Texel&);
    void (*magnify)(const TextureObject&, Texel& out, float lambda, float s, float t);
    void (*minify)(const TextureObject&, Texel& out, float lambda, float s, float t);
    void (*sampleNearest)(const TextureObject&, const TextureLevel&, float u, float v, Texel& out);
    void (*sampleLinear)(const TextureObject&, const TextureLevel&, float u, float v, Texel& out);

    // The chip's side. The two procedures are cheap when there is nothing to do; they fail when the
    // chip cannot have the texture, for its format or for lack of video memory.
    UploadState uploadState;
    UploadState paletteUploadState;
    uint32_t paletteChipAddress;  // as the palette address register takes it
    bool notBoxFiltered;
    bool (*makeResident)(GLContext&, TextureObject&);
    bool (*makePaletteResident)(GLContext&, TextureObject&);
};

}  // namespace kestrel
