// What the tests steer is seen, and put back, whatever it was.
#include <gtest/gtest.h>

#include <functional>
#include <memory>

#include "support/gl_window.h"
#include "support/steering.h"

namespace test {
namespace {

// Applies each kind of change in turn and compares snapshots of the steering state taken before
// it, after it and after Restore. A second test covers the display mode that windows ask for,
// which must outlast the first window and return once the last is gone.
TEST(Steering, EveryChangeIsSeenAndPutBack) {
    const struct {
        const char* name;
        std::function<void()> change;
    } changes[] = {
        {"display mode",
         [] {
             machine::ChangeDisplayMode({640, 480, 16});
         }},
        {"video memory", [] { machine::SetFreeVideoMemory(1 << 20); }},
        {"non-local memory", [] { machine::SetNonLocalMemory(4096); }},
        {"a fault to come", [] { machine::FailEscape(machine::Escape::WAIT_IDLE, 1000); }},
        {"an answer to come", [] { machine::AnswerBusy(2); }},
        {"screen saver", [] { machine::StartScreenSaver(); }},
        {"discarding", [] { machine::DiscardCommands(!machine::DiscardsCommands()); }},
        {"buffer size", [] { machine::SetCommandBufferWords(300); }},
        {"registry", [] { machine::SetRegistryValue("VO", "ON"); }},
        {"cover",
         [] {
             machine::Cover({0, 0, 10, 10});
         }},
    };
    const SteeringGuard restore;
    const GlWindow window({.context = false});
    // Gives the registry a value before the loop, so that Restore has to bring back an existing
    // state and not merely clear everything.
    machine::SetRegistryValue("ICDFlip", "ON", false);
    for (const auto& [name, change] : changes) {
        const Steering before = ReadSteering();
        change();
        // Without this check, a change that ReadSteering cannot see would pass the comparison
        // after Restore unnoticed.
        EXPECT_NE(ReadSteering(), before) << name;
        Restore(before);
        EXPECT_EQ(ReadSteering(), before) << name;
    }
}

TEST(Steering, AWindowPutsBackTheModeOnceTheLastThatChoseOneGoes) {
    const machine::DisplayMode mode = machine::CurrentDisplayMode();
    // Held by pointers so that the older window can go first, the reverse of the usual order of
    // destruction.
    auto first = std::make_unique<GlWindow>(WindowOptions{.displayBits = 16, .context = false});
    auto second = std::make_unique<GlWindow>(WindowOptions{.displayBits = 16, .context = false});
    first.reset();
    // The second window also asked for 16 bits, so the mode must stay until it goes too.
    EXPECT_EQ(machine::CurrentDisplayMode().bitsPerPixel, 16);
    second.reset();
    EXPECT_EQ(machine::CurrentDisplayMode(), mode);
}

}  // namespace
}  // namespace test
