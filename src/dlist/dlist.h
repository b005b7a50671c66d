// What the other folders may ask of the display lists.
#pragma once

#include "core/context.h"

namespace kestrel {

// At creation and destruction; the first also installs the display-list slots.
bool CreateListState(GLContext& ctx);
void ReleaseListState(GLContext& ctx);

// Under the driver mutex, with the adopter current on no other thread.
void ShareDisplayLists(GLContext& adopter, GLContext& source);
// Whether another context uses the same lists, or did: it may have been deleted since. Texture
// names go with the lists.
bool SharesDisplayLists(const GLContext& ctx);

extern const ProcTable COMPILE_TABLE;

}  // namespace kestrel
