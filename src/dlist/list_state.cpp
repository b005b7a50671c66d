// Creates, shares and releases a context's display-list state.
#include "dlist/arena.h"
#include "dlist/capture.h"
#include "dlist/dlist.h"
#include "dlist/list_compile.h"
#include "dlist/material_runs.h"

namespace kestrel {
namespace {

void ReleaseDisplayList(GLContext& ctx, NamedObject& object) {
    auto& list = static_cast<DisplayList&>(object);
    if (--list.refcount == 0) list.free(ctx, list);
}

constexpr NamedObjectType DISPLAY_LIST_TYPE = {&EmptyDisplayList, ReleaseDisplayList};

}  // namespace

bool CreateListState(GLContext& ctx) {
    ctx.listAlloc = ctx.os.alloc;
    ctx.listFree = ctx.os.free;
    ctx.createListArena = CreateListArena;
    ctx.destroyListArena = DestroyListArena;
    ctx.listArenaAlloc = ListArenaAlloc;
    ctx.resetListArena = ResetListArena;
    ctx.listOpTable = ListOpTable.data();
    ctx.listInternalOpTable = InternalOpTable.data();
    ctx.optimizeList = OptimizeList;
    ctx.buildList = BuildDisplayList;
    ctx.beginCachedLineStrip = SetupLineBatch;

    ctx.listNameSpace = CreateNameSpace(ctx, DISPLAY_LIST_TYPE);
    return ctx.listNameSpace;
}

// The context may be in the middle of a list.
void ReleaseListState(GLContext& ctx) {
    if (ctx.listArena) {
        DiscardCompileState(ctx);
        ctx.destroyListArena(std::exchange(ctx.listArena, nullptr));
    }
    ReleaseNameSpace(ctx, ctx.listNameSpace);
}

void ShareDisplayLists(GLContext& adopter, GLContext& source) {
    AdoptNameSpace(adopter, adopter.listNameSpace, *source.listNameSpace);
}

bool SharesDisplayLists(const GLContext& ctx) { return IsNameSpaceShared(*ctx.listNameSpace); }

}  // namespace kestrel
