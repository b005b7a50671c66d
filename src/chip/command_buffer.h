// The command buffer that the display driver lends, and the kinds of words that go into it.
#pragma once

#include <cstdint>

#include "core/context.h"

namespace kestrel {

inline constexpr uint32_t STATE_BLOCK = 0xC0010000;
inline constexpr int HEADER_COUNT_SHIFT = 16;
// Of the count, and of the low byte: a first register or a vertex format.
inline constexpr uint32_t HEADER_FIELD_MASK = 0xFF;

constexpr uint32_t RegisterWrite(unsigned first, unsigned count) {
    return 0x96000000 | count << HEADER_COUNT_SHIFT | first;
}

// Every buffer but the first opens by naming the drawing surfaces.
inline constexpr unsigned OPENING_WORDS = 4;

bool AllocateReplayRegion(GLContext& ctx);
bool AllocateCommandBuffer(GLContext& ctx);
bool FreeCommandBuffer(GLContext& ctx);

// Hands the words to the display driver, or drops them when it cannot have them, and opens the next
// buffer. No packet may be open.
void SubmitCommandBuffer(GLContext& ctx);

// Submits first when `words` would not fit, so that a block is never split across buffers.
inline void MakeRoom(GLContext& ctx, unsigned words) {
    const CommandBuffer& buffer = ctx.commandBuffer;
    if (unsigned(buffer.limit - buffer.writePointer) < words) [[unlikely]]
        SubmitCommandBuffer(ctx);
}

// The caller fills all of them.
inline uint32_t* ReserveCommandWords(GLContext& ctx, unsigned words) {
    MakeRoom(ctx, words);
    uint32_t* block = ctx.commandBuffer.writePointer;
    ctx.commandBuffer.writePointer += words;
    return block;
}

}  // namespace kestrel
