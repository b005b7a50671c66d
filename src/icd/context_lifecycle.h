// A context from creation through its binds to destruction.
#pragma once

#include "icd/icd.h"

namespace kestrel {

// Without a handle in `os` the result is the no-context context, which has no state.
GLContext* CreateGLContext(const OsInterface& os, const Visual& visual);

// What loseCurrent does when it does not refuse.
void LeaveDrawable(GLContext& ctx);

}  // namespace kestrel
