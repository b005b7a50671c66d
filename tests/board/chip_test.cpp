// The simulated chip alone: hand-written command words in, pixels out.
#include "board/chip.h"

#include <gtest/gtest.h>

#include <bit>
#include <cstring>
#include <initializer_list>
#include <vector>

namespace {

constexpr int SIZE = 32;
constexpr uint32_t DEPTH_OFFSET = 0x8000, TEXTURE_OFFSET = 0x10000, PALETTE_OFFSET = 0x20000;
constexpr uint32_t WHITE = 0xFFFFFFFF, RED = 0xFFFF0000, GREEN = 0xFF00FF00, BLUE = 0xFF0000FF;
constexpr uint32_t OPAQUE_STORE = 0x10, ADD = 0x11, FLAT = 1 << 28;
// The last column and row, 31 each, packed as 0x1F01F.
constexpr uint32_t WHOLE_SURFACE = (SIZE - 1) << 12 | (SIZE - 1);
constexpr uint32_t TEXTURE_ON = 1 << 25;

uint32_t F(float value) { return std::bit_cast<uint32_t>(value); }

// The fixture is the chip's bus as well: render targets are the `color` and `depth` vectors, while
// textures and the palette live in `memory`. Each test gets a new fixture, so register writes do
// not carry over.
class ChipTest : public testing::Test, machine::ChipBus {
protected:
    ChipTest() {
        // Values go to consecutive registers from 0x1E: the palette offset to 0x1F, the texture
        // offset to 0x22, and 0 to 0x27, which leaves texturing off until a test writes TEXTURE_ON
        // there.
        Write(0x1E, {OPAQUE_STORE, PALETTE_OFFSET, 0, 0, TEXTURE_OFFSET, 0, 0x840410, 0, 0, 0});
        Write(0x30,
              {0, 0, 0, 1u << 31 | 1 << 25 | DEPTH_OFFSET >> 11, 1u << 31 | 1, 0, WHOLE_SURFACE});
    }

    void Run(const std::vector<uint32_t>& words) { chip.Execute(words); }

    void Write(uint32_t first, std::vector<uint32_t> values) {
        // The count is taken before the header is inserted, so it covers the values alone:
        // Write(0x1E, {ADD}) sends 0x9601001E, 0x11. It must stay below 256 or it would run into
        // the top byte.
        values.insert(values.begin(), 0x96000000 | values.size() << 16 | first);
        Run(values);
    }

    // The whole surface, with s and t running from 0 to 1 times `repeat`.
    void Cover(uint32_t rgba, float z = 0, float repeat = 1, uint32_t fog = 0) {
        std::vector<uint32_t> words = {0x840400C0};
        // Corners lie half a pixel out, from -0.5 to 31.5, so that pixels 0 to 31 are inside with
        // no centre on an edge.
        for (auto [x, y] : {std::pair{0.f, 0.f}, {1, 0}, {1, 1}, {0, 1}})
            words.insert(words.end(), {F(x * SIZE - 0.5f), F(y * SIZE - 0.5f), F(z), F(1), rgba,
                                       fog << 24, F(x * repeat), F(y * repeat)});
        Run(words);
    }

    int Count(uint32_t pixel) const { return std::count(color.begin(), color.end(), pixel); }
    uint32_t At(int x, int y) const { return color[y * SIZE + x]; }

    template <class Word>
    void Poke(uint32_t offset, Word word) {
        // Writes exactly sizeof(Word) bytes, so the argument's type matters: 0u clears four bytes,
        // while a palette entry needs an explicit uint16_t.
        std::memcpy(&memory[offset], &word, sizeof word);
    }

    std::optional<machine::Plane> RenderTarget(uint32_t offset, unsigned, unsigned) override {
        if (offset != 0 && offset != DEPTH_OFFSET) return std::nullopt;
        return machine::Plane{reinterpret_cast<uint8_t*>((offset ? depth : color).data()), SIZE * 4,
                              SIZE, SIZE};
    }
    std::span<const uint8_t> LocalMemory(uint32_t offset) override {
        // Clamping makes an offset past the end give an empty span; subspan itself would be
        // undefined there.
        return std::span(memory).subspan(std::min<size_t>(offset, memory.size()));
    }
    std::span<const uint8_t> NonLocalMemory(uint32_t) override { return {}; }

    // Order matters: `depth` is copied from `color`, and `chip` comes last, after the storage its
    // bus hands out. Both planes start at zero.
    std::vector<uint32_t> color = std::vector<uint32_t>(SIZE * SIZE), depth = color;
    std::vector<uint8_t> memory = std::vector<uint8_t>(PALETTE_OFFSET + 512);
    machine::Chip chip{*this};
};

// A fan around (6, 6) fills the square from 2 to 10. Under ADD a pixel drawn twice would hold 2,
// so 64 pixels of exactly 1 mean 8 by 8 with neither gap nor overlap.
TEST_F(ChipTest, SharedEdgesAreDrawnOnceAndRightAndBottomEdgesAreInside) {
    Write(0x1E, {ADD});
    Run({0x840600FB, F(6), F(6), 1, F(2), F(2), 1, F(10), F(2), 1, F(10), F(10), 1, F(2), F(10), 1,
         F(2), F(2), 1});
    EXPECT_EQ(Count(1), 64);
    EXPECT_EQ(At(2, 5) | At(5, 2), 0u);
    EXPECT_EQ(At(10, 10), 1u);
}

// The third vertex is red and completes the first triangle; the continuation's green one completes
// the second. Blue belongs only to older vertices, so red and green must account for all 64
// pixels.
TEST_F(ChipTest, ContinuedStripTakesEachFlatColourFromTheNewestVertex) {
    Write(0x1E, {OPAQUE_STORE | FLAT});
    Run({0x820300FB, F(0), F(0), BLUE, F(0), F(8), BLUE, F(8), F(0), RED,  //
         0x830100FB, F(8), F(8), GREEN});
    EXPECT_EQ(At(2, 2), RED);
    EXPECT_EQ(At(7, 7), GREEN);
    EXPECT_EQ(Count(RED) + Count(GREEN), 64);
}

TEST_F(ChipTest, PointCoversItsWholeSquareAndLineLeavesOutItsEnd) {
    Run({0x820400F0, F(4), F(6), 0,    F(1), RED, 0,    F(7), F(6), 0,    F(1), RED, 0,  //
         F(7),       F(9), 0,    F(1), RED,  0,   F(4), F(9), 0,    F(1), RED,  0});
    EXPECT_EQ(Count(RED), 9);
    EXPECT_EQ(At(4, 6) & At(6, 8), RED);

    std::vector<uint32_t> line = {0x820400C0};
    for (auto [x, y] : {std::pair{3.f, 19.5f}, {9, 19.5f}, {3, 20.5f}, {9, 20.5f}})
        line.insert(line.end(), {F(x), F(y), F(1), F(1), GREEN, 0, F(1), F(1)});
    Run(line);
    // Six pixels with (3, 20) among them are columns 3 to 8: the line from x 3 to 9 stops short of
    // 9.
    EXPECT_EQ(Count(GREEN), 6);
    EXPECT_EQ(At(3, 20), GREEN);
}

TEST_F(ChipTest, AlphaTestSparesDepthOnlyWhenOrderedFirst) {
    constexpr uint32_t DEPTH_WRITE = 1 << 27, DEPTH_AFTER_ALPHA = 1 << 25;
    Write(0x32, {1 << 5 | 4});                                       // greater
    Write(0x35, {0x80u << 24, 1u << 31 | 4 << 28 | WHOLE_SURFACE});  // greater than a half
    Write(0x1E, {OPAQUE_STORE | DEPTH_WRITE | DEPTH_AFTER_ALPHA});
    // Alpha 0x40 fails the test, so 0.75 must not reach the depth buffer, or red at 0.5 would fail
    // against it. Green at 0.25 then loses to red, and 0.5 of 0xFFFFFF is kept as 0x7FFFFF.
    Cover(0x40FFFFFF, 0.75f);
    Cover(RED, 0.5f);
    Cover(GREEN, 0.25f);
    EXPECT_EQ(Count(RED), SIZE * SIZE);
    EXPECT_EQ(depth[0], 0x7FFFFFu);

    // Without DEPTH_AFTER_ALPHA the same failing alpha still writes its depth, here the maximum.
    Write(0x1E, {OPAQUE_STORE | DEPTH_WRITE});
    Cover(0x40FFFFFF, 1);
    EXPECT_EQ(depth[0], 0xFFFFFFu);
}

TEST_F(ChipTest, FogComesFromTheVertexOrTheTable) {
    Write(0x30, {3 << 28 | 0x0000FF});
    // Fog 0x33 is 51 / 255, or a fifth: red keeps 0x33 and the blue fog colour supplies the other
    // four fifths, 0xCC.
    Cover(RED, 0, 1, 0x33);
    EXPECT_EQ(At(5, 5), 0xFF3300CC);

    // Nine values reach from 0x28 to 0x30, so the last also replaces the vertex fog setting. Byte
    // 9 of the table, in the third word, is 0x33; the vertices now carry fog 0, so the same colour
    // has to come from the table.
    Write(0x28, {0, 0, 0x3300, 0, 0, 0, 0, 0, 1 << 28 | 0x0000FF});
    Cover(RED, 9 * 63 / 64.0f / 31);
    EXPECT_EQ(At(5, 5), 0xFF3300CC);
}

TEST_F(ChipTest, DitherKeepsTheMeanOfSixteenBitPixels) {
    Write(0x34, {1, 0, 1 << 24 | WHOLE_SURFACE});
    Cover(0x66);  // 12.4 of 31
    int sum = 0;
    // Each 32-bit word holds two 16-bit pixels, so this sums a 4 by 4 block: 16 * 12.4 is 198.4.
    // Without dithering it would be 192 or 208.
    for (int y = 0; y < 4; ++y)
        for (int x = 0; x < 2; ++x) sum += (At(x, y) & 31) + (At(x, y) >> 16 & 31);
    EXPECT_EQ(sum, 198);
}

TEST_F(ChipTest, TexelsAreFoundInTheirTiles) {
    struct Case {
        uint32_t format, widthLog2, heightLog2;
        float s, t;
        uint32_t offset, texel, expected;
    };
    // In the first case tiles are 32 by 16 texels, so (37, 27) is (5, 11) in tile 3 of a texture
    // two tiles wide. Bands of 4 by 8 texels make up the tile: 256 skips the upper eight rows, 32
    // one band, 12 three rows and 1 a texel.
    const Case cases[] = {
        {3, 6, 5, 37, 27, 3 * 2048 + 4 * (256 + 32 + 12 + 1), 0x11223344, 0x11223344},
        {3, 4, 4, 1, 9, 4 * (128 + 4 + 1), 0x11223344, 0x11223344},  // bands side by side
        {5, 8, 2, 197, 3, 2048 + 2 * (512 + 32 + 12 + 1), 0x1234, 0x11223344},  // folded in pairs
        {4, 1, 1, 3, 2, 2 * 11, 0xFC00, RED},                                   // a replica
        {12, 7, 6, 64, 40, 3 * 2048 + 512, 0x55, 0xFF555555},
        {13, 0, 0, 0, 0, 0, 0x12, 0x11222222},
        {14, 0, 0, 0, 0, 0, 0x12, 0x12121212},
        {15, 0, 0, 0, 0, 0, 0x12, 0x12FFFFFF},
        {7, 0, 0, 0, 0, 0, 9, 0x44332211},
        {0, 3, 3, 4, 4, 3 * 8, 0x07E0, GREEN},
    };
    Poke<uint16_t>(PALETTE_OFFSET + 2 * 9, 0x4321);
    for (const Case& c : cases) {
        Poke(TEXTURE_OFFSET + c.offset, c.texel);
        Write(0x27, {1u << 31 | TEXTURE_ON | c.format << 8 | c.heightLog2 << 4 | c.widthLog2});
        // Half a texel is added to aim at the centre: s of 37 in a width of 64 becomes 37.5 / 64.
        // The three vertices share s and t, so the pixel's place in the triangle does not matter.
        const uint32_t s = F((c.s + 0.5f) / (1 << c.widthLog2));
        const uint32_t t = F((c.t + 0.5f) / (1 << c.heightLog2));
        Run({0x800300C9, F(0), F(0), F(1), 0, s, t, F(9), F(0), F(1), 0, s, t,  //
             F(0), F(9), F(1), 0, s, t});
        EXPECT_EQ(At(1, 1), c.expected) << "format " << c.format << " at " << c.offset;
        // Cases share one texture area, so a texel left behind could be found by a later case.
        Poke(TEXTURE_OFFSET + c.offset, 0u);
    }
}

TEST_F(ChipTest, MipmapLevelFollowsTheScale) {
    const std::pair<uint32_t, uint32_t> levels[] = {
        {0, WHITE}, {256, RED}, {384, GREEN}, {512, BLUE}};
    // Each pass fills 256 bytes though later levels start only 128 apart, so levels must be
    // written in ascending order: green overwrites the second half of red's run, never the other
    // way round.
    for (auto [offset, texel] : levels)
        for (uint32_t i = 0; i < 256; i += 4) Poke(TEXTURE_OFFSET + offset + i, texel);
    Write(0x20, {4});
    Write(0x27, {TEXTURE_ON | 0x333});
    for (int level = 0; level < 4; ++level) {
        // The texture is 8 texels wide, so 4 repeats put 32 texels on 32 pixels, one each, for
        // level 0. Each doubling moves down a level, until 32 repeats give 8 texels a pixel for
        // level 3.
        Cover(0, 0, float(4 << level));
        EXPECT_EQ(Count(levels[level].second), SIZE * SIZE) << level;
    }
}

// Each EXPECT_DEATH statement runs in a child process, so its commands leave this chip unchanged.
// The two writes before the last check are made here and do persist: they move the texture beyond
// the end of `memory`.
TEST_F(ChipTest, MalformedStreamsStopTheProgram) {
    EXPECT_DEATH(Run({0xC0010000, 0x12345678}), "word 1 .0x12345678.: unknown header");
    EXPECT_DEATH(Run({0x800300FB, 0, 0, 0}), "past the end");
    EXPECT_DEATH(Run({0x830100FB, 0, 0, 0}), "no strip or fan");
    Write(0x22, {0x1000000});
    Write(0x27, {TEXTURE_ON | 0x300});
    EXPECT_DEATH(Cover(0), "outside video memory");
}

}  // namespace
