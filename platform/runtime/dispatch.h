// The gl* procedures that applications call: each jumps through the calling thread's table.
#pragma once

#include <GL/gl.h>

namespace machine {

// The part of the driver's table that the runtime knows: the entry points of OpenGL 1.1.
struct DispatchTable {
    int count;
#define GL_ENTRY(Result, Name, parameters, arguments, InList) Result(APIENTRY* Name) parameters;
#define GL_EXTENSION(Result, Name, parameters, arguments, InList, PointerType)
#include <GL/entry_points.inc>
};

inline constexpr int DISPATCH_ENTRIES = sizeof(DispatchTable) / sizeof(void*) - 1;

// The table is not copied: the driver changes its entries in place. With null, calls do nothing.
void DispatchThrough(const DispatchTable* table);

}  // namespace machine
