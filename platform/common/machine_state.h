// What all parts of the machine share: its one lock, its accounts, injected faults, and stopping.
#pragma once

#include <mutex>

#include "machine.h"

namespace machine {

// Ends the program with a message: for what a real machine would punish with a crash or a hang.
[[noreturn, gnu::format(printf, 1, 2)]] void Stop(const char* format, ...);

// The one object of its type. It is made at first use and never destroyed, so the machine works
// before main and after it.
template <class T>
T& The() {
    static T& instance = *new T;
    return instance;
}

// Guards all of the machine's state. It is never held while a window procedure or the GL driver
// runs, nor while waiting for the hardware lock.
class MachineLock : public std::unique_lock<std::recursive_mutex> {
public:
    MachineLock() : unique_lock(The<std::recursive_mutex>()) {}
};

// The rest needs the machine lock.

Resources& Live();

// Counts the call, and says whether a test wants it to fail.
bool ShouldFail(Call call);
bool ShouldFail(Escape subCode);
bool ShouldAnswerBusy();
bool ShouldAnswerNewBuffer();

// Handles are never reused, so that a stale one is always recognised.
uintptr_t NewHandleValue();

template <class Handle>
Handle NewHandle() {
    return reinterpret_cast<Handle>(NewHandleValue());
}

// The value of `key`, or null.
template <class Map, class Key>
auto* Find(Map& map, const Key& key) {
    const auto entry = map.find(key);
    return entry == map.end() ? nullptr : &entry->second;
}

// The value of the greatest key that is not above `key`, or null.
template <class Map, class Key>
auto* FindAtOrBelow(Map& map, const Key& key) {
    const auto above = map.upper_bound(key);
    return above == map.begin() ? nullptr : &std::prev(above)->second;
}

}  // namespace machine
