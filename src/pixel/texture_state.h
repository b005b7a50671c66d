// A context's texture bindings, and the types through which texels are fetched.
#pragma once

#include <atomic>

#include "state/attrib_state.h"

namespace kestrel {

struct GLContext;
struct NameSpace;
struct TextureLevel;
struct TextureObject;

// How a level's texels lie in system memory.
enum class TexelLayout { L8, LA8, RGB8, RGBA8, A8, I8, INDEX8, INDEX16 };

struct Texel {
    uint8_t r, g, b, a;
};

// The channels of a texture's format that the environment reads, and so all that the linear
// filters mix.
enum TexelChannels : uint8_t {
    CHANNELS_RGBA,
    CHANNELS_RGB,
    CHANNELS_RED,  // luminance and intensity
    CHANNELS_RED_ALPHA,
    CHANNELS_ALPHA,
};

// `border` stands for the texels beyond the edges of a level that has none of its own.
using TexelFetchProc = void (*)(const TextureLevel&, const Texel& border, int row, int column,
                                Texel& out);

struct TextureState {
    TextureObject* boundTextures[TARGET_COUNT];
    TextureObject* defaultTextures[TARGET_COUNT];
    NameSpace* textureNameSpace;
    TextureObject* (*createTextureObject)(GLContext&, GLuint name, TextureTarget);

    // The chip's side: where textures go, and the context's entry in the ResidentTextureTable.
    uint32_t textureMemoryKind;
    GLContext* nextTextureUser;
    TextureObject* chipTexture;  // the objects whose video memory the chip's registers name
    TextureObject* chipPalette;
    std::atomic<bool> chipTextureStale;  // one of them has changed; any thread may set it
};

}  // namespace kestrel
