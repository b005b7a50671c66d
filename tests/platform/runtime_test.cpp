// The GL runtime, over a scripted driver that takes the real one's place in this program.
#include <gtest/gtest.h>

#include <string>
#include <utility>

#include "runtime/dispatch.h"
#include "runtime/driver.h"
#include "support/gl_window.h"
#include "support/thread.h"

namespace {

// Supplies a driver whose entry points write their names and context ids to one log, then checks
// which calls the runtime makes and in what order. FindDriverExports hands the runtime these entry
// points, and DrvSetContext answers with the live table or, while `refusing` is set, with null.
// The fixture loads the driver, empties the log and restarts the ids, and each TakeCalls starts a
// new stretch of the log.
std::string calls;
unsigned loads;
bool refusing;
ULONG lastId;
machine::DispatchTable liveTable;

// Logs the call even when it is about to be refused, so the log shows attempts as well as
// successes.
bool Note(const std::string& call) {
    calls += call + "; ";
    return !refusing;
}

bool Note(const std::string& call, ULONG id) { return Note(call + " " + std::to_string(id)); }

std::string TakeCalls() { return std::exchange(calls, ""); }

}  // namespace

machine::DriverExports machine::FindDriverExports() {
    liveTable.count = DISPATCH_ENTRIES;
    liveTable.Finish = []() APIENTRY { Note("finish"); };

    DriverExports driver{};
    driver.DllMain = [](HINSTANCE, DWORD reason, LPVOID) APIENTRY -> BOOL {
        // Indexed by the reason code, so the order must follow the Windows values: process detach
        // 0, process attach 1, thread attach 2, thread detach 3.
        constexpr const char* REASONS[] = {"unload", "load", "thread starts", "thread ends"};
        loads += reason == DLL_PROCESS_ATTACH;
        // A process detach succeeds without reaching Note, so "unload" is never logged and
        // `refusing` cannot affect it.
        return reason == DLL_PROCESS_DETACH || Note(REASONS[reason]);
    };
    driver.DrvValidateVersion = [](ULONG) APIENTRY -> BOOL { return TRUE; };
    driver.DrvCreateContext = [](HDC) APIENTRY -> ULONG { return ++lastId; };
    driver.DrvSetContext = [](HDC, ULONG id, SetProcTableProc) APIENTRY -> const DispatchTable* {
        return Note("set", id) ? &liveTable : nullptr;
    };
    driver.DrvReleaseContext = [](ULONG id) APIENTRY -> BOOL { return Note("release", id); };
    driver.DrvDeleteContext = [](ULONG id) APIENTRY -> BOOL { return Note("delete", id); };
    return driver;
}

namespace test {
namespace {

// The driver is loaded at the program's first use of the runtime, whichever test that is, and
// each test numbers its contexts from 1.
class Runtime : public testing::Test {
protected:
    Runtime() {
        // The empty thread gets the driver loaded before the log is emptied; otherwise the first
        // test to run would find "load" among its calls.
        RunOnAnotherThread([] {});
        EXPECT_EQ(loads, 1u);
        TakeCalls();
        lastId = 0;
    }
};

TEST_F(Runtime, ReleasesOneContextBeforeItBindsOrDeletesAnother) {
    {
        GlWindow first({.doubleBuffer = true}), second;
        EXPECT_EQ(TakeCalls(), "set 1; release 1; set 2; ");

        // Refused before the driver hears of it, as the empty log shows. The swap of a window
        // whose context is not current adds no "finish" either.
        EXPECT_FALSE(wglMakeCurrent(second.Dc(), first.Context())) << "another pixel format";
        first.Swap();
        EXPECT_EQ(TakeCalls(), "");

        // The driver refuses the release, so the runtime never goes on to "set 1". Context 2 stays
        // current, and the swap still reaches its Finish.
        refusing = true;
        EXPECT_FALSE(wglMakeCurrent(first.Dc(), first.Context()));
        refusing = false;
        second.Swap();
        EXPECT_EQ(TakeCalls(), "release 2; finish; ");
    }
    // No context is left, so this call must not reach the driver. The windows went in reverse
    // order: context 2 was current and is released first, while context 1 is simply deleted.
    glFinish();
    EXPECT_EQ(TakeCalls(), "release 2; delete 2; delete 1; ");
}

TEST_F(Runtime, AttachesThreadsAndKeepsTheirContextsApart) {
    RunOnAnotherThread([] {});
    EXPECT_EQ(TakeCalls(), "thread starts; thread ends; ");

    GlWindow window;
    RunOnAnotherThread([&] {
        // The context is current on the main thread, so another thread may neither bind nor delete
        // it.
        EXPECT_FALSE(wglMakeCurrent(window.Dc(), window.Context()));
        EXPECT_FALSE(wglDeleteContext(window.Context()));
    });
    wglMakeCurrent(nullptr, nullptr);
    TakeCalls();
    // The function does not unbind the context, yet the driver sees it released before it hears
    // that the thread ends.
    RunOnAnotherThread([&] { window.MakeCurrent(); });
    EXPECT_EQ(TakeCalls(), "thread starts; set 1; release 1; thread ends; ");
}

}  // namespace
}  // namespace test
