// Every texel of every level reaches the screen through the chip, in each of its formats.
#include "support/guarded_buffer.h"
#include "texture/qztc_reference.h"
#include "texture/texturing.h"

namespace {

using namespace texturing;

// Small, narrow, short, folded and whole-tile levels; the chains pass through many more sizes.
constexpr std::pair<int, int> SIZES[] = {{1, 1},   {2, 1},    {2, 2},    {4, 4},    {8, 128},
                                         {32, 64}, {128, 64}, {256, 16}, {2048, 2}, {1, 2048}};

// The larger side decides: 8 x 128 has 8 levels, since 128 needs 8 bits.
int LevelCount(int width, int height) { return std::bit_width(unsigned(std::max(width, height))); }
// The shorter side stays at 1 once it gets there: level 5 of 8 x 128 is 1 x 4.
int Halved(int size, int level) { return std::max(size >> level, 1); }

// Calls give(level, width, height) for each level, and compares the screen with what it returns.
template <class Give>
void CheckChains(Stage& stage, Give give) {
    // This filter reads one texel of one level without blending, so the texels can be compared one
    // by one.
    SetFilters(GL_NEAREST_MIPMAP_NEAREST);
    for (const auto& [width, height] : SIZES) {
        std::vector<Image> expected;
        // The whole chain has to be given before the first comparison, because a mipmapping filter
        // does not texture from an incomplete one. Smaller levels left over from the previous size
        // lie beyond the new chain's end and do not matter.
        for (int level = 0; level < LevelCount(width, height); ++level)
            expected.push_back(give(level, Halved(width, level), Halved(height, level)));
        for (size_t level = 0; level < expected.size(); ++level)
            ASSERT_TRUE(stage.ChipShows(expected[level]))
                << width << " x " << height << ", level " << level;
    }
    // GL keeps an error until it is asked for, so one check at the end covers the uploads of all
    // sizes. A failed assertion above returns early and skips it.
    EXPECT_EQ(glGetError(), GLenum(GL_NO_ERROR));
}

// One way of storing texels: the format requested from GL, the channels that it has, and the bits
// that the chip is expected to keep of them.
struct Format {
    const char* name;
    GLenum internalFormat;
    GLenum baseFormat;
    int colorBits, alphaBits;

    Image Shown(const Image& image) const {
        return AsShown(image, baseFormat, colorBits, alphaBits);
    }
};

// The names become part of the test names, so they must be unique and contain only letters, digits
// or underscores.
constexpr Format FORMATS[] = {
    {"L8", GL_LUMINANCE, GL_LUMINANCE, 8, 8},
    {"L8A8", GL_LUMINANCE_ALPHA, GL_LUMINANCE_ALPHA, 8, 8},
    {"L4A4", GL_LUMINANCE4_ALPHA4, GL_LUMINANCE_ALPHA, 4, 4},
    {"Rgb888", GL_RGB, GL_RGB, 8, 8},
    {"Rgb444", GL_RGB5, GL_RGB, 4, 4},
    {"Rgb555", GL_RGB8, GL_RGB, 5, 1},
    {"Rgba8888", GL_RGBA8, GL_RGBA, 8, 8},
    {"Rgba4444", GL_RGBA4, GL_RGBA, 4, 4},
    {"Rgba5551", GL_RGB5_A1, GL_RGBA, 5, 1},
    {"A8", GL_ALPHA, GL_ALPHA, 8, 8},
    {"I8", GL_INTENSITY, GL_INTENSITY, 8, 8},
};

class ChipFormat : public testing::TestWithParam<Format> {
protected:
    Stage stage;
    // The reference is good for the whole test, as the framework keeps the parameter alive.
    const Format& format = GetParam();
};

TEST_P(ChipFormat, ShowsEveryTexelOfEveryLevel) {
    CheckChains(stage, [&](int level, int width, int height) {
        const Image image = Noise(width, height);
        SetImage(image, format.internalFormat, level);
        return format.Shown(image);
    });
}

TEST_P(ChipFormat, ShowsSubImagesAndCopiesInAResidentTexture) {
    for (const auto& [width, height] : {std::pair{2, 2}, {4, 64}, {64, 32}, {256, 4}}) {
        SCOPED_TRACE(testing::Message() << width << " x " << height);
        Image image = Noise(width, height);
        SetImage(image, format.internalFormat);
        // Drawing here, before any change, puts the texture into use, so that the updates below
        // meet one that the chip already has.
        ASSERT_TRUE(stage.ChipShows(format.Shown(image)));

        // The odd offset and width keep the patch off even boundaries: for 4 x 64 it is 3 x 32 at
        // (1, 16). For 2 x 2 a single texel remains.
        const Image patch = Noise(width - 1, height / 2, 2);
        SetSubImage(patch, 1, height / 4);
        // `image` keeps full precision and mirrors each update; the reduction to the format
        // happens only when comparing.
        Paste(image, 1, height / 4, patch);
        ASSERT_TRUE(stage.ChipShows(format.Shown(image)));

        // What the last comparison drew serves as the source. It must be read before anything else
        // is drawn, from the same place as the copy takes it: for 256 x 4, 63 x 3 pixels from (0,
        // 1).
        const Image screen = Image::ReadPixels(0, 1, std::min(width / 2, 63), height - 1);
        glCopyTexSubImage2D(GL_TEXTURE_2D, 0, width / 2, 0, 0, 1, screen.Width(), screen.Height());
        Paste(image, width / 2, 0, screen);
        ASSERT_TRUE(stage.ChipShows(format.Shown(image)));
    }
}

INSTANTIATE_TEST_SUITE_P(, ChipFormat, testing::ValuesIn(FORMATS),
                         [](const auto& info) { return info.param.name; });

TEST(ChipFormats, IndicesShowEveryTexelOfEveryLevel) {
    Stage stage;
    const Image palette = Noise(256, 1);
    glColorTableEXT(GL_TEXTURE_2D, GL_RGBA, 256, GL_RGBA, GL_UNSIGNED_BYTE,
                    palette.Pixels().data());
    // Rows of one-byte indices are packed tightly; the default alignment of 4 would expect padding
    // after widths 1 and 2.
    glPixelStorei(GL_UNPACK_ALIGNMENT, 1);
    CheckChains(stage, [&](int level, int width, int height) {
        std::vector<uint8_t> indices;
        const Image image = Map(Noise(width, height), [&](Rgba c) {
            // Collects the index while mapping, so the indices are in the order in which Map()
            // visits the texels, which must be row by row.
            indices.push_back(c.r);
            return palette.At(c.r, 0);
        });
        glTexImage2D(GL_TEXTURE_2D, level, GL_COLOR_INDEX8_EXT, width, height, 0, GL_COLOR_INDEX,
                     GL_UNSIGNED_BYTE, indices.data());
        return AsShown(image, GL_RGBA, 4, 4);
    });
}

TEST(ChipFormats, TheLargestTextureShowsItsFarCorner) {
    Stage stage;
    constexpr int SIDE = 2048;
    const unsigned free = machine::FreeVideoMemory();
    // No data is passed, so the contents are undefined except for the corner filled next, and only
    // that corner is drawn.
    glTexImage2D(GL_TEXTURE_2D, 0, GL_RGBA, SIDE, SIDE, 0, GL_RGBA, GL_UNSIGNED_BYTE, nullptr);
    SetSubImage(Noise(40, 40), SIDE - 40, SIDE - 40);
    stage.DrawPiece(SIDE - 40, SIDE - 40, 40, 40, SIDE, SIDE);
    EXPECT_EQ(Image::ReadPixels(0, 0, 40, 40), Noise(40, 40));
    // Four bytes for each of 2048 * 2048 texels are 16 MiB. The memory is measured after drawing,
    // when the texture has been used.
    EXPECT_GE(free - machine::FreeVideoMemory(), 4u * SIDE * SIDE);
}

TEST(ChipFormats, LevelsGivenInDifferentDitherStatesFormOneChain) {
    Stage stage({.displayBits = 16});
    SetFilters(GL_NEAREST_MIPMAP_NEAREST);
    // Colours with channels fully on or off survive the reduction to few bits, with or without
    // dithering.
    const Rgba colors[] = {test::RED, test::GREEN, test::BLUE, test::YELLOW, test::CYAN};
    for (int level = 0; level < 5; ++level) {
        level % 2 ? glDisable(GL_DITHER) : glEnable(GL_DITHER);
        SetImage(Image(16 >> level, 16 >> level, colors[level]), GL_RGBA, level);
    }
    glDisable(GL_DITHER);
    for (int level = 0; level < 5; ++level)
        EXPECT_TRUE(stage.ChipShows(Image(16 >> level, 16 >> level, colors[level]))) << level;

    // Level 0 was given with dither on, so the chain has 4 bits a channel.
    SetSubImage(Image(8, 8, {0x0F, 0x0F, 0x0F}), 0, 0, 1);
    // 0x0F is below the first step of 4 bits, 0x10, and is cut to 0. With 5 bits the step is 8 and
    // it would show as dark grey, even though dithering is off by now.
    EXPECT_TRUE(stage.ChipShows(Image(8, 8, test::BLACK)));
}

// Random blocks of both kinds, appended to `blocks`, and the image that they stand for.
Image AppendBlocks(std::vector<qztc_reference::Block>& blocks, int width, int height) {
    std::mt19937 random(width * 3 + height);
    // Sides round up to whole blocks of 4 x 4, so a 1 x 1 level still takes one block.
    std::vector<qztc_reference::Block> level((width + 3) / 4 * ((height + 3) / 4));
    for (auto& block : level) block = {uint32_t(random()), uint32_t(random())};
    // Levels follow each other without gaps, the layout that a chain given in a single call needs.
    blocks.insert(blocks.end(), level.begin(), level.end());

    Image image(width, height);
    std::ranges::transform(qztc_reference::Decode(level, width, height), image.Data(), [](auto c) {
        return Rgba{uint8_t(c[0]), uint8_t(c[1]), uint8_t(c[2])};
    });
    return image;
}

TEST(CompressedTexture, ReadyMadeBlocksShowOnTheChipAndReadBack) {
    Stage stage;
    CheckChains(stage, [&](int level, int width, int height) {
        // Starts empty for each level, so that data() points at this level's own blocks.
        std::vector<qztc_reference::Block> blocks;
        const Image image = AppendBlocks(blocks, width, height);
        glTexImage2D(GL_TEXTURE_2D, level, GL_RGB_QZTC, width, height, 0, GL_RGB_QZTC,
                     GL_UNSIGNED_BYTE, blocks.data());
        EXPECT_TRUE(GetImage(level) == image);
        return image;
    });
}

TEST(CompressedTexture, NegativeLevelStoresAChain) {
    Stage stage;
    std::vector<qztc_reference::Block> blocks;
    std::vector<Image> images;
    for (int level = 0; level <= 5; ++level)
        images.push_back(AppendBlocks(blocks, 32 >> level, Halved(8, level)));
    // Holds exactly the chain's blocks: 16 + 4 + 2 + 1 + 1 + 1 = 25 for the levels from 32 x 8
    // down to 1 x 1.
    const test::GuardedBuffer<qztc_reference::Block> guarded(blocks);
    // Level -5 stands for levels 0 to 5, all taken from this one pointer.
    glTexImage2D(GL_TEXTURE_2D, -5, GL_RGB4_QZTC, 32, 8, 0, GL_RGB4_QZTC, GL_UNSIGNED_BYTE,
                 guarded.data());

    SetFilters(GL_NEAREST_MIPMAP_NEAREST);
    for (int level = 0; level <= 5; ++level) {
        EXPECT_TRUE(stage.ChipShows(images[level])) << level;
        EXPECT_EQ(GetImage(level), images[level]);
    }
}

TEST(CompressedTexture, TypeAndUnpackModesApply) {
    Stage stage;
    constexpr int ROW = 11, SKIP = 3, SIDE = 8;
    test::GuardedBuffer<uint16_t> pixels(ROW * SIDE);
    Image image(SIDE, SIDE);
    for (int i = 0; i < SIDE * SIDE; ++i) {
        const bool red = i % 3 == 0;
        // Blue is in the top four bits, then green, red and alpha: 0x00F0 is pure red and 0xFF00
        // is cyan. Texel 10 lies at 1 * 11 + 3 + 2 = 16.
        pixels[i / SIDE * ROW + SKIP + i % SIDE] = red ? 0x00F0 : 0xFF00;
        image.Data()[i] = red ? test::RED : test::CYAN;
    }
    // A row is 22 bytes long. The default alignment of 4 would make it 24 and shift each further
    // row by one more pixel.
    glPixelStorei(GL_UNPACK_ALIGNMENT, 2);
    glPixelStorei(GL_UNPACK_ROW_LENGTH, ROW);
    glPixelStorei(GL_UNPACK_SKIP_PIXELS, SKIP);
    glTexImage2D(GL_TEXTURE_2D, 0, GL_RGB_QZTC, SIDE, SIDE, 0, GL_BGRA_EXT,
                 GL_UNSIGNED_SHORT_4_4_4_4_EXT, pixels.data());
    EXPECT_TRUE(stage.ChipShows(image));
    EXPECT_EQ(GetImage(), image);

    glEnable(GL_COLOR_LOGIC_OP);
    glLogicOp(GL_XOR);
    // XOR yields the texture's own colours only over zeros, so the picture drawn before has to go
    // first.
    glClear(GL_COLOR_BUFFER_BIT);
    EXPECT_TRUE(stage.SoftwareShows(image));
}

TEST(CompressedTexture, TakesACopiedImageButNoSubImages) {
    Stage stage;
    test::ClearTo(test::YELLOW);
    glCopyTexImage2D(GL_TEXTURE_2D, 0, GL_RGB_QZTC, 0, 0, 8, 8, 0);
    // A new screen colour makes the copy below visible if it took effect. Only the pixels are
    // checked, not GL's error state.
    test::ClearTo(test::BLUE);
    glCopyTexSubImage2D(GL_TEXTURE_2D, 0, 0, 0, 0, 0, 4, 4);
    SetSubImage(Noise(4, 4), 4, 4);
    EXPECT_TRUE(stage.ChipShows(Image(8, 8, test::YELLOW)));
    EXPECT_EQ(GetImage(), Image(8, 8, test::YELLOW));
}

}  // namespace
