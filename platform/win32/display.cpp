// Changes of mode, the screen saver and its desktop, and direct access to the screen for tests.
#include "win32/display.h"

#include <set>

#include "board/display_driver.h"
#include "board/engine.h"
#include "board/video_memory.h"
#include "common/machine_state.h"
#include "win32/user.h"

using namespace machine;

namespace {

// Changes the state of the whole display and tells the windows about it. Each change of mode,
// start or stop of the saver and plain loss goes through Disrupt, which raises the loss count that
// DirectDraw surfaces compare with their own copy. FillScreen and ReadScreen go straight to the
// screen's pixels, and the desktop functions let a program find out whether the saver runs.
constexpr char SCREEN_SAVER_DESKTOP[] = "screen-saver";
constexpr WPARAM WHOLE_FRAME = 1;

using OpenDesktops = std::set<HDESK>;

// Takes video memory away, between two drawing batches, and then makes a further change.
template <class Change>
void Disrupt(Change change) {
    // The hardware lock is taken before the machine lock, and both are held until the covers are
    // painted. The painting comes last so that it works on the state that the change has left.
    HardwareLockHold hardwareLock;
    MachineLock lock;
    LoseChipState();
    SpoilVideoMemory();
    ++The<DisplayHistory>().losses;
    change(The<DisplayHistory>());
    PaintCovers();
}

}  // namespace

namespace machine {

const DisplayHistory& Display() { return The<DisplayHistory>(); }

void LoseSurfaces() {
    Disrupt([](DisplayHistory&) {});
}

void ChangeDisplayMode(DisplayMode mode) {
    if (mode == CurrentDisplayMode()) return;
    Disrupt([&](DisplayHistory& history) {
        ++history.modeChanges;
        SetScreenMode(mode);
        ForgetBackBuffers();
        SuspendSubmissions(true);
    });
    // Sent after Disrupt has returned and given up its locks. For 1024 by 768 the last argument is
    // 0x03000400, with the height in the upper half.
    Broadcast(WM_DISPLAYCHANGE, mode.bitsPerPixel, MAKELPARAM(mode.width, mode.height));
}

void RunScreenSaver() {
    if (ScreenSaverRuns()) return;
    Disrupt([](DisplayHistory& history) { history.screenSaverRuns = true; });
}

// A saver that nobody is asked about has nobody to refuse it.
void StartScreenSaver() {
    if (!Broadcast(WM_SYSCOMMAND, SC_SCREENSAVE, 0)) RunScreenSaver();
}

void StopScreenSaver() {
    // Stopping is a disruption too, so one run of the saver costs two losses. The repaint is
    // broadcast even if no saver was running.
    if (ScreenSaverRuns())
        Disrupt([](DisplayHistory& history) { history.screenSaverRuns = false; });
    Broadcast(WM_NCPAINT, WHOLE_FRAME, 0);
}

bool ScreenSaverRuns() {
    MachineLock lock;
    return Display().screenSaverRuns;
}

void FillScreen(COLORREF color) {
    MachineLock lock;
    RunQueue();
    FillPixels(Screen().rows, ScreenBounds(), ScreenMasks().Pack(color));
}

std::vector<uint32_t> ReadScreen(const RECT& screenRect) {
    MachineLock lock;
    RunQueue();
    const PixelRows& rows = Screen().rows;
    const ColorMasks masks = ScreenMasks();
    const RECT shown = Intersect(screenRect, ScreenBounds());
    // Pixels outside the screen stay 0. For a rectangle from x = -2 to 2, the first two of each
    // four are 0 and screen column 0 lands at index 2.
    std::vector<uint32_t> pixels(Width(screenRect) * Height(screenRect));
    for (int y = shown.top; y < shown.bottom; ++y) {
        for (int x = shown.left; x < shown.right; ++x) {
            const uint32_t stored = rows.Load(x, y);
            pixels[(y - screenRect.top) * Width(screenRect) + x - screenRect.left] =
                rows.bytesPerPixel == 4 ? stored : ALPHA_MASK | RGB_888.Pack(masks.Unpack(stored));
        }
    }
    return pixels;
}

}  // namespace machine

HDESK WINAPI OpenDesktopA(LPCSTR name, DWORD, BOOL, ACCESS_MASK) {
    MachineLock lock;
    // The desktop can be opened only while the saver runs, but a handle stays valid until
    // CloseDesktop, even after the saver stops.
    if (!Display().screenSaverRuns || lstrcmpiA(name, SCREEN_SAVER_DESKTOP) != 0) {
        SetLastError(ERROR_FILE_NOT_FOUND);
        return nullptr;
    }
    ++Live().handles;
    return *The<OpenDesktops>().insert(NewHandle<HDESK>()).first;
}

BOOL WINAPI CloseDesktop(HDESK desktop) {
    MachineLock lock;
    if (!The<OpenDesktops>().erase(desktop)) Stop("CloseDesktop of a desktop that is not open");
    --Live().handles;
    return TRUE;
}
