// Flattens a chain of operations into the streams of a list, and frees lists.
#include "dlist/display_list.h"

#include "core/protocol.h"
#include "dlist/capture.h"
#include "geometry/geometry.h"

namespace kestrel {
namespace {

// What a captured primitive may consist of, and what of that the cached stream does without.
constexpr ListFlags CACHED_FAMILIES = LIST_VERTICES | LIST_NORMALS | LIST_COLORS | LIST_TEXCOORDS;
constexpr ListFlags CAPTURED_FAMILIES = CACHED_FAMILIES | LIST_INDEXES | LIST_EDGE_FLAGS;

const uint8_t* StreamPad(const uint8_t* data) { return data; }

void ExecuteEmptyList(GLContext&, DisplayList&) {}
void KeepList(GLContext&, DisplayList&) {}

// Without a stream to write into, it only measures.
class StreamWriter {
public:
    StreamWriter(ListStream stream, bool aligned) : stream(stream), aligned(aligned) {}

    uint32_t size() const { return offset; }

    void Write(StreamEntry executor) { Append(&executor, sizeof executor); }

    // Returns the offset of the data.
    uint32_t Write(StreamEntry executor, const ListOp& op) {
        if (aligned && op.alignDoubles && (offset + sizeof executor) % DOUBLE_ALIGNMENT)
            Write(StreamPad);
        Write(executor);
        Append(op.data(), op.dataSize);
        return offset - op.dataSize;
    }

private:
    void Append(const void* bytes, size_t count) {
        if (stream) std::memcpy(stream + offset, bytes, count);
        offset += count;
    }

    ListStream stream;
    bool aligned;
    uint32_t offset = 0;
};

bool IsCapturable(const ListOp& begin) {
    ListFlags families = 0;
    for (const ListOp* op = begin.next; op; op = op->next) {
        if (op->opcode == ListOpcode::End) return families & LIST_VERTICES;
        if (!(FamilyFlag(op->opcode) & CAPTURED_FAMILIES)) break;
        families |= FamilyFlag(op->opcode);
    }
    return false;
}

void DropUncapturableBlocks(GLContext& ctx, ListCompileState& state) {
    PrimitiveBlock** link = &state.firstBlock;
    for (const ListOp* op = state.firstOp; op; op = op->next) {
        if (!IsBegin(op->opcode)) continue;
        if (IsCapturable(*op))
            link = &(*link)->next;
        else
            ctx.listFree(&ctx, std::exchange(*link, (*link)->next));
    }
}

// For an operation of a captured primitive; null for one that is left out.
StreamEntry CachedExecutor(const GLContext& ctx, ListOpcode opcode) {
    if (opcode == ListOpcode::BeginLineStrip) return BeginCachedLineStrip;
    if (IsBegin(opcode)) return BeginCachedPrimitive;
    if (opcode == ListOpcode::End) return EndCachedPrimitive;
    return FamilyFlag(opcode) & CACHED_FAMILIES ? nullptr : PlainExecutor(ctx, opcode);
}

// Fills the streams that the list has, and returns the sizes that they need.
std::array<uint32_t, STREAM_KINDS> WriteStreams(const GLContext& ctx, const ListCompileState& state,
                                                DisplayList& list) {
    StreamWriter plain(list.streams[PLAIN_STREAM], true);
    StreamWriter capture(list.streams[CAPTURE_STREAM], false);
    StreamWriter cached(list.streams[CACHED_STREAM], true);
    auto held = list.held().begin();
    PrimitiveBlock* block = state.firstBlock;
    bool inside = false;

    for (const ListOp* op = state.firstOp; op; op = op->next) {
        if (IsBegin(op->opcode) && IsCapturable(*op)) {
            inside = true;
            block->plainBegin = plain.size();
        }
        const StreamEntry executor = PlainExecutor(ctx, op->opcode);
        const uint32_t data = plain.Write(executor, *op);
        if (!inside) {
            capture.Write(executor, *op);
            cached.Write(executor, *op);
            if (op->freeData && list.streams[PLAIN_STREAM])
                *held++ = {op->freeData, list.streams[PLAIN_STREAM] + data};
            continue;
        }

        capture.Write(
            FindExecutor(CaptureOpTable.data(), CaptureInternalOpTable.data(), op->opcode), *op);
        if (const StreamEntry kept = CachedExecutor(ctx, op->opcode)) cached.Write(kept, *op);
        if (op->opcode != ListOpcode::End) continue;
        block->end[PLAIN_STREAM] = plain.size();
        block->end[CAPTURE_STREAM] = capture.size();
        block->end[CACHED_STREAM] = cached.size();
        block = block->next;
        inside = false;
    }
    for (StreamWriter* writer : {&plain, &capture, &cached}) writer->Write(StreamEnd);
    return {plain.size(), capture.size(), cached.size()};
}

bool AllocateStreams(GLContext& ctx, const ListCompileState& state, DisplayList& list) {
    const auto sizes = WriteStreams(ctx, state, list);
    for (int kind = 0; kind < STREAM_KINDS; kind++) {
        list.streams[kind] = static_cast<ListStream>(ctx.listAlloc(&ctx, sizes[kind]));
        if (!list.streams[kind]) return false;
    }
    return true;
}

}  // namespace

constinit DisplayList EmptyDisplayList = {
    {1}, KeepList, false, ExecuteEmptyList, {}, 0, nullptr, nullptr, false, 0};

// Its body differs from every executor's, so that no linker gives it the address of one.
const uint8_t* StreamEnd(const uint8_t*) { return nullptr; }

DisplayList* BuildDisplayList(GLContext& ctx, ListCompileState& state) {
    uint32_t heldCount = 0;
    bool evaluates = false;
    for (const ListOp* op = state.firstOp; op; op = op->next) {
        heldCount += op->freeData != nullptr;
        evaluates |= IsEvaluator(op->opcode);
    }
    auto* list = static_cast<DisplayList*>(
        ctx.listAlloc(&ctx, sizeof(DisplayList) + heldCount * sizeof(DisplayList::HeldData)));
    if (!list) return nullptr;
    list->refcount = 1;
    list->free = FreeDisplayList;
    list->execute = state.firstOp ? ExecuteListFirstRun : ExecuteEmptyList;
    list->flags = evaluates ? state.flags : state.flags | LIST_NO_EVALUATORS;
    if (!state.firstOp) return list;

    DropUncapturableBlocks(ctx, state);
    if (!AllocateStreams(ctx, state, *list)) {
        FreeDisplayList(ctx, *list);
        return nullptr;
    }
    list->heldCount = heldCount;
    WriteStreams(ctx, state, *list);
    list->firstBlock = state.firstBlock;
    state = {};
    return list;
}

void FreeDisplayList(GLContext& ctx, DisplayList& list) {
    for (const auto& [free, data] : list.held()) free(ctx, data);
    FreePrimitiveBlocks(ctx, list.firstBlock);
    for (const ListStream stream : list.streams) ctx.listFree(&ctx, stream);
    ctx.listFree(&ctx, &list);
}

PrimitiveBlock* NewPrimitiveBlock(GLContext& ctx, GLenum mode) {
    auto* block = static_cast<PrimitiveBlock*>(ctx.listAlloc(&ctx, sizeof(PrimitiveBlock)));
    if (block) block->capturedRun.mode = mode + CAPTURED_MODE_OFFSET;
    return block;
}

void FreePrimitiveBlocks(GLContext& ctx, PrimitiveBlock* first) {
    while (first) {
        Free(ctx, first->capturedRun.captureStorage);
        ctx.listFree(&ctx, std::exchange(first, first->next));
    }
}

}  // namespace kestrel
