// The kinds of buffer that a drawable can have, and which of them each drawable gets.
#pragma once

#include <ddraw.h>

#include "icd/drawable.h"

namespace kestrel {

void SetupWindowBuffers(DrawableCore& core);
void SetupMemoryDcBuffers(DrawableCore& core);
void ReleaseDrawableBuffers(DrawableCore& core);

// Gives up a window's surfaces, so that its next resize makes them for the display mode in force.
void ResetDrawableBuffers(DrawableCore& core);

// Brings lost surfaces back, or replaces them after a change of display mode, and has the calling
// thread's context, which is bound to the drawable, follow. Does nothing while a screen saver runs.
void PrepareDrawable(Drawable& drawable);

// The constructors. Each leaves a buffer without storage, which its first resize then gets.
void InitBuffer(DrawableBuffer& buffer, int bits);
void InitPrimaryBuffers(DrawableCore& core);
void InitDepthSurfaceBuffer(DrawableBuffer& buffer, int bits);
void InitStencilSurfaceBuffer(DrawableBuffer& buffer, int bits);
void InitDibBuffer(DrawableBuffer& buffer, int bits);
void InitMemoryDcColorBuffer(DrawableBuffer& buffer, int bits);
void InitSystemMemoryBuffer(DrawableBuffer& buffer, int bits);

// The DC into which a DIB buffer's bitmap is selected.
HDC DibBufferDc(const DrawableBuffer& buffer);

struct SelectedBitmap {
    uint8_t* pixels;
    int width, height, pitch;
    bool topDown;
};

// All zero unless the DC holds a DIB section with the visual's pixel size.
SelectedBitmap ReadSelectedBitmap(HDC dc, const Visual& visual);

// The surface that holds a buffer, if one does, and where a box of the drawable lies in it.
IDirectDrawSurface* BufferSurface(const DrawableBuffer& buffer);
Box SurfaceBox(const DrawableBuffer& buffer, const Box& box);

// The part of the drawable that has pixels in the buffer's surface.
Box BackedBox(const DrawableBuffer& buffer);

// A blit into `box` of the drawable, which lies within BackedBox. On screen it keeps to what is
// visible of the window.
void BlitToBuffer(DrawableBuffer& buffer, const Box& box, IDirectDrawSurface* source, RECT* from,
                  DWORD flags, DDBLTFX* effects);

// The display's width as the primary surface is laid out, and its depth.
int GetDisplayWidth(const GLContext& ctx);
int GetDisplayDepth(const GLContext& ctx);

}  // namespace kestrel
