// Triangle set-up, spans and the per-pixel operations of the simulated chip. Spans step in
// integers where they can, since floating point is slow under emulation.
#include "board/chip_raster.h"

#include <algorithm>
#include <cmath>

namespace machine::chip {
namespace {

// Turns triangles into pixels of a colour surface and, if depth is on, a depth surface. The
// constructor looks up the surfaces and the texture unit that the registers select. DrawTriangle
// fits a plane to each vertex attribute and cuts the triangle into rows, and DrawSpan takes each
// pixel of a row through depth test, texture, fog, alpha test and Store. The surfaces are looked
// up once, but pixel formats and modes are read from the registers again while drawing, so the
// registers must not change during the object's life.
constexpr int Z_BITS = 38;  // depth 1.0 times the largest stored depth still fits 63 bits
constexpr int64_t Z_ONE = int64_t(1) << Z_BITS;
constexpr double Z_REACH = 1 << 20;  // depth may leave its range; each pixel is clamped alone
constexpr uint32_t MAX_DEPTH_16 = 0xFFFF;
constexpr uint32_t MAX_DEPTH_24 = 0xFFFFFF;
// FULL shifted by 14 bits is 1,069,547,520, which fits the signed 32-bit ramps; two bits more
// would overflow them.
constexpr int STEP_BITS = 14;  // extra precision of a colour channel along a span

// The two factor codes, as Blended reads them, with which the source simply replaces the
// destination.
constexpr unsigned BLEND_ZERO = 0, BLEND_ONE = 1;

// Each value from 0 to 15 occurs once, so the thresholds that Store derives average exactly FULL /
// 2 and dithering does not shift the mean brightness.
constexpr uint8_t DITHER[4][4] = {{0, 8, 2, 10}, {12, 4, 14, 6}, {3, 11, 1, 9}, {15, 7, 13, 5}};

// The three bits of a comparison code pass "less", "equal" and "greater".
bool Passes(unsigned function, uint32_t value, uint32_t reference) {
    // Code 3 has the bits for "less" and "equal", so it passes 4 against 5 and 5 against 5 but not
    // 6 against 5. Code 0 passes nothing and code 7 everything.
    return function >> (value < reference ? 0 : value == reference ? 1 : 2) & 1;
}

// As std::clamp, but NaN gives `low`.
double Limit(double value, double low, double high) {
    return value > low ? std::min(value, high) : low;
}

// The largest integer not above `value`, limited to [low, high].
int FloorWithin(double value, int low, int high) {
    // Limiting comes before the conversion because converting NaN or an out-of-range double to int
    // is undefined. The conversion truncates towards zero, so -0.5 becomes 0 and the comparison
    // then lowers it to -1.
    const double limited = Limit(value, low, high);
    const int truncated = int(limited);
    return truncated - (truncated > limited);
}

// Steps in fixed point between a span's two end values, so that no slope can overshoot them.
template <class Fixed>
struct Ramp {
    Ramp() = default;
    // The division truncates towards zero, so the last step ends at or just short of the far
    // value. A span of one pixel has no steps and must not divide.
    Ramp(double first, double last, int steps, double minimum, double maximum, double scale)
        : value(Fixed(Limit(first, minimum, maximum) * scale)),
          step(steps ? (Fixed(Limit(last, minimum, maximum) * scale) - value) / steps : 0) {}

    Fixed At(int i) const { return value + step * i; }

    // `value` has to be declared before `step`, whose initializer reads it.
    Fixed value = 0, step = 0;
};

// Where the edge from `upper` to `lower` crosses a row. Both triangles on an edge get one answer.
double EdgeX(const Vertex& upper, const Vertex& lower, int y) {
    // The caller must pass the vertex with the smaller y first and a row for which the two differ
    // in y, or the division is by zero.
    const double across = double(lower.x) - upper.x, down = double(lower.y) - upper.y;
    return upper.x + (y - double(upper.y)) * across / down;
}

// Nothing is checked here: DrawSpan has already compared the span with the surface, and the caller
// picks the Pixel type that matches the surface's 32-bit flag.
template <class Pixel>
Pixel& PixelAt(const Plane& plane, int x, int y) {
    return reinterpret_cast<Pixel*>(plane.pixels + y * plane.pitch)[x];
}

// `threshold` is the fraction of a step, out of FULL, that is added before truncating.
uint32_t Narrow(uint32_t channel, uint32_t maximum, uint32_t threshold) {
    // With a threshold below FULL, a channel of 0 stays 0 and one of FULL gives exactly `maximum`.
    // A threshold of FULL / 2 rounds to nearest.
    return (channel * maximum + threshold) / FULL;
}

Plane Target(ChipBus& bus, const Command& command, uint32_t tile, unsigned pitch, bool wide) {
    const auto plane = bus.RenderTarget(tile * TILE_BYTES, pitch, wide ? 4 : 2);
    if (!plane) command.Reject("a surface register names no live surface");
    return *plane;
}

}  // namespace

// A surface or texture unit that is switched off stays an empty optional, and the drawing methods
// test that instead of the register. Building the texture unit may also load the palette.
Rasterizer::Rasterizer(const Registers& registers, Palette& palette, ChipBus& bus,
                       const Command& command)
    : registers_(registers), command_(command) {
    if (registers[STENCIL_ON]) command.Reject("the stencil test is on, but has no surface");
    color_ =
        Target(bus, command, registers[COLOR_TILE], registers[COLOR_PITCH], registers[COLOR_IS_32]);
    if (registers[DEPTH_ON])
        depth_ = Target(bus, command, registers[DEPTH_TILE], registers[DEPTH_PITCH],
                        registers[DEPTH_IS_32]);
    if (registers[TEXTURE_ON]) texture_.emplace(registers, palette, bus, command);
}

void Rasterizer::DrawTriangle(const Vertex& a, const Vertex& b, const Vertex& c) {
    const double ax = double(a.x) - c.x, ay = double(a.y) - c.y;
    const double bx = double(b.x) - c.x, by = double(b.y) - c.y;
    // Twice the signed area. Its sign follows the winding and cancels out in the gradients. Zero,
    // infinity and NaN are turned away here because every gradient divides by it.
    const double area = ax * by - ay * bx;
    if (area == 0 || !std::isfinite(area)) return;

    // Only pointers are sorted, so `a`, `b` and `c` keep their roles in the gradients and in flat
    // shading. The order from top to bottom also makes two triangles compute a shared edge from
    // the same operands.
    std::array<const Vertex*, 3> sorted = {&a, &b, &c};
    std::ranges::sort(sorted, {}, &Vertex::y);
    const Vertex &top = *sorted[0], &middle = *sorted[1], &bottom = *sorted[2];

    // The limits are inclusive. They are held as int because `minX - 1` and `minY - 1` may be -1.
    const int minX = registers_[SCISSOR_MIN_X], maxX = registers_[SCISSOR_MAX_X];
    const int minY = registers_[SCISSOR_MIN_Y], maxY = registers_[SCISSOR_MAX_Y];
    if (minX > maxX || minY > maxY) return;
    // A top at exactly 2.0 gives first row 3, and a bottom at exactly 5.0 gives last row 5, so a
    // triangle that starts at 5.0 continues with row 6.
    const int firstRow = FloorWithin(top.y, minY - 1, maxY) + 1;
    const int lastRow = FloorWithin(bottom.y, minY - 1, maxY);
    if (firstRow > lastRow) return;

    // Solves the two equations that say how the value changes from `c` to `a` and from `c` to `b`.
    // The origin is then moved to pixel (0, 0), so that At takes surface coordinates.
    const auto gradient = [&](auto value) {
        const double atC = value(c), toA = value(a) - atC, toB = value(b) - atC;
        if (toA == 0 && toB == 0) return Gradient{atC, 0, 0};
        const double perX = (toA * by - toB * ay) / area, perY = (toB * ax - toA * bx) / area;
        return Gradient{atC - perX * c.x - perY * c.y, perX, perY};
    };
    Gradients gradients{};
    for (int channel : {BLUE, GREEN, RED, ALPHA})
        gradients.color[channel] = gradient([&](const Vertex& v) {
            return double(FromArgb(registers_[FLAT_SHADING] ? c.color : v.color)[channel]);
        });
    gradients.fog = gradient([](const Vertex& v) { return double(Widen(v.fog, 0, 8)); });
    gradients.z = gradient([](const Vertex& v) { return double(v.z); });
    if (texture_) {
        // Coordinates multiplied by w are linear across the screen where the plain ones are not
        // under perspective. Textured divides by the interpolated w at each pixel.
        gradients.w = gradient([](const Vertex& v) { return double(v.w); });
        gradients.sw = gradient([](const Vertex& v) { return double(v.s) * v.w; });
        gradients.tw = gradient([](const Vertex& v) { return double(v.t) * v.w; });
    }

    for (int y = firstRow; y <= lastRow; ++y) {
        // The edge from top to bottom spans all rows, while the other side changes edges at the
        // middle vertex. Rows lie strictly below the top, so an edge without height is never
        // picked and EdgeX never divides by zero.
        const double one = EdgeX(top, bottom, y);
        const double other = y <= middle.y ? EdgeX(top, middle, y) : EdgeX(middle, bottom, y);
        // Crossings at 2.0 and 5.0 cover pixels 3, 4 and 5. The neighbour on the right starts at
        // 6, so no pixel is drawn twice or left out.
        const int first = FloorWithin(std::min(one, other), minX - 1, maxX) + 1;
        const int last = FloorWithin(std::max(one, other), minX - 1, maxX);
        if (first <= last) DrawSpan(gradients, y, first, last);
    }
}

void Rasterizer::DrawSpan(const Gradients& gradients, int y, int first, int last) {
    // The far end is enough to check, since the scissor keeps x and y from being negative. This
    // one test per span stands in for a test at each pixel.
    const auto holds = [&](const Plane& plane) { return last < plane.width && y < plane.height; };
    if (!holds(color_) || (depth_ && !holds(*depth_)))
        command_.Reject("a pixel lies outside its surface");

    const int steps = last - first;
    const auto channelRamp = [&](const Gradient& g) {
        return Ramp<int32_t>(g.At(first, y), g.At(last, y), steps, 0, FULL, 1 << STEP_BITS);
    };
    std::array<Ramp<int32_t>, 4> colors;
    std::ranges::transform(gradients.color, colors.begin(), channelRamp);
    const Ramp<int32_t> fog = channelRamp(gradients.fog);
    // Depth is not cut to its range at the ends, as that would bend the slope. Over four steps
    // from -1 to 3 the pixels get 0, 0, 1, 1, 1; with clamped ends they would get 0, 0.25, 0.5,
    // 0.75, 1.
    const Ramp<int64_t> z(gradients.z.At(first, y), gradients.z.At(last, y), steps, -Z_REACH,
                          Z_REACH, Z_ONE);
    const auto depthAt = [&](int i) { return std::clamp<int64_t>(z.At(i), 0, Z_ONE); };

    // An early test saves the texture work but writes depth even for pixels that the alpha test
    // then drops. The late test keeps such pixels out of the depth surface.
    const bool lateDepth = depth_ && registers_[DEPTH_AFTER_ALPHA];
    const bool earlyDepth = depth_ && !lateDepth;
    const bool alphaTest = registers_[ALPHA_TEST_ON];
    const bool fogged = registers_[FOG_ON];
    const Color fogColor = FromArgb(registers_[FOG_COLOR]);

    for (int i = 0; i <= steps; ++i) {
        const int x = first + i;
        if (earlyDepth && !TestDepth(x, y, depthAt(i))) continue;

        Color color;
        for (int c : {BLUE, GREEN, RED, ALPHA}) color[c] = colors[c].At(i) >> STEP_BITS;
        if (texture_)
            color = Textured(color, gradients, float(gradients.w.At(x, y)),
                             float(gradients.sw.At(x, y)), float(gradients.tw.At(x, y)));
        if (fogged) {
            // The weight of the pixel's own colour: FULL leaves it as it is and 0 gives pure fog.
            // Alpha is not fogged.
            const uint32_t clear =
                registers_[FOG_PER_VERTEX] ? fog.At(i) >> STEP_BITS : TableFog(depthAt(i));
            for (int c : {BLUE, GREEN, RED}) color[c] = Mix(fogColor[c], color[c], clear);
        }
        // Alpha is rounded to eight bits first, to be on the same scale as the reference.
        if (alphaTest && !Passes(registers_[ALPHA_FUNC], Narrow(color[ALPHA], 255, FULL / 2),
                                 registers_[ALPHA_REFERENCE]))
            continue;
        if (lateDepth && !TestDepth(x, y, depthAt(i))) continue;
        Store(x, y, color);
    }
}

Color Rasterizer::Textured(const Color& color, const Gradients& gradients, float w, float sw,
                           float tw) const {
    const float s = sw / w, t = tw / w;
    float levelOfDetail = 0;
    if (texture_->Mipmapped()) {
        // The squared texels per pixel along one screen axis, still multiplied by w squared. It
        // follows from the quotient rule for s = sw / w, and the division is left to the end.
        const auto squaredRate = [&](double Gradient::*axis) {
            const float dw = float(gradients.w.*axis);
            const float du = (float(gradients.sw.*axis) - s * dw) * texture_->Width();
            const float dv = (float(gradients.tw.*axis) - t * dw) * texture_->Height();
            return du * du + dv * dv;
        };
        const float rate = std::max(squaredRate(&Gradient::perX), squaredRate(&Gradient::perY));
        // Halving the logarithm replaces a square root: 4 texels per pixel give a squared rate of
        // 16, whose logarithm 4 becomes level 2. A rate of zero gives minus infinity, which Sample
        // reads from level 0.
        levelOfDetail = std::log2(rate / (w * w)) / 2;
    }
    return texture_->Combine(color, texture_->Sample(s, t, levelOfDetail));
}

// The table's entries are evenly spaced from depth 1 - 2^-scale to 63/64, or with a scale to a step
// short of that. Depths between them are interpolated, and depths beyond them follow the nearest
// pair's slope.
uint32_t Rasterizer::TableFog(int64_t z) const {
    constexpr int FRACTION = 1 << CHANNEL_FRACTION_BITS;
    const int64_t start = Z_ONE - (Z_ONE >> registers_[FOG_DEPTH_SCALE]);
    const int64_t range = Z_ONE - Z_ONE / 64 - start;
    const int steps = start ? FOG_TABLE_ENTRIES : FOG_TABLE_ENTRIES - 1;
    // A scale of 6 puts the start at 63/64 and leaves no range, so the first entry is used. With
    // scale 0, depth 0.5 gives position 4030, which is 190/256 of the way from entry 15 to entry
    // 16.
    const int position = range ? int((z - start) * steps * FRACTION / range) : 0;
    // Stops at the last pair so that entry i + 1 exists. `position` itself is not limited, which
    // is what continues the slope beyond the table.
    const int i = std::clamp<int>(position / FRACTION, 0, FOG_TABLE_ENTRIES - 2);
    const int here = registers_[FogTableEntry(i)], next = registers_[FogTableEntry(i + 1)];
    return std::clamp<int>(here * FRACTION + (next - here) * (position - i * FRACTION), 0, FULL);
}

bool Rasterizer::TestDepth(int x, int y, int64_t z) {
    const auto test = [&](auto& stored, uint32_t maximum) {
        // Depth 1.0 gives exactly `maximum`. In a 32-bit surface the mask ignores the top byte
        // when comparing, and a write clears it.
        const uint32_t value = uint32_t(z * maximum >> Z_BITS);
        if (!Passes(registers_[DEPTH_FUNC], value, stored & maximum)) return false;
        if (registers_[DEPTH_WRITE]) stored = value;
        return true;
    };
    return registers_[DEPTH_IS_32] ? test(PixelAt<uint32_t>(*depth_, x, y), MAX_DEPTH_24)
                                   : test(PixelAt<uint16_t>(*depth_, x, y), MAX_DEPTH_16);
}

// A factor code is a choice of four values, and in its low bit "one minus".
Color Rasterizer::Blended(const Color& source, const Color& destination) const {
    const auto factor = [&](unsigned code, uint32_t otherSide) {
        // `otherSide` is the destination's colour for the source factor and the source's for the
        // destination factor. Codes 4 and 5 give source alpha and one minus source alpha, the
        // usual transparency.
        const uint32_t values[] = {0, otherSide, source[ALPHA], destination[ALPHA]};
        return code & 1 ? FULL - values[code / 2] : values[code / 2];
    };
    Color result;
    for (int c : {BLUE, GREEN, RED, ALPHA})
        result[c] = std::min(
            FULL, Multiply(source[c], factor(registers_[BLEND_SOURCE], destination[c])) +
                      Multiply(destination[c], factor(registers_[BLEND_DESTINATION], source[c])));
    return result;
}

void Rasterizer::Store(int x, int y, Color color) {
    // Without blending, the old pixel need not be read or converted.
    const bool blend =
        registers_[BLEND_SOURCE] != BLEND_ONE || registers_[BLEND_DESTINATION] != BLEND_ZERO;
    if (registers_[COLOR_IS_32]) {
        uint32_t& pixel = PixelAt<uint32_t>(color_, x, y);
        if (blend) color = Blended(color, FromArgb(pixel));
        uint32_t word = 0;
        for (int c : {BLUE, GREEN, RED, ALPHA}) word |= Narrow(color[c], 255, FULL / 2) << 8 * c;
        pixel = word;
        return;
    }
    uint16_t& pixel = PixelAt<uint16_t>(color_, x, y);
    if (blend) color = Blended(color, FromRgb565(pixel));
    // Thresholds run from 1/32 to 31/32 of a step. A half-bright red is 15.5 of 31, so it becomes
    // 15 where the threshold is low and 16 where it is high.
    const uint32_t threshold =
        registers_[DITHER_ON] ? (2 * DITHER[y % 4][x % 4] + 1) * (FULL / 32) : FULL / 2;
    pixel = uint16_t(Narrow(color[RED], 31, threshold) << 11 |
                     Narrow(color[GREEN], 63, threshold) << 5 | Narrow(color[BLUE], 31, threshold));
}

}  // namespace machine::chip
