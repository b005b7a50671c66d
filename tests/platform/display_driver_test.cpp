// The escapes, the queue, the hardware lock and SwapBuffers.
#include <cstdio>

#include "platform/fixtures.h"
#include "support/gl_window.h"

namespace test {
namespace {

using namespace machine;

// Plays the driver's part by sending escapes directly and checks the replies, the shared memory
// and the screen. The command buffer tests follow a chain in which the reply to one submission
// gives the address for the next. The lock test reads the owner and the bits that the machine
// writes into the mapped lock. The swap tests describe a back buffer in the window's shared area,
// swap, and compare the pixels that reach the screen.
constexpr uint32_t BUFFER_WORDS = 8192;
constexpr uint32_t STATE_BLOCK_OPENER = 0xC0010000;

// Word 1 of the reply is the address to write commands at; FREE_BUFFER needs word 5 along with it.
Reply AllocateBuffer() { return SendEscape(Escape::ALLOCATE_BUFFER, {BUFFER_WORDS, 0, 0}, 8); }

// Writes a single command word at the start of the buffer and submits a count of one. When the
// submission is taken, reply word 0 is the address of the next buffer and `start` is no longer
// held.
Reply Submit(uint32_t start, uint32_t word) {
    *reinterpret_cast<uint32_t*>(start) = word;
    return SendEscape(Escape::SUBMIT_BUFFER, {1, start, 0, 0}, 1);
}

// A primary surface shows the machine that any change of mode has been noticed, so that buffers
// are run again.
class CommandBuffers : public DirectDrawTest {
protected:
    CommandBuffers() { Create(DDSCAPS_PRIMARYSURFACE); }
};

TEST_F(CommandBuffers, AreLentRenewedRecalledAndTakenBack) {
    const unsigned submissions = EscapeCount(Escape::SUBMIT_BUFFER);
    const unsigned buffers = LiveResources().commandBuffers;
    // One busy answer is queued, so the first request gets it and the next one succeeds.
    AnswerBusy(1);
    EXPECT_EQ(AllocateBuffer().answer, ANSWER_BUSY);
    const uint32_t first = AllocateBuffer().words[1];
    // Valid indexes end at BUFFER_WORDS - 1, so this touches the first word past the buffer.
    EXPECT_DEATH(reinterpret_cast<volatile uint32_t*>(first)[BUFFER_WORDS] = 0, "");

    RecordCommands();
    const uint32_t second = Submit(first, STATE_BLOCK_OPENER).words[0];
    EXPECT_DEATH(Submit(first, STATE_BLOCK_OPENER), "is not held");
    // A failed submission leaves the buffer with the caller, which is why `second` can be
    // submitted again below.
    FailEscape(Escape::SUBMIT_BUFFER);
    EXPECT_EQ(Submit(second, 1).answer, ANSWER_FAILED);
    AnswerNewBuffer(1);
    EXPECT_EQ(Submit(second, STATE_BLOCK_OPENER).answer, ANSWER_NEW_BUFFER);
    // Two words are recorded, from the first submission and the last. The failed one contributes
    // nothing, and the one in the death test ran in a child process. The count below still
    // includes the failed one, which makes three.
    EXPECT_EQ(TakeCommandWords(), CommandWords(2, STATE_BLOCK_OPENER));
    EXPECT_EQ(EscapeCount(Escape::SUBMIT_BUFFER), submissions + 3);

    const Reply fresh = AllocateBuffer();
    // Just one buffer more than at the start, so the one that was recalled no longer counts.
    EXPECT_EQ(LiveResources().commandBuffers, buffers + 1);
    SendEscape(Escape::FREE_BUFFER, {fresh.words[5], fresh.words[1], 0, 0});
    EXPECT_EQ(LiveResources().commandBuffers, buffers);
}

// The malformed buffer is submitted in the child alone, so that no later wait runs it.
TEST_F(CommandBuffers, RunOnlyWhenSomeoneWaitsForThem) {
    constexpr uint32_t NO_COMMAND = 0x12345678;
    // "taken" is printed only if the submission was accepted, so the pattern shows that the
    // process died later, in the wait, with the word named in the message.
    EXPECT_DEATH(
        {
            if (Submit(AllocateBuffer().words[1], NO_COMMAND).answer == ANSWER_DONE)
                std::fputs("taken\n", stderr);
            SendEscape(Escape::WAIT_IDLE);
        },
        "taken.*12345678");
}

TEST(HardwareLock, NamesAnotherOwnerAfterAnotherProcessOrAChangeOfWindows) {
    GlWindow window({.context = false});
    auto& lock = *reinterpret_cast<machine::HardwareLock*>(
        SendEscape(Escape::REGISTER_CONTEXT, {0}, 3).words[0]);
    // The owner is set to this process first, so that the change made by taking and releasing the
    // lock can be seen.
    const int32_t self = lock.owner = GetCurrentProcessId();
    TakeHardwareLock();
    EXPECT_NE(lock.bits, 0u);
    ReleaseHardwareLock();
    EXPECT_EQ(lock.bits, 0u);
    EXPECT_NE(lock.owner, self);
    EXPECT_NE(lock.owner, OWNER_STATE_LOST);

    // A new window changes the layout on the screen; the next use of the chip by another process
    // then reports the state as lost, which the plain lock cycle above did not.
    const CoverWindow cover({0, 0, 50, 50});
    UseChipFromAnotherProcess();
    EXPECT_EQ(lock.owner, OWNER_STATE_LOST);
}

class Swap : public DirectDrawTest {
protected:
    // The screen is blackened before the swap, so a black pixel in the result is one that the swap
    // did not write.
    Image Presented() {
        FillScreen(RGB(0, 0, 0));
        window.Swap();
        return window.Screen();
    }

    GlWindow window{{.width = 20, .height = 10, .doubleBuffer = true, .context = false}};
    // Declared after `window`, because the initializer needs its handle. This is a reference into
    // shared memory, so what a test assigns here is what the swap reads.
    WindowArea& area = *reinterpret_cast<WindowArea*>(
        SendEscape(Escape::QUERY_WINDOW_AREA, {uintptr_t(window.Handle())}, 1).words[0]);
};

TEST_F(Swap, PresentsATiledBackBufferFromItsOriginAndOnlyWhatIsHintedAndVisible) {
    IDirectDrawSurface* back = Create(DRAWABLE_CAPS, 64, 32);
    Fill(back, {0, 0, 64, 32}, 0xFF0000);
    // The green part is as large as the window and starts at (5, 3), so a swap that read from the
    // wrong origin would show red.
    Fill(back, {5, 3, 25, 13}, 0x00FF00);
    Touch(back);
    EXPECT_EQ(Presented().Count(BLACK), 200) << "nothing is described yet";

    const auto* shared =
        reinterpret_cast<SharedArea*>(SendEscape(Escape::OPEN_CHANNEL, {0, 0}, 3).words[0]);
    // The origin 5, 3 is the corner of the green part. The hint {2, 0, 6, 3} covers 4 x 3 pixels
    // at the top, which is row 10 - 3 = 7 for Image, since it counts from the bottom.
    area = {1, 256, (shared->surfaceTable[1] & 0xFFFFF) * 32, 5, 3, 1, {2, 0, 6, 3}, 0};
    Image hinted(20, 10);
    hinted.Fill(2, 7, 4, 3, GREEN);
    EXPECT_EQ(Presented(), hinted);
    EXPECT_EQ(Presented().Count(GREEN), 200) << "hints last for one swap";

    // Covers the four left columns of ten rows, which takes 40 of the 200 pixels. The count over
    // the larger area shows that no green landed outside the window.
    const CoverWindow cover({0, 0, window.ScreenRect().left + 4, 100});
    EXPECT_EQ(Presented().Count(GREEN), 160);
    EXPECT_EQ(Image::FromScreen({0, 0, 100, 100}).Count(GREEN), 160);
}

TEST_F(Swap, ReadsAPlainBackBufferNoFurtherThanItsBlock) {
    // The block holds six of the window's ten rows, so the four at the bottom must stay black.
    auto* pixels = static_cast<uint32_t*>(GlobalAlloc(GPTR, 20 * 6 * sizeof(uint32_t)));
    std::fill_n(pixels, 20 * 6, 0x0000FF);
    area.pitch = 20 * sizeof(uint32_t);
    area.backBuffer = uintptr_t(pixels);
    Image expected(20, 10);
    expected.Fill(0, 4, 20, 6, BLUE);
    EXPECT_EQ(Presented(), expected);
}

}  // namespace
}  // namespace test
