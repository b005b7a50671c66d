// The window procedure by which the driver follows moves, focus, display modes and screen savers.
#include "core/float_mode.h"
#include "icd/context_handle.h"
#include "icd/drawable.h"
#include "icd/drawable_buffers.h"

namespace kestrel {

constinit std::atomic<bool> surfacesUsable = true;

namespace {

// Windows with either of these style bits are left alone.
constexpr LONG UNTRACKED_STYLES = 0xC0;

// The system keeps the low bits of a system command for itself.
constexpr WPARAM SYSTEM_COMMAND_MASK = 0xFFF0;

// Calls visit(handle) for the window's context if it is current on this thread. A context is only
// ever touched by its own thread, so any other is left a note for its next bind.
template <class Visit>
void ForOwnHandle(HWND window, Visit visit) {
    for (ContextHandle* handle = nullptr; (handle = NextHandleForWindow(window, handle));) {
        if (handle->heldByThisThread())
            visit(*handle);
        else
            handle->resizePending = true;
    }
}

void SetFocusFlag(Drawable& drawable, bool unfocused) {
    drawable.flags = (drawable.flags & ~DEVICE_UNFOCUSED) | (unfocused ? +DEVICE_UNFOCUSED : 0);
    ForOwnHandle(drawable.window, [=](ContextHandle& handle) {
        handle.context->toggleDeviceFlag(*handle.context, DEVICE_UNFOCUSED, unfocused);
    });
}

void RecoverSurfaces(ContextHandle& handle) {
    PrepareDrawable(*handle.drawable);
    ResizeDrawable(handle);
    deviceProcs.queryDriver(*handle.context);
}

void HandleMessage(Drawable& drawable, UINT message, WPARAM wParam, LPARAM lParam) {
    const HWND window = drawable.window;
    switch (message) {
        case WM_DESTROY:
            // While the DC can still carry escapes, and the pixels are still the window's.
            ForOwnHandle(window, ResizeDrawable);
            DestroyWindowDrawables(window);
            ForOwnHandle(window, [](ContextHandle& handle) {
                handle.drawable->core.checkMoved(*handle.context, handle.drawable->core);
            });
            break;
        case WM_SETFOCUS:
        case WM_KILLFOCUS: SetFocusFlag(drawable, message == WM_KILLFOCUS); break;
        case WM_WINDOWPOSCHANGED: ForOwnHandle(window, ResizeDrawable); break;
        case WM_DISPLAYCHANGE:
            if (drawable.mode == DisplayMode{LOWORD(lParam), HIWORD(lParam), int(wParam)}) break;
            deviceProcs.invalidatePixelFormats();
            ForOwnHandle(window, RecoverSurfaces);
            break;
        case WM_NCPAINT:
            if (!surfacesUsable.exchange(true)) ForOwnHandle(window, RecoverSurfaces);
            break;
    }
}

// A saver starts only once the command reaches DefWindowProcA, and an application may keep it from
// there. One that starts later than the command returns is found by the surface locks instead, as a
// lost surface while the saver's desktop exists.
bool AsksForScreenSaver(UINT message, WPARAM wParam) {
    return message == WM_SYSCOMMAND && (wParam & SYSTEM_COMMAND_MASK) == SC_SCREENSAVE;
}

LRESULT CALLBACK DriverWindowProc(HWND window, UINT message, WPARAM wParam, LPARAM lParam) {
    WNDPROC next = DefWindowProcA;
    {
        const FloatModeScope scope;  // not over the application's own procedure
        EnsureThreadContext();
        DriverMutexLock lock;
        if (Drawable* drawable = FindDrawable(nullptr, window)) {
            next = drawable->savedWindowProc;
            HandleMessage(*drawable, message, wParam, lParam);
        }
    }
    const LRESULT result = CallWindowProcA(next, window, message, wParam, lParam);
    if (AsksForScreenSaver(message, wParam) && ProbeScreenSaverDesktop()) surfacesUsable = false;
    return result;
}

}  // namespace

void SubclassWindow(Drawable& drawable) {
    const HWND window = drawable.window;
    if (drawable.savedWindowProc || GetWindowLongA(window, GWL_STYLE) & UNTRACKED_STYLES) return;
    drawable.savedWindowProc = reinterpret_cast<WNDPROC>(GetWindowLongPtrA(window, GWLP_WNDPROC));
    if (drawable.savedWindowProc)
        SetWindowLongPtrA(window, GWLP_WNDPROC, reinterpret_cast<LONG>(DriverWindowProc));
}

bool IsScreenSaverWindow(HWND window) {
    char name[256];
    if (!window || !GetClassNameA(window, name, sizeof name)) return false;
    return !lstrcmpA(name, "ScreenSaverClass") || !lstrcmpA(name, "WindowsScreenSaverClass");
}

bool ProbeScreenSaverDesktop() {
    if (const HDESK desktop = OpenDesktopA("screen-saver", 0, FALSE, MAXIMUM_ALLOWED))
        CloseDesktop(desktop);
    else if (GetLastError() != ERROR_ACCESS_DENIED)
        return false;
    Sleep(0);
    return true;
}

}  // namespace kestrel
