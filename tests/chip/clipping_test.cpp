// The chip stays inside the scissor box, the window and its visible part.
#include <climits>

#include "chip_support.h"

namespace test {
namespace {

// Floods windows with oversized primitives and checks that drawing stops at the scissor box, the
// window's edge, covering windows and the edge of the screen. Pictures from window.Screen() are
// compared with ones built by hand, while CountOnScreen counts a colour over SURROUNDINGS, which
// takes in the screen around the window, so that stray pixels show up. GL rows count up from the
// bottom, but covers are placed in screen rows counted down from the top.
constexpr RECT SURROUNDINGS = {0, 0, 160, 120};

// A triangle, a line and a point that each reach over the whole window and beyond.
void Flood(GLenum mode) {
    // A size of 400 about (32, 32) spans -168 to 232, and the triangle's long side is x + y = 400,
    // far beyond the window's corner at (64, 64).
    glPointSize(400);
    glLineWidth(400);
    glBegin(mode);
    if (mode == GL_POINTS) {
        glVertex2i(32, 32);
    } else if (mode == GL_LINES) {
        glVertex2i(-200, 32), glVertex2i(200, 32);
    } else {
        glVertex2i(-200, -200), glVertex2i(600, -200), glVertex2i(-200, 600);
    }
    glEnd();
}

int CountOnScreen(Rgba color) {
    glFinish();
    return Image::FromScreen(SURROUNDINGS).Count(color);
}

TEST(Scissor, ChipDrawsInsideTheCurrentBoxAndTheWindow) {
    struct Case {
        int x, y, width, height, pixels;
    };
    // The box is cut to the window: {-30, -30, 40, 35} leaves columns 0 to 9 and rows 0 to 4,
    // which is 50 pixels. Where x + width exceeds INT_MAX, the end must not wrap round.
    const Case cases[] = {
        {3, 5, 10, 20, 200},
        {-30, -30, 40, 35, 50},
        {60, 50, 500, 500, 56},
        {10, 10, 0, 9, 0},
        {-5, 69, 0, 0, 0},
        {2048, 0, 30, 30, 0},
        {-3000, 0, 100, 30, 0},
        {0, 4096, 30, 30, 0},
        {INT_MAX, INT_MAX, INT_MAX, 5, 0},
        {-99, -99, INT_MAX, INT_MAX, 64 * 64},
    };
    GlWindow window;
    PixelOrtho(window);
    glRecti(0, 0, 1, 1);
    glFinish();
    glEnable(GL_SCISSOR_TEST);
    for (const Case& c : cases) {
        machine::FillScreen(0);
        glScissor(c.x, c.y, c.width, c.height);
        Flood(GL_POINTS);
        EXPECT_EQ(CountOnScreen(WHITE), c.pixels) << c.x << ", " << c.y;
        EXPECT_EQ(window.Screen().Count(WHITE), c.pixels);
    }
    // Drawing with a one-pixel box first means the full red fill proves that disabling the test
    // widens the chip's clip again.
    glScissor(0, 0, 1, 1);
    Flood(GL_TRIANGLES);
    glDisable(GL_SCISSOR_TEST);
    FillRect(RED, 0, 0, 64, 64);
    EXPECT_EQ(CountOnScreen(RED), 64 * 64);
}

TEST(Scissor, ViewportLargerThanTheWindowStaysInIt) {
    GlWindow window;
    machine::FillScreen(0);
    glViewport(-30, -15, 150, 150);
    glRecti(-1, -1, 1, 1);
    EXPECT_EQ(CountOnScreen(WHITE), 64 * 64);
}

TEST(CoveredWindow, EveryPrimitiveSparesTheCoverAndKeepsTheScissor) {
    GlWindow window;
    PixelOrtho(window);
    glRecti(0, 0, 1, 1);
    glFinish();
    const CoverWindow cover({37 + 20, 21 + 10, 37 + 30, 21 + 40});
    for (GLenum mode : {GL_TRIANGLES, GL_LINES, GL_POINTS}) {
        glDisable(GL_SCISSOR_TEST);
        SetColor(BLUE);
        Flood(mode);
        glEnable(GL_SCISSOR_TEST);
        glScissor(15, 4, 30, 40);
        SetColor(GREEN);
        Flood(mode);

        Image expected(64, 64, BLUE);
        expected.Fill(15, 4, 30, 40, GREEN);
        // The cover takes rows 10 to 39 from the top, which start at row 64 - 40 = 24 from the
        // bottom.
        expected.Fill(20, 24, 10, 30, MAGENTA);
        EXPECT_EQ(window.Screen(), expected) << mode;
        EXPECT_EQ(CountOnScreen(BLUE), expected.Count(BLUE));
        // glClear obeys the scissor test, so the test goes off before the window is wiped.
        glDisable(GL_SCISSOR_TEST);
        ClearTo(BLACK);
    }
}

TEST(CoveredWindow, WordsStillWaitingSpareANewCoverAndDrawOnce) {
    for (bool coveredBefore : {false, true}) {
        GlWindow window;
        PixelOrtho(window);
        ClearTo(BLACK);
        const HWND early = coveredBefore ? machine::Cover({37, 21, 37 + 18, 21 + 64}) : nullptr;
        glEnable(GL_BLEND);
        glBlendFunc(GL_ONE, GL_ONE);
        glEnable(GL_SCISSOR_TEST);
        glScissor(15, 4, 30, 40);
        // Additive blending makes the three floods add up to 150. One lost would leave 100, and
        // one drawn twice would give 200.
        SetColor({0, 0, 50});
        for (GLenum mode : {GL_TRIANGLES, GL_POINTS}) Flood(mode);
        const HWND late = machine::Cover({37 + 20, 21 + 10, 37 + 30, 21 + 40});
        machine::UseChipFromAnotherProcess();
        Flood(GL_TRIANGLES);

        Image expected(64, 64, BLACK);
        expected.Fill(15, 4, 30, 40, {0, 0, 150});
        expected.Fill(20, 24, 10, 30, MAGENTA);
        if (coveredBefore) expected.Fill(0, 0, 18, 64, MAGENTA);
        EXPECT_EQ(window.Screen(), expected);
        DestroyWindow(early);
        DestroyWindow(late);
    }
}

TEST(MovedWindow, WordsStillWaitingStayOffThePlaceThatItLeft) {
    GlWindow window;
    machine::FillScreen(0);
    glRecti(-1, -1, 1, 1);
    // The rectangle has not been flushed when the window shrinks, and just the 600 remaining
    // pixels may turn white. The later move to (200, 200) leaves SURROUNDINGS altogether, so white
    // found there would have landed in the old place.
    window.Move(37, 21, 30, 20);
    EXPECT_EQ(CountOnScreen(WHITE), 30 * 20);

    machine::FillScreen(0);
    glRecti(-1, -1, 1, 1);
    window.Move(200, 200);
    EXPECT_EQ(CountOnScreen(WHITE), 0);
}

TEST(CoveredWindow, HiddenWindowSendsNothingAndDrawsAgainOnceUncovered) {
    GlWindow window;
    PixelOrtho(window);
    const HWND cover = machine::Cover(SURROUNDINGS);
    EXPECT_TRUE(RunsOf([] { Flood(GL_TRIANGLES), Flood(GL_LINES), Flood(GL_POINTS); }).empty());
    DestroyWindow(cover);
    Flood(GL_TRIANGLES);
    EXPECT_EQ(CountOnScreen(WHITE), 64 * 64);
}

TEST(ScreenEdge, OverhangingWindowShowsItsVisiblePart) {
    for (bool back : {false, true})
        for (auto [x, y] : {std::pair{-13, -7}, {770, 580}}) {
            GlWindow window({.x = x, .y = y, .doubleBuffer = back, .depthBits = 16});
            machine::FillScreen(0);
            PixelOrtho(window);
            ClearTo(BLUE, GL_COLOR_BUFFER_BIT | GL_DEPTH_BUFFER_BIT);
            // The depth test is still off, so red writes no depth and green can cover it. White
            // then fails against green's equal depth and keeps just rows 48 and 49.
            FillRect(RED, 0, 0, 20, 64);
            glEnable(GL_DEPTH_TEST);
            FillRect(GREEN, 0, 50, 64, 14);
            FillRect(WHITE, 0, 48, 64, 16);
            window.Swap();

            Image expected(64, 64, BLUE);
            expected.Fill(0, 0, 20, 64, RED);
            expected.Fill(0, 48, 64, 2, WHITE);
            expected.Fill(0, 50, 64, 14, GREEN);
            const auto visible = [&](const Image& image) {
                // At (-13, -7) the left 13 columns and top 7 rows are off the screen, leaving 51
                // by 57. At (770, 580) on a screen of 800 by 600, 30 columns and the top 20 rows
                // remain, starting at row 44.
                return x < 0 ? image.Crop(13, 0, 51, 57) : image.Crop(0, 44, 30, 20);
            };
            EXPECT_EQ(visible(window.Screen()), visible(expected)) << back << " " << x;
        }
}

}  // namespace
}  // namespace test
