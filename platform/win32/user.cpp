// Window classes, windows, the focus and messages.
#include "win32/user.h"

#include <algorithm>
#include <list>
#include <map>
#include <utility>

#include "board/engine.h"
#include "board/video_memory.h"
#include "common/machine_state.h"
#include "win32/display.h"
#include "win32/gdi.h"

using namespace machine;

namespace {

// Keeps all windows in one list, topmost first, and works out what is visible from that order and
// the rectangles. Showing, moving, raising and destroying go through Rearrange, which makes the
// change under the hardware and machine locks and then repaints the covers. Messages are not
// queued: SendMessageA calls the window procedure directly on the calling thread. The functions
// here let go of the machine lock they took before they send, so that a procedure is free to call
// back into them.
constexpr int DEFAULT_WIDTH = 640;
constexpr int DEFAULT_HEIGHT = 480;
constexpr char COVER_CLASS[] = "Cover";
// The system keeps the low bits of a system command for itself.
constexpr WPARAM SYSTEM_COMMAND_MASK = 0xFFF0;

struct WindowClass {
    WNDPROC procedure;
    UINT style;
};

struct Desktop {
    std::map<std::string, WindowClass> classes;
    // A list, so that pointers and references to a Window survive when others are added, raised or
    // erased.
    std::list<Window> windows;  // the topmost first
    HWND focus = nullptr;
};

std::list<Window>& Windows() { return The<Desktop>().windows; }

// Gives end() for an unknown handle. The machine lock must be held for as long as the result is
// used.
auto PlaceOf(HWND handle) { return std::ranges::find(Windows(), handle, &Window::handle); }

// Coordinates are 16 bits wide.
RECT PlacedRect(int x, int y, int width, int height) {
    // A width of 40000 becomes 32767 and one of -5 becomes 0. Only position and size are limited,
    // not their sum: x 30000 with width 10000 puts the right edge at 40000.
    const auto limit = [](int value, int least) { return std::clamp(value, least, INT16_MAX); };
    return Offset({0, 0, limit(width, 0), limit(height, 0)}, limit(x, INT16_MIN),
                  limit(y, INT16_MIN));
}

// Changes what is visible, between two drawing batches, and lets the GL driver know.
template <class Change>
bool Rearrange(HWND handle, Change change) {
    // The hardware lock is taken before the machine lock; taking them the other way round
    // elsewhere would risk a deadlock.
    HardwareLockHold hardwareLock;
    MachineLock lock;
    Window* window = FindWindow(handle);
    if (!window) return false;
    // Has to come before the change, so that work already queued is done against the old layout.
    RunQueue();
    // The change may erase the window, as DestroyWindow's does, so the reference must not be used
    // after this.
    change(*window);
    // The visible regions may have changed, so covers are filled again wherever they now show.
    PaintCovers();
    DisownChip();
    return true;
}

template <class Change>
bool Reposition(HWND handle, Change change) {
    // Filled in while the locks are held, but sent once Rearrange has released them. The message
    // points at this local, so a procedure may use it only during the call.
    WINDOWPOS position{};
    const bool exists = Rearrange(handle, [&](Window& window) {
        change(window);
        const RECT& rect = window.rect;
        position = {handle, nullptr, rect.left, rect.top, Width(rect), Height(rect), 0};
    });
    if (exists) SendMessageA(handle, WM_WINDOWPOSCHANGED, 0, reinterpret_cast<LPARAM>(&position));
    return exists;
}

void Raise(const Window& window) {
    // Splicing relinks the list node without copying the window, so the reference passed in stays
    // good.
    Windows().splice(Windows().begin(), Windows(), PlaceOf(window.handle));
}

// If `leaving` has the focus, the topmost other window of this program gets it.
void PassFocusOn(HWND leaving) {
    HWND heir = nullptr;
    {
        // The inner block ends the lock before SetFocus, which sends messages.
        MachineLock lock;
        if (The<Desktop>().focus != leaving) return;
        const auto next = std::ranges::find_if(Windows(), [&](const Window& window) {
            // Hidden windows and covers are passed over. If nothing is left, the heir stays null
            // and no window has the focus.
            return window.handle != leaving && (window.style & WS_VISIBLE) && !window.coverColor;
        });
        if (next != Windows().end()) heir = next->handle;
    }
    SetFocus(heir);
}

// Puts the new window on top. The caller must hold the machine lock, and should keep the handle
// rather than the reference once it lets go.
Window& AddWindow(std::string className, WNDPROC procedure, const RECT& rect) {
    Window& window = Windows().emplace_front();
    window.handle = NewHandle<HWND>();
    window.className = std::move(className);
    window.procedure = procedure;
    window.rect = rect;
    return window;
}

}  // namespace

namespace machine {

Window* FindWindow(HWND handle) {
    const auto place = PlaceOf(handle);
    return place == Windows().end() ? nullptr : &*place;
}

RECT ScreenBounds() {
    const DisplayMode mode = CurrentDisplayMode();
    return {0, 0, mode.width, mode.height};
}

Region VisibleRegion(const Window& window) {
    if (!(window.style & WS_VISIBLE)) return {};
    Region region = Intersect(Region{window.rect}, ScreenBounds());
    // Only windows nearer the top can hide this one, so the walk ends on reaching it. If a visible
    // window above covers its right half, just the left half remains.
    for (const Window& above : Windows()) {
        if (&above == &window) break;
        if (above.style & WS_VISIBLE) region = Subtract(region, above.rect);
    }
    return region;
}

void PaintCovers() {
    // Visible regions of different windows do not overlap, so the order of painting does not
    // matter.
    for (const Window& window : Windows()) {
        if (!window.coverColor) continue;
        for (const RECT& rect : VisibleRegion(window))
            FillPixels(Screen().rows, rect, ScreenMasks().Pack(*window.coverColor));
    }
}

size_t Broadcast(UINT message, WPARAM wParam, LPARAM lParam) {
    // Works on a copy of the handles, because a procedure may create or destroy windows. One
    // destroyed on the way has no procedure any more, so its message does nothing, yet it is still
    // counted.
    const std::vector<HWND> handles = AllWindows();
    for (const HWND handle : handles) SendMessageA(handle, message, wParam, lParam);
    return handles.size();
}

HWND Cover(const RECT& screenRect, COLORREF color) {
    MachineLock lock;
    Window& window = AddWindow(COVER_CLASS, DefWindowProcA, screenRect);
    // The colour must be set before ShowWindow, whose rearranging paints the cover and whose focus
    // rules depend on it.
    window.coverColor = color;
    const HWND handle = window.handle;
    lock.unlock();
    ShowWindow(handle, SW_SHOWNOACTIVATE);
    return handle;
}

std::vector<HWND> AllWindows() {
    MachineLock lock;
    std::vector<HWND> handles;
    for (const Window& window : Windows()) handles.push_back(window.handle);
    return handles;
}

}  // namespace machine

ATOM WINAPI RegisterClassA(const WNDCLASSA* windowClass) {
    if (!windowClass->lpfnWndProc || !windowClass->lpszClassName) return 0;
    MachineLock lock;
    auto& classes = The<Desktop>().classes;
    const WindowClass entry{windowClass->lpfnWndProc, windowClass->style};
    // emplace does not replace: registering a name twice returns 0 and keeps the first class. The
    // atom is the number of classes so far, so the first one gets 1.
    return classes.emplace(windowClass->lpszClassName, entry).second ? classes.size() : 0;
}

HWND WINAPI CreateWindowExA(DWORD, LPCSTR className, LPCSTR, DWORD style, int x, int y, int width,
                            int height, HWND, HMENU, HINSTANCE, LPVOID) {
    // A default x overrides y as well, and a default width overrides the height.
    if (x == CW_USEDEFAULT) x = y = 0;
    if (width == CW_USEDEFAULT) width = DEFAULT_WIDTH, height = DEFAULT_HEIGHT;

    MachineLock lock;
    const WindowClass* windowClass = Find(The<Desktop>().classes, className);
    if (!windowClass) return nullptr;
    Window& window = AddWindow(className, windowClass->procedure, PlacedRect(x, y, width, height));
    // Visibility is held back so that WM_CREATE arrives first, and so that ShowWindow makes the
    // window appear with the repainting that this needs.
    window.style = style & ~WS_VISIBLE;
    window.ownsDc = windowClass->style & CS_OWNDC;
    const HWND handle = window.handle;
    lock.unlock();

    SendMessageA(handle, WM_CREATE, 0, 0);
    if (style & WS_VISIBLE) ShowWindow(handle, SW_SHOW);
    return handle;
}

BOOL WINAPI DestroyWindow(HWND handle) {
    // The focus moves and the two messages go out while the window still exists, since
    // SendMessageA finds no procedure for an erased one.
    PassFocusOn(handle);
    SendMessageA(handle, WM_DESTROY, 0, 0);
    SendMessageA(handle, WM_NCDESTROY, 0, 0);
    return Rearrange(handle, [&](Window&) {
        // The window's device contexts go first, while its handle can still be found.
        DropWindowDcs(handle);
        Windows().erase(PlaceOf(handle));
    });
}

BOOL WINAPI IsWindow(HWND handle) {
    MachineLock lock;
    return FindWindow(handle) != nullptr;
}

BOOL WINAPI ShowWindow(HWND handle, int command) {
    // Hiding and SW_SHOWNOACTIVATE leave the stacking order alone; any other command also raises
    // the window and gives it the focus.
    const bool activate = command != SW_HIDE && command != SW_SHOWNOACTIVATE;
    bool wasVisible = false;
    Reposition(handle, [&](Window& window) {
        wasVisible = window.style & WS_VISIBLE;
        window.style = command == SW_HIDE ? window.style & ~WS_VISIBLE : window.style | WS_VISIBLE;
        if (activate) Raise(window);
    });
    if (activate) SetFocus(handle);
    if (command == SW_HIDE) PassFocusOn(handle);
    return wasVisible;
}

BOOL WINAPI MoveWindow(HWND handle, int x, int y, int width, int height, BOOL) {
    return Reposition(handle,
                      [&](Window& window) { window.rect = PlacedRect(x, y, width, height); });
}

// Changes the stacking order only; the focus stays where it is.
BOOL WINAPI BringWindowToTop(HWND handle) { return Reposition(handle, Raise); }

HWND WINAPI SetFocus(HWND handle) {
    MachineLock lock;
    // Null is accepted and takes the focus from every window; an unknown handle changes nothing.
    if (handle && !FindWindow(handle)) return nullptr;
    const HWND previous = std::exchange(The<Desktop>().focus, handle);
    lock.unlock();
    // The new focus is already recorded when WM_KILLFOCUS arrives. Either handle may be null, in
    // which case SendMessageA finds no procedure and returns 0.
    if (previous != handle) {
        SendMessageA(previous, WM_KILLFOCUS, reinterpret_cast<WPARAM>(handle), 0);
        SendMessageA(handle, WM_SETFOCUS, reinterpret_cast<WPARAM>(previous), 0);
    }
    return previous;
}

HWND WINAPI GetForegroundWindow() {
    MachineLock lock;
    return The<Desktop>().focus;
}

BOOL WINAPI GetWindowRect(HWND handle, LPRECT rect) {
    MachineLock lock;
    const Window* window = FindWindow(handle);
    if (window) *rect = window->rect;
    return window != nullptr;
}

// Windows have no frame here, so the client area is the whole window moved to the origin: {10, 20,
// 110, 70} becomes {0, 0, 100, 50}.
BOOL WINAPI GetClientRect(HWND handle, LPRECT rect) {
    if (!GetWindowRect(handle, rect)) return FALSE;
    *rect = Offset(*rect, -rect->left, -rect->top);
    return TRUE;
}

BOOL WINAPI ClientToScreen(HWND handle, LPPOINT point) {
    RECT rect;
    if (!GetWindowRect(handle, &rect)) return FALSE;
    *point = {point->x + rect.left, point->y + rect.top};
    return TRUE;
}

int WINAPI GetClassNameA(HWND handle, LPSTR name, int capacity) {
    MachineLock lock;
    const Window* window = FindWindow(handle);
    if (!window || capacity < 1) return 0;
    // copy writes no terminator, so one byte is kept back for it. "Cover" with a capacity of 4
    // gives "Cov" and returns 3.
    const size_t length = window->className.copy(name, capacity - 1);
    name[length] = '\0';
    return length;
}

LONG WINAPI GetWindowLongA(HWND handle, int index) {
    MachineLock lock;
    const Window* window = FindWindow(handle);
    if (!window) return 0;
    switch (index) {
        // Needs a LONG as wide as a pointer.
        case GWL_WNDPROC: return reinterpret_cast<LONG>(window->procedure);
        case GWL_STYLE: return window->style;
        case GWL_USERDATA: return window->userData;
        default: return 0;
    }
}

LONG WINAPI SetWindowLongA(HWND handle, int index, LONG value) {
    MachineLock lock;
    const LONG previous = GetWindowLongA(handle, index);
    if (Window* window = FindWindow(handle)) {
        if (index == GWL_WNDPROC) window->procedure = reinterpret_cast<WNDPROC>(value);
        // The visible bit keeps its old value, because a change of visibility has to go through
        // Rearrange to repaint the covers.
        if (index == GWL_STYLE) window->style = (value & ~WS_VISIBLE) | (previous & WS_VISIBLE);
        if (index == GWL_USERDATA) window->userData = value;
    }
    return previous;
}

int WINAPI GetSystemMetrics(int index) {
    const DisplayMode mode = CurrentDisplayMode();
    return index == SM_CXSCREEN ? mode.width : index == SM_CYSCREEN ? mode.height : 0;
}

LRESULT WINAPI DefWindowProcA(HWND handle, UINT message, WPARAM wParam, LPARAM lParam) {
    if (message == WM_CLOSE) DestroyWindow(handle);
    // The mask drops the low four bits, so 0xF142 still counts as SC_SCREENSAVE, 0xF140.
    if (message == WM_SYSCOMMAND && (wParam & SYSTEM_COMMAND_MASK) == SC_SCREENSAVE)
        RunScreenSaver();
    // WM_MOVE and WM_SIZE are sent from here alone, so a procedure that handles
    // WM_WINDOWPOSCHANGED without passing it on gets neither.
    if (message == WM_WINDOWPOSCHANGED && lParam) {
        const auto& position = *reinterpret_cast<const WINDOWPOS*>(lParam);
        SendMessageA(handle, WM_MOVE, 0, MAKELPARAM(position.x, position.y));
        SendMessageA(handle, WM_SIZE, 0, MAKELPARAM(position.cx, position.cy));
    }
    return 0;
}

LRESULT WINAPI CallWindowProcA(WNDPROC procedure, HWND handle, UINT message, WPARAM wParam,
                               LPARAM lParam) {
    return procedure ? procedure(handle, message, wParam, lParam) : 0;
}

LRESULT WINAPI SendMessageA(HWND handle, UINT message, WPARAM wParam, LPARAM lParam) {
    // The procedure is looked up anew for each message, so one replaced through SetWindowLongA
    // takes effect from the next message on. An unknown window yields a null procedure and the
    // answer 0.
    const auto procedure = reinterpret_cast<WNDPROC>(GetWindowLongA(handle, GWL_WNDPROC));
    return CallWindowProcA(procedure, handle, message, wParam, lParam);
}
