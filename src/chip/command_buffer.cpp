// Borrowing, submitting and giving back command buffers.
//
// Words wait in the buffer after the hardware lock is released, and rely on registers that earlier
// buffers set. If somebody else has had the chip by the time they are submitted, or an earlier
// buffer was dropped, those registers are sent again ahead of them. The window may have changed by
// then too: words for the screen are cut to what is still visible, and words for a place or for
// surfaces that the window no longer has are dropped.
#include "chip/command_buffer.h"

#include <windows.h>

#include <algorithm>
#include <span>

#include "chip/chip.h"
#include "chip/driver_channel.h"
#include "chip/register_shadow.h"
#include "chip/vertex_run.h"
#include "core/protocol.h"
#include "icd/icd.h"
#include "icd/visible_region.h"

namespace kestrel {
namespace {

constexpr unsigned WORDS_ASKED = 8192;
constexpr unsigned MIN_BUFFER_WORDS = 64;  // the opening, and the longest block with its scissor
constexpr unsigned MAX_BUFFER_WORDS = 0x8000;

// The replay region has room for several buffers' worth of words.
constexpr unsigned REPLAY_REGION_BYTES = 0x81000;
constexpr int REPLAY_ALIGNMENT = 4096;
enum RegionUse { RECORDED_PACKET, PARKED_WORDS, STAND_IN_BUFFER, REGION_USES };
static_assert(REGION_USES * MAX_BUFFER_WORDS * 4 + REPLAY_ALIGNMENT <= REPLAY_REGION_BYTES);

// The words of the answer that lends a buffer.
enum { LOAN_ID = 0, LOAN_START = 1, LOAN_BYTES = 3, LOAN_FREE_TOKEN = 5, LOAN_WORDS = 8 };

uint32_t* Region(const CommandBuffer& buffer, RegionUse use) {
    return buffer.replayStart + use * MAX_BUFFER_WORDS;
}

unsigned Capacity(const CommandBuffer& buffer) {
    return Min<unsigned>(buffer.sizeBytes / sizeof(uint32_t), MAX_BUFFER_WORDS);
}

void StartAt(CommandBuffer& buffer, uint32_t* start) {
    buffer.start = buffer.writePointer = start;
    buffer.limit = start + Capacity(buffer);
}

// Leaves an empty buffer. False when the words were dropped.
bool HandOver(GLContext& ctx) {
    CommandBuffer& buffer = ctx.commandBuffer;
    uint32_t next[1] = {};
    int answer = 0;
    if (buffer.lent && surfacesUsable)
        answer =
            SendEscape(ctx, Escape::SUBMIT_BUFFER,
                       {uint32_t(buffer.writePointer - buffer.start), AddressWord(buffer.start),
                        AddressWord(ctx.driverWindowArea), ctx.driverHandle},
                       next);

    if (answer == ANSWER_NEW_BUFFER) buffer.lent = false;
    if (buffer.lent)
        StartAt(buffer, answer == ANSWER_DONE ? WordAddress<uint32_t>(next[0]) : buffer.start);
    else if (!AllocateCommandBuffer(ctx))
        StartAt(buffer, Region(buffer, STAND_IN_BUFFER));
    return answer == ANSWER_DONE || answer == ANSWER_NEW_BUFFER;
}

// Narrows every scissor box that the buffer sets to `box`, which is in the chip's coordinates.
void ConfineWords(CommandBuffer& buffer, const Box& box) {
    for (uint32_t* word = buffer.start; word < buffer.writePointer;) {
        const uint32_t header = *word++;
        if (header == STATE_BLOCK) continue;
        const unsigned count = header >> HEADER_COUNT_SHIFT & HEADER_FIELD_MASK;
        const unsigned low = header & HEADER_FIELD_MASK;
        const bool write = header == RegisterWrite(low, count);
        if (write && low <= reg::SCISSOR_MIN && reg::SCISSOR_MAX < low + count)
            NarrowScissorWords(word + (reg::SCISSOR_MIN - low), box);
        word += write ? count : count * WordsOfFormat(low);
    }
}

// Hands over the state that `words` rely on, and then them; both confined to `box` if there is one.
bool HandOverBehindState(GLContext& ctx, std::span<const uint32_t> words, const Box* box) {
    CommandBuffer& buffer = ctx.commandBuffer;
    const auto handOver = [&](uint32_t* end) {
        buffer.writePointer = end;
        if (box) ConfineWords(buffer, *box);
        return HandOver(ctx);
    };
    return handOver(WriteWholeState(buffer.stateAtStart, buffer.start)) &&
           words.size() <= Capacity(buffer) && handOver(std::ranges::copy(words, buffer.start).out);
}

// Like HandOver, for words that were written before the chip changed hands.
bool HandOverAfterOthers(GLContext& ctx) {
    CommandBuffer& buffer = ctx.commandBuffer;
    uint32_t* const parked = Region(buffer, PARKED_WORDS);
    const std::span words(parked, std::copy(buffer.start, buffer.writePointer, parked));
    buffer.writePointer = buffer.start;

    DrawableCore* core = ctx.drawableCore;
    if (!core || core->surfaceSerial != ctx.setupSurfaceSerial || AreSurfacesLost(*core))
        return false;
    if (ctx.drawColorMask != BUFFER_FRONT) return HandOverBehindState(ctx, words, nullptr);
    if (!IsWindowAt(*core, ctx.setupScreenX, ctx.setupScreenY)) return false;

    const VisibleRegion region(*core);
    for (const Box& rect : region.rects()) {
        const Box box = rect.moved(ctx.chipOriginX, ctx.chipOriginY);
        if (!HandOverBehindState(ctx, words, &box)) return false;
    }
    return !region.rects().empty();
}

}  // namespace

bool AllocateReplayRegion(GLContext& ctx) {
    CommandBuffer& buffer = ctx.commandBuffer;
    buffer.replayBlock = Allocate<uint8_t>(ctx, REPLAY_REGION_BYTES);
    buffer.replayStart = AlignUp<uint32_t>(buffer.replayBlock, REPLAY_ALIGNMENT);
    return buffer.replayBlock;
}

bool AllocateCommandBuffer(GLContext& ctx) {
    uint32_t loan[LOAN_WORDS] = {};
    int answer;
    while ((answer = SendEscape(ctx, Escape::ALLOCATE_BUFFER,
                                {WORDS_ASKED, AddressWord(ctx.driverWindowArea), ctx.driverHandle},
                                loan)) == ANSWER_BUSY)
        Sleep(0);
    if (answer != ANSWER_DONE) return false;

    CommandBuffer& buffer = ctx.commandBuffer;
    buffer.lent = true;
    buffer.bufferId = loan[LOAN_ID];
    buffer.freeToken = loan[LOAN_FREE_TOKEN];
    buffer.start = WordAddress<uint32_t>(loan[LOAN_START]);
    if (loan[LOAN_BYTES] < MIN_BUFFER_WORDS * sizeof(uint32_t)) {
        FreeCommandBuffer(ctx);
        buffer.lent = false;
        return false;
    }
    buffer.sizeBytes = loan[LOAN_BYTES];
    StartAt(buffer, buffer.start);
    return true;
}

bool FreeCommandBuffer(GLContext& ctx) {
    CommandBuffer& buffer = ctx.commandBuffer;
    if (!buffer.lent || !SendReleaseEscape(ctx, Escape::FREE_BUFFER,
                                           {buffer.freeToken, AddressWord(buffer.start), 0,
                                            AddressWord(ctx.driverWindowArea)}))
        return false;
    buffer.lent = false;
    buffer.bufferId = buffer.freeToken = 0;
    buffer.start = buffer.writePointer = buffer.limit = nullptr;
    return true;
}

void SubmitCommandBuffer(GLContext& ctx) {
    CommandBuffer& buffer = ctx.commandBuffer;
    {
        const HardwareLockHold hold(ctx);
        ctx.claimHardware(ctx);
        buffer.stateInDoubt = !(buffer.stateInDoubt ? HandOverAfterOthers(ctx) : HandOver(ctx));
    }
    // Where the shadow is ahead of the chip, the group is dirty and precedes the next primitive.
    buffer.stateAtStart = ctx.shadow;
    EmitStateBlock(ctx, reg::DEPTH_SURFACE, reg::COLOR_SURFACE);
}

void FlushCommandBuffer(GLContext& ctx) {
    const CommandBuffer& buffer = ctx.commandBuffer;
    if (unsigned(buffer.writePointer - buffer.start) > OPENING_WORDS) SubmitCommandBuffer(ctx);
}

}  // namespace kestrel
