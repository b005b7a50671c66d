// Drawing, reading and copying pixel rectangles and bitmaps: what their files share.
#pragma once

#include "pixel/pixel.h"
#include "pixel/span_info.h"

namespace kestrel {

// The procedures in the context's slots.
void DrawPixelsImpl(GLContext& ctx, int width, int height, GLenum format, GLenum type,
                    const void* pixels, bool tight);
void ReadPixelsImpl(GLContext& ctx, int x, int y, int width, int height, GLenum format, GLenum type,
                    void* pixels);
void CopyPixelsImpl(GLContext& ctx, int x, int y, int width, int height, GLenum format);
void BitmapImpl(GLContext& ctx, const Bitmap& bitmap, const GLubyte* clientBits);
void PickBitmapProc(GLContext& ctx);
void UpdatePolygonStippleWords(GLContext& ctx);

// ---- The raster position

// Its depth and colour (or index), in the buffers' units.
Fragment RasterFragment(const GLContext& ctx);
// Applies texture and fog as they are at the raster position.
void ShadeRasterFragment(GLContext& ctx, Fragment& fragment);
void PickPixelFragmentStore(GLContext& ctx);

// ---- Zoom and clipping

// Anchors an image at the raster position, with the current zoom.
void PlaceAtRasterPosition(const GLContext& ctx, SpanInfo& info);
// Both cut the image to what shows in the clip box, and give false when nothing does. The first
// adds what was cut to the source's skips; the second also cuts the source to the drawable.
bool ClipDrawRect(GLContext& ctx, SpanInfo& info);
bool ClipCopyRect(GLContext& ctx, SpanInfo& info);
// After clipping. When shrinking, the width becomes the number of pixels that are kept. False,
// having recorded GL_OUT_OF_MEMORY, when the span buffers cannot be made to hold the image.
bool ComputeZoomRuns(GLContext& ctx, SpanInfo& info);

inline bool Shrinks(float zoom) { return zoom > -1 && zoom < 1; }
inline bool Magnifies(float zoom) { return zoom < -1 || zoom > 1; }

// A source row that shows, and the destination rows that it covers.
struct RowStep {
    int sourceRow;
    int firstRow, rowCount;  // along the rows' step
};

// A clipped image is drawn in as many steps as it has source rows or destination rows, whichever
// are fewer.
inline int RowStepCount(const SpanInfo& info) { return Min(info.height, info.rows.count); }
RowStep RowStepAt(const SpanInfo& info, int step);

// ---- Writing pixels directly

// Whether fragments, as far as `features` do not touch them, go unchanged into one colour buffer.
bool StoresDirectly(const GLContext& ctx, uint32_t features);

// The per-fragment work that no direct writer does.
inline constexpr uint32_t INDIRECT_FEATURES =
    FEATURE_DEPTH_TEST | FEATURE_POLYGON_STIPPLE | FEATURE_STENCIL_TEST | FEATURE_LOGIC_OP |
    FEATURE_BLEND | FEATURE_WRITE_MASK | FEATURE_INDEX_TEST | FEATURE_CLIPPED_FRONT;

// Writes one row of a clipped image into the drawable row `y`.
using DirectRowWriter = void (*)(const GLContext&, const SpanInfo&, const uint8_t* row, int y);
// Null when the image or the state needs the general path.
DirectRowWriter ChooseDirectRowWriter(GLContext& ctx, GLenum format, GLenum type);

}  // namespace kestrel
