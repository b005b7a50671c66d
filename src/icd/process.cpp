// The driver's life in a process: attachment of the process and its threads, and the driver mutex.
#include "core/float_mode.h"
#include "icd/context_handle.h"
#include "icd/os_services.h"
#include "icd/proc_tables.h"

namespace kestrel {

constinit std::atomic<int> attachedThreadCount = 0;

namespace {

HANDLE driverMutex;

// A Win32 mutex may be taken again by the thread that owns it, so locks nest, and each needs its
// own release.
void LockDriverMutex() { WaitForSingleObject(driverMutex, INFINITE); }
void UnlockDriverMutex() { ReleaseMutex(driverMutex); }

void CloseDriverMutex() {
    CloseHandle(driverMutex);
    // Null tells DetachProcess that there is nothing left to close, as after a failed attachment.
    driverMutex = nullptr;
}

// A device layer may leave a hook null, which counts as success.
bool RunHook(bool (*hook)()) { return !hook || hook(); }

// It lives until the process ends.
bool CreateNoContext() {
    DriverMutexLock lock;
    GLContext* ctx = deviceProcs.createContext(OsInterfaceFor(nullptr), Visual{});
    if (!ctx) return false;
    // The context was created with a null handle, and now gets the list head, so that code reading
    // ctx.os.handle works without a real context too.
    ctx->os.handle = &listHeadHandle;
    listHeadHandle.context = ctx;
    // Has to precede the table, which is installed through CurrentContext().
    BindNoContextToThread();
    InstallNoContextTable();
    return true;
}

bool AttachProcess() {
    attachedThreadCount++;
    // Comes before CreateNoContext, which already takes the mutex.
    driverMutex = CreateMutexA(nullptr, FALSE, nullptr);
    if (!driverMutex) return false;
    if (CreateNoContext() && RunHook(deviceProcs.processAttach)) return true;
    CloseDriverMutex();
    return false;
}

bool DetachProcess() {
    attachedThreadCount--;
    // If the hook fails, the mutex stays open.
    if (!RunHook(deviceProcs.processDetach)) return false;
    if (driverMutex) CloseDriverMutex();
    return true;
}

}  // namespace

DriverMutexLock::DriverMutexLock() { LockDriverMutex(); }
DriverMutexLock::~DriverMutexLock() { UnlockDriverMutex(); }

extern "C" BOOL WINAPI DllMain(HINSTANCE, DWORD reason, LPVOID) {
    const FloatModeScope scope;
    switch (reason) {
        case DLL_PROCESS_ATTACH: return AttachProcess();
        case DLL_PROCESS_DETACH: return DetachProcess();
        case DLL_THREAD_ATTACH:
            attachedThreadCount++;
            // A new thread starts on the shared no-context context, before the device layer's hook
            // runs.
            BindNoContextToThread();
            return RunHook(deviceProcs.threadAttach);
        case DLL_THREAD_DETACH: attachedThreadCount--; return RunHook(deviceProcs.threadDetach);
        default: return TRUE;
    }
}

}  // namespace kestrel
