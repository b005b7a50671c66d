// The commands that begin and end a list, open and close its primitives, and manage list names.
#include "dlist/list_compile.h"

#include "core/protocol.h"
#include "dlist/display_list.h"
#include "icd/icd.h"

namespace kestrel {
namespace {

// The context, unless there are no names to handle or an error was recorded.
GLContext* BeginRangeCommand(GLsizei range) {
    GLContext* ctx = ContextOutsidePrimitive();
    if (ctx && range < 0) RecordError(GL_INVALID_VALUE);
    return range > 0 ? ctx : nullptr;
}

}  // namespace

void EnterCompileTable(GLContext& ctx) {
    CopyProcTable(ctx.liveTable, ctx.savedTable);
    CopyProcTable(ctx.compileTable, ctx.liveTable);
    ctx.executeTable = &ctx.savedTable;
}

void LeaveCompileTable(GLContext& ctx) {
    CopyProcTable(ctx.savedTable, ctx.liveTable);
    ctx.executeTable = &ctx.liveTable;
}

void DiscardCompileState(GLContext& ctx) {
    ListCompileState& state = ctx.listCompile;
    for (const ListOp* op = state.firstOp; op; op = op->next)
        if (op->freeData) op->freeData(ctx, op->data());
    FreePrimitiveBlocks(ctx, state.firstBlock);
    state = {};
    ctx.resetListArena(*ctx.listArena);
}

void APIENTRY glNewList(GLuint list, GLenum mode) {
    GLContext* ctx = ContextOutsidePrimitive();
    if (!ctx) return;
    if (mode != GL_COMPILE && mode != GL_COMPILE_AND_EXECUTE) return RecordError(GL_INVALID_ENUM);
    if (ctx->compilingList) return RecordError(GL_INVALID_OPERATION);
    if (list == 0) return RecordError(GL_INVALID_VALUE);
    if (!ctx->listArena) ctx->listArena = ctx->createListArena(*ctx);
    if (!ctx->listArena) return RecordError(GL_OUT_OF_MEMORY);

    EnterCompileTable(*ctx);
    ctx->compilingList = list;
    ctx->listMode = mode;
}

void APIENTRY glEndList() {
    GLContext* ctx = ContextOutsidePrimitive();
    if (!ctx) return;
    if (!ctx->compilingList) return RecordError(GL_INVALID_OPERATION);

    ctx->optimizeList(*ctx, ctx->listCompile);
    DisplayList* list = ctx->buildList(*ctx, ctx->listCompile);
    DiscardCompileState(*ctx);
    if (!list)
        RecordError(GL_OUT_OF_MEMORY);
    else if (!BindNamedObject(*ctx, *ctx->listNameSpace, ctx->compilingList, *list))
        list->free(*ctx, *list);

    LeaveCompileTable(*ctx);
    ctx->compilingList = ctx->listMode = 0;
}

// Whether glBegin and glEnd pair up is for the run to find out.
void APIENTRY CompileBegin(GLenum mode) {
    GLContext& ctx = *CurrentContext();
    const size_t index = std::ranges::find(BEGIN_MODES, mode) - BEGIN_MODES.begin();
    if (index == BEGIN_MODES.size()) return RecordInvalidEnumOp(ctx);
    ListOp* op = AllocListOp(ctx, ListOpcode(FIRST_INTERNAL_OPCODE + index), 0);
    if (!op) return;
    PrimitiveBlock* block = NewPrimitiveBlock(ctx, mode);
    if (!block) return RecordError(GL_OUT_OF_MEMORY);

    ListCompileState& state = ctx.listCompile;
    (state.lastBlock ? state.lastBlock->next : state.firstBlock) = block;
    state.lastBlock = block;
    state.flags |= LIST_IN_PRIMITIVE;
    AppendListOp(ctx, *op);
}

void APIENTRY CompileEnd() {
    GLContext& ctx = *CurrentContext();
    if (OpLayout<>::Record(ctx, ListOpcode::End)) ctx.listCompile.flags &= ~LIST_IN_PRIMITIVE;
}

const uint8_t* ExecuteEnd(const uint8_t* data) {
    LiveTable().End();
    return data;
}

GLuint APIENTRY glGenLists(GLsizei range) {
    GLContext* ctx = BeginRangeCommand(range);
    return ctx ? ReserveNames(*ctx, *ctx->listNameSpace, range) : 0;
}

GLboolean APIENTRY glIsList(GLuint list) {
    GLContext* ctx = ContextOutsidePrimitive();
    return ctx && IsNameReserved(*ctx->listNameSpace, list);
}

void APIENTRY glDeleteLists(GLuint list, GLsizei range) {
    if (GLContext* ctx = BeginRangeCommand(range))
        DeleteNames(*ctx, *ctx->listNameSpace, list, range);
}

}  // namespace kestrel
