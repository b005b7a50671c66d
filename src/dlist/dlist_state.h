// A context's display-list state.
#pragma once

#include <GL/gl.h>

#include <cstddef>
#include <cstdint>

namespace kestrel {

struct CompileArena;
struct DisplayList;
struct GLContext;
struct ListOp;
struct NameSpace;
struct PrimitiveBlock;

// Runs one operation, given its data, and returns the address after them: in a stream, the next
// entry.
using ListExecutor = const uint8_t* (*)(const uint8_t* data);

// What a list holds.
using ListFlags = uint32_t;
enum : ListFlags {
    LIST_VERTICES = 0x1,
    LIST_NORMALS = 0x2,
    LIST_COLORS = 0x4,
    LIST_TEXCOORDS = 0x8,
    LIST_INDEXES = 0x10,
    LIST_RASTER_POSITIONS = 0x20,
    LIST_RECTANGLES = 0x40,
    LIST_IN_PRIMITIVE = 0x80,  // while compiling: after a glBegin and before its glEnd
    LIST_MATERIALS = 0x100,
    LIST_COLOR_IN_PRIMITIVE = 0x200,
    LIST_MATERIAL_IN_PRIMITIVE = 0x400,
    LIST_NO_EVALUATORS = 0x800,
    LIST_EDGE_FLAGS = 0x1000,
};

// The list under construction.
struct ListCompileState {
    ListFlags flags;
    ListOp *firstOp, *lastOp;
    PrimitiveBlock *firstBlock, *lastBlock;  // one for each glBegin
};

struct ListState {
    NameSpace* listNameSpace;

    // Both are 0 when no list is under construction.
    GLenum listMode;
    GLuint compilingList;
    ListCompileState listCompile;
    CompileArena* listArena;  // null until the first glNewList

    int32_t callListDepth;
    DisplayList* executingList;  // the innermost that runs from its capture or cached stream

    void* (*listAlloc)(GLContext*, size_t bytes);
    void (*listFree)(GLContext*, void* block);
    const ListExecutor* listOpTable;
    const ListExecutor* listInternalOpTable;
    void (*optimizeList)(GLContext&, ListCompileState&);
    DisplayList* (*buildList)(GLContext&, ListCompileState&);
};

}  // namespace kestrel
