// The simulated Kestrel chip: it decodes command words and draws into video memory.
#pragma once

#include <cstdint>
#include <memory>
#include <span>

#include "board/chip_bus.h"

namespace machine {

class Chip {
public:
    explicit Chip(ChipBus& bus);
    ~Chip();

    // Runs one submitted buffer. A malformed stream stops the program with a message that names
    // the word.
    void Execute(std::span<const uint32_t> words);

    // Leaves other values in every register, as another user of the chip would.
    void LoseState();

private:
    class Decoder;
    std::unique_ptr<Decoder> decoder_;
};

}  // namespace machine
