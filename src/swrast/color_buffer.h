// What the files that make up the colour buffers share.
#pragma once

#include "core/context.h"

namespace kestrel {

void PickRgbStoreProcs(GLContext& ctx, ColorBuffer& buffer);
void PickRgb16StoreProcs(GLContext& ctx, ColorBuffer& buffer);
void PickIndexStoreProcs(GLContext& ctx, ColorBuffer& buffer);

// Fills storeFragment and fetchPixel from storeVisible and fetchVisible.
void PickVisibilityTest(ColorBuffer& buffer);

// True when pixels of the buffer must not be touched without asking whether they are visible.
inline bool IsClipped(const ColorBuffer& buffer) {
    const GLContext& ctx = *buffer.ctx;
    return &buffer == &ctx.frontBuffer && ctx.drawableCore && ctx.drawableCore->clipped;
}

// True when a store simply replaces the pixel, in every buffer that is drawn into.
inline bool StoresDirectly(const GLContext& ctx, const ColorBuffer& buffer) {
    return !buffer.keepMask && !IsClipped(buffer) &&
           !(ctx.featureFlags & (FEATURE_BLEND | FEATURE_LOGIC_OP | FEATURE_CLIPPED_FRONT));
}

void ClampColorToMax(const GLContext& ctx, Color& out, const Color& color);

void ClearRgbBufferFast(ColorBuffer& buffer);
void ClearRgbBufferMasked(ColorBuffer& buffer);
void ClearIndexBufferFast(ColorBuffer& buffer);
void ClearIndexBufferDithered(ColorBuffer& buffer);
void ClearIndexBufferGeneric(ColorBuffer& buffer);

}  // namespace kestrel
