// Software lines and points.
#include <numbers>
#include <random>

#include "drawing.h"

namespace test {
namespace {

// The distance, in the diamond's own measure, from a pixel's centre to the nearest point of a line.
double DiamondDistance(Point a, Point b, int x, int y) {
    // The measure is |x| + |y|, which along a line is made of straight pieces and bends only where
    // one term is zero. The smallest value is therefore at an end or at one of the two crossings
    // tried below. For a line along an axis the division gives an infinity or NaN, which fails the
    // range check, and equal ends leave just the distance to that point.
    const double ax = a.x - (x + 0.5), ay = a.y - (y + 0.5), dx = b.x - a.x, dy = b.y - a.y;
    double nearest = INFINITY;
    for (double t : {0.0, 1.0, -ax / dx, -ay / dy})
        if (t >= 0 && t <= 1)
            nearest = std::min(nearest, std::abs(ax + t * dx) + std::abs(ay + t * dy));
    return nearest;
}

TEST(Line, DrawsThePixelsWhoseDiamondsItLeaves) {
    constexpr int SIZE = 12;
    GlBitmap bitmap({.width = SIZE, .height = SIZE});
    PixelOrtho(bitmap);
    std::mt19937 random(11);
    // Runs from 0.6 to about 11.35, so that lines stay within the 12-pixel bitmap. The braces of a
    // Point are evaluated from left to right, so the seed gives the same lines with every
    // compiler.
    const auto coordinate = [&] { return 0.6f + random() % 100003 / 9300.0f; };
    for (int i = 0; i < 300; i++) {
        const Point a = {coordinate(), coordinate()}, b = {coordinate(), coordinate()};
        ClearTo(BLACK);
        Draw(GL_LINES, {a, b});
        Image expected(SIZE, SIZE);
        // A pixel is lit if the line enters its diamond and does not end in it. From (2.5, 3.5) to
        // (5.5, 3.5) that lights columns 2, 3 and 4 and leaves 5 to whatever line goes on from
        // there.
        for (int y = 0; y < SIZE; y++)
            for (int x = 0; x < SIZE; x++)
                if (DiamondDistance(a, b, x, y) < 0.5 && DiamondDistance(b, b, x, y) >= 0.5)
                    expected.At(x, y) = WHITE;
        ASSERT_EQ(bitmap.Pixels(), expected) << a.x << " " << a.y << " to " << b.x << " " << b.y;
    }
}

TEST(Line, LoopWithDiagonalsDrawsEachCornerOnce) {
    GlBitmap bitmap({.width = 16, .height = 16});
    PixelOrtho(bitmap);
    ClearTo(BLACK);
    // Drawings add up, so a corner drawn by both of its segments would show 200 in red and one
    // drawn by neither would stay black. Each segment leaves out its last pixel and the next one
    // starts on it.
    AccumulateCoverage();
    SetColor({100, 0, 0});
    Draw(GL_LINE_LOOP, {{7.5f, 1.5f}, {13.5f, 7.5f}, {7.5f, 13.5f}, {1.5f, 7.5f}});
    Image expected(16, 16);
    for (int y = 0; y < 16; y++)
        for (int x = 0; x < 16; x++)
            if (std::abs(x - 7) + std::abs(y - 7) == 6) expected.At(x, y) = {100, 0, 0};
    EXPECT_EQ(bitmap.Pixels(), expected);
}

TEST(Line, WideStippleGoesOnAlongAStripAndRestartsWithEachSegment) {
    for (int bits : {16, 32}) {
        GlBitmap bitmap({.height = 12, .colorBits = bits});
        PixelOrtho(bitmap);
        ClearTo(BLACK);
        glEnable(GL_LINE_STIPPLE);
        // Eight set bits, each used twice, make 16 pixels on and 16 off. The strip carries the
        // count through its joints at 10 and 25 and lights columns 0 to 15 and 32 to 47. The
        // separate lines start afresh, at 0 and at 20. A width of 3 around y = 2.5 fills rows 1 to
        // 3.
        glLineStipple(2, 0x00FF);
        glLineWidth(3);
        Draw(GL_LINE_STRIP, {{0.5f, 2.5f}, {10.5f, 2.5f}, {25.5f, 2.5f}, {60.5f, 2.5f}});
        Draw(GL_LINES, {{0.5f, 8.5f}, {20.5f, 8.5f}, {20.5f, 8.5f}, {40.5f, 8.5f}});
        Image expected(64, 12);
        for (int x : {0, 32}) expected.Fill(x, 1, 16, 3, WHITE);
        for (int x : {0, 20}) expected.Fill(x, 7, 16, 3, WHITE);
        EXPECT_EQ(bitmap.Pixels(), expected);
    }
}

// A logic operation that changes nothing takes the direct writers' work to the fragment store.
TEST(Line, DirectWritersAgreeWithTheFragmentStore) {
    for (int bits : {8, 16}) {
        GlBitmap bitmap({.width = 32, .height = 32, .colorBits = bits});
        PixelOrtho(bitmap);
        // The three bits of `state` turn smooth shading, dithering and stippling on and off, which
        // gives every combination.
        for (int state = 0; state < 8; state++) {
            glShadeModel(state & 1 ? GL_SMOOTH : GL_FLAT);
            (state & 2 ? glEnable : glDisable)(GL_DITHER);
            (state & 4 ? glEnable : glDisable)(GL_LINE_STIPPLE);
            glLineStipple(1, 0xF3D7);
            const auto draw = [&](auto setLogicOp) {
                setLogicOp(bits == 8 ? GL_INDEX_LOGIC_OP : GL_COLOR_LOGIC_OP);
                ClearTo(BLACK);
                glBegin(GL_LINES);
                SetColor({250, 10, 77}), glIndexf(3.3f), Vertex({1.2f, 30.3f});
                SetColor({20, 201, 130}), glIndexf(200.6f), Vertex({30.7f, 9.1f});
                glEnd();
                return bitmap.Pixels();
            };
            const Image direct = draw(glDisable);
            // Guards against comparing two empty pictures. The stipple has 12 of its 16 bits set,
            // which leaves just over 20 pixels of a line about 29 columns long.
            EXPECT_LT(direct.Count(BLACK), 32 * 32 - 20);
            EXPECT_EQ(direct, draw(glEnable)) << bits << " bits, state " << state;
        }
    }
}

// Two pixels for a line that is less than one pixel long.
TEST(Line, ColorStopsAtTheEndColor) {
    GlBitmap bitmap({.width = 4, .height = 2});
    PixelOrtho(bitmap);
    ClearTo(BLUE);
    glBegin(GL_LINES);
    // Red goes from 0 to its full value over only 0.8 of a pixel in x, so a whole pixel's step
    // from the start colour comes to 1.25 times the end colour. It has to stop at red without
    // overflowing.
    SetColor(BLACK), Vertex({0.9f, 0.5f});
    SetColor(RED), Vertex({1.7f, 0.95f});
    glEnd();
    EXPECT_EQ(bitmap.ReadPixel(0, 0), BLACK);
    EXPECT_EQ(bitmap.ReadPixel(1, 0), RED);
}

TEST(SmoothLine, CoverageSumsToTheAreaAtEveryAngle) {
    GlBitmap bitmap({.width = 32, .height = 32});
    PixelOrtho(bitmap);
    glEnable(GL_LINE_SMOOTH);
    AccumulateCoverage();
    for (float width : {1.0f, 2.5f, 6.0f}) {
        glLineWidth(width);
        for (int degrees = 0; degrees < 360; degrees += 15) {
            const float angle = degrees * std::numbers::pi_v<float> / 180;
            const float dx = 10 * std::cos(angle), dy = 10 * std::sin(angle);
            ClearTo(BLACK);
            Draw(GL_LINES, {{16.2f - dx, 15.7f - dy}, {16.2f + dx, 15.7f + dy}});
            const Image image = bitmap.Pixels();
            // Coverage is taken at pixel centres, which on a diagonal is a tenth of a pixel out.
            EXPECT_NEAR(CoveredArea(image), 20 * width, 1.6 + width * 0.4)
                << width << " " << degrees;
            // The pixel's centre lies 0.36 from the middle of the line, and its farthest corner at
            // most 1.07. That is inside the half width of 1.25, so it is fully covered at every
            // angle. A line of width 1 gives no such promise.
            if (width > 2) {
                EXPECT_EQ(image.At(16, 15), WHITE);
            }
        }
    }
}

TEST(SmoothLine, StippleKeepsItsDashes) {
    GlBitmap bitmap({.width = 40, .height = 3});
    PixelOrtho(bitmap);
    ClearTo(BLACK);
    glEnable(GL_LINE_SMOOTH);
    glEnable(GL_LINE_STIPPLE);
    // Four bits on and four off, each used twice, make dashes and gaps of 8 pixels. The joint at
    // 12 falls within the gap from 8 to 15, so a count that started again there would show a dash
    // from 12.
    glLineStipple(2, 0x0F0F);
    AccumulateCoverage();
    Draw(GL_LINE_STRIP, {{0, 1.5f}, {12, 1.5f}, {40, 1.5f}});
    Image expected(40, 3);
    for (int x : {0, 16, 32}) expected.Fill(x, 1, 8, 1, WHITE);
    EXPECT_EQ(bitmap.Pixels(), expected);
}

TEST(Point, OddSquaresCentreOnAPixelAndEvenOnesOnACorner) {
    GlBitmap bitmap({.width = 16, .height = 16});
    PixelOrtho(bitmap);
    // For an odd size the position is cut to its pixel: 10.2 gives 10, and size 3 starts at 9. For
    // an even size it is rounded to a corner: 5.7 gives 6, and size 2 starts at 5.
    for (auto [size, left, bottom] : {std::array{1, 10, 5}, {2, 9, 5}, {3, 9, 4}, {4, 8, 4}}) {
        ClearTo(BLACK);
        glPointSize(size);
        Draw(GL_POINTS, {{10.2f, 5.7f}});
        Image expected(16, 16);
        expected.Fill(left, bottom, size, size, WHITE);
        EXPECT_EQ(bitmap.Pixels(), expected);
    }
}

TEST(SmoothPoint, CoverageIsThatOfADisc) {
    GlBitmap bitmap({.width = 16, .height = 16});
    PixelOrtho(bitmap);
    glEnable(GL_POINT_SMOOTH);
    AccumulateCoverage();
    ClearTo(BLACK);
    Draw(GL_POINTS, {{3.5f, 3.5f}, {9, 9}});
    Image expected(16, 16);
    // Coverage comes from 16 samples a pixel. A disc of diameter 1 on a pixel's centre holds 12 of
    // them, 0.75 * 255 = 191. On a corner it reaches into four pixels with 3 samples each, 3 / 16
    // * 255 = 48.
    expected.At(3, 3) = {191, 191, 191};
    expected.Fill(8, 8, 2, 2, {48, 48, 48});
    EXPECT_EQ(bitmap.Pixels(), expected);

    ClearTo(BLACK);
    glPointSize(9);
    Draw(GL_POINTS, {{7.3f, 8.1f}});
    EXPECT_NEAR(CoveredArea(bitmap.Pixels()), std::numbers::pi * 4.5 * 4.5, 0.7);
}

TEST(SmoothPoint, IndexCarriesTheCoverageInItsLowBits) {
    GlBitmap bitmap({.width = 4, .height = 4, .colorBits = 8});
    PixelOrtho(bitmap);
    glEnable(GL_POINT_SMOOTH);
    glIndexi(0x37);
    Draw(GL_POINTS, {{1.5f, 1.5f}});
    // The high bits of 0x37 stay and the low four are replaced by coverage on a scale of 15: 0.75
    // * 15 = 11.25, stored as 0xB.
    EXPECT_EQ(bitmap.Raw(1, 1), 0x3Bu);  // 12 samples of 16
}

TEST(SmoothPoint, WaitsForWhatTheChipWasGivenBefore) {
    GlWindow window({.doubleBuffer = true});
    PixelOrtho(window);
    glEnable(GL_POINT_SMOOTH);
    glPointSize(6);
    SetColor(BLUE);
    glRecti(0, 0, 64, 64);
    SetColor(RED);
    // The point must land on top of the rectangle issued before it; if the rectangle arrived
    // later, it would paint the point blue. The second pixel lies outside the point and shows that
    // the rectangle was drawn at all.
    Draw(GL_POINTS, {{20, 20}});
    EXPECT_EQ(window.ReadPixel(20, 20), RED);
    EXPECT_EQ(window.ReadPixel(30, 30), BLUE);
}

TEST(Point, IsFoggedOnceAndAfterTexturing) {
    GlBitmap bitmap({.width = 8, .height = 8});
    PixelOrtho(bitmap);
    EnableBlueFog();
    glTexImage2D(GL_TEXTURE_2D, 0, GL_RGB, 1, 1, 0, GL_RGBA, GL_UNSIGNED_BYTE, &RED);
    // Replacing discards the fragment's colour, so fog applied before texturing would vanish and
    // leave pure red. The expected value is half red and half blue; fogging twice would leave only
    // a quarter of the red.
    glTexEnvi(GL_TEXTURE_ENV, GL_TEXTURE_ENV_MODE, GL_REPLACE);
    SetColor(RED);
    for (int state = 0; state < 16; state++) {
        glHint(GL_FOG_HINT, state & 1 ? GL_NICEST : GL_FASTEST);
        (state & 2 ? glEnable : glDisable)(GL_POINT_SMOOTH);
        (state & 4 ? glEnable : glDisable)(GL_TEXTURE_2D);
        glPointSize(state & 8 ? 4 : 1);
        ClearTo(BLACK);
        Draw(GL_POINTS, {{4.5f, 4.5f, 0.75f}});
        EXPECT_LE(Difference(bitmap.Pixels().At(4, 4), {128, 0, 128}), 1) << state;
    }
}

}  // namespace
}  // namespace test
