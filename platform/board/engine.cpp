// Feeds the chip, and shares it.
#include "board/engine.h"

#include <atomic>
#include <chrono>
#include <cstdlib>
#include <deque>
#include <thread>
#include <utility>

#include "board/chip.h"
#include "board/video_memory.h"
#include "common/machine_state.h"

namespace machine {
namespace {

// Runs submitted command words on the chip as late as the queue allows, and guards the chip with a
// lock word shared with its other users. QueueCommands copies a buffer in, RunOldest executes one,
// and RunQueue empties the queue for callers that need the result. The lock word goes from 0 to
// BOTH_LOCK_BITS and back, while the owner beside it tells the next holder whether the chip's
// state is still its own.
constexpr size_t QUEUE_LENGTH = 8;
constexpr uint32_t BOTH_LOCK_BITS = 3;
constexpr int32_t OTHER_PROCESS = 0x7FFFFFF0;
constexpr std::chrono::seconds LONGEST_LOCK_WAIT{30};

bool DiscardsByEnvironment() {
    const char* text = std::getenv("KESTREL_CHIP");
    if (text && *text && std::string_view(text) != "discard")
        Stop("KESTREL_CHIP is \"%s\", not \"discard\"", text);
    return text && *text;
}

// Hardware computes the same whatever the CPU's floating-point state, so the chip runs under an x87
// control word of its own (every exception masked, 64 bits, to nearest), whichever thread's word
// was in force when it was made to run, and hands that word back with nothing pending.
class ChipFloatMode {
public:
    ChipFloatMode() {
        asm volatile("fnstcw %0\n\tfldcw %1" : "=m"(saved_) : "m"(CHIP_WORD) : "memory");
    }
    // Exceptions are cleared before the old word returns, since that word may unmask one that is
    // still pending.
    ~ChipFloatMode() { asm volatile("fnclex\n\tfldcw %0" : : "m"(saved_) : "memory"); }
    ChipFloatMode(const ChipFloatMode&) = delete;
    ChipFloatMode& operator=(const ChipFloatMode&) = delete;

private:
    static constexpr uint16_t CHIP_WORD = 0x037F;
    uint16_t saved_;
};

struct Engine {
    void RunOldest() {
        const ChipFloatMode mode;
        // Popped only after it has run, because Execute is given the words in place.
        chip.Execute(queue.front());
        queue.pop_front();
    }

    Chip chip{Bus()};
    std::deque<CommandWords> queue;
    bool discarding = DiscardsByEnvironment();
    bool suspended = false;
    bool recording = false;
    std::vector<CommandWords> recorded;
};

std::atomic_ref<uint32_t> LockBits() { return std::atomic_ref(SharedHardwareLock().bits); }

void AcquireLockBits() {
    const auto deadline = std::chrono::steady_clock::now() + LONGEST_LOCK_WAIT;
    // A failed exchange writes the bits it found into `seen`, so each round sets it back to 0, the
    // only value it may replace.
    for (uint32_t seen = 0; !LockBits().compare_exchange_strong(seen, BOTH_LOCK_BITS); seen = 0) {
        if (std::chrono::steady_clock::now() > deadline)
            Stop("the hardware lock was never released (its bits are %u)", seen);
        std::this_thread::yield();
    }
}

void ReleaseLockBits() {
    if (LockBits().exchange(0) != BOTH_LOCK_BITS)
        Stop("the hardware lock was released by someone who did not hold it");
}

}  // namespace

HardwareLockHold::HardwareLockHold() { AcquireLockBits(); }

HardwareLockHold::~HardwareLockHold() { ReleaseLockBits(); }

HardwareLock& SharedHardwareLock() {
    static HardwareLock lock{0, OWNER_STATE_LOST};
    return lock;
}

void QueueCommands(std::span<const uint32_t> words) {
    Engine& engine = The<Engine>();
    // Recorded before the test below, so discarded and suspended buffers are recorded too.
    if (engine.recording) engine.recorded.emplace_back(words.begin(), words.end());
    if (engine.discarding || engine.suspended) return;
    // With 8 waiting, the ninth first makes the oldest run.
    if (engine.queue.size() == QUEUE_LENGTH) engine.RunOldest();
    engine.queue.emplace_back(words.begin(), words.end());
}

void RunQueue() {
    Engine& engine = The<Engine>();
    while (!engine.queue.empty()) engine.RunOldest();
}

void SuspendSubmissions(bool suspended) { The<Engine>().suspended = suspended; }

void DisownChip() { SharedHardwareLock().owner = OWNER_STATE_LOST; }

void LoseChipState() {
    // Buffers already queued count on the state that is about to be lost.
    RunQueue();
    The<Engine>().chip.LoseState();
    DisownChip();
}

// The machine lock ends with this function; the hardware lock stays held until
// ReleaseHardwareLock.
void TakeHardwareLock() {
    AcquireLockBits();
    MachineLock lock;
    // A notice of lost state is not this process's to consume.
    const bool noticePending = SharedHardwareLock().owner == OWNER_STATE_LOST;
    // This sets the owner to OWNER_STATE_LOST, so the old value has to be read first, and is
    // replaced below only if no notice was pending.
    LoseChipState();
    if (!noticePending) SharedHardwareLock().owner = OTHER_PROCESS;
}

void ReleaseHardwareLock() { ReleaseLockBits(); }

void UseChipFromAnotherProcess() {
    TakeHardwareLock();
    ReleaseHardwareLock();
}

HardwareLock ReadHardwareLock() { return {LockBits().load(), SharedHardwareLock().owner}; }

void RecordCommands() {
    MachineLock lock;
    The<Engine>().recording = true;
    The<Engine>().recorded.clear();
}

// Empties the record but leaves recording on.
std::vector<CommandWords> TakeCommandBuffers() {
    MachineLock lock;
    return std::exchange(The<Engine>().recorded, {});
}

CommandWords TakeCommandWords() {
    CommandWords words;
    for (const CommandWords& buffer : TakeCommandBuffers())
        words.insert(words.end(), buffer.begin(), buffer.end());
    return words;
}

// Buffers already in the queue still run.
void DiscardCommands(bool discard) {
    MachineLock lock;
    The<Engine>().discarding = discard;
}

bool DiscardsCommands() {
    MachineLock lock;
    return The<Engine>().discarding;
}

}  // namespace machine
