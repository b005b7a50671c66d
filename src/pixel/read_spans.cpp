// The read procedures: one row of the colour, depth or stencil buffer into a span.
#include "pixel/depth_words.h"
#include "pixel/span_stages.h"

namespace kestrel {
namespace {

// A zoomed read keeps only the pixels that a shrunk copy will show.
template <class Value, bool Zoomed, class Fetch>
void ReadEach(const SpanInfo& info, void* out, Fetch fetch) {
    auto* to = static_cast<Value*>(out);
    int x = info.readX;
    for (int i = 0; i < info.width; i++) {
        to[i] = fetch(x, info.readY);
        // When zoomed, each run is the distance to the next kept pixel: from x = 10, runs of 2 and
        // 3 read pixels 10, 12 and 15. The width then counts kept pixels, not those passed over.
        x += Zoomed ? info.runs[i] : 1;
    }
}

Color FetchColor(GLContext& ctx, int x, int y) {
    Color color;
    ctx.readColorBuffer->fetchPixel(*ctx.readColorBuffer, x, y, color);
    return color;
}

// The mask strips whatever else the stored word holds beside the depth, so that callers get a bare
// level.
uint32_t FetchDepth(DepthBuffer& buffer, int x, int y) {
    return buffer.fetchPixel(buffer, x, y) & buffer.valueMask;
}

template <bool Zoomed>
void ReadRgbaSpan(GLContext& ctx, SpanInfo& info, void* out) {
    ColorBuffer& buffer = *ctx.readColorBuffer;
    // Kept pixels need not be neighbours, so a zoomed row is fetched one by one; a plain row goes
    // to the buffer's own span reader in a single call.
    if constexpr (Zoomed)
        ReadEach<Color, true>(info, out, [&](int x, int y) { return FetchColor(ctx, x, y); });
    else
        buffer.readSpan(buffer, info.readX, info.readY, static_cast<Color*>(out), info.width);
}

// Writes one float per pixel, not a Color, taking the index from the red component where the fetch
// leaves it.
template <bool Zoomed>
void ReadIndexSpan(GLContext& ctx, SpanInfo& info, void* out) {
    ReadEach<float, Zoomed>(info, out, [&](int x, int y) { return FetchColor(ctx, x, y).r; });
}

// Finished elements of `Type`, or the stored levels for TYPE_DEPTH_LEVELS.
template <GLenum Type, bool Zoomed>
void ReadDepthElements(GLContext& ctx, SpanInfo& info, void* out) {
    DepthBuffer& buffer = ctx.depthBuffer;
    const uint32_t levels = DepthLevels(buffer);
    ReadEach<DepthElement<Type>, Zoomed>(info, out, [&](int x, int y) {
        const uint32_t level = FetchDepth(buffer, x, y);
        // The branch must be resolved at compile time, because the two returns can differ in type
        // and the lambda may have just one.
        if constexpr (Type == TYPE_DEPTH_LEVELS)
            return level;
        else
            return LevelToElement<Type>(level, levels);
    });
}

template <bool Zoomed>
constexpr ReadSpanProc ReadDepthSpan = ReadDepthElements<TYPE_DEPTH_LEVELS, Zoomed>;

template <bool Zoomed>
void ReadStencilSpan(GLContext& ctx, SpanInfo& info, void* out) {
    StencilBuffer& buffer = ctx.stencilBuffer;
    ReadEach<float, Zoomed>(info, out,
                            [&](int x, int y) { return float(buffer.fetchPixel(buffer, x, y)); });
}

// From 32-bit pixels whose channels are whole bytes.
template <GLenum Format>
void ReadByteSpan(GLContext& ctx, SpanInfo& info, void* out) {
    static constexpr FormatLayout LAYOUT = LayoutOfFormat(Format);
    const ColorBuffer& buffer = *ctx.readColorBuffer;
    // With no alpha bits in the visual, alpha is forced to 255, so the pixels read back as opaque
    // whatever the unused byte holds.
    const uint8_t missingAlpha = ctx.visual.channelMask[ALPHA] ? 0 : UINT8_MAX;
    const uint32_t* from = buffer.address<uint32_t>(info.readX, info.readY);
    auto* to = static_cast<uint8_t*>(out);
    for (int left = info.width; left > 0; left--) {
        const uint32_t pixel = *from++;
#pragma GCC unroll 4
        // The store into a byte drops the channels above the wanted one: 0x00112233 shifted right
        // by 8 is 0x1122, which is stored as 0x22.
        for (int component = 0; component < LAYOUT.components; component++) {
            const int channel = LAYOUT.channelOf(component);
            *to++ = pixel >> buffer.channelShift[channel] | (channel == ALPHA ? missingAlpha : 0);
        }
    }
}

}  // namespace

ReadSpanProc ChooseDepthReader(GLenum type) {
    return DepthTypes::Pick(type, []<GLenum Type> { return ReadDepthElements<Type, false>; });
}

// Null means that ReadByteSpan cannot serve this buffer, and the caller must read another way.
ReadSpanProc ChooseByteReader(const GLContext& ctx, GLenum format) {
    const ColorBuffer& buffer = *ctx.readColorBuffer;
    if (buffer.bytesPerPixel != sizeof(uint32_t)) return nullptr;
    // ReadByteSpan walks memory directly from the row's first address, so a clipped front buffer
    // is left to the other readers.
    if (&buffer == &ctx.frontBuffer && ctx.drawableCore->clipped) return nullptr;
    // Size alone is not enough: a 32-bit pixel with 10-bit channels passes the check above but has
    // maxima of 1023.
    for (const int32_t max : buffer.channelMax)
        if (max != UINT8_MAX) return nullptr;
    return EnumFamily<GL_RGB, GL_RGBA, GL_BGR_EXT, GL_BGRA_EXT>::Pick(
        format, []<GLenum Format> { return ReadByteSpan<Format>; });
}

// The depth slots deliver stored levels; readers that finish a client's type come from
// ChooseDepthReader instead.
void InstallReadSpanProcs(GLContext& ctx) {
    ctx.readRgbaSpan = ReadRgbaSpan<false>;
    ctx.readRgbaSpanZoomed = ReadRgbaSpan<true>;
    ctx.readIndexSpan = ReadIndexSpan<false>;
    ctx.readIndexSpanZoomed = ReadIndexSpan<true>;
    ctx.readDepthSpan = ReadDepthSpan<false>;
    ctx.readDepthSpanZoomed = ReadDepthSpan<true>;
    ctx.readStencilSpan = ReadStencilSpan<false>;
    ctx.readStencilSpanZoomed = ReadStencilSpan<true>;
}

}  // namespace kestrel
