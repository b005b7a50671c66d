#include "board/chip.h"

namespace machine {

class Chip::Decoder {};

Chip::Chip(ChipBus&) {}
Chip::~Chip() = default;
void Chip::Execute(std::span<const uint32_t>) {}
void Chip::LoseState() {}

}  // namespace machine
