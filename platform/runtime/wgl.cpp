// Rendering contexts as applications know them, and SwapBuffers.
#include <map>
#include <optional>

#include "board/display_driver.h"
#include "common/machine_state.h"
#include "runtime/dispatch.h"
#include "runtime/driver.h"
#include "runtime/runtime.h"
#include "win32/display.h"
#include "win32/user.h"

using namespace machine;

namespace {

// The entry that all threads share for one handle, read and changed under MachineLock. A thread of
// 0 means that the context is current nowhere.
struct Context {
    ULONG id;  // the driver's
    int pixelFormat;
    DWORD thread = 0;  // on which it is current
};

using Contexts = std::map<HGLRC, Context>;

struct Binding {
    HGLRC context;
    HDC dc;
    HWND window;
};

// Belongs to the calling thread alone, so it is read without a lock.
thread_local Binding current;

// Returns a copy, so that callers can go on to call the driver after the lock is dropped.
std::optional<Context> FindContext(HGLRC handle) {
    MachineLock lock;
    const Context* context = Find(The<Contexts>(), handle);
    return context ? std::optional(*context) : std::nullopt;
}

bool IsCurrentElsewhere(const Context& context) {
    return context.thread != 0 && context.thread != GetCurrentThreadId();
}

void Bind(const Binding& binding, const DispatchTable* table) {
    MachineLock lock;
    // The old context is cleared before the new one is marked. When both are the same, the other
    // order would leave it with thread 0, and another thread could take it.
    if (Context* old = Find(The<Contexts>(), current.context)) old->thread = 0;
    if (Context* context = Find(The<Contexts>(), binding.context))
        context->thread = GetCurrentThreadId();
    current = binding;
    DispatchThrough(table);
}

bool ReleaseCurrent() {
    if (!current.context) return true;
    // If the driver refuses, the binding and the dispatch table stay as they were.
    if (!Driver()->DrvReleaseContext(FindContext(current.context)->id)) return false;
    Bind({}, nullptr);
    return true;
}

// The driver passes the source of what it has just copied into the live table, through which the
// thread dispatches already.
void APIENTRY SetProcTable(const DispatchTable*) {}

}  // namespace

// Does not ask the driver, but clears the context's thread, so that another thread can make it
// current or delete it.
void machine::ForgetThreadBinding() { Bind({}, nullptr); }

HGLRC WINAPI wglCreateContext(HDC dc) {
    const DriverExports* driver = Driver();
    const ULONG id = driver ? driver->DrvCreateContext(dc) : 0;
    // The driver reports failure with an id of 0, and then no handle is made.
    if (id == 0) return nullptr;
    MachineLock lock;
    return The<Contexts>()
        .emplace(NewHandle<HGLRC>(), Context{id, GetPixelFormat(dc)})
        .first->first;
}

BOOL WINAPI wglDeleteContext(HGLRC handle) {
    const std::optional<Context> context = FindContext(handle);
    if (!context || IsCurrentElsewhere(*context)) return FALSE;
    // A context that refuses to be released (inside glBegin, say) can still be deleted.
    if (handle == current.context) ReleaseCurrent();
    if (!Driver()->DrvDeleteContext(context->id)) return FALSE;
    // Still bound here only if the release was refused. The thread must then stop dispatching
    // through the table of a context that is gone.
    if (handle == current.context) Bind({}, nullptr);
    MachineLock lock;
    The<Contexts>().erase(handle);
    return TRUE;
}

BOOL WINAPI wglMakeCurrent(HDC dc, HGLRC handle) {
    if (!handle) return ReleaseCurrent();
    const std::optional<Context> context = FindContext(handle);
    if (!context || IsCurrentElsewhere(*context) || GetPixelFormat(dc) != context->pixelFormat)
        return FALSE;
    // Binding the same context and dc again needs no release. Otherwise the old context goes
    // first, so if DrvSetContext then fails, the thread is left with none.
    if ((handle != current.context || dc != current.dc) && !ReleaseCurrent()) return FALSE;

    const DispatchTable* table = Driver()->DrvSetContext(dc, context->id, SetProcTable);
    if (!table) return FALSE;
    // The gl* procedures jump through fixed offsets in the table, so its entries must be the ones
    // that DispatchTable declares.
    if (table->count != DISPATCH_ENTRIES) Stop("the driver's table has %d entries", table->count);
    Bind({handle, dc, WindowFromDC(dc)}, table);
    return TRUE;
}

BOOL WINAPI wglShareLists(HGLRC source, HGLRC adopter) {
    const std::optional<Context> from = FindContext(source), to = FindContext(adopter);
    return from && to && Driver()->DrvShareLists(from->id, to->id);
}

BOOL WINAPI wglCopyContext(HGLRC source, HGLRC destination, UINT mask) {
    const std::optional<Context> from = FindContext(source), to = FindContext(destination);
    return from && to && Driver()->DrvCopyContext(from->id, to->id, mask);
}

HGLRC WINAPI wglGetCurrentContext() { return current.context; }

HDC WINAPI wglGetCurrentDC() { return current.dc; }

PROC WINAPI wglGetProcAddress(LPCSTR name) {
    const DriverExports* driver = Driver();
    return driver && name ? driver->DrvGetProcAddress(name) : nullptr;
}

BOOL WINAPI SwapBuffers(HDC dc) {
    PIXELFORMATDESCRIPTOR format;
    if (!DescribePixelFormat(dc, GetPixelFormat(dc), sizeof format, &format)) return FALSE;
    const HWND handle = WindowFromDC(dc);
    // Lets the thread's drawing to this window finish before it is shown. Without the test for
    // null, a thread with no context would match a dc that has no window.
    if (handle && handle == current.window) glFinish();
    // With a single buffer there is nothing to swap, which counts as success.
    if (!(format.dwFlags & PFD_DOUBLEBUFFER)) return TRUE;

    MachineLock lock;
    const Window* window = FindWindow(handle);
    if (!window) return FALSE;
    // While the screen saver runs the visible region is passed as empty, whatever the window's
    // position.
    return Present(handle, window->rect,
                   Display().screenSaverRuns ? Region{} : VisibleRegion(*window));
}
