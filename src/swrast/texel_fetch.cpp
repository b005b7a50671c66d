// The texel fetch of each storage layout, the border colour and the palette look-up.
#include "swrast/texel_fetch.h"

#include "swrast/swrast.h"

namespace kestrel {
namespace {

// For a level with border texels, which lie at -1 and at the level's size.
template <TexelLayout Layout>
void FetchTexel(const TextureLevel& level, const Texel&, int row, int column, Texel& out) {
    out = DecodeTexel<Layout>(level.texels, (row + 1) * level.width + column + 1);
}

struct FetchProcs {
    TexelFetchProc ranged, direct;
};

template <TexelLayout... Layout>
constexpr FetchProcs FETCH_TABLE[] = {{FetchTexelRanged<Layout>, FetchTexel<Layout>}...};

// Palettes are a power of two wide, and an index beyond the end wraps.
Texel PaletteEntry(const ColorTable& palette, unsigned index) {
    using enum TexelLayout;
    if (!palette.width) return {};
    index &= palette.width - 1;
    switch (palette.baseFormat) {
        case GL_RGBA: return DecodeTexel<RGBA8>(palette.data, index);
        case GL_RGB: return DecodeTexel<RGB8>(palette.data, index);
        case GL_LUMINANCE_ALPHA: return DecodeTexel<LA8>(palette.data, index);
        default: return DecodeTexel<I8>(palette.data, index);  // one component, wherever it is read
    }
}

}  // namespace

// From the product as a float: the x87 may hold it wider.
Texel BorderTexel(const TextureParams& params) {
    const auto byte = [&](int i) {
        return uint8_t(RoundToInt(RoundToFloat(params.borderColor[i] * COLOR_SCALE)));
    };
    return {byte(0), byte(1), byte(2), byte(3)};
}

void FetchPalettedTexel(const GLContext& ctx, const TextureLevel& level, int row, int column,
                        Texel& out) {
    if (!level.border && !IsInsideLevel(level, row, column)) {
        out = ctx.textureBorder;
        return;
    }
    level.fetchTexel(level, ctx.textureBorder, row, column, out);
    out = PaletteEntry(ctx.paletteOwner->ownTable, out.r | out.g << 8);
}

TexelFetchProc ChooseTexelFetch(TexelLayout layout, bool hasBorder) {
    using enum TexelLayout;
    const FetchProcs& procs =
        FETCH_TABLE<L8, LA8, RGB8, RGBA8, A8, I8, INDEX8, INDEX16>[int(layout)];
    return hasBorder ? procs.direct : procs.ranged;
}

}  // namespace kestrel
