/*
 * Builds the dispatch tables from the list of GL entry points and swaps them in a context. The
 * runtime calls through liveTable, whose address stays the same while its contents change between
 * immediate, compiling and no-op forms. Executed commands go through executeTable, which points to
 * the live table or, during list compilation, to the copy saved from it.
 */
#include "icd/proc_tables.h"

#include <cstring>

#include "core/float_mode.h"
#include "core/protocol.h"
#include "dlist/dlist.h"
#include "icd/context_handle.h"

namespace kestrel {
namespace {

constexpr ProcTable IMMEDIATE_TABLE = {
    GL_1_1_ENTRY_COUNT,
#define GL_ENTRY(Result, Name, parameters, arguments, InList) TableForm<gl##Name>(),
#include <GL/entry_points.inc>
    {},
};

// The callee removes the arguments, so each signature needs a no-op of its own.
template <class Result, class... Args>
Result APIENTRY NoOp(Args...) {
    return Result();
}

constexpr ProcTable NO_OP_TABLE = {
    GL_1_1_ENTRY_COUNT,
#define GL_ENTRY(Result, Name, parameters, arguments, InList) NoOp,
#include <GL/entry_points.inc>
    {},
};

BOOL WINAPI wglSwapIntervalEXT(int interval) {
    const FloatModeScope scope;
    GLContext& ctx = EnsureThreadContext();
    if (IsNoContext(ctx)) return FALSE;
    if (interval < 0) {
        SetLastError(ERROR_INVALID_DATA);
        return FALSE;
    }
    // Intervals above 1 count as 1. The last argument tells setting from asking, for which
    // wglGetSwapIntervalEXT passes false.
    ctx.swapInterval(ctx, Min(interval, 1), true);
    return TRUE;
}

int WINAPI wglGetSwapIntervalEXT() {
    const FloatModeScope scope;
    GLContext& ctx = EnsureThreadContext();
    return IsNoContext(ctx) ? 0 : ctx.swapInterval(ctx, 0, false);
}

void NotifyProcTableChanged(GLContext& ctx, const ProcTable& table) {
    if (const SetProcTableProc notify = ctx.os.handle->setProcTable) notify(&table);
}

template <class Procedure>
PROC AsProc(Procedure* procedure) {
    return reinterpret_cast<PROC>(reinterpret_cast<void*>(procedure));
}

}  // namespace

void CopyProcTable(const ProcTable& source, ProcTable& destination) {
    // Source and destination may be the same table; the runtime is then only notified.
    if (&source != &destination) destination = source;
    GLContext& ctx = *CurrentContext();
    if (&destination == &ctx.liveTable) NotifyProcTableChanged(ctx, source);
}

void InstallImmediateTable(GLContext& ctx) {
    ctx.liveTable = IMMEDIATE_TABLE;
    ctx.compileTable = COMPILE_TABLE;
    ctx.executeTable = &ctx.liveTable;
}

// Runs after InstallImmediateTable, because the live table is saved here before the compile table
// overwrites it. Saving a table already set for compiling would make executed commands compile
// again.
void InstallCompileTable(GLContext& ctx) {
    if (!ctx.compilingList) return;
    ctx.savedTable = ctx.liveTable;
    ctx.executeTable = &ctx.savedTable;
    CopyProcTable(ctx.compileTable, ctx.liveTable);
}

// Written without notifying the runtime, unlike CopyProcTable; DrvSetContext hands the table back
// as its result.
void InstallNoContextTable() { CurrentContext()->liveTable = NO_OP_TABLE; }

const ProcTable* CurrentProcTable() { return &CurrentContext()->liveTable; }

PROC LookupExtensionProc(const char* name) {
    if (IsNoContext(EnsureThreadContext()) || !name) return nullptr;
    const auto is = [name](const char* candidate) { return std::strcmp(name, candidate) == 0; };

// Plain entries expand to nothing, so only extensions are found by name. Each becomes one string
// comparison.
#define GL_ENTRY(Result, Name, parameters, arguments, InList)
#define GL_EXTENSION(Result, Name, parameters, arguments, InList, PointerType) \
    if (is("gl" #Name)) return AsProc(Jump##Name);
#include <GL/entry_points.inc>

    if (is("wglSwapIntervalEXT")) return AsProc(wglSwapIntervalEXT);
    if (is("wglGetSwapIntervalEXT")) return AsProc(wglGetSwapIntervalEXT);
    return nullptr;
}

}  // namespace kestrel
