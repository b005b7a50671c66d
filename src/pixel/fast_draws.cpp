// The fast paths of glDrawPixels: unzoomed bytes straight into a 16-bit or an 8-bit colour buffer.
#include <cstring>

#include "pixel/rectangles.h"
#include "pixel/span_stages.h"
#include "swrast/swrast.h"

namespace kestrel {
namespace {

// Also the stride of the dithered passes: pixels this far apart in a row share one cell of the
// matrix.
constexpr int DITHER_SIZE = 4;
constexpr int DITHER_TO_BYTE = 17;  // takes the matrix's 0 to 15 to 0 to 255

// A channel's level is (byte x (its maximum + `extraLevels`) + `dither`) / 256.
void FillLookup(Pixel16Lookup& lookup, const ColorBuffer& buffer, int extraLevels, int dither) {
    for (int channel = RED; channel <= BLUE; channel++) {
        // For a 5-bit channel, truncating takes 128 to 128 x 32 / 256 = 16, its top five bits.
        // Dithering has the factor 31: 128 x 31 = 3968 gives 15 with a dither of 0 and 16 with
        // 255. Byte 255 with dither 255 gives 8160 / 256 = 31, so no level spills into the next
        // field.
        const int factor = buffer.channelMax[channel] + extraLevels;
        for (int byte = 0; byte < BYTE_VALUES; byte++)
            lookup.fields[channel][byte] = (byte * factor + dither) / BYTE_VALUES
                                           << buffer.channelShift[channel];
    }
}

// The entries hold this buffer's channel maxima and shifts, so `valid` may stay set only while
// those are unchanged.
void BuildPixel16Lookups(Pixel16Lookups& lookups, const ColorBuffer& buffer) {
    FillLookup(lookups.truncating, buffer, 1, 0);
    for (int i = 0; i < DITHER_SIZE * DITHER_SIZE; i++)
        FillLookup(lookups.dithering[i], buffer, 0, DitherMatrix4x4[i] * DITHER_TO_BYTE);
    lookups.valid = true;
}

// Writes every `Stride`th pixel of a row, from pixel `first` on.
template <GLenum Format, int Stride, bool AlphaTest>
void DrawPixels16(const GLContext& ctx, const SpanInfo& info, const uint8_t* row, int y, int first,
                  const Pixel16Lookup& lookup) {
    static constexpr FormatLayout LAYOUT = LayoutOfFormat(Format);
    // Entries are already shifted into place, so a pixel is the OR of three of them.
    const auto field = [&](int channel) {
        return lookup.fields[channel][row[LAYOUT.componentOf[channel]]];
    };
    const int step = info.columns.step;
    uint16_t* to = ctx.drawColorBuffer->address<uint16_t>(info.columns.first + first * step, y);
    // Taken before `row` moves on to pixel `first`; taken after, it would lie `first` pixels too
    // far.
    const uint8_t* const end = row + info.width * LAYOUT.components;
    for (row += first * LAYOUT.components; row < end; row += Stride * LAYOUT.components) {
        // Without the alpha test the short circuit keeps GL_RGB, whose alpha is ABSENT (-1), from
        // indexing the row. A pixel that fails the test keeps its old colour, but `to` still moves
        // on.
        if (!AlphaTest || ctx.alphaTestTable[row[LAYOUT.componentOf[ALPHA]]])
            *to = field(RED) | field(GREEN) | field(BLUE);
        to += Stride * step;
    }
}

void DrawRgbBytes16(const GLContext& ctx, const SpanInfo& info, const uint8_t* row, int y) {
    DrawPixels16<GL_RGB, 1, false>(ctx, info, row, y, 0, ctx.pixelLookups.pixel16.truncating);
}

// One pass for each column of the matrix keeps the dither out of the inner loop.
void DrawRgbBytes16Dither(const GLContext& ctx, const SpanInfo& info, const uint8_t* row, int y) {
    for (int first = 0; first < Min(DITHER_SIZE, info.width); first++) {
        const int x = info.columns.first + first * info.columns.step;
        // The cell holds for the whole pass in either direction: from x = 10 with step -1 the pass
        // visits 10, 6 and 2, all in matrix column 2. With y = 5 the cell is 1 x 4 + 2 = 6. Both x
        // and y must be at least 0, since % keeps the sign.
        const int cell = y % DITHER_SIZE * DITHER_SIZE + x % DITHER_SIZE;
        DrawPixels16<GL_RGB, DITHER_SIZE, false>(ctx, info, row, y, first,
                                                 ctx.pixelLookups.pixel16.dithering[cell]);
    }
}

template <GLenum Format>
void DrawRgbaBytes16AlphaTest(const GLContext& ctx, const SpanInfo& info, const uint8_t* row,
                              int y) {
    DrawPixels16<Format, 1, true>(ctx, info, row, y, 0, ctx.pixelLookups.pixel16.truncating);
}

// Relies on the unit zoom that ChooseDirectRowWriter demands: the row is either one block or its
// mirror image, written leftwards from columns.first.
void CopyIndexBytes8(const GLContext& ctx, const SpanInfo& info, const uint8_t* row, int y) {
    uint8_t* to = ctx.drawColorBuffer->address<uint8_t>(info.columns.first, y);
    if (info.columns.step > 0)
        std::memmove(to, row, info.width);
    else
        for (int i = 0; i < info.width; i++) to[-i] = row[i];
}

}  // namespace

// `features` is a mask of what the caller's path cannot honour; one enabled bit of it is enough to
// refuse.
bool StoresDirectly(const GLContext& ctx, uint32_t features) {
    return !(ctx.featureFlags & features) && !ctx.drawBothBuffers &&
           ctx.state.color.drawBuffer != GL_NONE;
}

// Null means that no path here fits the draw. The 16-bit tables may be built even so, as the
// format is looked at after them.
DirectRowWriter ChooseDirectRowWriter(GLContext& ctx, GLenum format, GLenum type) {
    const PixelModeAttribs& modes = ctx.state.pixel;
    const auto unit = [](float zoom) { return zoom == 1 || zoom == -1; };
    if (type != GL_UNSIGNED_BYTE || !unit(modes.zoomX) || !unit(modes.zoomY)) return nullptr;
    // Fog does not close these paths: what they write is not fogged.
    if (!StoresDirectly(ctx, INDIRECT_FEATURES | FEATURE_TEXTURE)) return nullptr;
    if (ctx.pixelLookups.colorTransfer || modes.indexShift || modes.indexOffset) return nullptr;

    const int pixelBytes = ctx.drawColorBuffer->bytesPerPixel;
    if (!ctx.visual.rgba)
        return pixelBytes == 1 && format == GL_COLOR_INDEX ? CopyIndexBytes8 : nullptr;
    if (pixelBytes != sizeof(uint16_t)) return nullptr;
    Pixel16Lookups& lookups = ctx.pixelLookups.pixel16;
    if (!lookups.valid) BuildPixel16Lookups(lookups, *ctx.drawColorBuffer);

    const bool dither = ctx.featureFlags & FEATURE_DITHER;
    if (!(ctx.featureFlags & FEATURE_ALPHA_TEST))
        return format != GL_RGB ? nullptr : dither ? DrawRgbBytes16Dither : DrawRgbBytes16;
    if (dither) return nullptr;
    // Only formats with an alpha byte are offered; any other, GL_RGB included, gives null.
    return EnumFamily<GL_RGBA, GL_ABGR_EXT, GL_BGRA_EXT>::Pick(
        format, []<GLenum Format> { return DrawRgbaBytes16AlphaTest<Format>; });
}

}  // namespace kestrel
