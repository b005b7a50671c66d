// Texture sampling: wrapping, the filters, the level of detail, and the pick among them.
#include <cmath>
#include <initializer_list>
#include <type_traits>
#include <utility>

#include "swrast/swrast.h"
#include "swrast/texel_fetch.h"
#include "swrast/texture_env.h"

namespace kestrel {
namespace {

using FilterProc = decltype(TextureSamplers::magnify);
using Sampler = decltype(TextureSamplers::sampleNearest) TextureSamplers::*;
// A texel of a level, as a sampler reads it for the context's valid texture.
using SamplerFetchProc = void (*)(const GLContext&, const TextureLevel&, int row, int column,
                                  Texel& out);

// Texel coordinates have 16 bits of fraction; two weights and a byte must fit a word together.
constexpr int COORDINATE_BITS = 16;
constexpr int WEIGHT_BITS = 11;
constexpr int32_t FULL_WEIGHT = 1 << WEIGHT_BITS;
constexpr int32_t HALF_TEXEL = 1 << (COORDINATE_BITS - 1);

// Beyond the scale at which the largest texture's last level is reached.
constexpr float MAX_RHO2 = 4.0f * MAX_TEXTURE_SIZE * MAX_TEXTURE_SIZE;

// Modulo 2^16 texels, which is all that repeating needs. Whole texels and the rest are rounded
// apart, since a program may have set the x87 to single precision.
uint32_t ToFixed(float coordinate) {
    constexpr float FRACTION_BIAS = ROUNDING_BIAS / (1 << COORDINATE_BITS);
    const int32_t whole = RoundToInt(coordinate);
    return (uint32_t(whole) << COORDINATE_BITS) +
           (FloatBits(coordinate - float(whole) + FRACTION_BIAS) - FloatBits(FRACTION_BIAS));
}

// An axis either repeats (GL_REPEAT) or is clamped (GL_CLAMP).
template <bool Repeat>
int NearestTexel(float coordinate, int size, float sizeFloat) {
    if (Repeat) return ToFixed(coordinate) >> COORDINATE_BITS & (size - 1);
    return Min<int>(ToFixed(Clamp(coordinate, 0.0f, sizeFloat)) >> COORDINATE_BITS, size - 1);
}

// The two texels around a coordinate. When clamped, one of them can be of the border.
struct TexelPair {
    int low, high;
    int32_t weight;  // of `high`
    bool inside;     // both lie inside the level, if it has no border
};

template <bool Repeat>
TexelPair NeighbourTexels(float coordinate, int size, float sizeFloat) {
    const int32_t fixed =
        ToFixed(Repeat ? coordinate : Clamp(coordinate, 0.0f, sizeFloat)) - HALF_TEXEL;
    const int low = fixed >> COORDINATE_BITS, mask = Repeat ? size - 1 : -1;
    return {low & mask, (low + 1) & mask, uint16_t(fixed) >> (COORDINATE_BITS - WEIGHT_BITS),
            Repeat || (low >= 0 && low + 1 < size)};
}

constexpr uint8_t RoundToByte(int32_t value, int fractionBits) {
    return uint8_t((value + (1 << (fractionBits - 1))) >> fractionBits);
}

// Each channel is the sum of the texels' channels by their weights, which add up to 1 in
// `FractionBits`, rounded. Not inlined, so that the multiplies read the texels from memory and the
// registers are left for the sums.
template <int Count, int FractionBits, TexelChannels Channels>
[[gnu::noinline]] void BlendTexels(const Texel (&texels)[Count], const int32_t (&weights)[Count],
                                   Texel& out) {
    const auto channel = [&]<size_t... I>(uint8_t Texel::*c, std::index_sequence<I...>) {
        out.*c = RoundToByte((... + (texels[I].*c * weights[I])), FractionBits);
    };
    constexpr auto EACH = std::make_index_sequence<Count>();
    constexpr bool COLOR = Channels == CHANNELS_RGBA || Channels == CHANNELS_RGB;
    constexpr bool ALPHA = Channels != CHANNELS_RGB && Channels != CHANNELS_RED;
    if (Channels != CHANNELS_ALPHA) channel(&Texel::r, EACH);
    if (COLOR) channel(&Texel::g, EACH), channel(&Texel::b, EACH);
    if (ALPHA) channel(&Texel::a, EACH);
}

// By TexelChannels.
template <int Count, int FractionBits>
constexpr decltype(&BlendTexels<Count, FractionBits, CHANNELS_RGBA>) TEXEL_BLENDS[] = {
    BlendTexels<Count, FractionBits, CHANNELS_RGBA>, BlendTexels<Count, FractionBits, CHANNELS_RGB>,
    BlendTexels<Count, FractionBits, CHANNELS_RED>,
    BlendTexels<Count, FractionBits, CHANNELS_RED_ALPHA>,
    BlendTexels<Count, FractionBits, CHANNELS_ALPHA>};

template <int Count, int FractionBits>
void MixChannels(TexelChannels channels, const Texel (&texels)[Count],
                 const int32_t (&weights)[Count], Texel& out) {
    TEXEL_BLENDS<Count, FractionBits>[channels](texels, weights, out);
}

void MixTexels(TexelChannels channels, const Texel& low, const Texel& high, int32_t weight,
               Texel& out) {
    MixChannels<2, WEIGHT_BITS>(channels, {low, high}, {FULL_WEIGHT - weight, weight}, out);
}

// The samplers of one way to fetch texels and of the wrap modes of s and t. `Decode`, when there is
// one, reads the texel at an index of a level without border, which saves the fetch its test
// wherever the texels lie inside.
template <SamplerFetchProc Fetch, auto Decode, bool RepeatS, bool RepeatT>
struct Samplers {
    static void SampleNearest1D(const GLContext& ctx, const TextureLevel& level, float u, float,
                                Texel& out) {
        Fetch(ctx, level, 0, NearestTexel<RepeatS>(u, level.innerWidth, level.innerWidthFloat),
              out);
    }

    static void SampleNearest2D(const GLContext& ctx, const TextureLevel& level, float u, float v,
                                Texel& out) {
        Fetch(ctx, level, NearestTexel<RepeatT>(v, level.innerHeight, level.innerHeightFloat),
              NearestTexel<RepeatS>(u, level.innerWidth, level.innerWidthFloat), out);
    }

    static void SampleLinear1D(const GLContext& ctx, const TextureLevel& level, float u, float,
                               Texel& out) {
        const TexelPair x = NeighbourTexels<RepeatS>(u, level.innerWidth, level.innerWidthFloat);
        Texel left, right;
        Fetch(ctx, level, 0, x.low, left);
        Fetch(ctx, level, 0, x.high, right);
        MixTexels(ctx.mixedTexelChannels, left, right, x.weight, out);
    }

    // In the order low-low, high-low, low-high, high-high of x and y.
    [[gnu::always_inline]] static void FetchSquare(const GLContext& ctx, const TextureLevel& level,
                                                   const TexelPair& x, const TexelPair& y,
                                                   Texel (&corners)[4]) {
        if constexpr (!std::is_null_pointer_v<decltype(Decode)>) {
            if (x.inside && y.inside) {
                const unsigned low = y.low << level.widthLog2, high = y.high << level.widthLog2;
                corners[0] = Decode(level.texels, low + x.low);
                corners[1] = Decode(level.texels, low + x.high);
                corners[2] = Decode(level.texels, high + x.low);
                corners[3] = Decode(level.texels, high + x.high);
                return;
            }
        }
        Fetch(ctx, level, y.low, x.low, corners[0]);
        Fetch(ctx, level, y.low, x.high, corners[1]);
        Fetch(ctx, level, y.high, x.low, corners[2]);
        Fetch(ctx, level, y.high, x.high, corners[3]);
    }

    static void SampleLinear2D(const GLContext& ctx, const TextureLevel& level, float u, float v,
                               Texel& out) {
        const TexelPair x = NeighbourTexels<RepeatS>(u, level.innerWidth, level.innerWidthFloat);
        const TexelPair y = NeighbourTexels<RepeatT>(v, level.innerHeight, level.innerHeightFloat);
        Texel corners[4];
        FetchSquare(ctx, level, x, y, corners);
        const int32_t both = x.weight * y.weight;
        const int32_t right = x.weight * FULL_WEIGHT - both, high = y.weight * FULL_WEIGHT - both;
        const int32_t neither = FULL_WEIGHT * FULL_WEIGHT - both - right - high;
        MixChannels<4, 2 * WEIGHT_BITS>(ctx.mixedTexelChannels, corners,
                                        {neither, right, high, both}, out);
    }

    static void Install(TextureSamplers& samplers, const TextureObject& object) {
        const bool flat = object.dimensions == 1;
        samplers.sampleNearest = flat ? SampleNearest1D : SampleNearest2D;
        samplers.sampleLinear = flat ? SampleLinear1D : SampleLinear2D;
    }
};

// A fetch that needs nothing of the context but the border of its valid texture.
template <TexelFetchProc Fetch>
[[gnu::always_inline]] inline void FetchOfTexture(const GLContext& ctx, const TextureLevel& level,
                                                  int row, int column, Texel& out) {
    Fetch(level, ctx.textureBorder, row, column, out);
}

void FetchThroughLevel(const GLContext& ctx, const TextureLevel& level, int row, int column,
                       Texel& out) {
    level.fetchTexel(level, ctx.textureBorder, row, column, out);
}

template <Sampler Sample>
void SampleLevel(const GLContext& ctx, int index, float s, float t, Texel& out) {
    const TextureLevel& level = ctx.validTexture->levels[index];
    (ctx.textureSamplers.*Sample)(ctx, level, s * level.innerWidthFloat, t * level.innerHeightFloat,
                                  out);
}

template <Sampler Sample>
void FilterBaseLevel(const GLContext& ctx, Texel& out, float, float s, float t) {
    SampleLevel<Sample>(ctx, 0, s, t, out);
}

// Above a half, lambda is rounded up.
template <Sampler Sample>
void FilterOneLevel(const GLContext& ctx, Texel& out, float lambda, float s, float t) {
    constexpr float JUST_UNDER_HALF = 0.49995f;
    const int level = lambda <= 0.5f ? 0 : RoundToInt(lambda + JUST_UNDER_HALF);
    SampleLevel<Sample>(ctx, Min(level, ctx.validTexture->lastLevel), s, t, out);
}

template <Sampler Sample>
void FilterTwoLevels(const GLContext& ctx, Texel& out, float lambda, float s, float t) {
    const int lastLevel = ctx.validTexture->lastLevel;
    const int32_t fixed = RoundToInt(lambda * FULL_WEIGHT), level = fixed >> WEIGHT_BITS;
    if (level >= lastLevel) return SampleLevel<Sample>(ctx, lastLevel, s, t, out);
    Texel finer, coarser;
    SampleLevel<Sample>(ctx, level, s, t, finer);
    SampleLevel<Sample>(ctx, level + 1, s, t, coarser);
    MixTexels(ctx.mixedTexelChannels, finer, coarser, fixed % FULL_WEIGHT, out);
}

constexpr Sampler NEAREST = &TextureSamplers::sampleNearest;
constexpr Sampler LINEAR = &TextureSamplers::sampleLinear;
constexpr FilterProc FilterNearest = FilterBaseLevel<NEAREST>;
constexpr FilterProc FilterLinear = FilterBaseLevel<LINEAR>;
constexpr FilterProc FilterNearestMipmapNearest = FilterOneLevel<NEAREST>;
constexpr FilterProc FilterLinearMipmapNearest = FilterOneLevel<LINEAR>;
constexpr FilterProc FilterNearestMipmapLinear = FilterTwoLevels<NEAREST>;
constexpr FilterProc FilterLinearMipmapLinear = FilterTwoLevels<LINEAR>;

// A mean of indices is no index, so those are never mixed.
FilterProc ChooseFilter(GLenum filter, bool indices) {
    if (filter == GL_NEAREST) return FilterNearest;
    if (filter == GL_LINEAR) return indices ? FilterNearest : FilterLinear;
    if (indices || filter == GL_NEAREST_MIPMAP_NEAREST) return FilterNearestMipmapNearest;
    if (filter == GL_LINEAR_MIPMAP_NEAREST) return FilterLinearMipmapNearest;
    return filter == GL_NEAREST_MIPMAP_LINEAR ? FilterNearestMipmapLinear
                                              : FilterLinearMipmapLinear;
}

// Half the base-2 logarithm of a value above 1, exact at the powers of two and linear between.
float LambdaOf(float rho2) {
    rho2 = Min(rho2, MAX_RHO2);
    const int exponent = FloorLog2(TruncateToInt(rho2 + 0.5f));
    return (float(exponent) + rho2 / float(1 << exponent) - 1) * 0.5f;
}

void FilterAndApply(GLContext& ctx, Color& color, FilterProc filter, float lambda, float s,
                    float t) {
    Texel texel;
    filter(ctx, texel, lambda, s, t);
    ctx.textureEnvFunction(ctx, color, texel);
}

void SampleAndApplyOneFilter(GLContext& ctx, Color& color, float s, float t, float) {
    FilterAndApply(ctx, color, ctx.textureSamplers.magnify, 0, s, t);
}

template <bool Mipmapped>
void SampleAndApply(GLContext& ctx, Color& color, float s, float t, float rho2) {
    const TextureSamplers& samplers = ctx.textureSamplers;
    if (rho2 > samplers.lodThreshold)
        FilterAndApply(ctx, color, samplers.minify, Mipmapped ? LambdaOf(rho2) : 0, s, t);
    else
        FilterAndApply(ctx, color, samplers.magnify, 0, s, t);
}
constexpr auto SampleAndApplyByLambda = SampleAndApply<false>;
constexpr auto SampleAndApplyMipmap = SampleAndApply<true>;

// The texels of level 0 that one pixel's step along `axis` crosses, times q squared. That is the
// numerator of the derivative of s / q and t / q, and so needs no division.
double ScaleAlong(const GLContext& ctx, const SpanState& span, double AttributePlane::*axis,
                  double s, double t, double q) {
    const TextureObject& object = *ctx.validTexture;
    const auto change = [&](double value, Interpolant interpolant) {
        return span.planes[interpolant].*axis * q - value * (span.planes[INTERP_Q].*axis);
    };
    const double du = change(s, INTERP_S) * object.levels[0].innerWidthFloat;
    const double dv =
        object.dimensions == 1 ? 0 : change(t, INTERP_T) * object.levels[0].innerHeightFloat;
    return std::sqrt(du * du + dv * dv);
}

float SetupTriangleTexture(GLContext& ctx, const SpanState& span, float s, float t, float q) {
    return float(Max(ScaleAlong(ctx, span, &AttributePlane::perX, s, t, q),
                     ScaleAlong(ctx, span, &AttributePlane::perY, s, t, q)));
}

// A step along the major axis is longer than a pixel, unless the line follows that axis.
float SetupLineTexture(GLContext& ctx, float s, float t, float q) {
    return float(ScaleAlong(ctx, ctx.span, &AttributePlane::perX, s, t, q) /
                 std::sqrt(1 + ctx.line.slope * ctx.line.slope));
}

constexpr auto SetupTriangleTextureSame = DoNothing, SetupLineTextureSame = DoNothing;

template <SamplerFetchProc Fetch, auto Decode = nullptr>
void InstallSamplers(TextureSamplers& samplers, const TextureObject& object) {
    constexpr void (*BY_WRAP[2][2])(TextureSamplers&, const TextureObject&) = {
        {Samplers<Fetch, Decode, false, false>::Install,
         Samplers<Fetch, Decode, false, true>::Install},
        {Samplers<Fetch, Decode, true, false>::Install,
         Samplers<Fetch, Decode, true, true>::Install}};
    BY_WRAP[object.params.wrapS == GL_REPEAT][object.params.wrapT == GL_REPEAT](samplers, object);
}

template <TexelLayout Layout>
bool InstallIfRanged(TextureSamplers& samplers, const TextureObject& object) {
    if (object.levels[0].fetchTexel != FetchTexelRanged<Layout>) return false;
    InstallSamplers<FetchOfTexture<FetchTexelRanged<Layout>>, DecodeTexel<Layout>>(samplers,
                                                                                   object);
    return true;
}

// Colour levels without a border have their fetch built into the samplers, and so have the wrap
// modes of all.
void PickSamplers(TextureSamplers& samplers, const TextureObject& object, bool paletted) {
    using enum TexelLayout;
    if (paletted) return InstallSamplers<FetchPalettedTexel>(samplers, object);
    for (auto install : {InstallIfRanged<L8>, InstallIfRanged<LA8>, InstallIfRanged<RGB8>,
                         InstallIfRanged<RGBA8>, InstallIfRanged<A8>, InstallIfRanged<I8>})
        if (install(samplers, object)) return;
    InstallSamplers<FetchThroughLevel>(samplers, object);
}

// The format as far as its alpha matters: GL_DECAL colours an RGBA fragment by the texel's alpha.
GLenum SeenFormat(const GLContext& ctx, GLenum format) {
    if (ReadsAlpha(ctx) || ctx.state.texture.env.mode == GL_DECAL) return format;
    if (format == GL_RGBA) return GL_RGB;
    return format == GL_LUMINANCE_ALPHA || format == GL_INTENSITY ? GL_LUMINANCE : format;
}

TexelChannels ChannelsOf(GLenum format) {
    switch (format) {
        case GL_RGB: return CHANNELS_RGB;
        case GL_LUMINANCE:
        case GL_INTENSITY: return CHANNELS_RED;
        case GL_LUMINANCE_ALPHA: return CHANNELS_RED_ALPHA;
        case GL_ALPHA: return CHANNELS_ALPHA;
        default: return CHANNELS_RGBA;
    }
}

}  // namespace

bool SamplesByScale(const GLContext& ctx) {
    return ctx.validTexture && ctx.textureFragment != SampleAndApplyOneFilter;
}

void PickTextureSampling(GLContext& ctx) {
    ctx.textureFragment = ctx.textureRasterFragment = nullptr;
    if (!ctx.validTexture) return;
    const TextureObject& object = *ctx.validTexture;
    const GLenum minFilter = object.params.minFilter, magFilter = object.params.magFilter;

    TextureFragmentProc sampleFragment = SampleAndApplyMipmap;
    ctx.lineTextureLod = SetupLineTexture;
    ctx.triangleTextureLod = SetupTriangleTexture;
    if (minFilter == magFilter) {
        sampleFragment = SampleAndApplyOneFilter;
        ctx.lineTextureLod = SetupLineTextureSame;
        ctx.triangleTextureLod = SetupTriangleTextureSame;
    } else if (minFilter == GL_NEAREST || minFilter == GL_LINEAR) {
        sampleFragment = SampleAndApplyByLambda;
    }
    // Minification must not begin by looking sharper than magnification.
    const bool sharpMipmaps =
        minFilter == GL_NEAREST_MIPMAP_NEAREST || minFilter == GL_NEAREST_MIPMAP_LINEAR;
    ctx.textureSamplers.lodThreshold = magFilter == GL_LINEAR && sharpMipmaps ? 2.0f : 1.0f;

    ctx.textureBorder = BorderTexel(object.params);
    const GLenum baseFormat = object.levels[0].baseFormat;
    const bool paletted = baseFormat == GL_COLOR_INDEX && ctx.visual.rgba;
    const GLenum format = paletted ? ctx.paletteOwner->ownTable.baseFormat : baseFormat;
    const GLenum seen = SeenFormat(ctx, format);
    ctx.textureEnvFunction = ChooseTextureEnv(ctx.state.texture.env.mode, seen);
    ctx.mixedTexelChannels = ChannelsOf(seen);
    PickSamplers(ctx.textureSamplers, object, paletted);
    ctx.textureSamplers.minify = ChooseFilter(minFilter, format == GL_COLOR_INDEX);
    ctx.textureSamplers.magnify = ChooseFilter(magFilter, format == GL_COLOR_INDEX);
    ctx.textureFragment = ctx.textureRasterFragment = sampleFragment;
}

}  // namespace kestrel
