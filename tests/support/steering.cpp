// Reading and restoring what tests steer.
#include "support/steering.h"

#include <algorithm>

namespace test {

// The registry and the window list are held by value, so the snapshot stays as it was while the
// machine changes.
Steering ReadSteering() {
    return {.displayMode = machine::CurrentDisplayMode(),
            .videoMemoryBytes = machine::VideoMemoryBytes(),
            .nonLocalMemoryBytes = machine::NonLocalMemoryBytes(),
            .faultsPending = machine::FaultsPending(),
            .screenSaverRuns = machine::ScreenSaverRuns(),
            .discardsCommands = machine::DiscardsCommands(),
            .commandBufferWords = machine::CommandBufferWords(),
            .registry = machine::RegistryValues(),
            .windows = machine::AllWindows()};
}

void Restore(const Steering& earlier) {
    // This comes first so that the steps below do not run into faults a test has ordered. Pending
    // faults are not set up again, even if the earlier state had some.
    machine::StopFailing();
    for (HWND window : machine::AllWindows())
        if (std::ranges::find(earlier.windows, window) == earlier.windows.end())
            DestroyWindow(window);
    if (machine::ScreenSaverRuns() && !earlier.screenSaverRuns) machine::StopScreenSaver();
    machine::ChangeDisplayMode(earlier.displayMode);
    // Video memory is steered through its free part. With 16 MB in all and 10 free, 6 are used; to
    // get back to 8 in all, 2 are set free. The min keeps the unsigned subtraction from wrapping
    // when more is used than the earlier total.
    const unsigned used = machine::VideoMemoryBytes() - machine::FreeVideoMemory();
    machine::SetFreeVideoMemory(earlier.videoMemoryBytes -
                                std::min(used, earlier.videoMemoryBytes));
    machine::SetNonLocalMemory(earlier.nonLocalMemoryBytes);
    machine::DiscardCommands(earlier.discardsCommands);
    machine::SetCommandBufferWords(earlier.commandBufferWords);
    // Clearing first removes names added since; writing back alone would leave them.
    machine::ClearRegistry();
    for (const auto& [name, text] : earlier.registry) machine::SetRegistryValue(name, text, false);
}

std::ostream& operator<<(std::ostream& out, const Steering& steering) {
    const machine::DisplayMode& mode = steering.displayMode;
    out << "display " << mode.width << "x" << mode.height << "x" << mode.bitsPerPixel << ", "
        << steering.videoMemoryBytes << " bytes of video memory and "
        << steering.nonLocalMemoryBytes << " non-local, "
        << (steering.faultsPending ? "faults to come, " : "")
        << (steering.screenSaverRuns ? "a screen saver, " : "")
        << (steering.discardsCommands ? "commands discarded, " : "");
    if (steering.commandBufferWords)
        out << "buffers of " << steering.commandBufferWords << " words, ";
    out << "registry {";
    // Printing stops at the first null character while the comparison takes the whole string, so
    // two unequal values can look alike here.
    for (const auto& [name, text] : steering.registry) out << " " << name << "=" << text.c_str();
    return out << " }, " << steering.windows.size() << " windows";
}

void SteeringWatch::OnTestEnd(const testing::TestInfo&) {
    const Steering after = ReadSteering();
    if (after == before_) return;
    // googletest calls end events in reverse order of the listeners, so an appended listener gets
    // its failure in before the default printer reports the result.
    ADD_FAILURE() << "The test left the machine changed.\n  Before: " << before_
                  << "\n  After:  " << after;
    Restore(before_);
}

}  // namespace test
