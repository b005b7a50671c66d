// The entry points that the GL runtime calls. Each reports failure by 0, and changes nothing then.
// Those that do more than answer run under the driver's x87 control word.
#include "core/float_mode.h"
#include "geometry/geometry.h"
#include "icd/context_handle.h"
#include "icd/context_lifecycle.h"
#include "icd/drawable.h"
#include "icd/os_services.h"
#include "icd/proc_tables.h"

namespace kestrel {
namespace {

// This is the highest interface version accepted by DrvValidateVersion, so versions 0 and 1 pass
// and 2 is refused.
constexpr ULONG DRIVER_VERSION = 1;

// Changed only under the driver mutex. Ids start at 1, because 0 means failure from
// DrvCreateContext and "no context" to DrvSetContext.
ULONG lastHandleId;

bool IsWindowDc(HDC dc) { return GetObjectType(dc) == OBJ_DC; }

// Ends the binding of the calling thread's context, once the context has let go of its drawable.
void Unbind(ContextHandle& handle) {
    // The drawable has to be released while the handle still points to it.
    ReleaseDrawable(*handle.drawable);
    handle.drawable = nullptr;
    handle.window = nullptr;
    handle.ownerThread = NO_THREAD;
    BindNoContextToThread();
}

// The caller holds the driver mutex. A thread with nothing bound counts as success, and a refusal
// by loseCurrent leaves the binding as it was.
bool ReleaseThreadContext() {
    GLContext& ctx = EnsureThreadContext();
    if (IsNoContext(ctx)) return true;
    if (!ctx.loseCurrent(ctx)) return false;
    Unbind(*ctx.os.handle);
    return true;
}

// Makes the handle's context current on the calling thread, under the caller's mutex. All that can
// fail comes before the first change to the handle.
bool Bind(ContextHandle& handle, HDC dc, HWND window, SetProcTableProc setProcTable) {
    // Before a drawable is made, which would take its buffers from the wrong format.
    if (handle.heldByAnotherThread() || GetPixelFormat(dc) != handle.pixelFormat) return false;
    // The drawable is obtained before the old context is let go, so that a failure here leaves the
    // thread with the context it had.
    Drawable* drawable = FindOrCreateDrawable(dc, window, handle.visual, handle.pixelFormat);
    if (!drawable || !ReleaseThreadContext()) return false;

    drawable->referenceCount++;
    handle.drawable = drawable;
    handle.window = window;
    handle.dc = dc;
    handle.setProcTable = setProcTable;
    handle.ownerThread = GetCurrentThreadId();
    handle.suspended = false;
    PrepareMakeCurrent(handle);
    handle.context->makeCurrent(*handle.context, drawable->flags);
    // A new handle starts with resizePending set, so its first binding can size the buffers.
    if (handle.resizePending) ResizeDrawable(handle);
    handle.lastWindow = window;
    return true;
}

}  // namespace

// Takes the mutex itself, since ReleaseThreadContext leaves that to its callers. Open drawing is
// abandoned first, before loseCurrent is asked to let go.
bool ReleaseEndingThreadContext() {
    DriverMutexLock lock;
    GLContext& ctx = EnsureThreadContext();
    if (!IsNoContext(ctx)) AbandonOpenDrawing(ctx);
    return ReleaseThreadContext();
}

extern "C" {

ULONG APIENTRY DrvCreateLayerContext(HDC dc, int layer) {
    const FloatModeScope scope;
    if (layer != 0) return 0;
    EnsureThreadContext();
    const int pixelFormat = GetPixelFormat(dc);
    PIXELFORMATDESCRIPTOR descriptor;
    if (!pixelFormat || !DescribePixelFormat(dc, pixelFormat, sizeof descriptor, &descriptor))
        return 0;
    descriptor.iLayerType = PFD_MAIN_PLANE;

    // The record is zero-filled, so the drawable and the context start null and the handle starts
    // unsuspended.
    ContextHandle* handle = AllocateRecord<ContextHandle>();
    if (!handle) return 0;
    handle->descriptor = descriptor;
    handle->pixelFormat = pixelFormat;
    handle->ownerThread = NO_THREAD;
    handle->resizePending = true;
    handle->window = handle->lastWindow = WindowFromDC(dc);
    handle->dc = dc;

    DriverMutexLock lock;
    if (!CreateContextForHandle(*handle)) {
        // The handle is not in the list yet, so freeing the block is enough.
        FreeBlock(handle);
        return 0;
    }
    // An id is used up only once the context exists.
    handle->id = ++lastHandleId;
    InsertContextHandle(*handle);
    return handle->id;
}

ULONG APIENTRY DrvCreateContext(HDC dc) { return DrvCreateLayerContext(dc, 0); }

const ProcTable* APIENTRY DrvSetContext(HDC dc, ULONG id, SetProcTableProc setProcTable) {
    const FloatModeScope scope;
    GLContext& current = EnsureThreadContext();
    const bool memoryDc = GetObjectType(dc) == OBJ_MEMDC;
    if (!memoryDc && !IsWindowDc(dc)) return nullptr;
    const HWND window = memoryDc ? nullptr : WindowFromDC(dc);

    DriverMutexLock lock;
    if (id == 0) {
        listHeadHandle.setProcTable = setProcTable;
        // Id 0 suspends the context instead of releasing it: drawable and owner thread stay, and
        // only the live table turns into no-ops. Selecting the same context, DC and window again
        // is then cheap.
        current.os.handle->suspended = true;
        if (!IsNoContext(current)) InstallNoContextTable();
        return CurrentProcTable();
    }

    ContextHandle* handle = FindContextHandle(id);
    if (!handle || (!memoryDc && !window)) return nullptr;
    // The order of the tests matters: an unbound handle has a null drawable, and the first test
    // keeps it from being read, because such a handle's context is not the current one.
    if (handle->context != &current || handle->dc != dc || handle->drawable->window != window)
        return Bind(*handle, dc, window, setProcTable) ? CurrentProcTable() : nullptr;

    // Puts back the tables that the suspension replaced. The immediate table comes first, because
    // the compile table is laid over it when a list is still open.
    if (handle->suspended) {
        handle->suspended = false;
        InstallImmediateTable(current);
        InstallCompileTable(current);
    }
    return CurrentProcTable();
}

// The id is ignored: what is released is whatever context the calling thread has.
BOOL APIENTRY DrvReleaseContext(ULONG) {
    const FloatModeScope scope;
    DriverMutexLock lock;
    return ReleaseThreadContext();
}

BOOL APIENTRY DrvDeleteContext(ULONG id) {
    const FloatModeScope scope;
    EnsureThreadContext();
    DriverMutexLock lock;
    ContextHandle* handle = FindContextHandle(id);
    if (!handle || handle->heldByAnotherThread()) return FALSE;
    // Leaves the drawable directly rather than through ReleaseThreadContext, where loseCurrent
    // could refuse and stop the deletion.
    if (handle->current()) {
        LeaveDrawable(*handle->context);
        Unbind(*handle);
    }
    // The handle's DC and context are still read in these steps, so its block is freed last.
    UnlinkContextHandle(*handle);
    FreeUnusedDrawables(handle->dc);
    handle->context->destroy(*handle->context);
    FreeBlock(handle);
    return TRUE;
}

BOOL APIENTRY DrvShareLists(ULONG sourceId, ULONG adopterId) {
    const FloatModeScope scope;
    EnsureThreadContext();
    DriverMutexLock lock;
    ContextHandle* source = FindContextHandle(sourceId);
    ContextHandle* adopter = FindContextHandle(adopterId);
    // The core takes the adopter first, the reverse of this entry point's order.
    return source && adopter && source->context->shareLists(*adopter->context, *source->context);
}

BOOL APIENTRY DrvCopyContext(ULONG, ULONG, UINT) { return FALSE; }

// There are no layer planes.
BOOL APIENTRY DrvDescribeLayerPlane(HDC, int, int, UINT, LPLAYERPLANEDESCRIPTOR) { return TRUE; }
int APIENTRY DrvGetLayerPaletteEntries(HDC dc, int, int, int, COLORREF*) { return IsWindowDc(dc); }
BOOL APIENTRY DrvRealizeLayerPalette(HDC dc, int, BOOL) { return IsWindowDc(dc); }
int APIENTRY DrvSetLayerPaletteEntries(HDC, int, int, int, const COLORREF*) { return 0; }

PROC APIENTRY DrvGetProcAddress(LPCSTR name) { return LookupExtensionProc(name); }

BOOL APIENTRY DrvValidateVersion(ULONG version) { return version <= DRIVER_VERSION; }

}  // extern "C"

}  // namespace kestrel
