// The small value types: vectors, colours and rectangles.
#pragma once

#include <cstdint>

#include "core/numeric.h"

namespace kestrel {

struct Vec3 {
    float x, y, z;
};

struct Vec4 {
    float x, y, z, w;

    float& operator[](int i) { return reinterpret_cast<float*>(this)[i]; }
    float operator[](int i) const { return reinterpret_cast<const float*>(this)[i]; }
    constexpr Vec3 xyz() const { return {x, y, z}; }
};

constexpr float Dot(const Vec3& a, const Vec3& b) { return a.x * b.x + a.y * b.y + a.z * b.z; }
constexpr float Dot(const Vec4& a, const Vec4& b) { return Dot(a.xyz(), b.xyz()) + a.w * b.w; }

// In colour-index mode the index is `r`.
struct Color {
    float r, g, b, a;

    float& operator[](int i) { return reinterpret_cast<float*>(this)[i]; }
    float operator[](int i) const { return reinterpret_cast<const float*>(this)[i]; }
};

constexpr Color operator*(const Color& c, float f) { return {c.r * f, c.g * f, c.b * f, c.a * f}; }
constexpr Color operator*(const Color& c, const Color& f) {
    return {c.r * f.r, c.g * f.g, c.b * f.b, c.a * f.a};
}
constexpr Color operator+(const Color& c, const Color& d) {
    return {c.r + d.r, c.g + d.g, c.b + d.b, c.a + d.a};
}
constexpr Color operator-(const Color& c, const Color& d) {
    return {c.r - d.r, c.g - d.g, c.b - d.b, c.a - d.a};
}

// Up to the primitive set-up, colours are held multiplied by this. From there on they are in buffer
// units: 0 to the draw buffer's maximum for each channel.
inline constexpr float COLOR_SCALE = 255.0f;
inline constexpr float INVERSE_COLOR_SCALE = 1.0f / COLOR_SCALE;

// What takes an integer colour or normal component to 0 to 1, or 2c + 1 of a signed one to -1 to 1,
// in the vertex routines' fetch: as floats, 1/255 and 1/65535 round up.
inline constexpr float BYTE_COMPONENT_SCALE = FloatFromBits(0x3B808081);
inline constexpr float SHORT_COMPONENT_SCALE = FloatFromBits(0x37800080);
inline constexpr float INT_COMPONENT_SCALE = FloatFromBits(0x2F800000);  // 2^-32

// A colour within the colour scale as A << 24 | R << 16 | G << 8 | B.
constexpr uint32_t PackColor(const Color& c) {
    const auto byte = [](float channel) { return uint32_t(uint8_t(RoundToInt(channel))); };
    return byte(c.a) << 24 | byte(c.r) << 16 | byte(c.g) << 8 | byte(c.b);
}

// The pixels x0 <= x < x1, y0 <= y < y1.
struct Box {
    int32_t x0, y0, x1, y1;

    constexpr int width() const { return x1 - x0; }
    constexpr int height() const { return y1 - y0; }
    constexpr bool empty() const { return x0 >= x1 || y0 >= y1; }
    constexpr bool contains(int x, int y) const { return x >= x0 && x < x1 && y >= y0 && y < y1; }
    constexpr Box moved(int dx, int dy) const { return {x0 + dx, y0 + dy, x1 + dx, y1 + dy}; }
    constexpr bool operator==(const Box&) const = default;
};

constexpr Box Intersect(const Box& a, const Box& b) {
    return {Max(a.x0, b.x0), Max(a.y0, b.y0), Min(a.x1, b.x1), Min(a.y1, b.y1)};
}

// A rectangle as the application gives it: y upward, any position, sizes not negative.
struct WindowRect {
    int32_t x, y, width, height;

    constexpr bool operator==(const WindowRect&) const = default;
};

}  // namespace kestrel
