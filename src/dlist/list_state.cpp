// Creates, shares and releases a context's display-list state.
#include "dlist/dlist.h"
#include "dlist/name_space.h"

namespace kestrel {
namespace {

NamedObject emptyList;

void ReleaseDisplayList(GLContext&, NamedObject& list) { --list.refcount; }

constexpr NamedObjectType DISPLAY_LIST_TYPE = {NamedObjectKind::DISPLAY_LIST, &emptyList,
                                               ReleaseDisplayList};

}  // namespace

const ProcTable COMPILE_TABLE = {};

bool CreateListState(GLContext& ctx) {
    ctx.listNameSpace = CreateNameSpace(ctx, DISPLAY_LIST_TYPE);
    return ctx.listNameSpace;
}

void ReleaseListState(GLContext& ctx) { ReleaseNameSpace(ctx, ctx.listNameSpace); }

void ShareDisplayLists(GLContext& adopter, GLContext& source) {
    AdoptNameSpace(adopter, adopter.listNameSpace, *source.listNameSpace);
}

}  // namespace kestrel
