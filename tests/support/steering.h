// What tests steer on the simulated machine, as one value. Every test program checks that a test
// leaves the machine as it found it, so that no test depends on those that ran before it.
#pragma once

#include <gtest/gtest.h>
#include <windows.h>

#include <map>
#include <ostream>
#include <string>
#include <vector>

#include "machine.h"

namespace test {

struct Steering {
    machine::DisplayMode displayMode;
    unsigned videoMemoryBytes;
    unsigned nonLocalMemoryBytes;
    bool faultsPending;
    bool screenSaverRuns;
    bool discardsCommands;
    unsigned commandBufferWords;
    std::map<std::string, std::string> registry;
    std::vector<HWND> windows;  // covers included

    bool operator==(const Steering&) const = default;
};

Steering ReadSteering();
// Undoes what was changed since `earlier` was read, the way a test would: windows that were made
// since are destroyed and a mode change is announced to those that remain.
void Restore(const Steering& earlier);
std::ostream& operator<<(std::ostream& out, const Steering& steering);

// Puts the machine back at the end of its scope: for a test that steers it.
class SteeringGuard {
public:
    SteeringGuard() : before_(ReadSteering()) {}
    ~SteeringGuard() { Restore(before_); }
    SteeringGuard(const SteeringGuard&) = delete;
    SteeringGuard& operator=(const SteeringGuard&) = delete;

private:
    Steering before_;
};

// Fails the test that is ending if it left the machine otherwise than it found it, and puts the
// machine back for the next one.
class SteeringWatch : public testing::EmptyTestEventListener {
    void OnTestStart(const testing::TestInfo&) override { before_ = ReadSteering(); }
    void OnTestEnd(const testing::TestInfo&) override;

    Steering before_{};
};

}  // namespace test
