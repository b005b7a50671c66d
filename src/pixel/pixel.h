// What the other folders may ask of the pixel paths.
#pragma once

#include "core/context.h"

namespace kestrel {

// At creation and destruction.
bool InitPixelState(GLContext& ctx);
void FreePixelMaps(GLContext& ctx);

// At the first bind: its own slots, and pickPixelProcs, pickBitmapProc and updateStipple.
void InstallPixelProcs(GLContext& ctx);
void SetPixelStateDefaults(GLContext& ctx);

// From the colour buffer's channel maxima; again after a change of display depth.
void BuildPixelByteTables(GLContext& ctx);

inline constexpr int STIPPLE_SIZE = 32;  // the side of the polygon stipple

struct Bitmap {
    int32_t width, height;
    float xOrigin, yOrigin, xMove, yMove;
};

// 0 when the type suits the format, else the error that the mismatch raises.
GLenum CheckTypeAgainstFormat(GLenum format, GLenum type);

// False, having recorded the error, when the image cannot be drawn into this context's buffers.
bool CheckDrawPixelsArgs(GLContext& ctx, int width, int height, GLenum format, GLenum type);

// The bytes of a tightly packed image. False when they overflow.
bool ImageByteSize(int width, int height, GLenum format, GLenum type, size_t& bytes);

// Packs a client image tightly, applying the unpack modes. False, having recorded GL_OUT_OF_MEMORY,
// when the source could not lie in the address space.
bool CopyImageFromClient(GLContext& ctx, int width, int height, GLenum format, GLenum type,
                         const void* source, void* destination);

}  // namespace kestrel
