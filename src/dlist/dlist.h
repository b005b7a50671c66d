// What the other folders may ask of the display lists.
#pragma once

#include "core/context.h"

namespace kestrel {

// At creation and destruction; the first also installs the display-list slots.
bool CreateListState(GLContext& ctx);
void ReleaseListState(GLContext& ctx);

void ShareDisplayLists(GLContext& adopter, GLContext& source);

extern const ProcTable COMPILE_TABLE;

}  // namespace kestrel
