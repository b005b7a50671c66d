// The steps that fit one qztc block, shared by the compressor's files.
//
// A fit puts every texel at one of the evenly spaced positions 0 to `intervals` on a line between
// two end colours. Distances are measured between weighted colours, so that an error in green
// counts for more than one in blue.
#pragma once

#include <array>
#include <cstdint>

#include "chip/qztc.h"

namespace kestrel::qztc {

inline constexpr int CHANNELS = 3;
inline constexpr int THREE_COLOR_INTERVALS = 2;
inline constexpr int FOUR_COLOR_INTERVALS = 3;
inline constexpr int CHANNEL_BITS[CHANNELS] = {5, 6, 5};
inline constexpr int CHANNEL_SHIFTS[CHANNELS] = {11, 5, 0};
inline constexpr int BYTE_MAX = 255;

struct Triple {
    double channel[CHANNELS];

    constexpr double& operator[](int c) { return channel[c]; }
    constexpr double operator[](int c) const { return channel[c]; }
};

constexpr Triple operator+(const Triple& a, const Triple& b) {
    return {a[0] + b[0], a[1] + b[1], a[2] + b[2]};
}
constexpr Triple operator-(const Triple& a, const Triple& b) {
    return {a[0] - b[0], a[1] - b[1], a[2] - b[2]};
}
constexpr Triple operator*(double s, const Triple& a) { return {s * a[0], s * a[1], s * a[2]}; }
constexpr double Dot(const Triple& a, const Triple& b) {
    return a[0] * b[0] + a[1] * b[1] + a[2] * b[2];
}

inline constexpr Triple WEIGHTS = {0.309, 0.609, 0.082};

// Widens a channel to 8 bits by repeating its high bits.
constexpr int ExpandChannel(int value, int bits) {
    return value << (8 - bits) | value >> (2 * bits - 8);
}

// The 8-bit value that the chip shows at a position between two 8-bit ends.
constexpr int Interpolate(int end0, int end1, int position, int intervals) {
    return ((intervals - position) * end0 + position * end1 + (intervals - 1) / 2) / intervals;
}

// The texels of a block that lie inside the image, in row order.
struct BlockTexels {
    int count;
    uint8_t bytes[QZTC_BLOCK_TEXELS][CHANNELS];
};

// The same texels, weighted and moved so that their mean is the origin.
struct CenteredTexels {
    int count;
    Triple values[QZTC_BLOCK_TEXELS];
};

using Positions = std::array<uint8_t, QZTC_BLOCK_TEXELS>;

struct LineFit {
    Triple ends[2];
    int intervals;  // 0 when the texels form one cluster
    Positions positions;
};

// The centred, weighted colours that a block can hold.
struct ColorBox {
    Triple low;
    Triple high;
};

struct QuantizedFit {
    uint8_t ends[2][CHANNELS];  // 5, 6 and 5 bits
    int intervals;
    Positions positions;
};

// Returns the principal axis of the texels, which must not all be equal.
Triple ComputeColorCovariance(const CenteredTexels& texels);

LineFit SearchQztcEndpoints(const CenteredTexels& texels, const Triple& axis, int intervals);

// The same search with both ends kept inside `box`.
LineFit RefineQztcEndpoints(const CenteredTexels& texels, const Triple& axis, int intervals,
                            const ColorBox& box);

// The best 5:6:5 form of a fit whose ends are unweighted colours from 0 to 255.
QuantizedFit QuantizeQztcEndpoint(const BlockTexels& texels, const LineFit& fit);

// The ends and the position that come closest to one unweighted colour from 0 to 255.
QuantizedFit EncodeQztcSingleColor(const Triple& color);

}  // namespace kestrel::qztc
