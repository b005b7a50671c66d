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

struct Image {
    int width;
    int height;
    std::vector<Rgb> texels;

    Image(int w, int h, const std::function<Rgb(int, int)>& at) : width(w), height(h) {
        for (int i = 0; i < w * h; ++i) texels.push_back(at(i % w, i / w));
    }
};

std::vector<Block> Compress(const Image& image, int bits = 24,
                            QztcByteOrder order = QztcByteOrder::RGB) {
    std::vector<uint8_t> bytes;
    for (Rgb texel : image.texels) {
        if (order == QztcByteOrder::BGR) std::swap(texel[0], texel[2]);
        bytes.insert(bytes.end(), texel.begin(), texel.end());
        if (bits == 32) bytes.push_back(uint8_t(bytes.size() * 37));
    }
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
    for (int c = 0; c < 3; ++c) sum += std::pow(weights[c] * (a[c] - b[c]), 2);
    return sum;
}

double CompressionError(const Image& image, const Weights& weights) {
    const std::vector<Rgb> decoded = RoundTrip(image);
    double sum = 0;
    for (size_t i = 0; i < decoded.size(); ++i)
        sum += SquaredDistance(image.texels[i], decoded[i], weights);
    return sum;
}

// The plainest compressor: four colours between the corners of each block's bounding box.
double BoundingBoxError(const Image& image) {
    auto to565 = [](const Rgb& c) {
        return (c[0] * 31 + 127) / 255 << 11 | (c[1] * 63 + 127) / 255 << 5 |
               (c[2] * 31 + 127) / 255;
    };
    double sum = 0;
    for (int top = 0; top < image.height; top += 4) {
        for (int left = 0; left < image.width; left += 4) {
            auto at = [&](int i) {
                return image.texels[(top + i / 4) * image.width + left + i % 4];
            };
            Rgb low = at(0), high = at(0);
            for (int i = 0; i < 16; ++i) {
                for (int c = 0; c < 3; ++c) {
                    low[c] = std::min(low[c], at(i)[c]);
                    high[c] = std::max(high[c], at(i)[c]);
                }
            }
            for (int i = 0; i < 16; ++i) {
                double nearest = HUGE_VAL;
                for (const Rgb& color : Palette(to565(high), to565(low)))
                    nearest = std::min(nearest, SquaredDistance(at(i), color, PERCEPTUAL));
                sum += nearest;
            }
        }
    }
    return sum;
}

Image TwoWayGradient() {
    return {64, 64, [](int x, int y) { return Rgb{x * 255 / 63, y * 255 / 63, 128}; }};
}

Image Noise(int width, int height, int low, int high) {
    std::mt19937 random(7);
    auto next = [&] { return low + int(random() % (high - low + 1)); };
    return {width, height, [&](int, int) { return Rgb{next(), next(), next()}; }};
}

TEST(Qztc, SmoothGradientKeeps36Decibels) {
    const Image image = TwoWayGradient();
    const double meanSquare = CompressionError(image, {1, 1, 1}) / (3 * image.texels.size());
    const double decibels = 10 * std::log10(255.0 * 255.0 / meanSquare);
    RecordProperty("decibels", std::to_string(decibels));
    EXPECT_GE(decibels, 36);
}

TEST(Qztc, IsNoWorseThanABoundingBoxFit) {
    const std::pair<const char*, Image> cases[] = {
        {"two-way gradient", TwoWayGradient()},
        {"grey ramp",
         {64, 8,
          [](int x, int y) {
              return Rgb{3 * x + y, 3 * x + y, 3 * x + y};
          }}},
        {"opposed ramps",
         {32, 8,
          [](int x, int y) {
              return Rgb{8 * x, 255 - 8 * x, 30 * y};
          }}},
        {"noise", Noise(32, 32, 0, 255)},
        {"faint noise", Noise(32, 32, 100, 104)},
        {"saturated noise", Noise(32, 32, 235, 255)},
        {"two-colour edges",
         {32, 32,
          [](int x, int y) {
              return (x + 2 * y) % 7 < 3 ? Rgb{250, 21, 7} : Rgb{13, 90, 201};
          }}},
        {"three-colour edges",
         {32, 32,
          [](int x, int y) {
              return Rgb{x % 3 * 127, y % 5 < 2 ? 255 : 0, 60};
          }}},
    };
    for (const auto& [name, image] : cases)
        EXPECT_LE(CompressionError(image, PERCEPTUAL), BoundingBoxError(image)) << name;
}

TEST(Qztc, OneOrTwoColorsOf565ComeBackExact) {
    std::mt19937 random(3);
    std::vector<std::pair<uint16_t, uint16_t>> pairs = {
        {0xFFFF, 0xFFFF}, {0, 0}, {0xF800, 0xF800}, {0xFFFF, 0}, {0xFFFF, 0xFFFE}, {0, 1}};
    for (int i = 0; i < 100; ++i) {
        const uint16_t color = uint16_t(random());
        pairs.push_back({color, color});
        pairs.push_back({color, uint16_t(random())});
        pairs.push_back({color, uint16_t(color ^ 1 << i % 16)});
    }
    for (const auto& [first, second] : pairs) {
        const unsigned pattern = random();
        const Image image(4, 4, [&](int x, int y) {
            return Expand565(pattern >> (4 * y + x) & 1 ? first : second);
        });
        ASSERT_EQ(RoundTrip(image), image.texels) << std::hex << first << " " << second;
    }
}

TEST(Qztc, FlatGreysAreFinerThanThe565Grid) {
    const Image image(4, 4 * 256, [](int, int y) { return Rgb{y / 4, y / 4, y / 4}; });
    const std::vector<Rgb> decoded = RoundTrip(image);
    for (size_t i = 0; i < decoded.size(); ++i)
        for (int c = 0; c < 3; ++c) ASSERT_NEAR(decoded[i][c], image.texels[i][c], 2) << i;
}

TEST(Qztc, EqualColorsAreRaisedIntoAThreeColorBlock) {
    const Block block = Compress({4, 4, [](int, int) { return Rgb{255, 0, 0}; }})[0];
    EXPECT_EQ(block, (Block{0xF801F800, 0}));
}

TEST(Qztc, TexelsOutsideTheImageAreAbsent) {
    const Image image(3, 3, [](int x, int y) { return Expand565(x == y ? 0x1234 : 0xFEDC); });
    const std::vector<Block> blocks = Compress(image);
    ASSERT_EQ(blocks.size(), 1u);
    EXPECT_EQ(Decode(blocks, 3, 3), image.texels);
    for (int i = 0; i < 4; ++i) {
        EXPECT_EQ(IndexAt(blocks[0], 3, i), 3u);
        EXPECT_EQ(IndexAt(blocks[0], i, 3), 3u);
    }
}

TEST(Qztc, ByteOrderAndAlphaDoNotChangeTheBlocks) {
    const Image image = Noise(10, 6, 0, 255);
    EXPECT_EQ(Compress(image, 32), Compress(image));
    EXPECT_EQ(Compress(image, 24, QztcByteOrder::BGR), Compress(image));
}

}  // namespace
