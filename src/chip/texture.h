// What the GL side of textures asks of the chip back end.
//
// A texture has three copies: the software texels, which are the truth; the tiled texels of each
// level, made from those; and a surface in video memory, made from the tiled ones when it is drawn
// with. Whenever one of the last two cannot be had, the texture is drawn in software.
#pragma once

#include "pixel/texture_object.h"

namespace kestrel {

// GLContext::createTextureObject; null when there is no memory.
TextureObject* CreateTextureObject(GLContext& ctx, GLuint name, TextureTarget target);

// The store procedures of a context. The sides of `info` have their formats, bases and modes.
void StoreTextureLevel(GLContext& ctx, SpanInfo& info, TextureObject& object, int level);
inline constexpr auto& StoreTextureSubImage = StoreTextureLevel;
void StoreCompressedTextureLevel(GLContext& ctx, SpanInfo& info, TextureObject& object, int level);
inline constexpr auto& SkipTextureSubImage = DoNothing;

// Sets the chip's side of a table from its base format.
void ChooseTexelConverter(ColorTable& table);

// Gives up the object's video memory. The caller's queued commands must not name it.
void EvictTexture(TextureObject& object);

// Does nothing for a context that InitTextureDevice has not seen.
void DetachResidentTextureTable(GLContext& ctx);

}  // namespace kestrel
