// The handles by which the GL runtime names contexts, and each thread's binding to one.
#pragma once

#include <windows.h>

#include "icd/icd.h"

namespace kestrel {

using SetProcTableProc = void(APIENTRY*)(const ProcTable*);

inline constexpr DWORD NO_THREAD = ~DWORD(0);

// Changed only under the driver mutex.
struct ContextHandle {
    ContextHandle* prev;
    ContextHandle* next;
    GLContext* context;
    Visual visual;
    DWORD ownerThread;  // NO_THREAD unless current
    bool resizePending;
    bool suspended;  // still current, but its live table was filled with no-ops
    ULONG id;
    HWND window;
    HWND lastWindow;  // at the bind before this one
    HDC dc;           // of the last bind; of the creation before that
    PIXELFORMATDESCRIPTOR descriptor;
    int pixelFormat;
    SetProcTableProc setProcTable;
    Drawable* drawable;  // while current

    bool current() const { return ownerThread != NO_THREAD; }
    bool heldByThisThread() const { return ownerThread == GetCurrentThreadId(); }
    bool heldByAnotherThread() const { return current() && !heldByThisThread(); }
};

// Heads the list. Its id is 0 and its context the no-context context, whose table does nothing.
extern ContextHandle listHeadHandle;

// All of these under the driver mutex.
void InsertContextHandle(ContextHandle& handle);
void UnlinkContextHandle(ContextHandle& handle);
ContextHandle* FindContextHandle(ULONG id);  // never the list head
ContextHandle* NextHandleForWindow(HWND window, ContextHandle* after);
bool IsDcInUse(HDC dc);
bool CreateContextForHandle(ContextHandle& handle);
void PrepareMakeCurrent(ContextHandle& handle);

inline bool HasDrawableChanged(const ContextHandle& handle) {
    return handle.window != handle.lastWindow;
}

// The calling thread's context. A thread older than the driver gets the no-context context now.
GLContext& EnsureThreadContext();
void BindNoContextToThread();

// At the thread's detach. Nothing can end what the thread left open any more, so its context
// lets go inside glBegin and in feedback or selection mode too, which the GL runtime's release
// refuses.
bool ReleaseEndingThreadContext();

inline bool IsNoContext(const GLContext& ctx) { return &ctx == listHeadHandle.context; }

}  // namespace kestrel
