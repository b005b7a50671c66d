// The texture environment functions, by mode and base format.
#include "swrast/texture_env.h"

namespace kestrel {
namespace {

// Changes a fragment's colour by a sampled texel. ChooseTextureEnv picks one function for a mode
// and format, and the sampling code calls it for each fragment, so both are template constants and
// need no lookup there. Texel bytes become factors through byteToUnit, while the colour stays in
// the buffer's own units.
constexpr int ALPHA = 3;

// Luminance and intensity are read from the texel's red.
template <GLenum Mode, GLenum Format>
void TexEnv(GLContext& ctx, Color& color, const Texel& texel) {
    constexpr bool HAS_RGB = Format == GL_RGB || Format == GL_RGBA;
    constexpr bool HAS_ALPHA = Format != GL_RGB && Format != GL_LUMINANCE;
    const float alpha = ctx.byteToUnit[Format == GL_INTENSITY ? texel.r : texel.a];

    // `value` is a factor, so replacing scales it by the channel's maximum: 0.5 with a maximum of
    // 31 gives 15.5. Decal with alpha and blend go part of the way to a target: a factor of 0.25
    // takes 8 to 12 when the target is 24. Blend multiplies alpha instead, except for intensity.
    const auto combine = [&](int i, float value) {
        const float maximum = ctx.frontBuffer.channelMaxFloat[i];
        if (Mode == GL_REPLACE || (Mode == GL_DECAL && !HAS_ALPHA))
            color[i] = value * maximum;
        else if (Mode == GL_DECAL)
            color[i] += alpha * (value * maximum - color[i]);
        else if (Mode == GL_BLEND && (i != ALPHA || Format == GL_INTENSITY))
            color[i] += value * (ctx.state.texture.env.color[i] * ctx.colorToBuffer[i] - color[i]);
        else
            color[i] *= value;
    };
    if (Format != GL_ALPHA) {
        const float red = ctx.byteToUnit[texel.r];
        combine(0, red);
        combine(1, HAS_RGB ? ctx.byteToUnit[texel.g] : red);
        combine(2, HAS_RGB ? ctx.byteToUnit[texel.b] : red);
    }
    // Decal and the formats without alpha leave the fragment's alpha as it was.
    if (HAS_ALPHA && Mode != GL_DECAL) combine(ALPHA, alpha);
}
constexpr auto TexEnvDecalRgb = TexEnv<GL_DECAL, GL_RGB>;
constexpr auto TexEnvDecalRgba = TexEnv<GL_DECAL, GL_RGBA>;

// Red 2 and green 1 give 2 + 256 = 258. One-byte indices are decoded with green 0, so the same sum
// serves them.
float TexelIndex(const Texel& texel) { return float(texel.r | texel.g << 8); }

void TexEnvReplaceIndex(GLContext&, Color& color, const Texel& texel) {
    color.r = TexelIndex(texel);
}

void TexEnvAddIndex(GLContext&, Color& color, const Texel& texel) { color.r += TexelIndex(texel); }

template <GLenum Mode>
TextureEnvProc ChooseByFormat(GLenum format) {
    switch (format) {
        case GL_ALPHA: return TexEnv<Mode, GL_ALPHA>;
        case GL_LUMINANCE: return TexEnv<Mode, GL_LUMINANCE>;
        case GL_LUMINANCE_ALPHA: return TexEnv<Mode, GL_LUMINANCE_ALPHA>;
        case GL_INTENSITY: return TexEnv<Mode, GL_INTENSITY>;
        case GL_RGB: return TexEnv<Mode, GL_RGB>;
        default: return TexEnv<Mode, GL_RGBA>;
    }
}

}  // namespace

TextureEnvProc ChooseTextureEnv(GLenum mode, GLenum format) {
    if (format == GL_COLOR_INDEX) return mode == GL_ADD ? TexEnvAddIndex : TexEnvReplaceIndex;
    if (mode == GL_MODULATE) return ChooseByFormat<GL_MODULATE>(format);
    if (mode == GL_BLEND) return ChooseByFormat<GL_BLEND>(format);
    if (mode == GL_REPLACE) return ChooseByFormat<GL_REPLACE>(format);
    // The mode left over is decal, which takes any format but RGB as RGBA.
    return format == GL_RGB ? TexEnvDecalRgb : TexEnvDecalRgba;
}

}  // namespace kestrel
