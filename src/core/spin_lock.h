// A lock for short work between threads that share one record. A waiter gives up its time slice
// rather than spin; where each lock stands among the others is said where it is declared.
#pragma once

#include <windows.h>

#include <atomic>

namespace kestrel {

class SpinLockGuard {
public:
    explicit SpinLockGuard(std::atomic_flag& flag) : flag(flag) {
        while (flag.test_and_set(std::memory_order_acquire)) Sleep(0);
    }
    SpinLockGuard(const SpinLockGuard&) = delete;
    ~SpinLockGuard() { flag.clear(std::memory_order_release); }

private:
    std::atomic_flag& flag;
};

}  // namespace kestrel
