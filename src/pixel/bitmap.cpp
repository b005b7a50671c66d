// One-bit images: glBitmap with its writers, and the polygon stipple.
#include <cmath>

#include "core/locks.h"
#include "core/protocol.h"
#include "geometry/geometry.h"
#include "pixel/rectangles.h"
#include "pixel/span_stages.h"

namespace kestrel {
namespace {

// The transform can leave a whole raster position a hair short, which must not cost a pixel.
constexpr double ROUNDING_SLACK = 1.0 / 4096;

// The part of a bitmap that lies in the clip box.
class PlacedBitmap {
public:
    PlacedBitmap(const GLContext& ctx, const Bitmap& bitmap, const GLubyte* bits)
        : bits(bits), rowBytes(BitmapRowBytes(bitmap.width)), yStep(ctx.yDirection) {
        const Vec3& raster = ctx.state.current.rasterVertex.window;
        // The slack turns a raster x of 9.9999 into 10 rather than 9. In y it is multiplied by
        // yStep along with the origin: with yStep -1, raster y 100 and origin 3, the sum is just
        // under 103, so the bitmap's first row lands on 102 and later rows on 101, 100 and so on.
        x = TruncateToInt(std::floor(raster.x + ROUNDING_SLACK - bitmap.xOrigin));
        y = TruncateToInt(std::floor(raster.y + yStep * (ROUNDING_SLACK - bitmap.yOrigin)));

        const Box& clip = ctx.clipBox;
        // The difference is taken in 64 bits and clamped before it is narrowed, so a bitmap far
        // outside the clip box gives an empty range instead of a wrapped one.
        const auto within = [](int64_t offset, int size) {
            return int32_t(Clamp<int64_t>(offset, 0, size));
        };
        // Row r lies at y + r * yStep. When rows run towards lower y, the clip box's y1 edge
        // therefore limits the first row and y0 the last: with y 102 and a clip box from 0 to 100,
        // the first row shown is 102 + 1 - 100 = 3, which lands on 99.
        shown = {within(clip.x0 - x, bitmap.width),
                 within(yStep > 0 ? clip.y0 - y : y + 1 - clip.y1, bitmap.height),
                 within(clip.x1 - x, bitmap.width),
                 within(yStep > 0 ? clip.y1 - y : y + 1 - clip.y0, bitmap.height)};
    }

    bool empty() const { return shown.empty(); }

    template <class Put>
    void forEachSetBit(Put put) const {
        // Since shown is already cut to the clip box, put gets only positions inside it and needs
        // no test of its own.
        for (int row = shown.y0; row < shown.y1; row++) {
            const GLubyte* line = bits + row * rowBytes;
            for (int column = shown.x0; column < shown.x1; column++)
                if (line[column / 8] & BitmapMask(column, false))
                    put(int(x + column), int(y + row * yStep));
        }
    }

private:
    const GLubyte* bits;
    int rowBytes;
    int yStep;
    int64_t x, y;  // of the bitmap's first pixel in the drawable
    Box shown;     // in the bitmap's own columns and rows
};

// The size of the pixels that a direct writer can store in the current state, or 0.
int DirectPixelBytes(const GLContext& ctx) {
    if (!StoresDirectly(ctx, INDIRECT_FEATURES | FEATURE_ALPHA_TEST | FEATURE_DITHER)) return 0;
    const int bytes = ctx.drawColorBuffer->bytesPerPixel;
    // RGBA drawing is direct only to two-byte pixels and index drawing only to one-byte pixels;
    // other sizes give 0 and go through storeFragment.
    return bytes == (ctx.visual.rgba ? 2 : 1) ? bytes : 0;
}

uint32_t DirectPixelValue(const GLContext& ctx, const Color& color) {
    if (!ctx.visual.rgba) return TruncateIndex(color.r);
    const ColorBuffer& buffer = *ctx.drawColorBuffer;
    uint32_t pixel = 0;
    // Nothing here scales the colour, so each channel must already be in the units of the buffer's
    // bits. Adding 0.5 rounds to nearest: 12.6 becomes 13, which is then shifted to the channel's
    // place.
    for (int channel = RED; channel <= BLUE; channel++)
        pixel |= TruncateToUnsigned(color[channel] + 0.5) << buffer.channelShift[channel];
    return pixel;
}

template <int DirectBytes>
void DrawBitmap(GLContext& ctx, const Bitmap& bitmap, const GLubyte* bits) {
    const DrawBufferLock lock(ctx);
    if (!lock) return;
    const PlacedBitmap placed(ctx, bitmap, bits);
    if (placed.empty()) return;
    // One fragment is shaded for the whole bitmap, after the empty test so that a hidden bitmap
    // costs no shading. Only its x and y change from pixel to pixel.
    Fragment fragment = RasterFragment(ctx);
    ShadeRasterFragment(ctx, fragment);

    const SurfaceAccess access(ctx);
    ColorBuffer& buffer = *ctx.drawColorBuffer;
    // Locking may have found the window covered since this writer was picked.
    if (DirectBytes && DirectPixelBytes(ctx) == DirectBytes) {
        using Pixel = UnsignedOfSize<DirectBytes>;
        const auto value = Pixel(DirectPixelValue(ctx, fragment.color));
        return placed.forEachSetBit([&](int x, int y) { *buffer.address<Pixel>(x, y) = value; });
    }
    placed.forEachSetBit([&](int x, int y) {
        fragment.x = x;
        fragment.y = y;
        ctx.storeFragment(buffer, fragment);
    });
}

template <int DirectBytes>
void RasterBitmapAs(GLContext& ctx, const Bitmap& bitmap, const GLubyte* packedBits) {
    // With an invalid raster position the command does nothing at all, not even the move at the
    // end.
    if (!ctx.state.current.rasterValid) return;
    if (ctx.renderMode == GL_FEEDBACK) WriteBitmapToken(ctx);
    if (ctx.renderMode == GL_RENDER && packedBits) DrawBitmap<DirectBytes>(ctx, bitmap, packedBits);
    Vec3& raster = ctx.state.current.rasterVertex.window;
    // The move is made in every render mode and also without bits, and it must follow the drawing,
    // which starts from the old position. With yDirection -1, a yMove of 10 takes y from 100 to
    // 90.
    raster.x += bitmap.xMove;
    raster.y += float(ctx.yDirection) * bitmap.yMove;
}

constexpr auto RasterBitmap = RasterBitmapAs<0>;
constexpr auto RasterBitmap8 = RasterBitmapAs<1>;
constexpr auto RasterBitmap16 = RasterBitmapAs<2>;

void PickSoftwareBitmapProc(GLContext& ctx) { ctx.rasterBitmap = RasterBitmap; }

}  // namespace

void PickBitmapProc(GLContext& ctx) {
    // This choice holds only for the state at this moment; DrawBitmap asks again once it has
    // access to the surface and falls back to fragments if the answer differs.
    const int bytes = DirectPixelBytes(ctx);
    if (!bytes) return PickSoftwareBitmapProc(ctx);
    ctx.rasterBitmap = bytes == 1 ? RasterBitmap8 : RasterBitmap16;
}

void BitmapImpl(GLContext& ctx, const Bitmap& bitmap, const GLubyte* clientBits) {
    // A bitmap without area draws nothing but still moves the raster position, so it is passed on
    // with null bits.
    if (bitmap.width < 1 || bitmap.height < 1) return ctx.rasterBitmap(ctx, bitmap, nullptr);
    size_t bytes;
    if (!ImageByteSize(bitmap.width, bitmap.height, GL_COLOR_INDEX, GL_BITMAP, bytes))
        return RecordError(GL_OUT_OF_MEMORY);
    const ScopedBlock<GLubyte> packed(ctx, bytes);
    if (!packed) return RecordError(GL_OUT_OF_MEMORY);
    // If the copy fails the raster position stays where it was, as it does after the errors above.
    if (CopyImageFromClient(ctx, bitmap.width, bitmap.height, GL_COLOR_INDEX, GL_BITMAP, clientBits,
                            packed.get()))
        ctx.rasterBitmap(ctx, bitmap, packed.get());
}

void APIENTRY glBitmap(GLsizei width, GLsizei height, GLfloat xorig, GLfloat yorig, GLfloat xmove,
                       GLfloat ymove, const GLubyte* bitmap) {
    GLContext* ctx = BeginDrawing();
    if (!ctx) return;
    if (width < 0 || height < 0) return RecordError(GL_INVALID_VALUE);
    ctx->bitmap(*ctx, {width, height, xorig, yorig, xmove, ymove}, bitmap);
}

void UpdatePolygonStippleWords(GLContext& ctx) {
    for (int y = 0; y < STIPPLE_SIZE; y++) {
        uint32_t word = 0;
        // The first byte of a row ends up in the highest bits: 80 00 00 01 in hex becomes the word
        // 0x80000001.
        for (const uint8_t byte : ctx.state.polygonStipple.rows[y]) word = word << 8 | byte;
        ctx.stippleWords[y] = word;
    }
}

void APIENTRY glPolygonStipple(const GLubyte* mask) {
    GLContext* ctx = BeginStateChange();
    if (!ctx) return;
    if (!CopyImageFromClient(*ctx, STIPPLE_SIZE, STIPPLE_SIZE, GL_COLOR_INDEX, GL_BITMAP, mask,
                             ctx->state.polygonStipple.rows))
        return;
    // The pattern was copied straight into the state, so whatever is derived from it must be
    // renewed here. A failed copy returns before this.
    ctx->updateStipple(*ctx);
    MarkDirty(*ctx, DIRTY_POLYGON);
}

// Pixel transfer did not touch the pattern on its way in, and does not on its way out.
void APIENTRY glGetPolygonStipple(GLubyte* mask) {
    GLContext* ctx = ContextOutsidePrimitive();
    if (!ctx) return;
    SpanInfo info{};
    info.width = info.height = STIPPLE_SIZE;
    SetImage(info.source, GL_COLOR_INDEX, GL_BITMAP, ctx->state.polygonStipple.rows);
    SetImage(info.dest, GL_COLOR_INDEX, GL_BITMAP, mask);
    SetupUnpackModes(*ctx, info, true);
    SetupPackModes(*ctx, info);
    // The stored rows are the source and the client's memory the destination; nothing is written
    // unless both layouts can be set up.
    if (SetupSourceLayout(info) && SetupDestLayout(info)) ctx->convertImage(*ctx, info, false);
}

}  // namespace kestrel
