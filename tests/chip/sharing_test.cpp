// One chip for every context, thread and process, and a display driver that may refuse.
#include <atomic>
#include <chrono>
#include <thread>

#include "chip_support.h"
#include "support/thread.h"

namespace test {
namespace {

using machine::Escape;

// Draws with the registers that are easiest to forget: the environment colour and the fog table.
class LostState : public testing::Test {
protected:
    // White drawn through this state comes out as (0, 155, 0). GL_BLEND mixes in the green
    // environment colour, and the default exponential fog of density 1 darkens it at depth 0.5 to
    // exp(-0.5) = 0.607 of 255, or 155. If either the environment colour or the fog is lost, the
    // pixels no longer match.
    LostState() {
        const float environment[] = {0, 1, 0, 1};
        PixelOrtho(window);
        ClearTo(BLACK);
        EnableQuarteredTexture();
        glTexCoord2f(0.75f, 0.75f);
        glTexEnvi(GL_TEXTURE_ENV, GL_TEXTURE_ENV_MODE, GL_BLEND);
        glTexEnvfv(GL_TEXTURE_ENV, GL_TEXTURE_ENV_COLOR, environment);
        glEnable(GL_FOG);
        glTranslatef(0, 0, -0.5f);
    }

    // Slots sit side by side, so slot 3 covers x from 24 to 32 and no draw hides another.
    static void Draw(int slot) { glRecti(8 * slot, 0, 8 * slot + 8, 8); }
    // A slot has 8 * 8 = 64 pixels, and the division rounds down, so a partly drawn slot does not
    // add to the count.
    int SlotsDrawn() const { return window.Screen().Count({0, 155, 0}, 2) / 64; }

    GlWindow window;
};

// The draw after the other process must come out as a single run and in the right colour. Without
// the state being sent again, slot 1 would be drawn in the wrong colour and the count would stay
// at 1.
TEST_F(LostState, IsSentAgainAfterAnotherProcess) {
    Draw(0);
    glFlush();
    machine::UseChipFromAnotherProcess();
    EXPECT_EQ(RunsOf([] { Draw(1); }).size(), 1u);
    EXPECT_EQ(SlotsDrawn(), 2);
}

// Slot 1 is still waiting when the chip is taken away, so the state has to go ahead of words
// queued before the loss, not just ahead of new ones. The second loss does the same to slot 3,
// which is left for the read of the screen to bring out.
TEST_F(LostState, PrecedesWordsThatWereWaitingMeanwhile) {
    Draw(0);
    glFlush();
    Draw(1);
    machine::UseChipFromAnotherProcess();
    Draw(2);
    glFlush();
    Draw(3);
    machine::UseChipFromAnotherProcess();
    EXPECT_EQ(SlotsDrawn(), 4);
}

// Slot 0 goes down with the refused buffer, and so does any state sent in it. Slot 1 counts if
// that state is sent afresh, and the refusal must not surface as a GL error.
TEST_F(LostState, IsSentAgainAfterARefusedBuffer) {
    Draw(0);
    machine::FailEscape(Escape::SUBMIT_BUFFER);
    glFlush();
    Draw(1);
    EXPECT_EQ(SlotsDrawn(), 1);
    EXPECT_EQ(glGetError(), GLenum(GL_NO_ERROR));
}

TEST_F(LostState, DrawingGoesOnWhenANewBufferIsLateOrRefused) {
    machine::AnswerNewBuffer(2);
    machine::AnswerBusy(3);
    Draw(0);
    glFlush();
    machine::FailEscape(Escape::ALLOCATE_BUFFER);
    Draw(1);
    glFlush();
    Draw(2);  // has no buffer to go into
    glFlush();
    Draw(3);
    // Slots 0, 1 and 3 arrive. Slot 2 is given up without harm to the one after it, and a single
    // command buffer remains alive at the end.
    EXPECT_EQ(SlotsDrawn(), 3);
    EXPECT_EQ(machine::LiveResources().commandBuffers, 1u);
}

TEST_F(LostState, NothingIsSubmittedUnderAScreenSaver) {
    Draw(0);
    // Finishing first empties the queue, so any words seen under the saver could come from slot 1
    // alone.
    glFinish();
    machine::StartScreenSaver();
    EXPECT_TRUE(WordsOf([] { Draw(1); }).empty());
    machine::StopScreenSaver();
    Draw(2);
    EXPECT_EQ(SlotsDrawn(), 1);
    EXPECT_EQ(glGetError(), GLenum(GL_NO_ERROR));
}

TEST(Contexts, TakingTurnsOnOneThreadKeepTheirOwnState) {
    GlWindow blended;
    PixelOrtho(blended);
    ClearTo(BLACK);
    glEnable(GL_BLEND);
    glBlendFunc(GL_ONE, GL_ONE);
    GlWindow plain({.x = 200});
    PixelOrtho(plain);
    // The windows alternate within each colour, so every draw follows a change of context. The
    // blended window adds red and green to yellow, while the plain one keeps the last colour,
    // green. Blending that leaked across would turn the plain window yellow.
    for (Rgba color : {RED, GREEN})
        for (const GlWindow* window : {&blended, &plain}) {
            window->MakeCurrent();
            FillRect(color, 0, 0, 64, 64);
        }
    EXPECT_EQ(plain.Screen().Count(GREEN), 64 * 64);
    EXPECT_EQ(blended.Screen().Count(YELLOW), 64 * 64);
}

TEST(Threads, DrawingAtOnceEachGetTheirOwnImage) {
    std::atomic<int> ready = 0;
    const auto draw = [&](int x, Rgba step, GLenum depthFunc) {
        GlWindow window({.width = 16,
                         .height = 16,
                         .x = x,
                         .doubleBuffer = true,
                         .depthBits = 16,
                         .stencilBits = 8});
        PixelOrtho(window);
        // Each thread waits here until both have a window, so that the drawing really overlaps.
        // The later Sleep(0) calls give up the time slice to mix the two streams further.
        for (++ready; ready < 2;) Sleep(0);
        ClearTo(BLACK, GL_COLOR_BUFFER_BIT | GL_DEPTH_BUFFER_BIT);
        glEnable(GL_BLEND);
        glBlendFunc(GL_ONE, GL_ONE);
        // Both depth functions pass here, since all the rectangles have the same depth, but they
        // give the two contexts different state to keep apart.
        glEnable(GL_DEPTH_TEST);
        glDepthFunc(depthFunc);
        for (int i = 0; i < 255; ++i) {
            // Draws 8 and 9 of each sixteen run with the stencil test on. Its default function
            // passes everything, so the image must not change.
            if (i % 16 == 8) glEnable(GL_STENCIL_TEST);
            if (i % 16 == 10) glDisable(GL_STENCIL_TEST);
            FillRect(step, 0, 0, 16, 16);
            Sleep(0);
        }
        // The 255 additions of 1 reach exactly 255, which still fits a byte, so a single missing
        // draw leaves 254 and fails the count.
        const Rgba sum = {uint8_t(step.r * 255), 0, uint8_t(step.b * 255)};
        EXPECT_EQ(window.Read().Count(sum), 16 * 16);
    };
    Thread first([&] { draw(37, {1, 0, 0}, GL_LEQUAL); });
    Thread second([&] { draw(203, {0, 0, 1}, GL_ALWAYS); });
}

// Binding flushes under the driver mutex; a full lock must not want that mutex in turn.
TEST(Threads, BindingOnOneDoesNotDeadlockWithFullLocksOnAnother) {
    std::atomic<bool> done = false;
    Thread reader([&] {
        GlWindow window({.x = 200});
        while (!done) window.ReadPixel(0, 0);
    });
    GlWindow window;
    // The rectangle leaves something to flush when the context is released, and the move by one
    // pixel changes the window in each turn. A deadlock shows as a hang here, not as a failed
    // expectation.
    for (int i = 0; i < 200; ++i) {
        glRectf(0, 0, 0.1f, 0.1f);
        window.Move(37 + i % 2, 21);
        wglMakeCurrent(nullptr, nullptr);
        window.MakeCurrent();
    }
    // The reader loops until it sees this flag, so it must be set before the scope ends.
    done = true;
}

// Draws with the chip, in software and by blits, on both colour buffers, until told to stop.
void KeepDrawing(HDC dc, const std::atomic<bool>& done, std::atomic<int>& frames) {
    const HGLRC context = wglCreateContext(dc);
    ASSERT_TRUE(wglMakeCurrent(dc, context));
    glEnable(GL_DEPTH_TEST);
    glDepthFunc(GL_ALWAYS);
    // The three remainders are coprime, so their mix repeats after 60 turns. Turn 0 draws to the
    // back buffer with stencil and a clear, turn 1 to the front with neither.
    for (int i = 0; !done; ++i, ++frames) {
        glDrawBuffer(i % 4 ? GL_FRONT : GL_BACK);
        (i % 3 ? glDisable : glEnable)(GL_STENCIL_TEST);
        if (i % 5 == 0) glClear(GL_DEPTH_BUFFER_BIT | GL_ACCUM_BUFFER_BIT);
        glRecti(-1, -1, 1, 1);
        Sleep(0);
    }
    // The context is still current on this thread, and wglDeleteContext releases it before
    // deleting it.
    wglDeleteContext(context);
}

TEST(Threads, TwoOnOneWindowOutlastItsChangesAndSpareItsCover) {
    // The window comes without a context because each thread makes its own on the shared device
    // context.
    GlWindow window({.width = 16,
                     .height = 16,
                     .doubleBuffer = true,
                     .depthBits = 16,
                     .stencilBits = 8,
                     .accumBits = 64,
                     .context = false});
    std::atomic<bool> done = false;
    std::atomic<int> frames = 0;
    Thread first([&] { KeepDrawing(window.Dc(), done, frames); });
    Thread second([&] { KeepDrawing(window.Dc(), done, frames); });
    for (int i = 0; i < 100; ++i) {
        const RECT corner = {40, 24, 48, 32};
        // The window always contains the covered corner. At its narrowest it spans x from 37 to 49
        // or from 39 to 51, around 40 to 48, and y from 21 to 33, around 24 to 32.
        window.Move(37 + i % 3, 21, 12 + i % 2 * 40, 12 + i % 7);
        if (i % 16 == 0) machine::LoseSurfaces();
        const HWND cover = machine::Cover(corner);
        // Waits for two more turns, counted over both threads together, so that drawing goes on
        // while the cover is up.
        for (const int before = frames; frames < before + 2;) Sleep(0);
        EXPECT_EQ(Image::FromScreen(corner).Count(MAGENTA), 8 * 8);
        DestroyWindow(cover);
    }
    done = true;
}

// The white rectangle is still queued for the old surfaces when the other thread resizes the
// window and clears it to red. Played late, it would leave white in the 200 by 20 image.
TEST(Threads, WordsLeftWaitingAreDroppedWhenAnotherReplacesTheirSurfaces) {
    GlWindow window({.doubleBuffer = true});
    glRecti(-1, -1, 1, 1);
    RunOnAnotherThread([&] {
        window.Move(37, 21, 200, 20);
        const HGLRC other = wglCreateContext(window.Dc());
        wglMakeCurrent(window.Dc(), other);
        ClearTo(RED);
        wglDeleteContext(other);
    });
    EXPECT_EQ(window.Read().Count(RED), 200 * 20);
}

TEST(Threads, WordsLeftWaitingSurviveAThreadThatComesAndGoes) {
    GlWindow window;
    PixelOrtho(window);
    FillRect(RED, 0, 0, 64, 64);
    glFlush();
    FillRect(GREEN, 0, 0, 64, 32);
    RunOnAnotherThread([] {
        GlWindow other({.x = 200});
        // This state rejects every fragment. If it leaked into the first context, the waiting
        // green or the later blue would vanish.
        glEnable(GL_ALPHA_TEST);
        glAlphaFunc(GL_NEVER, 0);
        glRecti(-1, -1, 1, 1);
        glFlush();
    });
    FillRect(BLUE, 0, 0, 64, 8);
    const Image screen = window.Screen();
    // Green filled 32 rows and blue then took 8 of them, which leaves 24.
    EXPECT_EQ(screen.Count(GREEN), 64 * 24);
    EXPECT_EQ(screen.Count(BLUE), 64 * 8);
}

TEST(HardwareLock, IsWaitedForAndLeftFree) {
    GlWindow window;
    std::atomic<bool> released = false;
    machine::TakeHardwareLock();
    std::jthread holder([&] {
        std::this_thread::sleep_for(std::chrono::milliseconds(50));
        // The flag is set before the release. Had the draw not waited for the lock, it would
        // return with the flag still false.
        released = true;
        machine::ReleaseHardwareLock();
    });
    glRecti(-1, -1, 1, 1);
    EXPECT_TRUE(released);
    EXPECT_EQ(window.Read().Count(WHITE), 64 * 64);
    EXPECT_EQ(machine::ReadHardwareLock().bits, 0u);
}

TEST(HardwareLock, BufferThatCannotBeLockedDropsTheBatchAndHoldsNothing) {
    // Each turn lets one more surface lock succeed before the failure, so at 3 two locks are
    // already held and must be given back along with the hardware lock.
    for (unsigned nth = 1; nth <= 3; ++nth) {
        GlWindow window({.doubleBuffer = true, .depthBits = 16});
        glEnable(GL_DEPTH_TEST);
        machine::Fail(machine::Call::SURFACE_LOCK, nth, machine::ALWAYS);
        EXPECT_TRUE(RunsOf([] { glRecti(-1, -1, 1, 1); }).empty());
        machine::StopFailing();
        EXPECT_EQ(machine::ReadHardwareLock().bits, 0u);
        EXPECT_EQ(machine::LiveResources().surfaceLocks, 0u);
        SendMessageA(window.Handle(), WM_NCPAINT, 0, 0);
    }
}

TEST(Swap, PresentsTheBackBufferAfterNothingButAClearOrFrontDrawing) {
    GlWindow window({.doubleBuffer = true});
    ClearTo(RED);
    window.Swap();
    EXPECT_EQ(window.Screen().Count(RED), 64 * 64);
    glDrawBuffer(GL_FRONT);
    glRecti(-1, -1, 1, 1);
    // The front buffer is white by now. Red returns because the back buffer kept its contents
    // through the first swap.
    window.Swap();
    EXPECT_EQ(window.Screen().Count(RED), 64 * 64);
}

TEST(Swap, FollowsMovesAndResizesAlsoUnderPageFlipping) {
    const SteeringGuard restore;
    for (const char* flip : {"OFF", "ON"}) {
        // The value is set before the window is created, so each setting gets a window and context
        // of its own.
        machine::SetRegistryValue("ICDFlip", flip);
        GlWindow window({.doubleBuffer = true, .depthBits = 16});
        glEnable(GL_DEPTH_TEST);
        for (int size : {40, 150, 20}) {
            window.Move(size, size + 3, size, size);
            ClearTo(RED, GL_COLOR_BUFFER_BIT | GL_DEPTH_BUFFER_BIT);
            window.Swap();
            EXPECT_EQ(window.Screen().Count(RED), size * size) << flip;
            PixelOrtho(window);
            // The square touches the right edge, at x from 142 to 150 for size 150, so a width
            // left over from before the resize would cut it off or misplace it.
            FillRect(GREEN, size - 8, 0, 8, 8);
            window.Swap();
            EXPECT_EQ(window.Screen().Count(GREEN), 64) << flip;
        }
    }
}

TEST(ChipPath, ContextFirstBoundUnderAScreenSaverDrawsInSoftwareAfterwards) {
    GlWindow early({.x = 200});
    machine::StartScreenSaver();
    GlWindow window;
    glRecti(-1, -1, 1, 1);
    machine::StopScreenSaver();
    // Nothing reaches the chip from this context even after the saver ends, yet the image is
    // complete.
    EXPECT_TRUE(RunsOf([] { glRecti(-1, -1, 1, 1); }).empty());
    EXPECT_EQ(window.Read().Count(WHITE), 64 * 64);
}

// The saver stops while the windows live, so that their frames are painted and drawing goes on.
TEST(ChipPath, ScreenSaversOwnWindowDrawsWithoutSurfaces) {
    GlWindow early({.x = 200});
    machine::StartScreenSaver();
    GlWindow saver({.className = "WindowsScreenSaverClass"});
    glRecti(-1, -1, 1, 1);
    EXPECT_EQ(saver.Screen().Count(WHITE), 64 * 64);
    machine::StopScreenSaver();
}

TEST(Channel, IsOpenedOnceAndClosedWithItsLastUser) {
    const unsigned opened = machine::EscapeCount(Escape::OPEN_CHANNEL);
    machine::FailEscape(Escape::OPEN_CHANNEL);
    auto unlucky = std::make_unique<GlWindow>(WindowOptions{.doubleBuffer = true});
    glRecti(-1, -1, 1, 1);
    auto first = std::make_unique<GlWindow>();
    auto second = std::make_unique<GlWindow>();
    // One attempt was refused and one succeeded. The second window shares the open channel, and
    // the unlucky one does not try again when it draws.
    EXPECT_EQ(machine::EscapeCount(Escape::OPEN_CHANNEL), opened + 2);
    unlucky.reset();
    first.reset();
    EXPECT_EQ(machine::LiveResources().channels, 1u);
    second.reset();
    EXPECT_EQ(machine::LiveResources().channels, 0u);
}

TEST(Channel, CreationFailsCleanlyWithoutRegistrationOrBuffer) {
    GlWindow window({.context = false});
    // A first context is made and deleted so that whatever stays allocated after first use is
    // already in the baseline.
    wglDeleteContext(wglCreateContext(window.Dc()));
    const machine::Resources before = machine::LiveResources();
    for (Escape escape : {Escape::REGISTER_CONTEXT, Escape::ALLOCATE_BUFFER}) {
        machine::FailEscape(escape);
        EXPECT_EQ(wglCreateContext(window.Dc()), nullptr);
        EXPECT_EQ(machine::LiveResources(), before);
    }
}

}  // namespace
}  // namespace test
