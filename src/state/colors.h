// Conversions between the colours that commands take or return and the colour scale.
#pragma once

#include <GL/gl.h>

#include "core/vectors.h"

namespace kestrel {

inline Color ColorFromValues(const GLfloat* values) {
    return {values[0], values[1], values[2], values[3]};
}

// The range of the integers maps to -1 to 1, as for glColor4iv.
inline Color ColorFromValues(const GLint* values) {
    return {SignedToUnit(values[0]), SignedToUnit(values[1]), SignedToUnit(values[2]),
            SignedToUnit(values[3])};
}

inline Color ClampChannels(const Color& c, float low, float high) {
    return {Clamp(c.r, low, high), Clamp(c.g, low, high), Clamp(c.b, low, high),
            Clamp(c.a, low, high)};
}

inline Color ClampScaledColor(const Color& scaled) { return ClampChannels(scaled, 0, COLOR_SCALE); }

// The x87 may hold a product wider than a float: what is clamped and packed from here on is the
// float that is stored, on every road.
inline Color RoundToFloats(Color c) {
    for (int i = 0; i < 4; i++) c[i] = RoundToFloat(c[i]);
    return c;
}

inline Color ScaleColor(const GLfloat* values) {
    return RoundToFloats(ColorFromValues(values) * COLOR_SCALE);
}

inline Color ClampAndScaleColor(const GLfloat* values) {
    return ClampScaledColor(ScaleColor(values));
}

inline Color UnscaleColor(const Color& scaled) { return scaled * INVERSE_COLOR_SCALE; }

// A colour parameter that drawing reads in the colour scale: `given` keeps it as it came, which is
// what the queries return.
template <class Value>
void KeepScaledColor(Color& given, Color& scaled, const Value* values) {
    given = ColorFromValues(values);
    scaled = given * COLOR_SCALE;
}

// The same for a parameter that GL clamps to [0, 1].
template <class Value>
void KeepClampedColor(Color& given, Color& scaled, const Value* values) {
    const Color color = ColorFromValues(values);
    given = ClampChannels(color, 0, 1);
    scaled = ClampScaledColor(RoundToFloats(color * COLOR_SCALE));
}

}  // namespace kestrel
