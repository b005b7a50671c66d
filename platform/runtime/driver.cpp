// Sends the driver its attach and detach calls, one at a time, as the system's loader does.
#include "runtime/driver.h"

#include <cstdlib>

#include "common/machine_state.h"
#include "runtime/runtime.h"

namespace machine {
namespace {

constexpr ULONG INTERFACE_VERSION = 1;

struct Loader {
    // Recursive, because Driver holds it while it calls Notify, which locks it again.
    std::recursive_mutex mutex;
    const DriverExports exports = FindDriverExports();
    bool attached = false;
};

thread_local bool threadAttached;

// The lock is held throughout DllMain, which keeps the calls one at a time. Until the process is
// attached, thread notices are dropped and give false, so OnThreadEnd sends no detach for a thread
// whose attach the driver never saw.
bool Notify(DWORD reason) {
    Loader& loader = The<Loader>();
    const std::scoped_lock lock(loader.mutex);
    if (!loader.attached && reason != DLL_PROCESS_ATTACH) return false;
    if (reason == DLL_PROCESS_DETACH) loader.attached = false;
    loader.exports.enterThread();
    return loader.exports.DllMain(loader.exports.instance, reason, nullptr);
}

}  // namespace

const DriverExports* Driver() {
    Loader& loader = The<Loader>();
    const std::scoped_lock lock(loader.mutex);
    if (!loader.attached) {
        if (!Notify(DLL_PROCESS_ATTACH)) return nullptr;
        loader.attached = true;
        std::atexit([] { Notify(DLL_PROCESS_DETACH); });
        if (!loader.exports.DrvValidateVersion(INTERFACE_VERSION))
            Stop("the driver refuses version %lu of the interface", INTERFACE_VERSION);
    }
    // Needed at each call, as the caller may be on another thread than the one that attached.
    loader.exports.enterThread();
    return &loader.exports;
}

void BeforeThreadCreation() { Driver(); }

void OnThreadStart() { threadAttached = Notify(DLL_THREAD_ATTACH); }

void OnThreadEnd() {
    // Releases the context while the driver still counts the thread as attached.
    wglMakeCurrent(nullptr, nullptr);
    if (threadAttached) Notify(DLL_THREAD_DETACH);
    ForgetThreadBinding();
}

}  // namespace machine
