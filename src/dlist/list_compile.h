// The list under construction, between glNewList and glEndList.
#pragma once

#include "core/context.h"

namespace kestrel {

// Switch the live table. The immediate procedures are saved and brought back, so that entries which
// validation installs meanwhile survive.
void EnterCompileTable(GLContext& ctx);
void LeaveCompileTable(GLContext& ctx);

// Gives up the operations, and whatever of the rest no finished list has taken over.
void DiscardCompileState(GLContext& ctx);

// The block of the primitive being compiled; null outside a glBegin of the list's own.
inline PrimitiveBlock* OpenBlock(const ListCompileState& state) {
    return state.flags & LIST_IN_PRIMITIVE ? state.lastBlock : nullptr;
}

}  // namespace kestrel
