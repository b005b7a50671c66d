// What immediate mode, vertex arrays and captured primitives share: how a primitive is cut into
// batches, the records that hold them, and the processing that needs no generated code.
#pragma once

#include <cmath>

#include "core/context.h"
#include "geometry/matrix.h"

namespace kestrel {

inline constexpr int BATCH_SIZE = 72;  // of immediate mode; splits no independent primitive
inline constexpr int MAX_CHUNK_SIZE = 143;

// How a primitive of one mode continues from one batch into the next.
struct PrimitiveShape {
    int minimum;        // fewer vertices draw nothing
    int kept;           // 1 when every batch needs the first vertex, in record 0
    int carried;        // records that open the next batch, the kept one included
    int arrayChunk;     // the batch limit for client arrays
    int capturedChunk;  // and for a display list's primitive
};

inline constexpr PrimitiveShape PRIMITIVE_SHAPES[PRIMITIVE_MODE_COUNT] = {
    {1, 0, 0, BATCH_SIZE, 24},                  // GL_POINTS
    {2, 0, 0, BATCH_SIZE, 24},                  // GL_LINES
    {2, 1, 2, BATCH_SIZE, 24},                  // GL_LINE_LOOP
    {2, 0, 1, BATCH_SIZE, 132},                 // GL_LINE_STRIP
    {3, 0, 0, BATCH_SIZE, 24},                  // GL_TRIANGLES
    {3, 0, 2, BATCH_SIZE - 1, MAX_CHUNK_SIZE},  // GL_TRIANGLE_STRIP
    {3, 1, 2, BATCH_SIZE, 24},                  // GL_TRIANGLE_FAN
    {4, 0, 0, BATCH_SIZE, 24},                  // GL_QUADS
    {4, 0, 2, BATCH_SIZE, 24},                  // GL_QUAD_STRIP
    {3, 1, 2, BATCH_SIZE, 24},                  // GL_POLYGON
};

// Where a batch lies in its primitive.
struct BatchPart {
    bool continued;  // it opens with carried records
    bool last;
    bool odd;  // a triangle strip had an odd number of triangles before it
};

inline constexpr BatchPart WHOLE_PRIMITIVE = {.continued = false, .last = true, .odd = false};

// Moves the vertices that the next batch needs to the front of the `count` records. Compiled for
// size, each record goes in one string move, which a processor without wide registers copies
// fastest.
[[gnu::optimize("Os")]] inline void CarryOver(Vertex* records, int count,
                                              const PrimitiveShape& shape) {
    for (int i = shape.kept; i < shape.carried; i++)
        CopyVertex(records[i], records[count - shape.carried + i]);
}

// The record start of a locked range lies outside its storage, so this wraps as generated code
// does.
inline Vertex* RecordAt(Vertex* start, uint32_t index) {
    return reinterpret_cast<Vertex*>(reinterpret_cast<uintptr_t>(start) + index * sizeof(Vertex));
}

constexpr int VertexSize(uint32_t flags) {
    return int((flags & VERTEX_SIZE_MASK) >> VERTEX_SIZE_SHIFT) + 1;
}

// Whether the vertex routine computes this vertex at the driver's precision: also one of four
// coordinates whose w is 1, under a matrix that keeps w, before it is processed.
inline bool IsAffineVertex(const GLContext& ctx, const Vertex& v) {
    const Matrix& composite = ctx.modelviewStack.top->composite;
    return IsAffineRoutine(composite, RoutineSize(composite, VertexSize(v.flags), v.object.w));
}

// The origin of clip space passes every plane, and has no place in the window.
inline bool HasWindowPosition(const Vertex& v) { return std::isfinite(v.window.x + v.window.y); }

// Makes the storage hold `count` records; growing discards their contents. On failure it stays as
// it was.
bool ReserveVertexRecords(GLContext& ctx, VertexStorage& storage, int count);

// Sets the batch's procedures for vertices of `size` coordinates, to be processed in the batch
// storage. The draw buffers are locked by then, so that no validation can follow.
void PrepareBatch(GLContext& ctx, int size);

void InstallBatchProcs(GLContext& ctx);
void PickLineStripProcs(GLContext& ctx);

// The array element that a record of the array draw in hand was made from.
uint32_t RecordElementIndex(const GLContext& ctx, const Vertex& record);

// Processes the records of an immediate or captured batch where they lie.
void ProcessBufferedVertices(GLContext& ctx, int first, int count);

void KESTREL_FASTCALL ProcessVerticesPlain(GLContext& ctx, int destination, int first, int count);
void ProcessOneVertex(GLContext& ctx, Vertex& v, uint32_t element);

enum FlushKind { FLUSH_FINAL = 1, FLUSH_FULL = 2 };
void FlushVertexBatch(GLContext& ctx, FlushKind kind);

// Completes a vertex even in a state for which validation installed no completion.
void ForceCompletion(GLContext& ctx, Vertex& v, uint32_t needs);

void PickTexGenProcs(GLContext& ctx);
void InstallRasterPosProcs(GLContext& ctx);

}  // namespace kestrel
