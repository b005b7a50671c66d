// What the texture files of this folder and of the chip back end share: levels, storage formats and
// the rules of a mipmap chain.
#pragma once

#include "core/locks.h"
#include "core/spin_lock.h"
#include "pixel/span_info.h"
#include "pixel/texture.h"

namespace kestrel {

// TextureObject::defineLevel for real levels and for proxies. A refused size changes nothing;
// without memory the level is left unset. Both failures are recorded.
uint8_t* AllocTextureLevel(GLContext& ctx, TextureObject& object, int level, GLenum requestedFormat,
                           int width, int height, int border);
uint8_t* CheckProxyTextureLevel(GLContext& ctx, TextureObject& object, int level,
                                GLenum requestedFormat, int width, int height, int border);

// Whether level 0 of the chain that a level belongs to would be within the limit.
bool FitsTextureLimit(int level, int width, int height, int border);

void FreeTextureLevelStorage(GLContext& ctx, TextureObject& object, int level);
void FreeTextureObject(GLContext& ctx, TextureObject& object);

// Gives a zero-filled object its name, its target and GL's defaults.
void SetTextureObjectDefaults(TextureObject& object, GLuint name, TextureTarget target);

// The parameters of GL_TEXTURE_1D and GL_TEXTURE_2D, and the whole of their working copy with name
// and priority. Null for any other target.
TextureParams* TextureTargetParams(GLContext& ctx, GLenum target);
TextureTargetState* TextureTargetBinding(GLContext& ctx, GLenum target);

inline TextureObject* SharedPaletteObject(GLContext& ctx) {
    return BoundTextureObject(ctx, GL_SHARED_TEXTURE_PALETTE_EXT);
}

constexpr bool IsProxy(const TextureObject& object) {
    return object.target == TARGET_PROXY_1D || object.target == TARGET_PROXY_2D;
}

// Of an object that this context has bound: another has it bound too. The object must then not
// change under the context that holds it. Asked under the object's changeLock, held until the
// change is made, as no bind can then come between.
inline bool IsBoundElsewhere(const TextureObject& object) { return object.bindings >= 2; }

// The oldest way to name an internal format, which the later commands do not take.
constexpr bool IsComponentCount(GLenum internalFormat) {
    return internalFormat >= 1 && internalFormat <= 4;
}

constexpr bool IsMipmapFilter(GLenum filter) { return filter != GL_NEAREST && filter != GL_LINEAR; }

// A size of level 0, without border, as it is some levels down the chain.
constexpr int MipmapSize(int size, int level) { return size == 0 ? 0 : Max(size >> level, 1); }

constexpr bool IsPowerOfTwoOrZero(int size) { return size >= 0 && (size & (size - 1U)) == 0; }

// Makes a client's image the source of `info`.
void SetupClientSource(GLContext& ctx, SpanInfo& info, int width, int height, GLenum format,
                       GLenum type, const void* pixels, bool tight);

// Makes a client's memory the destination of `info`.
void SetupTexImageDest(GLContext& ctx, SpanInfo& info, int width, int height, GLenum format,
                       GLenum type, void* pixels);

// Tight rows of `rowLength` texels, from (x, y) on.
ImageSide StorageSide(const TextureStorageFormat& format, uint8_t* texels, int rowLength, int x,
                      int y);

// Makes the visible part of a rectangle the source of `info`, and calls `copy` while the CPU can
// read it.
template <class Copy>
void CopyFromReadBuffer(GLContext& ctx, SpanInfo& info, int x, int y, int width, int height,
                        Copy copy) {
    const BufferLock lock(ctx, ctx.readColorMask);
    if (!lock) return;
    SetupCopyTexSpanInfo(ctx, info, x, y, width, height);
    if (!ClipReadRect(ctx, info) || !SetupDestLayout(info)) return;
    const SurfaceAccess access(ctx, ctx.readColorMask, SurfaceSelection::READ);
    copy();
}

// GLContext::colorTable and colorSubTable. An internal format of 0 empties the table.
void ColorTableImpl(GLContext& ctx, GLenum target, GLenum internalFormat, int width, GLenum format,
                    GLenum type, const void* entries, bool tight);
void ColorSubTableImpl(GLContext& ctx, GLenum target, int start, int count, GLenum format,
                       GLenum type, const void* entries, bool tight);

}  // namespace kestrel
