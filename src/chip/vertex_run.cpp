// Opening, splitting, closing and replaying vertex-run packets.
#include "chip/vertex_run.h"

#include <algorithm>

#include "chip/fog_table.h"

namespace kestrel {
namespace {

// Indexed by stripMode, so the entries must follow the order of its values: none, strip, fan.
constexpr uint32_t SHAPE_OF_MODE[] = {0, RUN_STRIP, RUN_FAN};

// One header and three vertices: 25 words at 8 words per vertex.
constexpr unsigned FirstTriangleWords(unsigned wordsPerVertex) { return 1 + 3 * wordsPerVertex; }

// A non-null packetHeader is what marks a packet as open. Needs wordsPerVertex to be set already.
void WriteHeader(CommandBuffer& buffer, uint32_t header) {
    buffer.packetHeader = buffer.primitiveWritePointer++;
    *buffer.packetHeader = header;
    buffer.packetVertexCount = 0;
    const unsigned room = buffer.primitiveLimit - buffer.primitiveWritePointer;
    // The nearer of the buffer's end and 255 vertices. As 255 is 3 * 85, a full list packet ends
    // on a whole triangle.
    buffer.packetLimit =
        buffer.primitiveWritePointer + Min(room, MAX_PACKET_VERTICES * buffer.wordsPerVertex);
}

// The count is unknown until now, so it is ORed into a header that was written with those bits
// clear. Clearing packetHeader marks the packet closed, so callers that need its format must read
// it beforehand.
void CompleteHeader(CommandBuffer& buffer, uint32_t shape) {
    *buffer.packetHeader |= shape | buffer.packetVertexCount << HEADER_COUNT_SHIFT;
    buffer.packetHeader = nullptr;
    buffer.packetVertexCount = 0;
}

// Copies the whole recording, continued packets included, behind each rectangle's scissor; with no
// visible rectangle nothing is sent.
void ReplayPrimitivesPerClipRect(GLContext& ctx) {
    const CommandBuffer& buffer = ctx.commandBuffer;
    const unsigned words = buffer.primitiveWritePointer - buffer.replayStart;
    ForEachClipRect(ctx, words, [&] {
        // Only if the display driver has since lent a smaller buffer could it fail to fit.
        if (unsigned(buffer.limit - buffer.writePointer) >= words)
            std::copy_n(buffer.replayStart, words, ReserveCommandWords(ctx, words));
    });
}

template <bool Replay>
void EndPacket(GLContext& ctx, uint32_t shape) {
    CommandBuffer& buffer = ctx.commandBuffer;
    // The header has to be final before it is copied or handed over.
    CompleteHeader(buffer, shape);
    if constexpr (Replay)
        ReplayPrimitivesPerClipRect(ctx);
    else
        buffer.writePointer = buffer.primitiveWritePointer;
}

template <bool Replay>
void ClosePacket(GLContext& ctx, uint32_t shape) {
    if (ctx.commandBuffer.packetHeader) EndPacket<Replay>(ctx, shape);
    ResetPrimitivePacket(ctx);
}

// The chip keeps the vertices of a strip or fan for the packet that directly follows.
void ContinuePacket(CommandBuffer& buffer) {
    // Taken before CompleteHeader clears the pointer.
    const uint32_t header = VERTEX_RUN | (*buffer.packetHeader & HEADER_FIELD_MASK);
    CompleteHeader(buffer, SHAPE_OF_MODE[buffer.stripMode]);
    // List triangles share no vertices, so a list simply starts a fresh run.
    WriteHeader(buffer, buffer.stripMode == STRIP_NONE ? header : header | RUN_CONTINUED);
}

// Across buffers it does not, so the two vertices that the next triangle shares are sent again.
void RestartPacket(GLContext& ctx) {
    CommandBuffer& buffer = ctx.commandBuffer;
    const unsigned words = buffer.wordsPerVertex;
    const uint32_t formatCode = *buffer.packetHeader & HEADER_FIELD_MASK;

    // Held on the stack because ending and reopening the packet can reuse the memory the vertices
    // lie in.
    uint32_t kept[2 * MAX_WORDS_PER_VERTEX];
    const uint32_t* last = buffer.primitiveWritePointer - words;
    // If the packet holds one vertex, the one before it ended the previous packet, with this
    // header in between. At 8 words and write position p, the last starts at p - 8, the header is
    // at p - 9, and the earlier vertex starts at p - 17.
    const uint32_t* beforeLast =
        (buffer.packetVertexCount == 1 ? buffer.packetHeader : last) - words;
    // A fan needs its hub, not the vertex before last. ContinuePacket leaves runStart alone, so it
    // still points to the hub after several packets.
    std::copy_n(buffer.stripMode == FAN_CONTINUES ? buffer.runStart : beforeLast, words, kept);
    std::copy_n(last, words, kept + words);

    if (buffer.replayActive)
        EndPacket<true>(ctx, SHAPE_OF_MODE[buffer.stripMode]);
    else
        EndPacket<false>(ctx, SHAPE_OF_MODE[buffer.stripMode]);
    OpenPacket(ctx, formatCode, words);
    if (buffer.stripMode == STRIP_NONE) return;
    // The kept vertices land at the new runStart, so a fan's hub is again first; OpenPacket left
    // room for these two and a third.
    buffer.primitiveWritePointer = std::copy_n(kept, 2 * words, buffer.primitiveWritePointer);
    buffer.packetVertexCount = 2;
}

}  // namespace

void OpenPacket(GLContext& ctx, uint32_t formatCode, unsigned wordsPerVertex) {
    CommandBuffer& buffer = ctx.commandBuffer;
    // Done before the write position is taken, so that any words it adds come ahead of the packet.
    FlushFogTable(ctx);
    if (buffer.replayActive) {
        // What is recorded must fit a fresh buffer, behind a scissor block.
        buffer.primitiveWritePointer = buffer.replayStart;
        buffer.primitiveLimit = buffer.replayStart + (buffer.limit - buffer.start) -
                                (OPENING_WORDS + SCISSOR_BLOCK_WORDS);
    } else {
        // The pointers are read only after this call, which may move them.
        MakeRoom(ctx, FirstTriangleWords(wordsPerVertex));
        buffer.primitiveWritePointer = buffer.writePointer;
        buffer.primitiveLimit = buffer.limit;
    }
    buffer.wordsPerVertex = wordsPerVertex;
    WriteHeader(buffer, VERTEX_RUN | formatCode);
    buffer.runStart = buffer.primitiveWritePointer;
}

// A packet that is merely full goes on in the same buffer if a header and a triangle still fit;
// otherwise the buffer is at its end and the run restarts.
void RenewPacket(GLContext& ctx) {
    CommandBuffer& buffer = ctx.commandBuffer;
    const unsigned room = buffer.primitiveLimit - buffer.primitiveWritePointer;
    if (room >= FirstTriangleWords(buffer.wordsPerVertex))
        ContinuePacket(buffer);
    else
        RestartPacket(ctx);
}

// Each closer must match how the vertices were written, and the Replay ones belong to packets
// opened with replayActive set.
void CloseListPacket(GLContext& ctx) { ClosePacket<false>(ctx, 0); }
void CloseStripPacket(GLContext& ctx) { ClosePacket<false>(ctx, RUN_STRIP); }
void CloseFanPacket(GLContext& ctx) { ClosePacket<false>(ctx, RUN_FAN); }
void CloseListPacketReplay(GLContext& ctx) { ClosePacket<true>(ctx, 0); }
void CloseStripPacketReplay(GLContext& ctx) { ClosePacket<true>(ctx, RUN_STRIP); }
void CloseFanPacketReplay(GLContext& ctx) { ClosePacket<true>(ctx, RUN_FAN); }

void ResetPrimitivePacket(GLContext& ctx) { ctx.commandBuffer.stripMode = STRIP_NONE; }

}  // namespace kestrel
