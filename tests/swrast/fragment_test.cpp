// The per-fragment operations against GL's formulas, through spans, lines and single fragments.
#include <algorithm>
#include <random>

#include "drawing.h"
#include "machine.h"

namespace test {
namespace {

// Draws small shapes into bitmaps and windows and compares the pixels, depths and stencil values
// left behind with ones worked out from GL's formulas. Many tests follow one path: clear to known
// values, set the state, call DrawOnEveryRoad, then walk the pixels it returns and ask Compare,
// AfterStencilOp or BlendFactor what each should hold. Where stored values must differ from pixel
// to pixel, ClearColumns lays them down a column at a time. Clears obey the write masks and the
// draw buffer, so these are opened before each clear and set for the test only after it. The last
// tests compare whole images instead, to show that drawing stays inside the scissor box.
struct Pixel {
    int x, y;
};

// A row for each road, twice: the second time a scissor box cuts off the first pixel, so that the
// masked stages do the work. Returns the pixels drawn.
std::vector<Pixel> DrawOnEveryRoad(int width, float depth = 0.5f) {
    std::vector<Pixel> drawn;
    // The box spans x from 1 to width, one pixel past the row's right end, so only the left end is
    // cut. Six rows are used, so a bitmap must be at least 6 high.
    glScissor(1, 0, width, 6);
    for (int y = 0; y < 6; y++) {
        // Rows 0 to 2 are drawn whole and rows 3 to 5 cut, with y % 3 giving rows 0 and 3 the same
        // road. As an int, `cut` is also the first x that is drawn: a width of 3 returns 3 * 3 + 3
        // * 2 = 15 pixels.
        const bool cut = y >= 3;
        (cut ? glEnable : glDisable)(GL_SCISSOR_TEST);
        DrawRow(ROADS[y % 3], 0, width, y, depth);
        for (int x = cut; x < width; x++) drawn.push_back({x, y});
    }
    glDisable(GL_SCISSOR_TEST);
    return drawn;
}

// Calls `clear(x)` with drawing confined to each column in turn.
template <class Clear>
void ClearColumns(int width, Clear clear) {
    // A clear has one value for all it touches but does obey the scissor box, so a box one pixel
    // wide gives each column its own. The box changes on the way; whoever needs the scissor test
    // afterwards must set both box and switch again.
    glEnable(GL_SCISSOR_TEST);
    for (int x = 0; x < width; x++) {
        glScissor(x, 0, 1, 6);
        clear(x);
    }
    glDisable(GL_SCISSOR_TEST);
}

TEST(Depth, EveryFunctionWithAndWithoutWriting) {
    // Odd, so that a whole span's last block of pixels ends on one that has no partner.
    constexpr int WIDTH = 35, STRIDE = 40;
    // Against the drawn depth of 0.25 these three lie in front, level and behind, so every compare
    // function meets all of its cases within three columns.
    const auto stored = [](int x) { return std::array{0.0f, 0.25f, 0.75f}[x % 3]; };
    for (int bits : {16, 24}) {
        GlBitmap bitmap({.width = STRIDE, .height = 6, .depthBits = bits});
        PixelOrtho(bitmap);
        glEnable(GL_DEPTH_TEST);
        for (GLenum func : COMPARE_FUNCS) {
            for (bool write : {true, false}) {
                // The pass before may have left depth writing off, and glClear would then keep the
                // old depths.
                glDepthMask(GL_TRUE);
                ClearColumns(WIDTH, [&](int x) {
                    glClearDepth(stored(x));
                    ClearTo(BLACK, GL_COLOR_BUFFER_BIT | GL_DEPTH_BUFFER_BIT);
                });
                glDepthFunc(func);
                glDepthMask(write);
                const auto drawn = DrawOnEveryRoad(WIDTH, 0.25f);
                const Image image = bitmap.Pixels();
                const std::vector<float> depth = ReadDepth(bitmap);
                int wrong = 0;
                for (auto [x, y] : drawn) {
                    // The incoming depth is the left operand and the stored one the right: GL_LESS
                    // passes where 0.25 < 0.75, in columns 2, 5, 8 and so on. GL_EQUAL in columns
                    // 1, 4, 7 also needs the clear and the drawing to round 0.25 to the same
                    // stored value.
                    const bool passes = Compare(func, 0.25, stored(x));
                    const float left = passes && write ? 0.25f : stored(x);
                    // A step of 16-bit depth is about 0.000015, so the tolerance of 0.0001
                    // forgives rounding but none of the three stored depths can pass for another.
                    // Mismatches are counted to give one message per state instead of one per
                    // pixel.
                    wrong += (image.At(x, y) == WHITE) != passes ||
                             std::abs(depth[y * STRIDE + x] - left) > 1e-4;
                }
                EXPECT_EQ(wrong, 0) << bits << " bits, " << std::hex << func << " " << write;
            }
        }
    }
}

// Gives the 8-bit result before the write mask is applied. The plain forms stop at the ends and
// the wrapping ones go round: from 255, GL_INCR stays at 255 and GL_INCR_WRAP_EXT gives 0. Adding
// 255 instead of subtracting 1 keeps the remainder from going negative at 0. GL_KEEP falls to the
// default.
int AfterStencilOp(GLenum op, int value, int reference) {
    switch (op) {
        case GL_ZERO: return 0;
        case GL_REPLACE: return reference;
        case GL_INCR: return std::min(value + 1, 255);
        case GL_DECR: return std::max(value - 1, 0);
        case GL_INVERT: return 255 - value;
        case GL_INCR_WRAP_EXT: return (value + 1) % 256;
        case GL_DECR_WRAP_EXT: return (value + 255) % 256;
        default: return value;
    }
}

TEST(Stencil, EveryFunctionAndOperationUnderTheMasks) {
    constexpr GLenum OPS[] = {GL_KEEP, GL_ZERO,   GL_REPLACE,       GL_INCR,
                              GL_DECR, GL_INVERT, GL_INCR_WRAP_EXT, GL_DECR_WRAP_EXT};
    // One value per column. The first five columns are in view and the last four are hidden when
    // the depth test is on, so the edge values 0 and 0xFF meet both outcomes. 0xB5 differs from
    // the reference 0x35 only in the top bit, which VALUE_MASK drops, so GL_EQUAL has to pass for
    // both.
    constexpr int VALUES[] = {9, 0, 0x35, 0xB5, 0xFF, 0, 0x35, 0xB5, 0xFF};
    constexpr int WIDTH = 9, STRIDE = 12, REFERENCE = 0x35, VALUE_MASK = 0x7F, FIRST_HIDDEN = 5;
    GlBitmap bitmap({.width = STRIDE, .height = 6, .depthBits = 16, .stencilBits = 8});
    PixelOrtho(bitmap);
    glEnable(GL_STENCIL_TEST);
    // The low three bits pick the function and the rest the operations, so each function meets
    // each choice of operations twice: with the depth test in states 0 to 63 and without it from
    // 64 on. The offsets 3 and 5 keep the three operations of a state different, so that taking
    // the wrong one can show.
    for (int state = 0; state < 128; state++) {
        const GLenum func = COMPARE_FUNCS[state % 8];
        const int op = state / 8, writeMask = state % 3 ? 0xFF : 0x3C;
        const GLenum fail = OPS[op % 8], depthFail = OPS[(op + 3) % 8], pass = OPS[(op + 5) % 8];
        const bool depthTest = state < 64;
        // Clearing stencil obeys the stencil write mask, and the state before may have left it at
        // 0x3C.
        glStencilMask(0xFF);
        ClearColumns(WIDTH, [&](int x) {
            glClearStencil(VALUES[x]);
            // The bool becomes a depth of 1 or 0. The row is drawn at 0.5, which passes against 1
            // in the first five columns and fails against 0 in the others under GL's initial
            // GL_LESS.
            glClearDepth(x < FIRST_HIDDEN);
            ClearTo(BLACK, GL_COLOR_BUFFER_BIT | GL_DEPTH_BUFFER_BIT | GL_STENCIL_BUFFER_BIT);
        });
        (depthTest ? glEnable : glDisable)(GL_DEPTH_TEST);
        glStencilFunc(func, REFERENCE, VALUE_MASK);
        glStencilOp(fail, depthFail, pass);
        glStencilMask(writeMask);
        const auto drawn = DrawOnEveryRoad(WIDTH);
        const Image image = bitmap.Pixels();
        const std::vector<uint8_t> stencil = ReadStencil(bitmap);
        int wrong = 0;
        for (auto [x, y] : drawn) {
            // GL masks the reference as well as the stored value. Only the stored one is masked
            // here because 0x35 lies within 0x7F and would not change.
            const bool passes = Compare(func, REFERENCE, VALUES[x] & VALUE_MASK);
            const bool hidden = depthTest && x >= FIRST_HIDDEN;
            const int value = AfterStencilOp(!passes  ? fail
                                             : hidden ? depthFail
                                                      : pass,
                                             VALUES[x], REFERENCE);
            // Bits outside the write mask keep their old value: GL_ZERO on 0xFF under 0x3C leaves
            // 0xC3. Colour must change only where both the stencil and the depth test pass.
            wrong += stencil[y * STRIDE + x] != ((value & writeMask) | (VALUES[x] & ~writeMask)) ||
                     (image.At(x, y) == WHITE) != (passes && !hidden);
        }
        EXPECT_EQ(wrong, 0) << "state " << state;
    }
}

// Fragments that pass must still face, and update, stencil and depth; the others must not.
void ExpectColorTestComesFirst(const GlBitmap& bitmap, auto setFunc, auto setValue) {
    PixelOrtho(bitmap);
    glEnable(GL_DEPTH_TEST);
    glEnable(GL_STENCIL_TEST);
    // With the stencil function set to pass everywhere, the stencil value tells how far a fragment
    // came: 0 if the colour test dropped it, 1 if it then failed on depth, 7 if it passed both.
    // Column 2 is cleared to depth 0 and gives the failing case.
    glStencilOp(GL_KEEP, GL_INCR, GL_REPLACE);
    glStencilFunc(GL_ALWAYS, 7, 0xFF);
    for (GLenum func : COMPARE_FUNCS) {
        for (int value : {99, 100, 101}) {
            ClearColumns(3, [](int x) {
                glClearDepth(x < 2);
                ClearTo(BLACK, GL_COLOR_BUFFER_BIT | GL_DEPTH_BUFFER_BIT | GL_STENCIL_BUFFER_BIT);
            });
            setFunc(func, 100);
            setValue(value);
            const auto drawn = DrawOnEveryRoad(3);
            const std::vector<uint8_t> stencil = ReadStencil(bitmap);
            const bool passes = Compare(func, value, 100);
            for (auto [x, y] : drawn) {
                // The low byte is enough for both callers: white leaves it nonzero, and an index
                // of 99 to 101 fits into it. The stencil index below takes 4 as the row length, so
                // the bitmap must be 4 wide.
                EXPECT_EQ(bitmap.Raw(x, y) % 256 != 0, passes && x < 2) << func << " " << y;
                EXPECT_EQ(stencil[y * 4 + x], !passes ? 0 : x < 2 ? 7 : 1) << func << " " << y;
            }
        }
    }
}

TEST(AlphaTest, EveryFunctionComesBeforeStencilAndDepth) {
    GlBitmap bitmap({.width = 4, .height = 6, .depthBits = 16, .stencilBits = 8});
    glEnable(GL_ALPHA_TEST);
    // Reference and colour are both given in steps of 1/255, so that a value of 100 meets a
    // reference of 100 as equal.
    ExpectColorTestComesFirst(
        bitmap, [](GLenum func, int reference) { glAlphaFunc(func, reference / 255.0f); },
        [](int alpha) { glColor4ub(255, 255, 255, alpha); });
}

TEST(AlphaTest, SmoothLineLeavesNoDepthWhereItsFringeFails) {
    GlBitmap bitmap({.width = 4, .height = 2, .depthBits = 16});
    PixelOrtho(bitmap);
    for (GLenum cap : {GL_ALPHA_TEST, GL_DEPTH_TEST, GL_LINE_SMOOTH}) glEnable(cap);
    glAlphaFunc(GL_GREATER, 0.5f);
    glClear(GL_DEPTH_BUFFER_BIT);
    // A line one pixel wide at y = 0.75 covers y from 0.25 to 1.25: three quarters of row 0 and
    // one quarter of row 1. As coverage scales alpha, row 0 passes the test against 0.5 and stores
    // its depth, while row 1 fails and must keep the cleared 1.
    Draw(GL_LINES, {{0, 0.75f}, {4, 0.75f}});
    const std::vector<float> depth = ReadDepth(bitmap);
    EXPECT_NEAR(depth[1], 0.5f, 0.001f);
    EXPECT_EQ(depth[4 + 1], 1);
}

TEST(IndexTest, EveryFunctionComesBeforeStencilAndDepth) {
    GlBitmap bitmap({.width = 4, .height = 6, .colorBits = 8, .depthBits = 16, .stencilBits = 8});
    glEnable(GL_INDEX_TEST_SGI);
    ExpectColorTestComesFirst(bitmap, glIndexFuncSGI, glIndexi);
}

TEST(IndexTest, WorksWithAnyNumberOfIndexBits) {
    // Each reference needs most of its format's bits: 40000 has the top bit of 16 set and 7000000
    // takes 23 bits. A test that cut indices to 8 bits or took 16 bits as signed would go wrong
    // here. The background of 300 does not fit into a byte either.
    for (auto [bits, reference] : {std::pair{16, 40000u}, {32, 7000000u}}) {
        GlBitmap bitmap({.width = 4, .height = 6, .colorBits = bits, .colorIndex = true});
        PixelOrtho(bitmap);
        glEnable(GL_INDEX_TEST_SGI);
        glIndexFuncSGI(GL_GREATER, reference);
        glClearIndex(300);
        for (uint32_t index : {reference, reference + 1}) {
            glClear(GL_COLOR_BUFFER_BIT);
            glIndexi(index);
            for (auto [x, y] : DrawOnEveryRoad(3)) {
                const uint32_t expected = index > reference ? index : 300;
                EXPECT_EQ(bitmap.Raw(x, y), expected) << bits << " bits, row " << y;
                EXPECT_EQ(ReadAll<uint32_t>(bitmap, GL_COLOR_INDEX, GL_UNSIGNED_INT)[y * 4 + x],
                          expected);
            }
        }
    }
}

// Returns the factor for channel i on a scale of 0 to 1. The default is GL_SRC_ALPHA_SATURATE,
// which is 1 for alpha: with a source alpha of 180 and a stored one of 100, the colours get
// min(0.706, 0.608) = 0.608.
double BlendFactor(GLenum factor, const UnitColor& source, const UnitColor& dest, int i) {
    switch (factor) {
        case GL_ZERO: return 0;
        case GL_ONE: return 1;
        case GL_SRC_COLOR: return source[i];
        case GL_ONE_MINUS_SRC_COLOR: return 1 - source[i];
        case GL_DST_COLOR: return dest[i];
        case GL_ONE_MINUS_DST_COLOR: return 1 - dest[i];
        case GL_SRC_ALPHA: return source[3];
        case GL_ONE_MINUS_SRC_ALPHA: return 1 - source[3];
        case GL_DST_ALPHA: return dest[3];
        case GL_ONE_MINUS_DST_ALPHA: return 1 - dest[3];
        default: return i == 3 ? 1 : std::min(source[3], 1 - dest[3]);
    }
}

TEST(Blend, EveryPairOfFactors) {
    for (auto [bits, alphaBits] : {std::pair{32, 8}, {32, 0}, {16, 0}}) {
        GlBitmap bitmap({.width = 4, .height = 6, .colorBits = bits, .alphaBits = alphaBits});
        PixelOrtho(bitmap);
        glDisable(GL_DITHER);
        glEnable(GL_BLEND);
        constexpr Rgba SOURCE = {250, 130, 20, 180};
        SetColor(SOURCE);
        for (GLenum from : {GL_ZERO, GL_ONE, GL_DST_COLOR, GL_ONE_MINUS_DST_COLOR, GL_SRC_ALPHA,
                            GL_ONE_MINUS_SRC_ALPHA, GL_DST_ALPHA, GL_ONE_MINUS_DST_ALPHA,
                            GL_SRC_ALPHA_SATURATE}) {
            for (GLenum to : {GL_ZERO, GL_ONE, GL_SRC_COLOR, GL_ONE_MINUS_SRC_COLOR, GL_SRC_ALPHA,
                              GL_ONE_MINUS_SRC_ALPHA, GL_DST_ALPHA, GL_ONE_MINUS_DST_ALPHA}) {
                ClearTo({230, 60, 140, 100});
                // The stored colour is read back and not taken from the clear, because a 16-bit
                // bitmap has rounded it, and without alpha bits its alpha is not the 100 that was
                // asked for.
                const UnitColor source = ToUnit(SOURCE), dest = ToUnit(bitmap.ReadPixel(0, 0));
                UnitColor sum;
                for (int i = 0; i < 4; i++)
                    sum[i] = source[i] * BlendFactor(from, source, dest, i) +
                             dest[i] * BlendFactor(to, source, dest, i);
                // The sum is not limited here and may pass 1: GL_ONE with GL_ONE gives a red of
                // 480 / 255. Without alpha bits there is nowhere to store a blended alpha, and
                // reading gives full alpha.
                if (!alphaBits) sum[3] = 1;
                glBlendFunc(from, to);
                const auto drawn = DrawOnEveryRoad(3);
                const Image image = bitmap.Read();
                // A 5-bit channel moves in steps of about 8 levels, so rounding alone can be 4
                // out. The 32-bit formats are held to one level.
                for (auto [x, y] : drawn)
                    ASSERT_LE(Difference(image.At(x, y), FromUnit(sum)), bits == 16 ? 5 : 1)
                        << bits << " bits, " << std::hex << from << " " << to;
            }
        }
    }
}

TEST(LogicOp, EveryOperationUnderTheWriteMask) {
    for (auto [bits, indexed] :
         {std::pair{8, true}, {16, true}, {32, true}, {16, false}, {32, false}}) {
        GlBitmap bitmap({.width = 4, .height = 6, .colorBits = bits, .colorIndex = indexed});
        PixelOrtho(bitmap);
        glDisable(GL_DITHER);
        glEnable(indexed ? GL_INDEX_LOGIC_OP : GL_COLOR_LOGIC_OP);
        SetColor({0xCC, 0x5A, 0x33});
        glIndexi(0x33CCCC);
        glClearIndex(0x55AAAA);
        const auto clear = [] { ClearTo({0xAA, 0x3C, 0x96}); };
        clear();
        // Both operands are taken from the bitmap as raw pixels, so the table below holds for any
        // layout. The logic operation is already enabled, but until the loop calls glLogicOp it is
        // GL's initial GL_COPY, which stores the source unchanged.
        const uint32_t d = bitmap.Raw(0, 0);
        DrawRow(GL_POINTS, 0, 1, 0);
        const uint32_t s = bitmap.Raw(0, 0);
        // The order is that of GL's constants from GL_CLEAR to GL_SET, since `op` serves both as
        // index here and as offset from GL_CLEAR below.
        const uint32_t results[] = {0,     s & d,  s & ~d,   s,        ~s & d, d,
                                    s ^ d, s | d,  ~(s | d), ~(s ^ d), ~d,     s | ~d,
                                    ~s,    ~s | d, ~(s & d), ~0u};
        // Bits that take part in the comparison. In 32-bit colour the top byte holds no colour and
        // is left out; the other formats count in full, such as 0xFF for 8 bits.
        const uint32_t all = bits == 32 && !indexed ? 0xFFFFFF : ~0u >> (32 - bits);
        const uint32_t green = indexed ? 0x3C3C3C : bits == 16 ? 0x7E0 : 0xFF00;
        for (int op = 0; op < 16; op++) {
            for (uint32_t written : {all, all & ~green}) {
                // Must run while all bits are writable, which is why both masks are opened again
                // at the end of the pass. Only the mask that fits the bitmap's kind has an effect.
                clear();
                glLogicOp(GL_CLEAR + op);
                glColorMask(true, written == all, true, true);
                glIndexMask(written);
                const auto drawn = DrawOnEveryRoad(3);
                for (auto [x, y] : drawn) {
                    // With s = 0xCC, d = 0xAA and 0xC3 writable, exclusive or gives 0x66, of which
                    // 0x42 is written; 0x28 stays from d, and the pixel ends as 0x6A.
                    EXPECT_EQ(bitmap.Raw(x, y) & all,
                              ((results[op] & written) | (d & ~written)) & all)
                        << bits << " bits, operation " << op << ", row " << y;
                }
                glColorMask(true, true, true, true);
                glIndexMask(all);
            }
        }
    }
}

TEST(Dither, FollowsTheMatrixOnEveryRoadAndInClears) {
    constexpr int MATRIX[4][4] = {{0, 8, 2, 10}, {12, 4, 14, 6}, {3, 11, 1, 9}, {15, 7, 13, 5}};
    constexpr float VALUE = 10.3125f;
    for (int bits : {8, 16}) {
        GlBitmap bitmap({.width = 16, .height = 6, .colorBits = bits});
        PixelOrtho(bitmap);
        const auto expectDithered = [&](int x, int y) {
            // The matrix adds between 1/32 and 31/32 before the fraction is cut. At 10.3125 an
            // entry of 10 gives 10.97 and stays at 10, while 11 gives 11.03 and becomes 11. Five
            // of the sixteen entries are 11 or more, which is the fraction 0.3125.
            EXPECT_EQ(bitmap.Raw(x, y), uint32_t(VALUE + (2 * MATRIX[y % 4][x % 4] + 1) / 32.0))
                << bits << " bits at " << x << ", " << y;
        };
        // Blue lies in the low five bits of a 16-bit pixel, and red and green stay 0 because 31/32
        // cannot lift them to 1. The raw pixel is therefore the blue level, comparable with an
        // index.
        glColor3f(0, 0, VALUE / 31);
        glIndexf(VALUE);
        for (auto [x, y] : DrawOnEveryRoad(15)) expectDithered(x, y);

        ClearTo(BLACK);
        glClearColor(0, 0, VALUE / 31, 0);
        glClearIndex(VALUE);
        // Red is 0 already, so masking it changes no pixel, but the clear now has to dither under
        // a colour mask and a scissor box as well.
        glColorMask(false, true, true, true);
        glEnable(GL_SCISSOR_TEST);
        glScissor(1, 0, 14, 6);
        glClear(GL_COLOR_BUFFER_BIT);
        for (int y = 0; y < 6; y++)
            for (int x = 1; x < 15; x++) expectDithered(x, y);
    }
}

TEST(DrawBuffer, NoneWritesOnlyStencilAndBothGetTheSameFragments) {
    for (int bits : {16, 32}) {
        GlWindow window(
            {.width = 8, .height = 6, .doubleBuffer = true, .stencilBits = 8, .displayBits = bits});
        PixelOrtho(window);
        glEnable(GL_STENCIL_TEST);
        // The first fragment on a pixel finds 0, passes and leaves 1. A second one would fail and
        // leave 2, so counting the ones below shows that drawing to two buffers does not run the
        // stencil stage twice.
        glStencilFunc(GL_EQUAL, 0, 0xFF);
        glStencilOp(GL_INCR, GL_INCR, GL_INCR);
        for (GLenum buffer : {GL_NONE, GL_FRONT_AND_BACK}) {
            // Both buffers are cleared before the one under test is chosen, as with GL_NONE a
            // clear would leave the colours alone.
            glDrawBuffer(GL_FRONT_AND_BACK);
            ClearTo(BLUE, GL_COLOR_BUFFER_BIT | GL_STENCIL_BUFFER_BIT);
            glDrawBuffer(buffer);
            DrawOnEveryRoad(4);
            glLineWidth(2);
            Draw(GL_LINES, {{6, 0.5f}, {6, 4.5f}});
            glLineWidth(1);

            constexpr int DRAWN = 3 * 4 + 3 * 3 + 2 * 4;
            EXPECT_EQ(std::ranges::count(ReadStencil(window), 1), DRAWN);
            for (GLenum side : {GL_FRONT, GL_BACK}) {
                glReadBuffer(side);
                EXPECT_EQ(window.Read().Count(BLUE), buffer == GL_NONE ? 48 : 48 - DRAWN);
                EXPECT_EQ(window.Read().Count(WHITE), buffer == GL_NONE ? 0 : DRAWN);
            }
        }
    }
}

TEST(DrawBuffer, CoveredPartOfTheFrontBufferIsLeftAlone) {
    for (int bits : {16, 32}) {
        GlWindow window({.width = 16,
                         .height = 6,
                         .doubleBuffer = true,
                         .stencilBits = 8,
                         .displayBits = bits});
        PixelOrtho(window);
        ForceSoftware();
        const RECT rect = window.ScreenRect();
        // The other window hides columns 4 to 8, whose screen pixels belong to it and must survive
        // clears and drawing alike.
        const HWND cover = machine::Cover({rect.left + 4, rect.top, rect.left + 9, rect.bottom});
        for (GLenum buffer : {GL_FRONT, GL_FRONT_AND_BACK}) {
            glDrawBuffer(buffer);
            ClearTo(BLACK);
            // A clear without red over black gives the same green as a plain one, but goes through
            // the colour mask. The drawing then has to step round the cover in all three kinds of
            // row.
            glColorMask(false, true, true, true);
            ClearTo(GREEN);
            glColorMask(true, true, true, true);
            for (int y = 0; y < 3; y++) DrawRow(ROADS[y], 0, 15, y);
            Image expected(16, 6, GREEN);
            expected.Fill(0, 0, 15, 3, WHITE);
            // Filled last, because the cover lies over both the green and the white. Column 15
            // stays green since the rows are 15 wide.
            expected.Fill(4, 0, 5, 6, MAGENTA);
            EXPECT_EQ(window.Screen(), expected) << bits << " " << buffer;
        }
        DestroyWindow(cover);
    }
}

TEST(ClipBox, NoPrimitiveWritesOutsideIt) {
    for (int bits : {8, 16, 32}) {
        GlBitmap bitmap({.width = 48, .height = 12, .colorBits = bits, .stencilBits = 8});
        PixelOrtho(bitmap);
        glEnable(GL_STENCIL_TEST);
        glStencilFunc(GL_ALWAYS, 1, 0xFF);
        glStencilOp(GL_REPLACE, GL_REPLACE, GL_REPLACE);
        glIndexi(255);
        for (int left : {1, 2, 3, 31, 32, 33}) {
            for (auto setSmooth : {glDisable, glEnable}) {
                for (GLenum cap : {GL_POLYGON_SMOOTH, GL_LINE_SMOOTH, GL_POINT_SMOOTH})
                    setSmooth(cap);
                const auto drawAll = [&] {
                    // In the second run this clear is itself confined to the box. The one made
                    // just before the scissor test is switched on wipes what the first run left
                    // elsewhere.
                    ClearTo(BLACK, GL_COLOR_BUFFER_BIT | GL_STENCIL_BUFFER_BIT);
                    glScissor(left, 3, 7, 5);
                    Draw(GL_TRIANGLES, {{0, 1}, {48, 2}, {left + 2.0f, 7}});
                    for (float size : {1, 4}) {
                        glLineWidth(size), glPointSize(size);
                        Draw(GL_LINES, {{left - 1.0f, 11}, {left + 9.0f, size}});
                        Draw(GL_POINTS, {{left - 0.5f, 6}, {left + 7.5f, 8}});
                    }
                };
                glDisable(GL_SCISSOR_TEST);
                drawAll();
                const Image whole = bitmap.Pixels();
                ClearTo(BLACK, GL_COLOR_BUFFER_BIT | GL_STENCIL_BUFFER_BIT);
                glEnable(GL_SCISSOR_TEST);
                drawAll();

                // Inside the box the picture must be the one drawn without it, so that clipping
                // may not shift an edge, a colour or a coverage. Outside it everything must stay
                // black.
                Image expected(48, 12);
                for (int y = 3; y < 8; y++)
                    for (int x = left; x < left + 7; x++) expected.At(x, y) = whole.At(x, y);
                EXPECT_EQ(bitmap.Pixels(), expected) << bits << " " << left;
                // Every fragment sets the stencil to 1, so the zeros must be as many as the black
                // pixels. This also catches writes that reach only the stencil.
                EXPECT_EQ(std::ranges::count(ReadStencil(bitmap), 0), expected.Count(BLACK));
            }
        }
    }
}

TEST(ClipBox, HoldsAgainstWildVerticesInAnyState) {
    constexpr float WILD[] = {0, 1e-30f, 3e6f, -3e6f, 1e30f, -INFINITY, NAN};
    std::mt19937 random(13);
    // Nine values in ten lie between -8 and 32, around the 24-pixel target; the tenth is zero,
    // tiny, huge, infinite or not a number. The seed is fixed, but C++ leaves the order of
    // arguments open, so another compiler may hand the same numbers to other parameters.
    const auto value = [&] {
        return random() % 10 ? random() % 4000 / 100.0f - 8 : WILD[random() % std::size(WILD)];
    };
    for (int bits : {8, 16, 32}) {
        GlBitmap bitmap(
            {.width = 24, .height = 24, .colorBits = bits, .depthBits = 16, .stencilBits = 8});
        PixelOrtho(bitmap);
        ClearTo(BLACK);
        glEnable(GL_SCISSOR_TEST);
        glScissor(3, 5, 17, 13);
        const Image texels(4, 4, WHITE);
        for (int level = 0; level < 3; level++)
            glTexImage2D(GL_TEXTURE_2D, level, GL_RGBA, 4 >> level, 4 >> level, 0, GL_RGBA,
                         GL_UNSIGNED_BYTE, texels.Pixels().data());
        glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_WRAP_S, GL_CLAMP);
        for (int i = 0; i < 500; i++) {
            for (GLenum cap : {GL_DEPTH_TEST, GL_STENCIL_TEST, GL_TEXTURE_2D, GL_FOG, GL_BLEND,
                               GL_ALPHA_TEST, GL_POLYGON_SMOOTH, GL_LINE_SMOOTH, GL_POINT_SMOOTH,
                               GL_LINE_STIPPLE, GL_POLYGON_OFFSET_FILL})
                (random() % 2 ? glEnable : glDisable)(cap);
            glHint(GL_CLIP_VOLUME_CLIPPING_HINT_EXT, random() % 2 ? GL_FASTEST : GL_NICEST);
            // GL refuses a line width or point size of zero or less and keeps the one before, so
            // such values do no more than raise an error.
            glLineWidth(value()), glPointSize(value()), glPolygonOffset(value(), value());
            glBegin(ROADS[i % 3]);
            for (int corner = 0; corner < 4; corner++) {
                glColor4f(value(), value(), value(), value());
                glIndexf(value());
                glTexCoord4f(value(), value(), 0, value());
                glVertex3f(value(), value(), value() / 32);
            }
            glEnd();
        }
        Image image = bitmap.Pixels();
        // Makes sure that something was drawn, since an empty picture would pass the check below.
        // After that the box is painted black, and any other pixel still coloured was written
        // outside it.
        EXPECT_LT(image.Count(BLACK), 24 * 24);
        image.Fill(3, 5, 17, 13, BLACK);
        EXPECT_EQ(image, Image(24, 24));
    }
}

}  // namespace
}  // namespace test
