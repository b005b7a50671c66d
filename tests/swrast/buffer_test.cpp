// Clears, the fills behind them, and the accumulation buffer.
#include <algorithm>
#include <bit>
#include <cmath>
#include <cstdlib>

#include "drawing.h"
#include "support/guarded_buffer.h"
#include "swrast/swrast.h"
#include "vertexgen/vertexgen.h"

namespace test {
namespace {

// The parameter says whether MMX is used, which a process decides only once.
class Fill : public testing::TestWithParam<bool> {
    void SetUp() override {
        // The variable has to be set before the process first asks about MMX. Where the choice has
        // already fallen the other way, the test is skipped.
        setenv("__GL_FORCE_MMX", GetParam() ? "1" : "0", 1);
        if (kestrel::IsMmxAvailable() != GetParam()) GTEST_SKIP() << "needs a process of its own";
    }
    void TearDown() override { unsetenv("__GL_FORCE_MMX"); }
};
INSTANTIATE_TEST_SUITE_P(Mmx, Fill, testing::Bool());

template <class Pixel>
void ExpectExactFills(void (*fill)(kestrel::GLContext&, void*, int, int, int, Pixel)) {
    constexpr Pixel UNTOUCHED = 0x5A;
    // The furthest element written is below 7 + 2 * (41 + 6) + 41 = 142, so a correct fill fits in
    // the 160. Smaller overruns show up in the comparison, and larger ones hit the guard page.
    GuardedBuffer<Pixel> memory(160);
    // As doubles: zero, an ordinary number, a subnormal, and both kinds of not-a-number.
    for (uint32_t value : {0u, 0x40302010u, 0x00000001u, 0xFFFFFFFFu, 0x7FF17FF1u}) {
        // Eight successive starts take byte pixels through every offset within eight bytes, so
        // that unaligned heads and tails of a row are met.
        for (int start = 0; start < 8; start++) {
            for (int width : {0, 1, 2, 3, 4, 5, 7, 8, 9, 19, 41}) {
                // A height of 0 must write nothing, and a gap of 0 makes the rows adjoin.
                for (auto [height, gap] : {std::pair{0, 2}, {1, 0}, {3, 0}, {3, 1}, {3, 6}}) {
                    std::ranges::fill(memory, UNTOUCHED);
                    std::vector<Pixel> expected(memory.begin(), memory.end());
                    // Rows start width + gap elements apart: from start 3, with width 5 and gap 6,
                    // at 3, 14 and 25.
                    for (int y = 0; y < height; y++)
                        std::fill_n(&expected[start + y * (width + gap)], width, Pixel(value));
                    // The fill takes the bytes between the end of one row and the start of the
                    // next, not the full pitch: a gap of 6 is 24 bytes for 32-bit pixels. Narrower
                    // pixels get the low bits of the value, 0x2010 or 0x10 from 0x40302010.
                    fill(*kestrel::CurrentContext(), &memory[start], width, height,
                         gap * sizeof(Pixel), Pixel(value));
                    ASSERT_TRUE(std::ranges::equal(memory, expected))
                        << sizeof(Pixel) << " bytes, " << start << " + " << width << " x "
                        << height;
                }
            }
        }
    }
}

TEST_P(Fill, WritesExactlyItsRectangleAtAnyAlignment) {
    // It is not drawn to, but the fills are handed the current context, so one has to exist.
    GlBitmap bitmap;
    ExpectExactFills(kestrel::FillRect8);
    ExpectExactFills(kestrel::FillRect16);
    ExpectExactFills(kestrel::FillRect32);
}

TEST_P(Fill, ClearsStayInsideTheScissorBox) {
    for (int bits : {8, 16, 32}) {
        GlBitmap bitmap(
            {.width = 21, .height = 4, .colorBits = bits, .depthBits = 16, .stencilBits = 8});
        // One value drives all three buffers, so a single expected picture can stand for colour,
        // depth and stencil. Both the clear index and the clear colour are set, which lets the
        // same code serve 8 bits and the deeper formats.
        const auto clear = [](int value) {
            glClearIndex(255 * value), glClearDepth(value), glClearStencil(value);
            ClearTo(value ? WHITE : BLACK,
                    GL_COLOR_BUFFER_BIT | GL_DEPTH_BUFFER_BIT | GL_STENCIL_BUFFER_BIT);
        };
        for (int left = 0; left < 5; left++) {
            // Odd widths run with dithering on and even ones with it off; black and white must
            // come out the same either way.
            for (int width : {0, 1, 2, 3, 6, 16}) {
                (width % 2 ? glEnable : glDisable)(GL_DITHER);
                // The reset must reach the whole bitmap, so the box of the previous round is
                // switched off first.
                glDisable(GL_SCISSOR_TEST);
                clear(0);
                glEnable(GL_SCISSOR_TEST);
                glScissor(left, 1, width, 2);
                clear(1);
                // Rows 0 and 3 stay outside the box, and so does column 20, as the widest box ends
                // before 4 + 16. A spill on those sides is therefore seen.
                Image expected(21, 4);
                expected.Fill(left, 1, width, 2, WHITE);
                ASSERT_EQ(bitmap.Pixels(), expected) << bits;
                const std::vector<float> depth = ReadDepth(bitmap);
                const std::vector<uint8_t> stencil = ReadStencil(bitmap);
                // Depth and stencil are read bottom row first, like the image, so one index names
                // the same pixel in all three.
                for (size_t i = 0; i < depth.size(); i++) {
                    ASSERT_EQ(depth[i], expected.Pixels()[i] == WHITE);
                    ASSERT_EQ(stencil[i], expected.Pixels()[i] == WHITE);
                }
            }
        }
    }
}

TEST(Clear, KeepsWhatTheWriteMasksProtectAndNeitherBlendsNorCombines) {
    constexpr GLbitfield ALL = GL_COLOR_BUFFER_BIT | GL_DEPTH_BUFFER_BIT | GL_STENCIL_BUFFER_BIT;
    for (int bits : {16, 32}) {
        GlWindow window({.width = 8,
                         .height = 8,
                         .doubleBuffer = true,
                         .depthBits = 16,
                         .stencilBits = 8,
                         .displayBits = bits});
        for (GLenum cap : {GL_BLEND, GL_COLOR_LOGIC_OP}) {
            // The pop restores the masks, and also the clear depth of 1 that the first clear of
            // the next round relies on.
            glPushAttrib(GL_ALL_ATTRIB_BITS);
            glClearStencil(0xAA);
            ClearTo(YELLOW, ALL);
            glEnable(cap);
            // Either of these settings would leave the yellow untouched if clears went through it,
            // so a wrong path cannot give the expected colour.
            glBlendFunc(GL_ZERO, GL_ONE);
            glLogicOp(GL_NOOP);
            glColorMask(false, true, true, true), glDepthMask(false), glStencilMask(0x0F);
            glClearDepth(0), glClearStencil(0x55);
            ClearTo(BLUE, ALL);
            // Red is masked and stays at 255 from the yellow, while green and blue come from the
            // blue: magenta. The stencil keeps its high half from 0xAA and takes its low half from
            // 0x55, which makes 0xA5.
            EXPECT_EQ(window.Read().Count(MAGENTA), 64);
            EXPECT_EQ(std::ranges::count(ReadDepth(window), 1.0f), 64);
            EXPECT_EQ(std::ranges::count(ReadStencil(window), 0xA5), 64);
            glPopAttrib();
        }
    }
}

TEST(Clear, IndexMaskKeepsItsBits) {
    GlBitmap bitmap({.width = 4, .height = 4, .colorBits = 8});
    glClearIndex(0xAA);
    glClear(GL_COLOR_BUFFER_BIT);
    glIndexMask(0x0F);
    glClearIndex(0x55);
    glClear(GL_COLOR_BUFFER_BIT);
    // The high four bits remain from 0xAA and the low four come from 0x55.
    EXPECT_EQ(bitmap.Raw(3, 3), 0xA5u);
}

TEST(Accum, OperationsCombineFramesInsideTheScissorBox) {
    GlWindow window(
        {.width = 8, .height = 8, .doubleBuffer = true, .accumBits = 64, .alphaBits = 8});
    PixelOrtho(window);
    glClearAccum(0.25f, -0.25f, 0, 0.5f);
    glClear(GL_ACCUM_BUFFER_BIT);
    SetColor({200, 200, 100, 40});
    glRecti(0, 0, 8, 8);
    glAccum(GL_ACCUM, 0.5f);
    glAccum(GL_ADD, 0.1f);
    glAccum(GL_MULT, 0.5f);
    // From here on the box limits the accumulation operations as well as the clear: the load
    // replaces 3 x 4 pixels, and the multiplication by 0 wipes 2 x 2.
    glEnable(GL_SCISSOR_TEST);
    glScissor(1, 2, 3, 4);
    ClearTo({10, 20, 30, 40});
    glAccum(GL_LOAD, 0.5f);
    glScissor(6, 6, 2, 2);
    glAccum(GL_MULT, 0);
    glDisable(GL_SCISSOR_TEST);

    // With these factors blending would keep the old colour, so the result also shows that a
    // return does not blend.
    glEnable(GL_BLEND);
    glBlendFunc(GL_ZERO, GL_ONE);
    glDrawBuffer(GL_FRONT_AND_BACK);
    glAccum(GL_RETURN, 2);
    // Red, for one: 0.25 + 0.5 * 200 / 255 + 0.1 = 0.742, halved by the multiplication and doubled
    // by the return, is level 189. In the first box, 0.5 and 2 cancel, so the cleared colour comes
    // back.
    Image expected(8, 8, {189, 62, 75, 173});
    expected.Fill(1, 2, 3, 4, {10, 20, 30, 40});
    expected.Fill(6, 6, 2, 2, {0, 0, 0, 0});
    for (GLenum side : {GL_FRONT, GL_BACK}) {
        glReadBuffer(side);
        EXPECT_LE(MaxDifference(window.Read(), expected), 1);
    }
}

// Every operation truncates a product of floats (the scales are floats): each case is one whose
// exact product lies just below the integer that its float reaches, so that a product kept wider
// truncates to one less. The values are read back through a return that maps a unit to a level.
TEST(Accum, EachOperationTruncatesItsProductAsAFloat) {
    GlWindow window({.width = 4, .height = 4, .accumBits = 64});
    PixelOrtho(window);
    glDisable(GL_DITHER);
    constexpr float ONE = 32767;
    const float scale = ONE / 255;  // accumulation units a level
    // Adding to the bits of a positive float moves it by that many neighbouring floats, which is
    // how the search tries values right around a quotient.
    const auto nudged = [](double value, int steps) {
        return std::bit_cast<float>(std::bit_cast<uint32_t>(float(value)) + steps);
    };
    enum Op { LOAD, ACCUMULATE, MULTIPLY, ADD, CLEAR };
    struct Case {
        Op op;
        int level;  // of the colour buffer
        float value;
        int expected;
    };
    std::vector<Case> cases;
    // Up to two cases an operation, from levels 2 to 255; `product` gives the float product and
    // the exact one.
    const auto find = [&](Op op, int level, auto value, auto product) {
        // The count runs over all levels tried so far, so once an operation has its two cases,
        // later levels add none.
        const auto found = [&] { return std::ranges::count(cases, op, &Case::op); };
        for (int units = 2; units < 256 && found() < 2; units++) {
            for (int steps = -8; steps <= 8; steps++) {
                const float given = nudged(value(units), steps);
                const auto [rounded, exact] = product(given);
                // A case is kept if the float product truncates to the wanted unit but the exact
                // one falls short of it. For a wanted 7, an exact 6.9999999 that rounds to 7.0f
                // will do.
                if (int(rounded) == units && std::trunc(exact) < units) {
                    cases.push_back({op, level, given, units});
                    break;
                }
            }
        }
    };
    for (int level = 1; level < 256; level++) {
        // The scale and the value are multiplied first and rounded to a float, then the level is
        // applied. A level has 8 bits and a float 24, so the double holds that last product
        // exactly.
        const auto taken = [&](float v) {
            const float levelScale = scale * v;
            return std::pair{float(level * levelScale), level * double(levelScale)};
        };
        find(
            LOAD, level, [&](int units) { return units / (level * double(scale)); }, taken);
        find(
            ACCUMULATE, level, [&](int units) { return units / (level * double(scale)); }, taken);
        // This is what loading with 1 leaves in the buffer, itself truncated: level 1 is about
        // 128.498 units and becomes 128. The multiplication starts from this whole number.
        const int loaded = int(float(level * scale));
        find(
            MULTIPLY, level, [&](int units) { return units / double(loaded); },
            [&](float v) {
                return std::pair{float(loaded * v), loaded * double(v)};
            });
    }
    // Adding rounds by a half before it truncates, so the search aims half a unit low: for 2 units
    // the value is near 1.5 / 32767.
    find(
        ADD, 0, [](int units) { return (units - 0.5) / ONE; },
        [&](float v) {
            const float product = v * ONE;
            return std::pair{float(product + 0.5f), v * double(ONE) + 0.5};
        });
    find(
        CLEAR, 0, [](int units) { return units / double(ONE); },
        [&](float v) {
            return std::pair{float(v * ONE), v * double(ONE)};
        });
    // Two cases for each of the five operations; a search that came up short would otherwise
    // weaken the test unnoticed.
    ASSERT_EQ(cases.size(), 10u);

    for (const Case& c : cases) {
        // The other operations start from zero, so that what accumulating or adding leaves is the
        // bare product.
        const float clear = c.op == CLEAR ? c.value : 0;
        glClearAccum(clear, clear, clear, clear);
        ClearTo({uint8_t(c.level), 0, 0});
        glClear(GL_ACCUM_BUFFER_BIT);
        if (c.op == LOAD) glAccum(GL_LOAD, c.value);
        if (c.op == ACCUMULATE) glAccum(GL_ACCUM, c.value);
        // The load puts in the whole number that the search multiplied.
        if (c.op == MULTIPLY) glAccum(GL_LOAD, 1), glAccum(GL_MULT, c.value);
        if (c.op == ADD) glAccum(GL_ADD, c.value);
        // A return by 32767 / 255 undoes the scaling from levels to units, so 7 units read back as
        // red level 7.
        glAccum(GL_RETURN, scale);
        EXPECT_EQ(window.ReadPixel(1, 1).r, c.expected)
            << "operation " << c.op << ", level " << c.level << ", value " << std::hex
            << std::bit_cast<uint32_t>(c.value);
    }
}

TEST(Accum, ReturnClampsAndObeysTheColorMask) {
    GlBitmap bitmap({.width = 4, .height = 4, .colorBits = 16, .accumBits = 64});
    ClearTo(GREEN);
    glClearAccum(1, -1, 1, 0);
    glClear(GL_ACCUM_BUFFER_BIT);
    glColorMask(true, true, false, true);
    glAccum(GL_RETURN, 2);
    // Red, 1 * 2, is clamped to full and green, -1 * 2, to none. Blue would be full too, but its
    // mask keeps the 0 of the green clear.
    EXPECT_EQ(bitmap.Pixels().Count(RED), 16);
}

// Of the fragment operations, only the scissor, dithering and the write masks touch returned
// colours.
TEST(Accum, ReturnSkipsTheLogicOperation) {
    GlWindow window({.width = 8, .height = 8, .accumBits = 64});
    PixelOrtho(window);
    ClearTo({200, 100, 50});
    glAccum(GL_LOAD, 1);
    ClearTo(WHITE);
    glEnable(GL_COLOR_LOGIC_OP);
    glLogicOp(GL_XOR);
    glColorMask(true, true, false, true);
    glAccum(GL_RETURN, 1);
    // Applied to a return, the exclusive or with white would have given 55 and 155. Blue is masked
    // and keeps its 255.
    EXPECT_EQ(window.Read(), Image(8, 8, {200, 100, 255}));

    SetColor(WHITE);  // the operation is back for what is drawn afterwards
    glRecti(0, 0, 8, 8);
    // White now inverts what is there: 200 becomes 55 and 100 becomes 155, with blue still masked.
    EXPECT_EQ(window.Read(), Image(8, 8, {55, 155, 255}));
}

TEST(Accum, RefusesWhatItCannotDoAndRestsInSelection) {
    // Reading the error also clears it, so one check does not leak into the next.
    const auto errorOf = [](GLenum op) { return glAccum(op, 1), glGetError(); };
    {
        GlBitmap without;
        EXPECT_EQ(errorOf(GL_LOAD), GLenum(GL_INVALID_OPERATION));
    }
    GlBitmap bitmap({.width = 4, .height = 4, .accumBits = 64});
    EXPECT_EQ(errorOf(GL_BLEND), GLenum(GL_INVALID_ENUM));
    // The error is fetched after glEnd because glGetError is itself not allowed between the two.
    glBegin(GL_POINTS);
    glAccum(GL_LOAD, 1);
    glEnd();
    EXPECT_EQ(glGetError(), GLenum(GL_INVALID_OPERATION));

    // The accumulation buffer is cleared to zeros, so a return that did run would turn the red
    // black.
    ClearTo(RED, GL_COLOR_BUFFER_BIT | GL_ACCUM_BUFFER_BIT);
    GLuint hits[4];
    // GL refuses to enter selection mode unless a buffer has been given first.
    glSelectBuffer(4, hits);
    glRenderMode(GL_SELECT);
    // In selection a return is valid but writes no pixels, so no error is raised and the 16 red
    // pixels remain.
    EXPECT_EQ(errorOf(GL_RETURN), GLenum(GL_NO_ERROR));
    EXPECT_EQ(bitmap.Pixels().Count(RED), 16);
    glRenderMode(GL_RENDER);
}

}  // namespace
}  // namespace test
