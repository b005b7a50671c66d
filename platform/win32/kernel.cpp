// Threads, mutexes and the other small services of the kernel.
#include <strings.h>
#include <unistd.h>

#include <atomic>
#include <chrono>
#include <condition_variable>
#include <map>
#include <memory>
#include <thread>

#include "common/machine_state.h"
#include "runtime/runtime.h"

using namespace machine;

namespace {

// Builds threads and mutexes on one record, Waitable, whose holder field decides whether a wait
// may end. Handles map to shared records, so a running thread or a sleeping waiter keeps its
// record after CloseHandle has dropped the handle. One condition variable serves all objects:
// Release clears the holder and wakes every waiter, and each one tests its own object again. The
// thread id and the last error are kept per thread and need no lock.
constexpr uintptr_t PROGRAM_MODULE = 0x400000;
constexpr intptr_t CURRENT_PROCESS = -1;

// A mutex, or a thread, which is like a mutex that it holds for as long as it runs.
struct Waitable {
    bool isMutex;
    // The id of the holding thread, or 0 when the object is free or the thread has ended.
    DWORD holder = 0;
    // How many successful waits the holder has still to release; it stays 0 for a thread.
    unsigned depth = 0;
};

struct Kernel {
    std::map<HANDLE, std::shared_ptr<Waitable>> objects;
    std::condition_variable_any released;
};

// Zero until the thread has an id: CreateThread's threads set it at their start, others on their
// first GetCurrentThreadId.
thread_local DWORD threadId;
thread_local DWORD lastError;

DWORD NewThreadId() {
    static std::atomic<DWORD> last = 0x100;
    // Atomic because CreateThread gets here without the machine lock. The first id handed out is
    // 0x104.
    return last += 4;
}

HANDLE Open(std::shared_ptr<Waitable> object) {
    MachineLock lock;
    const auto handle = NewHandle<HANDLE>();
    The<Kernel>().objects[handle] = std::move(object);
    ++Live().handles;
    return handle;
}

// Returns a shared pointer rather than a reference, so the object outlives a CloseHandle that
// comes while a waiter sleeps.
std::shared_ptr<Waitable> ObjectOf(HANDLE handle) {
    const auto* object = Find(The<Kernel>().objects, handle);
    return object ? *object : nullptr;
}

void Release(Waitable& object) {
    // ReleaseMutex already holds this lock when it calls, so the lock has to be one that a thread
    // can take again.
    MachineLock lock;
    object.holder = 0;
    The<Kernel>().released.notify_all();
}

}  // namespace

HANDLE WINAPI CreateMutexA(LPSECURITY_ATTRIBUTES, BOOL owned, LPCSTR) {
    const HANDLE mutex = Open(std::make_shared<Waitable>(Waitable{.isMutex = true}));
    // The mutex starts out free and is taken by an ordinary wait, which sets its depth to 1 for
    // the matching ReleaseMutex.
    if (owned) WaitForSingleObject(mutex, INFINITE);
    return mutex;
}

BOOL WINAPI ReleaseMutex(HANDLE handle) {
    MachineLock lock;
    const auto mutex = ObjectOf(handle);
    if (!mutex || !mutex->isMutex) return FALSE;
    if (mutex->holder != GetCurrentThreadId())
        Stop("ReleaseMutex by a thread that does not hold the mutex");
    // After two waits by one thread the depth is 2: the first release only lowers it to 1, the
    // second frees the mutex and wakes the waiters.
    if (--mutex->depth == 0) Release(*mutex);
    return TRUE;
}

HANDLE WINAPI CreateThread(LPSECURITY_ATTRIBUTES, SIZE_T, LPTHREAD_START_ROUTINE routine,
                           LPVOID parameter, DWORD flags, LPDWORD newThreadId) {
    if (flags != 0) return nullptr;
    const DWORD id = NewThreadId();
    if (newThreadId) *newThreadId = id;
    // The holder is set before the thread starts, so a wait on the new handle cannot end early.
    const auto thread = std::make_shared<Waitable>(Waitable{.isMutex = false, .holder = id});
    BeforeThreadCreation();
    std::thread([=] {
        threadId = id;
        OnThreadStart();
        routine(parameter);
        OnThreadEnd();
        // Comes last, so that whoever waits for the thread wakes only after OnThreadEnd has run.
        // The captured pointer keeps the record alive until then.
        Release(*thread);
    }).detach();
    return Open(thread);
}

DWORD WINAPI WaitForSingleObject(HANDLE handle, DWORD milliseconds) {
    MachineLock lock;
    const auto object = ObjectOf(handle);
    if (!object) return WAIT_FAILED;

    const DWORD self = GetCurrentThreadId();
    const auto ready = [&] {
        return object->holder == 0 || (object->isMutex && object->holder == self);
    };
    auto& released = The<Kernel>().released;
    // Both waits give up the lock while asleep, or no other thread could release the object. With
    // 0 milliseconds this amounts to a single test of the condition.
    if (milliseconds == INFINITE)
        released.wait(lock, ready);
    else if (!released.wait_for(lock, std::chrono::milliseconds(milliseconds), ready))
        return WAIT_TIMEOUT;

    // A finished thread is not taken over, so its holder stays 0 and every later wait on it
    // succeeds at once.
    if (object->isMutex) {
        object->holder = self;
        ++object->depth;
    }
    return WAIT_OBJECT_0;
}

BOOL WINAPI CloseHandle(HANDLE handle) {
    if (!handle) return FALSE;
    MachineLock lock;
    if (!The<Kernel>().objects.erase(handle)) Stop("CloseHandle of %p, which is not open", handle);
    --Live().handles;
    return TRUE;
}

void WINAPI Sleep(DWORD milliseconds) {
    if (milliseconds == 0) return std::this_thread::yield();
    std::this_thread::sleep_for(std::chrono::milliseconds(milliseconds));
}

DWORD WINAPI GetTickCount() {
    // The count is cut to 32 bits and wraps after about 49.7 days, so callers should compare
    // differences.
    return std::chrono::steady_clock::now().time_since_epoch() / std::chrono::milliseconds(1);
}

HANDLE WINAPI GetCurrentProcess() { return reinterpret_cast<HANDLE>(CURRENT_PROCESS); }

DWORD WINAPI GetCurrentProcessId() { return getpid(); }

DWORD WINAPI GetCurrentThreadId() {
    if (threadId == 0) threadId = NewThreadId();
    return threadId;
}

DWORD WINAPI GetLastError() { return lastError; }

void WINAPI SetLastError(DWORD error) { lastError = error; }

HMODULE WINAPI GetModuleHandleA(LPCSTR name) {
    return name ? nullptr : reinterpret_cast<HMODULE>(PROGRAM_MODULE);
}

int WINAPI lstrcmpA(LPCSTR left, LPCSTR right) { return strcmp(left, right); }

int WINAPI lstrcmpiA(LPCSTR left, LPCSTR right) { return strcasecmp(left, right); }
