// The chip with its queue of submitted buffers, and the hardware lock that its users share.
#pragma once

#include <cstdint>
#include <span>

#include "board/escapes.h"

namespace machine {

// Holds the hardware lock for the display driver. Take it before the machine lock.
class HardwareLockHold {
public:
    HardwareLockHold();
    ~HardwareLockHold();
    HardwareLockHold(const HardwareLockHold&) = delete;
    HardwareLockHold& operator=(const HardwareLockHold&) = delete;
};

// The rest needs the machine lock.

HardwareLock& SharedHardwareLock();

// The words run as late as they may: when the queue is full, or at the next RunQueue. That way a
// missing wait shows as wrong pixels.
void QueueCommands(std::span<const uint32_t> words);
void RunQueue();

// After a change of mode, buffers in the making name surfaces that are gone. They are dropped until
// the program has noticed, which it shows by creating a primary surface.
void SuspendSubmissions(bool suspended);

// Makes the next holder of the hardware lock look at its window again and send all of its state.
void DisownChip();
void LoseChipState();

}  // namespace machine
