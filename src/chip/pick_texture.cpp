// The texture pick: whether the chip can draw the valid texture, and its registers if so.
#include <algorithm>

#include "chip/validation.h"
#include "pixel/texture_object.h"
#include "swrast/swrast.h"

namespace kestrel {
namespace {

constexpr uint32_t FORMAT_ARGB32 = 3;

// The filter field. The chip has no other: it magnifies by the same choice of texels.
enum : uint32_t { FILTER_TEXELS = 0x1, FILTER_LEVELS = 0x2, FILTER_MIPMAPPED = 0x4 };

// Base formats, as masks.
enum : uint32_t {
    ALPHA_ONLY = 0x1,
    LUMINANCE = 0x2,
    RGB = 0x4,
    LUMINANCE_ALPHA = 0x8,
    RGBA = 0x10,
    INTENSITY = 0x20
};

constexpr uint32_t COMBINE_MODULATE = 0x110011;
constexpr uint32_t COMBINE_TEXEL_COLOR = 0x850410;
constexpr uint32_t COMBINE_BLEND_FIRST = 0x850004;

struct CombineMode {
    GLenum mode;
    uint32_t formats;
    uint32_t colorCombine;
    uint32_t alphaCombine = 0;  // for the modes that take a second stage
};

// FindCombineMode takes the first row that matches both mode and format. A pair without a row,
// such as GL_DECAL with GL_ALPHA, sends the texture to software. GL_BLEND with GL_RGB has bit 0x4,
// which is in RGB | LUMINANCE, 0x6, and so gets two stages.
constexpr CombineMode COMBINE_MODES[] = {
    {GL_MODULATE, ~0u, COMBINE_MODULATE},
    {GL_REPLACE, ALPHA_ONLY, 0x900405},
    {GL_REPLACE, RGB | LUMINANCE, COMBINE_TEXEL_COLOR},
    {GL_REPLACE, RGBA | LUMINANCE_ALPHA | INTENSITY, 0x840410},
    {GL_DECAL, RGB, COMBINE_TEXEL_COLOR},
    {GL_DECAL, RGBA, 0x852A04},
    {GL_BLEND, ALPHA_ONLY, COMBINE_MODULATE},
    {GL_BLEND, RGB | LUMINANCE, COMBINE_BLEND_FIRST, 0x850E02},
    {GL_BLEND, RGBA | LUMINANCE_ALPHA, COMBINE_BLEND_FIRST, 0x110E02},
    {GL_BLEND, INTENSITY, 0x40004, 0x1C20E02},
};

uint32_t FormatBit(GLenum baseFormat) {
    switch (baseFormat) {
        case GL_ALPHA: return ALPHA_ONLY;
        case GL_LUMINANCE: return LUMINANCE;
        case GL_RGB: return RGB;
        case GL_LUMINANCE_ALPHA: return LUMINANCE_ALPHA;
        case GL_RGBA: return RGBA;
        case GL_INTENSITY: return INTENSITY;
        // No bit matches no row, not even the ~0u of GL_MODULATE.
        default: return 0;
    }
}

const CombineMode* FindCombineMode(GLenum mode, GLenum baseFormat) {
    for (const CombineMode& row : COMBINE_MODES)
        if (row.mode == mode && row.formats & FormatBit(baseFormat)) return &row;
    return nullptr;
}

uint32_t FilterCode(GLenum minFilter) {
    switch (minFilter) {
        case GL_NEAREST: return 0;
        case GL_LINEAR: return FILTER_TEXELS;
        case GL_NEAREST_MIPMAP_NEAREST: return FILTER_MIPMAPPED;
        case GL_LINEAR_MIPMAP_NEAREST: return FILTER_MIPMAPPED | FILTER_TEXELS;
        // Both filters that blend between levels come here and get 0x7.
        default: return FILTER_MIPMAPPED | FILTER_LEVELS | FILTER_TEXELS;
    }
}

bool ClampsT(const TextureObject& texture) {
    return texture.dimensions > 1 && texture.params.wrapT == GL_CLAMP;
}

// The chip's border is a texel of all zeros, which makes even that of an RGB texture transparent.
bool BorderWouldShowWrong(const GLContext& ctx, const TextureObject& texture, GLenum baseFormat) {
    // Only linear filtering with a clamped edge mixes the border in. TurnTextureOn refuses the
    // texture later if its two filters disagree, so the magnifying filter can speak for both here.
    const TextureParams& params = texture.params;
    if (params.magFilter != GL_LINEAR || (params.wrapS != GL_CLAMP && !ClampsT(texture)))
        return false;
    const Color& border = params.borderColor;
    if (border.r != 0 || border.g != 0 || border.b != 0 || border.a != 0) return true;

    // The border is now known to be zero. With an RGB texture, GL_MODULATE would carry the
    // border's zero alpha into the fragment, which matters only if blending or the alpha test
    // reads it, or the colour buffer stores it.
    const bool alphaMatters =
        ctx.featureFlags & (FEATURE_BLEND | FEATURE_ALPHA_TEST) || ctx.visual.channelMask[3];
    return baseFormat == GL_RGB && ctx.state.texture.env.mode == GL_MODULATE && alphaMatters;
}

// Whether a 64 x 64 image starts with a sharp contrast in its first 2 x 2 texels.
bool CheckDecalTextureHeuristic(const TextureLevel& level) {
    constexpr int SIDE = 64, MAX_SPREAD = 160;
    if (level.width != SIDE || level.height != SIDE) return false;
    if (level.baseFormat != GL_RGB && level.baseFormat != GL_RGBA) return false;

    // Rows are taken to lie end to end: with 4 bytes a texel, the second starts 256 bytes in.
    const int texelBytes = level.storageFormat->bitsPerTexel / 8, rowBytes = SIDE * texelBytes;
    for (int channel = 0; channel < (level.baseFormat == GL_RGB ? 3 : 4); ++channel) {
        const uint8_t* first = level.texels + channel;
        // Each channel is judged by itself: values of 10, 200, 30 and 40 spread over 190, more
        // than 160, so one such channel is enough.
        const auto [low, high] = std::minmax(
            {first[0], first[texelBytes], first[rowBytes], first[rowBytes + texelBytes]});
        if (high - low > MAX_SPREAD) return true;
    }
    return false;
}

bool DecalNeedsSoftware(const GLContext& ctx, const TextureObject& texture, uint32_t formatCode) {
    if (ctx.state.texture.env.mode != GL_DECAL) return false;
    if (ctx.visual.colorBits == 32) return true;
    // All of these must hold together. The heuristic comes last, so texels are read only once the
    // rest hold.
    return !(ctx.featureFlags & FEATURE_DITHER) && ctx.drawColorBuffer->bytesPerPixel == 4 &&
           formatCode == FORMAT_ARGB32 && texture.params.minFilter == GL_NEAREST &&
           texture.params.magFilter == GL_NEAREST && CheckDecalTextureHeuristic(texture.levels[0]);
}

void SetCombine(GLContext& ctx, const CombineMode& combine) {
    ChipRegisterShadow& shadow = ctx.shadow;
    const bool secondStage = combine.alphaCombine;
    shadow.Set({reg::COLOR_COMBINE}, combine.colorCombine);
    shadow.Set(reg::TextureControl::secondStage, secondStage);
    // True of one row only, GL_BLEND with GL_INTENSITY; the other rows that take intensity list
    // more formats beside it.
    shadow.Set(reg::TextureControl::blendAlpha, combine.formats == INTENSITY);
    shadow.Set(reg::TextureDescriptor::secondStage, secondStage);
    // Without a second stage the alpha combine and the environment colour keep their old values in
    // the shadow.
    if (!secondStage) return;

    const Color& color = ctx.state.texture.env.color;
    // Nothing masks the bytes, so each channel must already lie in 0 to 255; a red of 256 would
    // spill into alpha.
    const auto byte = [](float channel) { return TruncateToUnsigned(channel); };
    shadow.Set({reg::ALPHA_COMBINE}, combine.alphaCombine);
    shadow.Set({reg::ENV_COLOR},
               byte(color.a) << 24 | byte(color.r) << 16 | byte(color.g) << 8 | byte(color.b));
    shadow.dirty |= CHIP_DIRTY_ENV_COLOR;  // it is not kept up in the chip while out of use
}

void TurnTextureOff(GLContext& ctx) {
    // Formats of 0 and no alpha combine clear blendAlpha and both secondStage fields. SetCombine
    // then returns before it reaches ALPHA_COMBINE, which is why that is set here.
    SetCombine(ctx, {GL_NONE, 0, reg::COMBINE_FRAGMENT});
    ctx.shadow.Set({reg::ALPHA_COMBINE}, reg::COMBINE_FRAGMENT);
    ctx.shadow.Set(reg::TextureDescriptor::enable, false);
    ctx.shadow.Set(reg::TextureDescriptor::loadPalette, false);
    ctx.shadow.paletted = false;
}

// False when the texture must be drawn in software.
bool TurnTextureOn(GLContext& ctx, TextureObject& texture) {
    const TextureLevel& level = texture.levels[0];
    const bool paletted = level.baseFormat == GL_COLOR_INDEX;
    TextureObject* paletteOwner = paletted ? ctx.paletteOwner : nullptr;
    // The texels of a paletted image are only indices, so what decides the combine mode and the
    // chip's format is the table of colours.
    const GLenum baseFormat = paletted ? paletteOwner->ownTable.baseFormat : level.baseFormat;
    const uint32_t formatCode =
        paletted ? paletteOwner->ownTable.chipFormatCode : level.chipFormatCode;
    const CombineMode* combine = FindCombineMode(ctx.state.texture.env.mode, baseFormat);
    const uint32_t filter = FilterCode(texture.params.minFilter);

    // These refusals come before makeResident, so that a texture they turn away is not uploaded
    // for nothing. The combine and texture registers are not set until every check has passed.
    if (!combine || level.border || BorderWouldShowWrong(ctx, texture, baseFormat)) return false;
    if (DecalNeedsSoftware(ctx, texture, formatCode)) return false;
    // One field serves both directions, so GL_LINEAR_MIPMAP_NEAREST, 0x5, passes only with a
    // GL_LINEAR magnifying filter, and GL_NEAREST, 0, only with GL_NEAREST.
    if (bool(filter & FILTER_TEXELS) != (texture.params.magFilter == GL_LINEAR)) return false;
    if (filter & FILTER_MIPMAPPED && ctx.projectionStack.top->centredProjection) return false;

    // Room for the palette may be made by evicting the texture.
    if (!texture.makeResident(ctx, texture)) return false;
    if (paletted && (!paletteOwner->makePaletteResident(ctx, *paletteOwner) ||
                     texture.uploadState != UPLOAD_RESIDENT))
        return false;
    // Full screen, mipmaps are drawn as they are.
    const bool checksMipmaps = !(ctx.chipOptions & DEVICE_FULL_SCREEN);
    if (filter & FILTER_LEVELS && texture.notBoxFiltered && checksMipmaps) return false;

    ChipRegisterShadow& shadow = ctx.shadow;
    SetCombine(ctx, *combine);
    shadow.Set(reg::TextureControl::filter, filter);
    shadow.Set(reg::TextureControl::clampS, texture.params.wrapS == GL_CLAMP);
    shadow.Set(reg::TextureControl::clampT, ClampsT(texture));
    shadow.Set(reg::TextureDescriptor::enable, true);
    shadow.Set(reg::TextureDescriptor::format, formatCode);
    shadow.Set(reg::TextureDescriptor::widthLog2, level.widthLog2);
    shadow.Set(reg::TextureDescriptor::heightLog2, level.heightLog2);
    // Read after both makeResident calls, so that it is the address they left.
    shadow.Set({reg::TEXTURE_ADDRESS}, level.chipAddress);
    shadow.Set(reg::TextureDescriptor::loadPalette, paletted);
    if (paletted) shadow.Set({reg::PALETTE_ADDRESS}, paletteOwner->paletteChipAddress);
    shadow.paletted = paletted;
    // Even with the same values: other texels may lie at the address by now.
    shadow.dirty |=
        CHIP_DIRTY_TEXTURE_CONTROL | CHIP_DIRTY_TEXTURE_ADDRESS | CHIP_DIRTY_TEXTURE_DESCRIPTOR;
    return true;
}

}  // namespace

void PickTextureProcsHw(GLContext& ctx) {
    PickTextureSampling(ctx);
    const bool wanted = ctx.validTexture;
    const bool chipDraws = !(ctx.fallbackReasons & (FALLBACK_CHIP_DISABLED | FALLBACK_DRAW_BUFFER));
    // The order of the tests matters: TurnTextureOn may upload, so it runs only for a texture that
    // is wanted and a chip that is to draw.
    const bool onChip = wanted && chipDraws && TurnTextureOn(ctx, *ctx.validTexture);
    if (!onChip) TurnTextureOff(ctx);
    // Called every time, so the fallback is also withdrawn once the texture is gone or fits the
    // chip again.
    SetFallback(ctx, FALLBACK_TEXTURE, wanted && !onChip);
}

}  // namespace kestrel
