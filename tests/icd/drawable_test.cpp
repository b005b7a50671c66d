// Windows and bitmaps through everything that can happen to them, with a picture after each event.
#include <gtest/gtest.h>

#include <functional>
#include <optional>

#include "machine.h"
#include "support/gl_window.h"
#include "support/steering.h"
#include "support/thread.h"

namespace {

using namespace test;

constexpr WindowOptions FULL_FORMAT = {
    .doubleBuffer = true, .depthBits = 16, .stencilBits = 8, .accumBits = 64};

// A near red square from the chip, and a far green one, drawn in software, that it partly hides.
void DrawScene(const GlTarget& target) {
    // The translation below is left in place when the function returns, so the matrices have to
    // start afresh on each call.
    PixelOrtho(target);
    ClearTo(BLUE, GL_COLOR_BUFFER_BIT | GL_DEPTH_BUFFER_BIT);
    glEnable(GL_DEPTH_TEST);
    SetColor(RED);
    glRecti(2, 3, 12, 13);
    glTranslatef(0, 0, -0.5f);
    // The logic operation is GL_COPY by default, so enabling it leaves the colour unchanged.
    glEnable(GL_COLOR_LOGIC_OP);
    SetColor(GREEN);
    glRecti(8, 8, target.Width(), target.Height());
    glDisable(GL_COLOR_LOGIC_OP);
}

// Paints in the order of visibility rather than of drawing: green first, then the nearer red over
// it. Fill takes a size where glRecti takes a corner, so red's 10 by 10 matches the corners (2, 3)
// and (12, 13).
Image ExpectedScene(const GlTarget& target) {
    Image image(target.Width(), target.Height(), BLUE);
    image.Fill(8, 8, target.Width() - 8, target.Height() - 8, GREEN);
    image.Fill(2, 3, 10, 10, RED);
    return image;
}

void ExpectToDraw(const GlWindow& window) {
    // Wipes what an earlier frame left on the screen, which could otherwise pass for the new one.
    machine::FillScreen(RGB(0, 0, 0));
    DrawScene(window);
    window.Swap();
    EXPECT_EQ(window.Screen(), ExpectedScene(window));
    // Reading the error also clears it, so a failure is reported for the event that caused it.
    EXPECT_EQ(glGetError(), GLenum(GL_NO_ERROR));
}

struct Event {
    const char* name;
    std::function<void(GlWindow&)> happen;
};

// Also returns the display to 800 x 600, whatever size it had.
void ChangeDepth(int bits) { machine::ChangeDisplayMode({800, 600, bits}); }

// The events run in this order on one window, and each starts from what the previous ones left: 16
// bits last until the unusable modes end in 32, and the lack of video memory until the event after
// it. Moving an entry changes what the later ones check.
const Event EVENTS[] = {
    {"move", [](GlWindow& w) { w.Move(131, 77); }},
    {"grow", [](GlWindow& w) { w.Move(5, 9, 150, 90); }},
    {"shrink", [](GlWindow& w) { w.Move(63, 15, 20, 17); }},
    {"collapse and reopen",
     [](GlWindow& w) {
         // Clears, draws and swaps while the window has no area, then gives it one again.
         w.Move(0, 0, 0, 0);
         glClear(GL_COLOR_BUFFER_BIT | GL_DEPTH_BUFFER_BIT);
         glRecti(0, 0, 9, 9);
         w.Swap();
         w.Move(40, 30, 33, 21);
     }},
    {"lose the focus", [](GlWindow&) { SetFocus(nullptr); }},
    {"regain the focus", [](GlWindow& w) { SetFocus(w.Handle()); }},
    {"lose the surfaces", [](GlWindow&) { machine::LoseSurfaces(); }},
    {"16 bits", [](GlWindow&) { ChangeDepth(16); }},
    {"another size of display",
     [](GlWindow&) {
         machine::ChangeDisplayMode({1024, 768, 16});
     }},
    {"a mode that the chip cannot draw, and back",
     [](GlWindow& w) {
         // What these frames look like is not checked; the picture counts once the display is back
         // at 32 bits.
         for (const int bits : {8, 24}) {
             ChangeDepth(bits);
             DrawScene(w);
             w.Swap();
         }
         ChangeDepth(32);
     }},
    {"screen saver",
     [](GlWindow& w) {
         machine::StartScreenSaver();
         DrawScene(w);
         w.Swap();
         machine::StopScreenSaver();
     }},
    {"no video memory for a new size",
     [](GlWindow& w) {
         machine::SetFreeVideoMemory(0);
         // The window grows while no video memory is free, and the picture must still come out
         // right.
         w.Move(11, 12, 200, 100);
     }},
    {"video memory again",
     [](GlWindow& w) {
         machine::SetFreeVideoMemory(4 << 20);
         w.Move(11, 12, 40, 40);
     }},
};

// The parameters are whether the window is double-buffered and whether its context stays current
// during the event.
class WindowEvents : public testing::TestWithParam<std::tuple<bool, bool>> {};

TEST_P(WindowEvents, DrawingWorksAfterEach) {
    // Declared before the window, and therefore destroyed after it.
    const SteeringGuard restore;
    const auto [doubleBuffer, whileCurrent] = GetParam();
    WindowOptions options = FULL_FORMAT;
    options.doubleBuffer = doubleBuffer;
    GlWindow window(options);
    ExpectToDraw(window);
    for (const Event& event : EVENTS) {
        SCOPED_TRACE(event.name);
        glRecti(0, 0, 4, 4);  // left in the command buffer
        // In this variant the GL calls inside the events have no context to act on.
        if (!whileCurrent) wglMakeCurrent(nullptr, nullptr);
        event.happen(window);
        window.MakeCurrent();
        ExpectToDraw(window);
    }
}

INSTANTIATE_TEST_SUITE_P(Drawable, WindowEvents,
                         testing::Combine(testing::Bool(), testing::Bool()));

TEST(Drawable, PageFlippingOptionStillFollowsTheWindow) {
    const SteeringGuard restore;
    machine::SetRegistryValue("ICDFlip", "ON");
    GlWindow window(FULL_FORMAT);
    ExpectToDraw(window);
    window.Move(131, 77, 90, 40);
    ExpectToDraw(window);
}

TEST(Drawable, AWindowMovedByAnotherThreadIsFollowedAtTheNextFrame) {
    GlWindow window(FULL_FORMAT);
    ExpectToDraw(window);
    // The context stays current on this thread, which gets no call of its own between the move and
    // the next frame.
    RunOnAnotherThread([&] { window.Move(300, 211, 50, 70); });
    ExpectToDraw(window);
}

TEST(Drawable, AUsableModeSetByAnotherThreadIsFollowedWithoutAClear) {
    const SteeringGuard restore;
    GlWindow window;
    // The display ends at 16 bits, but the last change comes from a thread without this context.
    // The rectangle is then the first GL call after it, with no clear in between to start a frame.
    ChangeDepth(24);
    RunOnAnotherThread([] { ChangeDepth(16); });
    glRecti(-1, -1, 1, 1);
    // With untouched matrices the rectangle from -1 to 1 covers the window in the default white.
    EXPECT_EQ(window.Screen().Count(WHITE), 64 * 64);
}

TEST(Drawable, AWindowAsWideAsTheDisplayMayStartInsideATile) {
    const SteeringGuard restore;
    machine::ChangeDisplayMode({128, 64, 32});
    // At 13 the window hangs over the display's right and lower edges, so the picture is compared
    // through Read instead of the screen.
    for (const int x : {0, 13}) {
        GlWindow window(
            {.width = 128, .height = 64, .x = x, .y = x, .doubleBuffer = true, .depthBits = 24});
        DrawScene(window);
        EXPECT_EQ(window.Read(), ExpectedScene(window));
    }
}

TEST(Drawable, DestroyingTheWindowUnderItsContextHarmsNothing) {
    // A first window, gone at once, brings in what is allocated once per process, so that it does
    // not count as a leak below.
    GlWindow();
    const machine::Resources before = machine::LiveResources();
    {
        GlWindow window({.depthBits = 16});
        ExpectToDraw(window);
        // Taken beforehand, because the handle is dead after DestroyWindow.
        const RECT place = window.ScreenRect();
        DestroyWindow(window.Handle());
        // Drawing for the dead window must leave this black area alone.
        machine::FillScreen(RGB(0, 0, 0));
        DrawScene(window);
        glFinish();
        EXPECT_EQ(Image::FromScreen(place).Count(BLACK), 64 * 64);

        // Created without a context, to take over the old one. Both windows ask for the same
        // format, which wglMakeCurrent requires.
        GlWindow next({.depthBits = 16, .context = false});
        ASSERT_TRUE(wglMakeCurrent(next.Dc(), window.Context()));
        ExpectToDraw(next);
        // `next` is destroyed before `window`, so the context must let go of it first.
        wglMakeCurrent(nullptr, nullptr);
    }
    EXPECT_EQ(machine::LiveResources(), before);
}

// An application may keep SC_SCREENSAVE from DefWindowProcA, and then no saver starts.
LRESULT CALLBACK RefuseScreenSaver(HWND window, UINT message, WPARAM wParam, LPARAM lParam) {
    // Windows uses the low four bits of wParam itself, so 0xF143 also has to match SC_SCREENSAVE,
    // 0xF140.
    if (message == WM_SYSCOMMAND && (wParam & 0xFFF0) == SC_SCREENSAVE) return 0;
    return DefWindowProcA(window, message, wParam, lParam);
}

WindowOptions ScreenSaverOptions(int x, bool refusing) {
    WindowOptions options = FULL_FORMAT;
    options.x = x;
    // A window procedure belongs to the window class, so refusing windows need a class of their
    // own.
    if (refusing) {
        options.className = "Refusing";
        options.procedure = RefuseScreenSaver;
    }
    return options;
}

TEST(ScreenSaver, ThatIsRefusedStopsNoContextFromDrawing) {
    GlWindow first(ScreenSaverOptions(37, true));
    GlWindow second(ScreenSaverOptions(200, true));
    machine::StartScreenSaver();
    for (const GlWindow* window : {&first, &second}) {
        window->MakeCurrent();
        ExpectToDraw(*window);
    }
    machine::StopScreenSaver();
}

// Whichever window is asked first, a saver that another window lets start stops all drawing.
TEST(ScreenSaver, ThatStartsStopsDrawingUntilTheFrameIsPainted) {
    for (const bool refusingAskedFirst : {false, true}) {
        SCOPED_TRACE(refusingAskedFirst ? "refused first" : "refused last");
        // The newest window lies on top, and is asked first.
        std::optional<GlWindow> accepting, refusing;
        if (refusingAskedFirst) accepting.emplace(ScreenSaverOptions(200, false));
        refusing.emplace(ScreenSaverOptions(37, true));
        if (!refusingAskedFirst) accepting.emplace(ScreenSaverOptions(200, false));

        machine::StartScreenSaver();
        // The refusing window must stay black too: its own answer does not count once the saver
        // runs.
        for (const GlWindow* window : {&*refusing, &*accepting}) {
            window->MakeCurrent();
            machine::FillScreen(RGB(0, 0, 0));
            DrawScene(*window);
            window->Swap();
            EXPECT_EQ(window->Screen().Count(BLACK), 64 * 64);
            EXPECT_EQ(glGetError(), GLenum(GL_NO_ERROR));
        }
        machine::StopScreenSaver();
        // Both contexts have to recover, not just the one used last.
        for (const GlWindow* window : {&*refusing, &*accepting}) {
            window->MakeCurrent();
            ExpectToDraw(*window);
        }
    }
}

// Here the driver hears the command before the saver starts, and learns of it from the surfaces.
TEST(ScreenSaver, ThatAnotherProgramLetsStartAfterwardsStopsDrawingToo) {
    // The cover starts at x = 600, far to the right of the 64 pixel wide window at 37, so it
    // cannot be what keeps that window's area black.
    const HWND cover = machine::Cover({600, 500, 620, 520});
    GlWindow refusing(ScreenSaverOptions(37, true));
    machine::StartScreenSaver();
    // The second frame shows that drawing stays stopped, not just that one frame was dropped.
    for (int frame = 0; frame < 2; frame++) {
        machine::FillScreen(RGB(0, 0, 0));
        DrawScene(refusing);
        refusing.Swap();
        EXPECT_EQ(refusing.Screen().Count(BLACK), 64 * 64) << frame;
    }
    machine::StopScreenSaver();
    ExpectToDraw(refusing);
    DestroyWindow(cover);
}

TEST(Drawable, TwoContextsOnOneWindowShareItsBuffers) {
    GlWindow window(FULL_FORMAT);
    DrawScene(window);
    // The second context gets another DC of the same window. Making it current flushes the scene
    // drawn by the first.
    ASSERT_TRUE(wglMakeCurrent(GetDC(window.Handle()), wglCreateContext(window.Dc())));
    glEnable(GL_DEPTH_TEST);
    // The new context has identity matrices, so this is a window depth of 0.875: behind both
    // rectangles, but nearer than the cleared 1.
    glTranslatef(0, 0, 0.75f);
    glRectf(-1, -1, 1, 1);
    Image expected = ExpectedScene(window);
    // White passes the depth test just where nothing was drawn, which is where the scene is blue.
    for (int y = 0; y < 64; y++)
        for (int x = 0; x < 64; x++)
            if (expected.At(x, y) == BLUE) expected.At(x, y) = WHITE;
    EXPECT_EQ(window.Read(), expected);
}

TEST(Drawable, BitmapsOfEveryLayoutDrawAndClearInsideTheScissor) {
    for (const int bits : {16, 32}) {
        for (const bool topDown : {false, true}) {
            SCOPED_TRACE(testing::Message() << bits << " bits, top-down " << topDown);
            // The odd width matters at 16 bits: a row has 42 bytes of pixels, and bitmap rows are
            // padded to 44.
            GlBitmap bitmap({.width = 21,
                             .height = 19,
                             .colorBits = bits,
                             .topDown = topDown,
                             .depthBits = 16});
            DrawScene(bitmap);
            glEnable(GL_SCISSOR_TEST);
            glScissor(3, 4, 5, 2);
            ClearTo(YELLOW, GL_COLOR_BUFFER_BIT | GL_DEPTH_BUFFER_BIT);
            Image expected = ExpectedScene(bitmap);
            expected.Fill(3, 4, 5, 2, YELLOW);
            EXPECT_EQ(bitmap.Pixels(), expected);

            float depth[2];
            // Reads two neighbours across the scissor's left edge at x = 3. The first keeps the
            // red square's depth of 0.5, the second was cleared to 1.
            glReadPixels(2, 4, 2, 1, GL_DEPTH_COMPONENT, GL_FLOAT, depth);
            EXPECT_NEAR(depth[0], 0.5, 1e-4);
            EXPECT_EQ(depth[1], 1);
        }
    }
}

TEST(SwapHints, TheSwapKeepsToTheirBoundsOnce) {
    GlWindow window({.doubleBuffer = true});
    // Puts blue on the screen and red into the back buffer, so that each pixel tells whether it
    // was swapped.
    ClearTo(BLUE);
    window.Swap();
    ClearTo(RED);
    // The hints cover x from 10 to 10 + 8 + 3 = 21 and y from 20 to 29. Their union has steps, but
    // its bounds are the 11 by 9 rectangle expected below.
    for (int i = 0; i < 9; i++) glAddSwapHintRectWIN(10 + i, 20, 3, 1 + i);
    window.Swap();
    Image expected(64, 64, BLUE);
    expected.Fill(10, 20, 11, 9, RED);
    EXPECT_EQ(window.Screen(), expected);
    // The hints are used up, so this swap covers the whole window. It relies on the back buffer
    // still being red.
    window.Swap();
    EXPECT_EQ(window.Screen().Count(RED), 64 * 64);
}

constexpr GLuint NO_REGION = 0xFFFFFFFF;

TEST(BufferRegions, RestoreColourAndDepthAlsoAfterAMove) {
    for (const GLenum type : {GL_KTX_FRONT_REGION, GL_KTX_BACK_REGION}) {
        // The front region is tried on a single-buffered window, so in both cases the region's
        // buffer is the one drawn to.
        GlWindow window({.doubleBuffer = type == GL_KTX_BACK_REGION, .depthBits = 24});
        const GLuint color = glNewBufferRegion(type), depth = glNewBufferRegion(GL_KTX_Z_REGION);
        DrawScene(window);
        SetColor(CYAN);
        glRecti(0, 0, 2, 2);  // still in the command buffer
        glReadBufferRegion(color, 0, 0, 64, 64);
        // Reaches beyond the window on all sides; the part inside must still land at its own
        // coordinates.
        glReadBufferRegion(depth, -5, -5, 100, 100);

        window.Move(150, 99);
        // Colour and depth are wiped, so what appears afterwards can come from the regions alone.
        ClearTo(BLACK, GL_COLOR_BUFFER_BIT | GL_DEPTH_BUFFER_BIT);
        glDrawBufferRegion(color, 0, 0, 20, 20, 50, 48);  // hangs over the top and the right
        // Copies the depth of the red square to (30, 4).
        glDrawBufferRegion(depth, 2, 3, 10, 10, 30, 4);
        SetColor(WHITE);
        // DrawScene's translation still applies, which puts this rectangle behind the restored
        // depth. It fails there and leaves a black 10 by 10 hole.
        glRecti(28, 0, 44, 16);

        Image scene = ExpectedScene(window), expected(64, 64);
        scene.Fill(0, 0, 2, 2, CYAN);
        // Of the 20 by 20 pixels, 64 - 50 = 14 columns and 64 - 48 = 16 rows fit into the window.
        for (int y = 0; y < 16; y++)
            for (int x = 0; x < 14; x++) expected.At(50 + x, 48 + y) = scene.At(x, y);
        expected.Fill(28, 0, 16, 16, WHITE);
        expected.Fill(30, 4, 10, 10, BLACK);
        EXPECT_EQ(window.Read(), expected);
    }
}

TEST(BufferRegions, DeadAndFailedRegionsAreNeverFoundAgain) {
    GlWindow window({.doubleBuffer = true});
    EXPECT_EQ(glNewBufferRegion(3), NO_REGION);
    EXPECT_EQ(glNewBufferRegion(GL_KTX_BACK_REGION), 1u);
    EXPECT_EQ(glNewBufferRegion(GL_KTX_BACK_REGION), 2u);
    glDeleteBufferRegion(1);
    // The deleted 1 is not handed out again, so an old id cannot reach a newer region.
    EXPECT_EQ(glNewBufferRegion(GL_KTX_BACK_REGION), 3u);
    EXPECT_EQ(glNewBufferRegion(GL_KTX_Z_REGION), NO_REGION);

    // The new size and the failing surface creation make the read below fail, after which region 2
    // counts as dead.
    window.Move(0, 0, 200, 80);
    machine::Fail(machine::Call::SURFACE_CREATION);
    glReadBufferRegion(2, 0, 0, 8, 8);
    const machine::Resources before = machine::LiveResources();
    // Calls with a dead id or the failure value must free nothing a second time and raise no GL
    // error.
    for (const GLuint id : {2u, NO_REGION}) {
        glReadBufferRegion(id, 0, 0, 8, 8);
        glDrawBufferRegion(id, 0, 0, 8, 8, 0, 0);
        glDeleteBufferRegion(id);
    }
    EXPECT_EQ(machine::LiveResources(), before);
    EXPECT_EQ(glGetError(), GLenum(GL_NO_ERROR));

    GlBitmap bitmap;
    EXPECT_EQ(glNewBufferRegion(GL_KTX_FRONT_REGION), NO_REGION);
}

TEST(BufferRegions, TheSwitchCountsOnlyWhenVideoMemoryIsShort) {
    const SteeringGuard restore;
    for (const bool switchedOff : {false, true}) {
        if (switchedOff) machine::SetRegistryValue("ICDRegion", "OFF");
        GlWindow window;
        machine::SetFreeVideoMemory(16 << 20);
        EXPECT_TRUE(glBufferRegionEnabled());
        // 1 MB is less than one 800 x 600 x 32 screen of 1,920,000 bytes, so here the switch
        // decides. With 16 MB it had no say.
        machine::SetFreeVideoMemory(1 << 20);
        EXPECT_EQ(glBufferRegionEnabled(), !switchedOff);
        machine::Fail(machine::Call::ESCAPE);
        EXPECT_FALSE(glBufferRegionEnabled());  // unknown memory, on 800 x 600 x 32
    }
}

}  // namespace
