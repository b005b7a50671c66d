// The machine's accounts and injected faults.
#include "common/machine_state.h"

#include <algorithm>
#include <cstdarg>
#include <cstdio>
#include <cstdlib>
#include <map>

namespace machine {
namespace {

// Counts the calls of one kind and picks out those that are to go wrong.
class Trigger {
public:
    // The nth call counts from the calls already made. After 5 calls, Arm(2, 3) sets first_ to 7,
    // so calls 7, 8 and 9 fire. Arming again replaces what was left of the earlier order.
    void Arm(unsigned nth, unsigned times) {
        first_ = calls_ + nth;
        remaining_ = times;
    }
    void Disarm() { remaining_ = 0; }
    bool Armed() const { return remaining_ != 0; }
    unsigned Calls() const { return calls_; }

    // The call is counted before anything is tested, so the count also covers calls made while the
    // trigger is disarmed.
    bool Fires() {
        if (++calls_ < first_ || remaining_ == 0) return false;
        // ALWAYS is not used up; such a trigger stays armed until Disarm.
        if (remaining_ != ALWAYS) --remaining_;
        return true;
    }

private:
    unsigned calls_ = 0;
    unsigned first_ = 0;
    unsigned remaining_ = 0;
};

// The maps get an entry when a key is first asked for, and a fresh Trigger has counted nothing and
// is disarmed.
struct Faults {
    std::map<Call, Trigger> calls;
    std::map<Escape, Trigger> escapes;
    Trigger busy;
    Trigger newBuffer;
    // Grows only through CountInjection, so busy and new-buffer answers are not in it.
    unsigned injected = 0;
};

bool CountInjection(bool fired) {
    The<Faults>().injected += fired;
    return fired;
}

}  // namespace

void Stop(const char* format, ...) {
    va_list arguments;
    va_start(arguments, format);
    std::fputs("machine: ", stderr);
    std::vfprintf(stderr, format, arguments);
    std::fputc('\n', stderr);
    va_end(arguments);
    std::abort();
}

Resources& Live() {
    static Resources live;
    return live;
}

// The first value handed out is 0x10004, and each later one is 4 higher.
uintptr_t NewHandleValue() {
    static uintptr_t last = 0x10000;
    return last += 4;
}

bool ShouldFail(Call call) { return CountInjection(The<Faults>().calls[call].Fires()); }

bool ShouldFail(Escape subCode) {
    // Fired into a variable first, because || would skip it when the sub-code's own trigger fires,
    // and the count of all escapes would fall behind. If both fire, each uses up one of its times,
    // but one injection is counted.
    const bool anyEscape = The<Faults>().calls[Call::ESCAPE].Fires();
    return CountInjection(The<Faults>().escapes[subCode].Fires() || anyEscape);
}

bool ShouldAnswerBusy() { return The<Faults>().busy.Fires(); }

bool ShouldAnswerNewBuffer() { return The<Faults>().newBuffer.Fires(); }

void Fail(Call call, unsigned nth, unsigned times) {
    MachineLock lock;
    The<Faults>().calls[call].Arm(nth, times);
}

void FailEscape(Escape subCode, unsigned nth, unsigned times) {
    MachineLock lock;
    The<Faults>().escapes[subCode].Arm(nth, times);
}

// Armed from the next request on; a count of 0 withdraws an earlier order.
void AnswerBusy(unsigned times) {
    MachineLock lock;
    The<Faults>().busy.Arm(1, times);
}

void AnswerNewBuffer(unsigned times) {
    MachineLock lock;
    The<Faults>().newBuffer.Arm(1, times);
}

// Disarming keeps the counts, so CallCount and EscapeCount carry on from where they were.
void StopFailing() {
    MachineLock lock;
    Faults& faults = The<Faults>();
    for (auto& [call, trigger] : faults.calls) trigger.Disarm();
    for (auto& [subCode, trigger] : faults.escapes) trigger.Disarm();
    faults.busy.Disarm();
    faults.newBuffer.Disarm();
}

bool FaultsPending() {
    MachineLock lock;
    const Faults& faults = The<Faults>();
    const auto armed = [](const auto& entry) { return entry.second.Armed(); };
    return std::ranges::any_of(faults.calls, armed) || std::ranges::any_of(faults.escapes, armed) ||
           faults.busy.Armed() || faults.newBuffer.Armed();
}

unsigned CallCount(Call call) {
    MachineLock lock;
    // Asking for a call that was never made adds its entry, which reads 0.
    return The<Faults>().calls[call].Calls();
}

unsigned EscapeCount(Escape subCode) {
    MachineLock lock;
    return The<Faults>().escapes[subCode].Calls();
}

unsigned FailuresInjected() {
    MachineLock lock;
    return The<Faults>().injected;
}

// Returns a copy made under the lock, so the figures belong to one moment and do not change in the
// caller's hands.
Resources LiveResources() {
    MachineLock lock;
    return Live();
}

std::ostream& operator<<(std::ostream& out, const Resources& live) {
    return out << live.blocks << " blocks of " << live.blockBytes << " bytes, " << live.surfaces
               << " surfaces, " << live.surfaceLocks << " surface locks, " << live.directDrawObjects
               << " DirectDraw objects, " << live.gdiObjects << " GDI objects, " << live.handles
               << " handles, " << live.channels << " channels, " << live.registrations
               << " registrations, " << live.driverHandles << " driver handles, "
               << live.commandBuffers << " command buffers";
}

}  // namespace machine
