// The chip's rasterizer and pixel pipeline, set up from the registers for one vertex run.
#pragma once

#include <array>
#include <cstdint>
#include <optional>

#include "board/chip_bus.h"
#include "board/chip_color.h"
#include "board/chip_registers.h"
#include "board/chip_texture.h"

namespace machine::chip {

// Pixel centres lie at integers, and y grows downward.
struct Vertex {
    float x, y, z, w;
    uint32_t color;
    uint32_t fog;  // 255: no fog
    float s, t;
};

class Rasterizer {
public:
    Rasterizer(const Registers& registers, Palette& palette, ChipBus& bus, const Command& command);

    // Either winding. A sample on a left or top edge is outside, on a right or bottom edge inside.
    // Flat shading takes the colour of `c`.
    void DrawTriangle(const Vertex& a, const Vertex& b, const Vertex& c);

private:
    // A value that is linear in x and y.
    struct Gradient {
        double At(int x, int y) const { return origin + perX * x + perY * y; }
        double origin, perX, perY;
    };

    struct Gradients {
        std::array<Gradient, 4> color;
        Gradient fog, z, w, sw, tw;
    };

    void DrawSpan(const Gradients& gradients, int y, int first, int last);
    Color Textured(const Color& color, const Gradients& gradients, float w, float sw,
                   float tw) const;
    uint32_t TableFog(int64_t z) const;
    bool TestDepth(int x, int y, int64_t z);
    Color Blended(const Color& source, const Color& destination) const;
    void Store(int x, int y, Color color);

    const Registers& registers_;
    const Command& command_;
    Plane color_{};
    std::optional<Plane> depth_;
    std::optional<TextureUnit> texture_;
};

}  // namespace machine::chip
