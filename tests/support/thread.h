// A thread that the driver hears of: unlike a std::thread, it is attached and detached.
#pragma once

#include <windows.h>

#include <functional>
#include <utility>

namespace test {

// Runs `body` at once; the destructor waits for it.
class Thread {
public:
    explicit Thread(std::function<void()> body)
        : body_(std::move(body)), handle_(CreateThread(nullptr, 0, Run, this, 0, nullptr)) {}
    Thread(const Thread&) = delete;
    Thread& operator=(const Thread&) = delete;

    ~Thread() {
        WaitForSingleObject(handle_, INFINITE);
        CloseHandle(handle_);
    }

private:
    static DWORD WINAPI Run(void* thread) {
        static_cast<Thread*>(thread)->body_();
        return 0;
    }

    std::function<void()> body_;
    HANDLE handle_;
};

inline void RunOnAnotherThread(std::function<void()> body) { Thread thread(std::move(body)); }

}  // namespace test
