// What the other folders may ask of the run-time code generator.
#pragma once

#include "core/context.h"

namespace kestrel {

// At creation and destruction.
bool InitVertexgenState(GLContext& ctx);
void FreeCodegenBuffers(GLContext& ctx);

enum : uint32_t {
    COMPILE_COLOR_NEEDED = ATTRIBUTE_COLOR,
    COMPILE_TEXCOORD_NEEDED = ATTRIBUTE_TEXCOORD,
    COMPILE_IMMEDIATE_SOURCE = 0x8000,  // the source is the destination records themselves
    COMPILE_NO_WINDOW_DEPTH = 0x10000,
};

// The routine for the current state, from the cache or newly generated. Never fails.
VertexRoutine CompileVertexRoutine(GLContext& ctx, int vertexSize, uint32_t flags);

// What __GL_FORCE_MMX says or, when it is not set, the processor.
bool DetectMmx();
// The same, asked once for the process.
bool IsMmxAvailable();

// Stores `count` words, at least one, through the generated fill routine. Only when MMX is
// available; EndMmxFill must follow the last call before any float is touched.
void MmxFillWords(GLContext& ctx, uint32_t* destination, uint32_t count, uint32_t value);
void EndMmxFill();

}  // namespace kestrel
