// Thins out a line strip as it is captured.
#pragma once

#include "core/context.h"

namespace kestrel {

// Takes the strip in the vertex buffer, of two vertices or more. If lines are thin, points the
// buffer at a copy in `room` without the vertices that lie within about a pixel of a straight run.
void SimplifyLineStrip(GLContext& ctx, Vertex* room);

}  // namespace kestrel
