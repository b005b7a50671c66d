// Allocates operations and chains them, running each at once under GL_COMPILE_AND_EXECUTE.
#include "dlist/list_op.h"

#include "core/protocol.h"
#include "dlist/list_compile.h"

namespace kestrel {
namespace {

constexpr uint64_t MAX_DATA_SIZE = INT32_MAX;

}  // namespace

ListOp* AllocListOp(GLContext& ctx, ListOpcode opcode, uint64_t dataSize) {
    const uint32_t padded = RoundUp(uint32_t(dataSize), OP_DATA_UNIT);
    void* block = dataSize <= MAX_DATA_SIZE
                      ? ctx.listArenaAlloc(*ctx.listArena, sizeof(ListOp) + padded)
                      : nullptr;
    auto* op = static_cast<ListOp*>(block);
    if (op)
        *op = {nullptr, nullptr, padded, opcode, false};
    else
        RecordError(GL_OUT_OF_MEMORY);
    return op;
}

void AppendListOp(GLContext& ctx, ListOp& op) {
    if (ctx.listMode == GL_COMPILE_AND_EXECUTE) {
        LeaveCompileTable(ctx);
        PlainExecutor(ctx, op.opcode)(op.data());
        EnterCompileTable(ctx);
    }
    ListCompileState& state = ctx.listCompile;
    (state.lastOp ? state.lastOp->next : state.firstOp) = &op;
    state.lastOp = &op;
}

void RecordErrorOp(GLContext& ctx, GLenum code) {
    const auto record = [&](ListOpcode opcode) { OpLayout<>::Record(ctx, opcode); };
    switch (code) {
        case GL_INVALID_VALUE: return record(ListOpcode::InvalidValue);
        case GL_INVALID_ENUM: return record(ListOpcode::InvalidEnum);
        case GL_INVALID_OPERATION: return record(ListOpcode::InvalidOperation);
        case GL_TABLE_TOO_LARGE_EXT: return record(ListOpcode::TableTooLarge);
    }
}

}  // namespace kestrel
