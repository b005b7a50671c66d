// What the software rasterizer's tests share: ways to reach a pixel, and ways to read it back.
#pragma once

#include <gtest/gtest.h>

#include <array>
#include <cmath>
#include <initializer_list>
#include <vector>

#include "support/gl_window.h"

namespace test {

struct Point {
    float x, y, depth = 0.5f;
};

// Under PixelOrtho.
inline void Vertex(Point p) { glVertex3f(p.x, p.y, 1 - 2 * p.depth); }

inline void Draw(GLenum mode, std::initializer_list<Point> points) {
    glBegin(mode);
    for (Point p : points) Vertex(p);
    glEnd();
}

// The three roads that a fragment can take.
inline constexpr GLenum ROADS[] = {GL_QUADS, GL_LINES, GL_POINTS};

// Exactly the pixels from x0 up to x1 of row y.
inline void DrawRow(GLenum road, int x0, int x1, int y, float depth = 0.5f) {
    const float left = x0, right = x1, row = y;
    if (road == GL_QUADS)
        Draw(road, {{left, row, depth},
                    {right, row, depth},
                    {right, row + 1, depth},
                    {left, row + 1, depth}});
    else if (road == GL_LINES)
        Draw(road, {{left + 0.5f, row + 0.5f, depth}, {right + 0.5f, row + 0.5f, depth}});
    else
        for (int x = x0; x < x1; x++) Draw(road, {{x + 0.5f, row + 0.5f, depth}});
}

// On a window with a stencil buffer: the chip cannot test it, though this test changes nothing.
inline void ForceSoftware() { glEnable(GL_STENCIL_TEST); }

template <class T>
std::vector<T> ReadAll(const GlTarget& target, GLenum format, GLenum type) {
    std::vector<T> values(target.Width() * target.Height());
    glPixelStorei(GL_PACK_ALIGNMENT, 1);
    glReadPixels(0, 0, target.Width(), target.Height(), format, type, values.data());
    return values;
}

inline std::vector<float> ReadDepth(const GlTarget& target) {
    return ReadAll<float>(target, GL_DEPTH_COMPONENT, GL_FLOAT);
}

inline std::vector<uint8_t> ReadStencil(const GlTarget& target) {
    return ReadAll<uint8_t>(target, GL_STENCIL_INDEX, GL_UNSIGNED_BYTE);
}

inline constexpr GLenum COMPARE_FUNCS[] = {GL_NEVER,   GL_LESS,     GL_EQUAL,  GL_LEQUAL,
                                           GL_GREATER, GL_NOTEQUAL, GL_GEQUAL, GL_ALWAYS};

inline bool Compare(GLenum func, double incoming, double stored) {
    if (incoming < stored)
        return func == GL_LESS || func == GL_LEQUAL || func == GL_NOTEQUAL || func == GL_ALWAYS;
    if (incoming > stored)
        return func == GL_GREATER || func == GL_GEQUAL || func == GL_NOTEQUAL || func == GL_ALWAYS;
    return func == GL_EQUAL || func == GL_LEQUAL || func == GL_GEQUAL || func == GL_ALWAYS;
}

using UnitColor = std::array<double, 4>;

inline UnitColor ToUnit(Rgba c) { return {c.r / 255.0, c.g / 255.0, c.b / 255.0, c.a / 255.0}; }

inline Rgba FromUnit(const UnitColor& c) {
    const auto byte = [](double v) { return uint8_t(std::lround(std::fmin(v, 1) * 255)); };
    return {byte(c[0]), byte(c[1]), byte(c[2]), byte(c[3])};
}

// Afterwards, drawing in white leaves the sum of the fragments' coverages in each pixel.
inline void AccumulateCoverage() {
    glEnable(GL_BLEND);
    glBlendFunc(GL_SRC_ALPHA, GL_ONE);
}

inline double CoveredArea(const Image& image) {
    double sum = 0;
    for (Rgba pixel : image.Pixels()) sum += pixel.r / 255.0;
    return sum;
}

// Under PixelOrtho, it leaves all of the colour at depth 0.5 and none at depth 1.
inline void EnableBlueFog() {
    const float blue[] = {0, 0, 1, 1};
    glEnable(GL_FOG);
    glFogi(GL_FOG_MODE, GL_LINEAR);
    glFogfv(GL_FOG_COLOR, blue);
}

inline void SetFilters(GLenum target, GLenum minify, GLenum magnify) {
    glTexParameteri(target, GL_TEXTURE_MIN_FILTER, minify);
    glTexParameteri(target, GL_TEXTURE_MAG_FILTER, magnify);
    glEnable(target);
}

}  // namespace test
