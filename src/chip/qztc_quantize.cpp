// Turns a block's fitted line, or its single colour, into 5:6:5 ends.
#include <algorithm>
#include <climits>
#include <cmath>
#include <span>

#include "chip/qztc_fit.h"

namespace kestrel::qztc {
namespace {

// The squares of WEIGHTS, in units that keep a whole block's error exact in 64 bits.
constexpr int64_t SQUARED_WEIGHTS[CHANNELS] = {309 * 309, 609 * 609, 82 * 82};

// Another line that shows the same colours at other positions. Its ends fall elsewhere on the
// 5:6:5 grid, so its colours may come closer.
struct Alternative {
    double blend[2][2];  // each new end from the two old ones
    int intervals;
    uint8_t remap[3];  // the new position of the first, second and third colour
};

constexpr Alternative FOR_TWO_COLORS[] = {
    {{{1, 0}, {0, 1}}, THREE_COLOR_INTERVALS, {0, 2}},
    {{{2, -1}, {0, 1}}, THREE_COLOR_INTERVALS, {1, 2}},
    {{{1, 0}, {-1, 2}}, THREE_COLOR_INTERVALS, {0, 1}},
    {{{1, 0}, {0, 1}}, FOUR_COLOR_INTERVALS, {0, 3}},
    {{{1, 0}, {-2, 3}}, FOUR_COLOR_INTERVALS, {0, 1}},
    {{{3, -2}, {0, 1}}, FOUR_COLOR_INTERVALS, {2, 3}},
    {{{2, -1}, {-1, 2}}, FOUR_COLOR_INTERVALS, {1, 2}},
    {{{1.5, -0.5}, {0, 1}}, FOUR_COLOR_INTERVALS, {1, 3}},
    {{{1, 0}, {-0.5, 1.5}}, FOUR_COLOR_INTERVALS, {0, 2}},
};

constexpr Alternative FOR_THREE_COLORS[] = {
    {{{1.5, -0.5}, {0, 1}}, FOUR_COLOR_INTERVALS, {1, 2, 3}},
    {{{1, 0}, {-0.5, 1.5}}, FOUR_COLOR_INTERVALS, {0, 1, 2}},
};

// The grid value at or below `target`, and the next one up.
std::array<int, 2> BracketChannel(double target, int bits) {
    const int byte = int(std::clamp(target, 0.0, double(BYTE_MAX)));
    int below = byte >> (8 - bits);
    if (ExpandChannel(below, bits) > byte) --below;
    return {below, std::min(below + 1, (1 << bits) - 1)};
}

using ChannelPalette = std::array<int, FOUR_COLOR_INTERVALS + 1>;

ChannelPalette MakeChannelPalette(int end0, int end1, int bits, int intervals) {
    ChannelPalette palette{};
    for (int position = 0; position <= intervals; ++position)
        palette[position] =
            Interpolate(ExpandChannel(end0, bits), ExpandChannel(end1, bits), position, intervals);
    return palette;
}

// Gives each texel the position of the nearest colour. Returns the weighted squared error.
int64_t AssignNearestColors(const BlockTexels& texels, QuantizedFit& fit) {
    ChannelPalette palettes[CHANNELS];
    for (int c = 0; c < CHANNELS; ++c)
        palettes[c] =
            MakeChannelPalette(fit.ends[0][c], fit.ends[1][c], CHANNEL_BITS[c], fit.intervals);

    int64_t total = 0;
    for (int j = 0; j < texels.count; ++j) {
        int64_t nearest = INT64_MAX;
        for (int position = 0; position <= fit.intervals; ++position) {
            int64_t distance = 0;
            for (int c = 0; c < CHANNELS; ++c) {
                const int difference = palettes[c][position] - texels.bytes[j][c];
                distance += SQUARED_WEIGHTS[c] * (difference * difference);
            }
            if (distance >= nearest) continue;
            nearest = distance;
            fit.positions[j] = uint8_t(position);
        }
        total += nearest;
    }
    return total;
}

// Chooses the grid ends that suit the line's positions best, then the positions that suit those
// ends. Returns the weighted squared error.
int64_t FitQztcIndices(const BlockTexels& texels, const LineFit& line, QuantizedFit& fit) {
    fit.intervals = line.intervals;
    for (int c = 0; c < CHANNELS; ++c) {
        const int bits = CHANNEL_BITS[c];
        int best = INT_MAX;
        for (const int end0 : BracketChannel(line.ends[0][c], bits)) {
            for (const int end1 : BracketChannel(line.ends[1][c], bits)) {
                const ChannelPalette palette = MakeChannelPalette(end0, end1, bits, line.intervals);
                int error = 0;
                for (int j = 0; j < texels.count; ++j) {
                    const int difference = palette[line.positions[j]] - texels.bytes[j][c];
                    error += difference * difference;
                }
                if (error >= best) continue;
                best = error;
                fit.ends[0][c] = uint8_t(end0);
                fit.ends[1][c] = uint8_t(end1);
            }
        }
    }
    return AssignNearestColors(texels, fit);
}

// Four colours between the corners of the texels' bounding box. In a block whose contrast is about
// one step of the grid, rounding can ruin the best line, and this plain fit then does better.
int64_t FitBoundingBox(const BlockTexels& texels, QuantizedFit& fit) {
    fit.intervals = FOUR_COLOR_INTERVALS;
    for (int c = 0; c < CHANNELS; ++c) {
        uint8_t corners[2] = {BYTE_MAX, 0};
        for (int j = 0; j < texels.count; ++j) {
            corners[0] = std::min(corners[0], texels.bytes[j][c]);
            corners[1] = std::max(corners[1], texels.bytes[j][c]);
        }
        const int largest = (1 << CHANNEL_BITS[c]) - 1;
        for (int end = 0; end < 2; ++end)
            fit.ends[end][c] = uint8_t((corners[end] * largest + BYTE_MAX / 2) / BYTE_MAX);
    }
    return AssignNearestColors(texels, fit);
}

LineFit Derive(const LineFit& line, int count, int colors, const Alternative& alternative) {
    LineFit derived{};
    for (int end = 0; end < 2; ++end)
        derived.ends[end] =
            alternative.blend[end][0] * line.ends[0] + alternative.blend[end][1] * line.ends[1];
    derived.intervals = alternative.intervals;
    for (int j = 0; j < count; ++j)
        derived.positions[j] = alternative.remap[line.positions[j] * (colors - 1) / line.intervals];
    return derived;
}

// The places in a palette at which a single colour can be shown.
struct Place {
    int position;
    int intervals;
};
constexpr Place PLACES[] = {
    {0, THREE_COLOR_INTERVALS}, {1, THREE_COLOR_INTERVALS}, {2, FOUR_COLOR_INTERVALS}};
constexpr int PLACE_COUNT = std::size(PLACES);

struct EndPair {
    bool exists;
    uint8_t ends[2];
};

// For each place and 8-bit value, the two closest grid values that give exactly that value.
using SingleColorTable = std::array<std::array<EndPair, BYTE_MAX + 1>, PLACE_COUNT>;

constexpr SingleColorTable BuildSingleColorTable(int bits) {
    SingleColorTable table{};
    const int values = 1 << bits;
    for (int place = 0; place < PLACE_COUNT; ++place) {
        auto offer = [&](int end0, int end1) {
            EndPair& pair =
                table[place][Interpolate(ExpandChannel(end0, bits), ExpandChannel(end1, bits),
                                         PLACES[place].position, PLACES[place].intervals)];
            if (!pair.exists) pair = {true, {uint8_t(end0), uint8_t(end1)}};
        };
        for (int distance = 0; distance < values; ++distance) {
            for (int low = 0; low + distance < values; ++low) {
                offer(low, low + distance);
                offer(low + distance, low);
            }
        }
    }
    return table;
}

constexpr SingleColorTable FIVE_BIT_TABLE = BuildSingleColorTable(5);
constexpr SingleColorTable SIX_BIT_TABLE = BuildSingleColorTable(6);
constexpr const SingleColorTable* SINGLE_COLOR_TABLES[CHANNELS] = {&FIVE_BIT_TABLE, &SIX_BIT_TABLE,
                                                                   &FIVE_BIT_TABLE};

// The value nearest to `exact` that has a pair; 0 and 255 always have one.
int NearestReachable(std::span<const EndPair> pairs, double exact) {
    int below = int(exact);
    int above = std::min(below + 1, BYTE_MAX);
    while (!pairs[below].exists) --below;
    while (!pairs[above].exists) ++above;
    return exact - below <= above - exact ? below : above;
}

}  // namespace

QuantizedFit QuantizeQztcEndpoint(const BlockTexels& texels, const LineFit& line) {
    QuantizedFit best{};
    int64_t bestError = FitQztcIndices(texels, line, best);

    unsigned used = 0;
    for (int j = 0; j < texels.count; ++j) used |= 1u << line.positions[j];
    const bool twoColors = used == (1u | 1u << line.intervals);
    std::span<const Alternative> alternatives;
    if (twoColors)
        alternatives = FOR_TWO_COLORS;
    else if (line.intervals == THREE_COLOR_INTERVALS)
        alternatives = FOR_THREE_COLORS;

    for (const Alternative& alternative : alternatives) {
        if (bestError == 0) break;
        QuantizedFit tried{};
        const LineFit derived = Derive(line, texels.count, twoColors ? 2 : 3, alternative);
        if (const int64_t error = FitQztcIndices(texels, derived, tried); error < bestError) {
            best = tried;
            bestError = error;
        }
    }

    QuantizedFit boxed{};
    return FitBoundingBox(texels, boxed) < bestError ? boxed : best;
}

QuantizedFit EncodeQztcSingleColor(const Triple& color) {
    QuantizedFit best{};
    double bestError = HUGE_VAL;
    for (int place = 0; place < PLACE_COUNT; ++place) {
        QuantizedFit fit{};
        double error = 0;
        for (int c = 0; c < CHANNELS; ++c) {
            const auto& pairs = (*SINGLE_COLOR_TABLES[c])[place];
            const double exact = std::clamp(color[c], 0.0, double(BYTE_MAX));
            const int shown = NearestReachable(pairs, exact);
            error += double(SQUARED_WEIGHTS[c]) * (shown - exact) * (shown - exact);
            fit.ends[0][c] = pairs[shown].ends[0];
            fit.ends[1][c] = pairs[shown].ends[1];
        }
        if (error >= bestError) continue;
        fit.intervals = PLACES[place].intervals;
        fit.positions.fill(uint8_t(PLACES[place].position));
        best = fit;
        bestError = error;
    }
    return best;
}

}  // namespace kestrel::qztc
