// The global allocator's knowledge of its blocks.
#pragma once

#include <cstdint>
#include <span>

namespace machine {

// The bytes from an address to the end of the GlobalAlloc block that holds it; empty if none does.
// Needs the machine lock.
std::span<uint8_t> BlockBytes(const void* address);

}  // namespace machine
