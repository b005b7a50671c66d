// The qztc compressor, judged by the tests' own decoder.
#include "chip/qztc.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <functional>
#include <random>

#include "texture/qztc_reference.h"

namespace {

using namespace qztc_reference;
using kestrel::QztcByteOrder;

// Compresses small synthetic images and decodes the blocks with the reference decoder, so an error
// in the compressor cannot be hidden by the same error in its own decoder. Compress packs the
// texels into bytes and returns raw blocks, RoundTrip decodes them, and the error functions
// compare the result with the texels given. Quality is held to a signal-to-noise limit and to an
// exhaustive search for every block; the other tests fix exact results and block layouts. The
// random images have fixed seeds, so a failure repeats.
struct Image {
    int width;
    int height;
    std::vector<Rgb> texels;

    // The function is called once for each texel, row by row, and is not kept. It may therefore
    // draw random numbers in a fixed order and refer to locals of its caller.
    Image(int w, int h, const std::function<Rgb(int, int)>& at) : width(w), height(h) {
        for (int i = 0; i < w * h; ++i) texels.push_back(at(i % w, i / w));
    }
};

std::vector<Block> Compress(const Image& image, int bits = 24,
                            QztcByteOrder order = QztcByteOrder::RGB) {
    std::vector<uint8_t> bytes;
    for (Rgb texel : image.texels) {
        // The loop works on a copy of the texel, so the swap leaves the image as it is.
        if (order == QztcByteOrder::BGR) std::swap(texel[0], texel[2]);
        bytes.insert(bytes.end(), texel.begin(), texel.end());
        // The fourth byte changes from texel to texel, so a compressor that let alpha count would
        // give different blocks.
        if (bits == 32) bytes.push_back(uint8_t(bytes.size() * 37));
    }
    // The size comes in bytes, and a Block is two 32-bit words, the form that the reference
    // decoder reads.
    std::vector<Block> blocks(kestrel::QztcImageSize(image.width, image.height) / sizeof(Block));
    kestrel::CompressQztcBlocks(image.width, image.height, bits, bytes.data(), order,
                                reinterpret_cast<kestrel::QztcBlock*>(blocks.data()));
    return blocks;
}

std::vector<Rgb> RoundTrip(const Image& image) {
    return Decode(Compress(image), image.width, image.height);
}

using Weights = std::array<double, 3>;
constexpr Weights PERCEPTUAL = {0.309, 0.609, 0.082};

double SquaredDistance(const Rgb& a, const Rgb& b, const Weights& weights) {
    double sum = 0;
    for (int c = 0; c < 3; ++c) {
        const double difference = weights[c] * (a[c] - b[c]);
        sum += difference * difference;
    }
    return sum;
}

double CompressionError(const Image& image, const Weights& weights) {
    const std::vector<Rgb> decoded = RoundTrip(image);
    double sum = 0;
    for (size_t i = 0; i < decoded.size(); ++i)
        sum += SquaredDistance(image.texels[i], decoded[i], weights);
    return sum;
}

Image TwoWayGradient() {
    return {64, 64, [](int x, int y) { return Rgb{x * 255 / 63, y * 255 / 63, 128}; }};
}

// Both bounds are included. The generator starts from the same seed on every call, so equal
// arguments give equal images.
Image Noise(int width, int height, int low, int high) {
    std::mt19937 random(7);
    auto next = [&] { return low + int(random() % (high - low + 1)); };
    return {width, height, [&](int, int) { return Rgb{next(), next(), next()}; }};
}

TEST(Qztc, SmoothGradientKeeps36Decibels) {
    const Image image = TwoWayGradient();
    // The mean is taken over single channels, unweighted. 36 decibels allow a mean square of about
    // 16.3, which is an error of about 4 levels.
    const double meanSquare = CompressionError(image, {1, 1, 1}) / (3 * image.texels.size());
    const double decibels = 10 * std::log10(255.0 * 255.0 / meanSquare);
    RecordProperty("decibels", std::to_string(decibels));
    EXPECT_GE(decibels, 36);
}

// The best pair of end colours for one block by trying every pair near the block's colours: each
// channel of each end on its 5- or 6-bit grid within the block's range and as much and a step
// beyond, both as a four-colour and as a three-colour block, with every texel at its nearest
// palette colour.
double BestBlockError(const std::vector<Rgb>& texels) {
    constexpr int BITS[] = {5, 6, 5};
    std::array<std::vector<int>, 3> grid;  // the levels that each channel may take
    for (int c = 0; c < 3; ++c) {
        // The projection compares one channel, so low and high are whole texels, of which only
        // channel c is the extreme.
        const auto [low, high] =
            std::ranges::minmax(texels, {}, [c](const Rgb& t) { return t[c]; });
        // A step is 8 levels for red and blue and 4 for green. A red range of 10 is thus searched
        // 18 levels beyond both ends, since blends can need ends outside the block's own colours.
        const int step = 256 >> BITS[c], margin = high[c] - low[c] + step;
        for (int level = 0; level < 1 << BITS[c]; ++level) {
            // The same widening as in Expand565, written for 5 or 6 bits: shifts of 3 and 2, or of
            // 2 and 4.
            const int value = level << (8 - BITS[c]) | level >> (2 * BITS[c] - 8);
            if (value >= low[c] - margin && value <= high[c] + margin) grid[c].push_back(level);
        }
    }
    std::vector<uint32_t> ends;
    for (int r : grid[0])
        for (int g : grid[1])
            for (int b : grid[2]) ends.push_back(uint32_t(r << 11 | g << 5 | b));
    // On integers: the weights in thousandths, so the sums in millionths.
    constexpr int64_t WEIGHTS[] = {309, 609, 82};
    // A green difference of 255 gives 609 x 255 squared, about 2.4 x 10^10, which is too much for
    // 32 bits.
    const auto distance = [&](const Rgb& texel, const Rgb& color) {
        int64_t sum = 0;
        for (int c = 0; c < 3; ++c) {
            const int64_t difference = WEIGHTS[c] * (texel[c] - color[c]);
            sum += difference * difference;
        }
        return sum;
    };
    int64_t best = INT64_MAX;
    for (uint32_t first : ends) {
        for (uint32_t second : ends) {
            if (first < second) continue;  // each pair once, in both kinds of block
            for (const bool fourColors : {true, false}) {
                // As first is not the smaller, this order makes a four-colour block and the
                // swapped one a three-colour block.
                const auto palette = fourColors ? Palette(first, second) : Palette(second, first);
                // Equal ends make a three-colour block in either order. Its fourth entry stands
                // for an absent texel and may not serve as a colour.
                const int used = fourColors && first != second ? 4 : 3;
                int64_t sum = 0;
                // Stops once the sum reaches the best so far. The broken-off sum is no smaller
                // than best, so the minimum below stays right.
                for (size_t j = 0; j < texels.size() && sum < best; ++j) {
                    int64_t nearest = INT64_MAX;
                    for (int i = 0; i < used; ++i)
                        nearest = std::min(nearest, distance(texels[j], palette[i]));
                    sum += nearest;
                }
                best = std::min(best, sum);
            }
        }
    }
    // From millionths back to the unit of SquaredDistance with the PERCEPTUAL weights, so the two
    // can be compared.
    return best / 1e6;
}

// Small images whose blocks each keep to a narrow range, so that the search above is short.
TEST(Qztc, ComesCloseToTheBestEndColorsOfEachBlock) {
    std::mt19937 random(11);
    // Gives a value up to spread on either side of the centre, clamped to a byte.
    const auto near = [&](int centre, int spread) {
        return std::clamp(centre + int(random() % (2 * spread + 1)) - spread, 0, 255);
    };
    const std::pair<const char*, Image> cases[] = {
        {"faint noise", Noise(8, 8, 120, 131)},
        {"dark noise", Noise(8, 8, 0, 9)},
        {"slight ramps",
         {8, 8,
          [](int x, int y) {
              return Rgb{90 + 2 * x, 60 + 3 * y, 200 - x - y};
          }}},
        {"two close colours",
         {8, 8,
          [](int x, int y) {
              return (x ^ y) & 1 ? Rgb{70, 141, 33} : Rgb{78, 131, 40};
          }}},
        {"three close colours",
         {8, 8,
          [](int x, int y) {
              return Rgb{200 + x % 3 * 6, 100 + y % 3 * 5, 20 + (x + y) % 3 * 7};
          }}},
        {"noise about a colour of its own in each block",
         {8, 8,
          [&](int x, int y) {
              // Numbers the four blocks 0 to 3, which puts red about 40, 100, 160 and 220 and
              // green about 230, 180, 130 and 80.
              const int block = x / 4 + y / 4 * 2;
              return Rgb{near(40 + 60 * block, 6), near(230 - 50 * block, 6), near(128, 6)};
          }}},
    };
    for (const auto& [name, image] : cases) {
        const std::vector<Rgb> decoded = RoundTrip(image);
        double compressed = 0, best = 0;
        for (int top = 0; top < image.height; top += 4) {
            for (int left = 0; left < image.width; left += 4) {
                std::vector<Rgb> texels;
                double error = 0;
                // The images are 8 x 8, so the blocks are whole and need no clipping at the edges.
                for (int y = top; y < top + 4; ++y) {
                    for (int x = left; x < left + 4; ++x) {
                        const size_t i = y * image.width + x;
                        texels.push_back(image.texels[i]);
                        error += SquaredDistance(image.texels[i], decoded[i], PERCEPTUAL);
                    }
                }
                const double blockBest = BestBlockError(texels);
                // One block may have twice the least error. The 1 on top matters where the best is
                // almost 0 and a factor alone would allow nothing.
                EXPECT_LE(error, 2 * blockBest + 1) << name << ", block at " << left << ", " << top;
                compressed += error;
                best += blockBest;
            }
        }
        RecordProperty(name, std::to_string(compressed / best));
        // The whole image is held to a closer limit than its blocks, so single weak blocks pass
        // but a general weakness does not.
        EXPECT_LE(compressed, 1.25 * best + 1) << name;
    }
}

TEST(Qztc, OneOrTwoColorsOf565ComeBackExact) {
    std::mt19937 random(3);
    // The fixed pairs cover equal ends, the extremes, and ends that differ in the lowest bit of
    // blue.
    std::vector<std::pair<uint16_t, uint16_t>> pairs = {
        {0xFFFF, 0xFFFF}, {0, 0}, {0xF800, 0xF800}, {0xFFFF, 0}, {0xFFFF, 0xFFFE}, {0, 1}};
    for (int i = 0; i < 100; ++i) {
        const uint16_t color = uint16_t(random());
        pairs.push_back({color, color});
        pairs.push_back({color, uint16_t(random())});
        // Flips one bit of the colour, a different one each time, so over the loop the ends differ
        // in every one of the 16 bits.
        pairs.push_back({color, uint16_t(color ^ 1 << i % 16)});
    }
    for (const auto& [first, second] : pairs) {
        // The low 16 bits choose between the two colours, one bit for each texel.
        const unsigned pattern = random();
        const Image image(4, 4, [&](int x, int y) {
            return Expand565(pattern >> (4 * y + x) & 1 ? first : second);
        });
        ASSERT_EQ(RoundTrip(image), image.texels) << std::hex << first << " " << second;
    }
}

TEST(Qztc, FlatGreysAreFinerThanThe565Grid) {
    // Each grey from 0 to 255 fills a block of its own, in a column of 256 blocks.
    const Image image(4, 4 * 256, [](int, int y) { return Rgb{y / 4, y / 4, y / 4}; });
    const std::vector<Rgb> decoded = RoundTrip(image);
    // Red and blue have steps of about 8, so the grey 4 is 4 away from both 0 and 8. A blend comes
    // closer, for example (0 + 8) / 2 = 4, which is how a limit of 2 can be met.
    for (size_t i = 0; i < decoded.size(); ++i)
        for (int c = 0; c < 3; ++c) ASSERT_NEAR(decoded[i][c], image.texels[i][c], 2) << i;
}

TEST(Qztc, EqualColorsAreRaisedIntoAThreeColorBlock) {
    const Block block = Compress({4, 4, [](int, int) { return Rgb{255, 0, 0}; }})[0];
    // Pure red is 0xF800 in 565. The low half, color0, keeps it, and color1 is one higher, which
    // makes color0 the smaller and the block a three-colour one. Index 0 throughout then gives the
    // exact red.
    EXPECT_EQ(block, (Block{0xF801F800, 0}));
}

TEST(Qztc, TexelsOutsideTheImageAreAbsent) {
    const Image image(3, 3, [](int x, int y) { return Expand565(x == y ? 0x1234 : 0xFEDC); });
    const std::vector<Block> blocks = Compress(image);
    ASSERT_EQ(blocks.size(), 1u);
    EXPECT_EQ(Decode(blocks, 3, 3), image.texels);
    // Column 3 and row 3 lie outside the 3 x 3 image, and their texels must have index 3, the
    // entry that marks an absent texel in a three-colour block.
    for (int i = 0; i < 4; ++i) {
        EXPECT_EQ(IndexAt(blocks[0], 3, i), 3u);
        EXPECT_EQ(IndexAt(blocks[0], i, 3), 3u);
    }
}

TEST(Qztc, ByteOrderAndAlphaDoNotChangeTheBlocks) {
    // At 10 x 6 the last column and row of blocks are partial, so the comparison covers those as
    // well as whole blocks.
    const Image image = Noise(10, 6, 0, 255);
    EXPECT_EQ(Compress(image, 32), Compress(image));
    EXPECT_EQ(Compress(image, 24, QztcByteOrder::BGR), Compress(image));
}

}  // namespace
