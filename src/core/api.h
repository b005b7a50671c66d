// The GL API inside the driver: the immediate entry points and the table that dispatches them.
#pragma once

#include <GL/gl.h>

#include <cstdint>

namespace kestrel {

#define GL_ENTRY(Result, Name, parameters, arguments, InList) Result APIENTRY gl##Name parameters;
#include <GL/entry_points.inc>

inline constexpr uint32_t GL_1_1_ENTRY_COUNT = 336;

// The client procedure table, in the form that the GL runtime reads.
struct ProcTable {
    uint32_t count;
#define GL_ENTRY(Result, Name, parameters, arguments, InList) Result(APIENTRY* Name) parameters;
#include <GL/entry_points.inc>
    void* unused[2];
};
static_assert(sizeof(ProcTable) == 366 * 4);

}  // namespace kestrel
