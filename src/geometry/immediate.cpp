// glBegin and glEnd, and the flush that draws the vertex buffer and carries a primitive over into
// its next batch.
#include <array>
#include <cstring>
#include <utility>

#include "core/float_mode.h"
#include "core/locks.h"
#include "core/primitive.h"
#include "core/protocol.h"
#include "geometry/arrays.h"
#include "geometry/batch.h"
#include "geometry/geometry.h"
#include "geometry/transform.h"
#include "vertexgen/vertexgen.h"

namespace kestrel {
namespace {

// Vertices given between glBegin and glEnd gather in the context's vertex buffer, and
// FlushVertexBatch turns them into drawn primitives. It takes the drawing lock, prepares the batch
// and then takes one of two paths: a display list's captured primitive is copied and drawn in
// chunks through the array procedures, while an immediate batch goes to a handler for its mode.
// When more of the primitive is to come, that handler keeps the vertices the next batch needs at
// the front of the buffer. InstallImmediateVertexProcs must have filled the routine slots before a
// batch is processed.
VertexRoutine& BufferRoutine(VertexBuffer& buffer, int size) {
    return size == 2   ? buffer.processVertices2
           : size == 3 ? buffer.processVertices3
                       : buffer.processVertices4;
}

// Stands in a routine's slot until the first batch after a validation.
template <int Size>
void KESTREL_FASTCALL BuildVertexRoutine(GLContext& ctx, int destination, int first, int count) {
    // The compiled routine replaces this one in the slot and then does the present batch, so later
    // batches of this size call it directly.
    const VertexRoutine routine = CompileVertexRoutine(ctx, Size, COMPILE_IMMEDIATE_SOURCE);
    BufferRoutine(ctx.vertexBuffer, Size) = routine;
    ResetArrayRoutine(ctx);  // the cache may just have given its code away
    routine(ctx, destination, first, count);
}

constexpr VertexRoutine BuildVertexRoutine2 = BuildVertexRoutine<2>;
constexpr VertexRoutine BuildVertexRoutine3 = BuildVertexRoutine<3>;
constexpr VertexRoutine BuildVertexRoutine4 = BuildVertexRoutine<4>;

// Captured modes lie above the plain ones: with an offset of 10, GL_TRIANGLES (4) arrives as 14.
bool IsCaptured(const VertexBuffer& buffer) { return buffer.mode >= CAPTURED_MODE_OFFSET; }

// Whether the normal points away from the cull position, by the vertex routine's steps, with the
// distance rounded to a float before its sign is taken, as the routine stores it.
template <class Steps>
bool FacesAway(const GLContext& ctx, const Vertex& v) {
    using Number = typename Steps::Number;
    const bool point = ctx.arrays.batchFlags & BATCH_CULL_EYE_IS_POINT;
    const float normal[] = {v.normal.x, v.normal.y, v.normal.z};
    Number distance = 0;
    for (int axis = 0; axis < 3; axis++) {
        Number toEye = ctx.cullPosition[axis];
        // A point needs the vector from the vertex to it; otherwise the cull position is itself
        // the direction and the vertex's place does not matter.
        if (point) toEye = Steps::Step(toEye - v.object[axis]);
        const Number term = Steps::Step(toEye * normal[axis]);
        distance = axis ? Steps::Step(distance + term) : term;
    }
    // A distance of exactly 0, a face seen edge-on, counts as facing away.
    return RoundToFloat(float(distance)) <= 0;
}

uint32_t CullCode(const GLContext& ctx, const Vertex& v) {
    const bool away =
        IsAffineVertex(ctx, v) ? FacesAway<WideSteps>(ctx, v) : FacesAway<FloatSteps>(ctx, v);
    return ctx.arrays.cullCodes[away];
}

// Carried records count too: one that no drawn primitive used has not been lit yet.
void CompleteBufferedVertices(GLContext& ctx) {
    VertexBuffer& buffer = ctx.vertexBuffer;
    // A captured primitive's records are only read, so they cannot be completed in place.
    if (IsCaptured(buffer)) return;
    for (; buffer.completed < buffer.count; buffer.completed++) {
        CompleteVertex(ctx, buffer.records[buffer.completed], ctx.vertexNeeds.clipped);
        // From here on ProcessBufferedVertices chooses the plain routine for this buffer.
        buffer.flags |= BUFFER_PARTLY_COMPLETED;
    }
}

void EmptyBuffer(GLContext& ctx) {
    VertexBuffer& buffer = ctx.vertexBuffer;
    // After a captured primitive, `records` still points at the display list's array; this takes
    // the buffer back to its own storage.
    buffer.records = ctx.arrays.batchStorage.base;
    buffer.count = buffer.completed = ctx.arrays.carried = 0;
    buffer.flags = 0;
}

// The window can move or change size between two batches of a primitive.
void ReprojectCarried(GLContext& ctx) {
    VertexArrayState& arrays = ctx.arrays;
    if (!std::memcmp(&arrays.carriedWindow, &ctx.windowTransform, sizeof(WindowTransform))) return;
    // The positions are worked out again from the object coordinates, which stay in the records.
    // Colours already lit are not touched.
    ProcessVerticesPlain(ctx, 0, 0, arrays.carried);
    // The start of a pending line run is a copy outside the buffer, so it has to be projected
    // again separately.
    if (ctx.pendingRun.open) ProcessOneVertex(ctx, ctx.pendingRun.start, 0);
}

template <GLenum Mode>
void FlushModeBatch(GLContext& ctx, FlushKind kind) {
    constexpr PrimitiveShape SHAPE = PRIMITIVE_SHAPES[Mode];
    VertexBuffer& buffer = ctx.vertexBuffer;
    VertexArrayState& arrays = ctx.arrays;
    // Must be set before drawing, so that the draw procedure can tell that the primitive does not
    // end with this batch.
    if (kind == FLUSH_FULL) buffer.flags |= BUFFER_MORE_FOLLOWS;
    if (buffer.count >= SHAPE.minimum) arrays.drawBuffered[Mode](ctx, 0, buffer.count, nullptr);

    // EmptyBuffer zeroes the count but leaves the records' contents, which CarryOver still needs.
    const int count = buffer.count;
    EmptyBuffer(ctx);
    if (kind == FLUSH_FINAL) return;
    CarryOver(buffer.records, count, SHAPE);
    buffer.count = arrays.carried = SHAPE.carried;
    arrays.carriedWindow = ctx.windowTransform;
}

constexpr auto FLUSH_HANDLERS = []<GLenum... Mode>(std::integer_sequence<GLenum, Mode...>) {
    return std::array{FlushModeBatch<Mode>...};
}
(std::make_integer_sequence<GLenum, PRIMITIVE_MODE_COUNT>());

// Lighting and the texture matrix work in place, so a captured primitive is processed in copies,
// of the attributes that the state uses.
template <uint32_t Needed>
void ProcessCapturedRange(GLContext& ctx, int destination, uint32_t first, int count,
                          const uint32_t*) {
    const Vertex* from = ctx.vertexBuffer.records + first;
    Vertex* to = ctx.arrays.recordStart + destination;
    const uint32_t sizeCode = ctx.arrays.vertexTemplate;
    for (const Vertex* end = from + count; from != end; from++, to++) {
        to->object = from->object;
        // Assigned, not merged, so no clip codes of an earlier chunk survive in the reused record.
        to->flags = sizeCode;
        to->edgeFlag = from->edgeFlag;
        if constexpr (Needed & ATTRIBUTE_NORMAL) to->normal = from->normal;
        if constexpr (Needed & ATTRIBUTE_TEXCOORD) to->texCoord = from->texCoord;
        if constexpr (Needed & ATTRIBUTE_COLOR) {
            to->frontColor = from->frontColor;
            to->packedColor = from->packedColor;
        }
    }
    ProcessBufferedVertices(ctx, destination, count);
}

// Indexed by the ATTRIBUTE_ bits: entry 5 copies normals and texture coordinates but no colours.
// The copying loop thus tests nothing per vertex.
constexpr auto CAPTURED_RANGE_PROCS =
    []<uint32_t... Needed>(std::integer_sequence<uint32_t, Needed...>) {
    return std::array{ProcessCapturedRange<Needed>...};
}
(std::make_integer_sequence<uint32_t, ALL_ATTRIBUTES + 1>());

void FlushCapturedPrimitive(GLContext& ctx) {
    const int mode = ctx.vertexBuffer.mode - CAPTURED_MODE_OFFSET;
    ctx.arrays.processRange = CAPTURED_RANGE_PROCS[ctx.arrays.neededAttributes & ALL_ATTRIBUTES];
    // A captured primitive can be longer than the batch storage, so the array procedure is given a
    // chunk length that suits the mode.
    ctx.arrays.batchLimit = PRIMITIVE_SHAPES[mode].capturedChunk;
    ctx.arrays.drawArrays[mode](ctx, 0, ctx.vertexBuffer.count, nullptr);
    EmptyBuffer(ctx);
}

}  // namespace

void ProcessBufferedVertices(GLContext& ctx, int first, int count) {
    VertexBuffer& buffer = ctx.vertexBuffer;
    const VertexRoutine routine =
        buffer.flags & BUFFER_PARTLY_COMPLETED
            ? ProcessVerticesPlain
            : BufferRoutine(buffer, VertexSize(ctx.arrays.vertexTemplate));
    routine(ctx, first, first, count);
}

// Works in place on the records at `destination`; the source index is ignored. It serves feedback
// and selection, partly lit batches and carried vertices, and it lights nothing.
void KESTREL_FASTCALL ProcessVerticesPlain(GLContext& ctx, int destination, int, int count) {
    const bool cull = ctx.arrays.batchFlags & BATCH_CULL_VERTEX;
    if (cull) ModelviewWithInverse(ctx);  // brings the cull position up to date
    Vertex* v = RecordAt(ctx.arrays.recordStart, destination);
    for (const Vertex* end = v + count; v != end; v++) {
        const uint32_t culled = cull ? CullCode(ctx, *v) : 0;
        // Codes from an earlier pass are cleared first, because the new ones are merged in with
        // OR. A culled vertex keeps just its cull code and is neither transformed nor projected.
        v->flags = (v->flags & ~(CLIP_CODE_MASK | VERTEX_WINDOW)) | culled;
        if (!culled) ProcessOneVertex(ctx, *v, 0);
    }
}

void ProcessOneVertex(GLContext& ctx, Vertex& v, uint32_t) {
    ctx.arrays.transform(v.clip, &v.object.x, ctx.modelviewStack.top->composite);
    const uint32_t codes = ctx.arrays.clipAndProject(ctx, v);
    v.flags |= codes;
}

void FlushVertexBatch(GLContext& ctx, FlushKind kind) {
    VertexBuffer& buffer = ctx.vertexBuffer;
    if (buffer.count == 0) return EmptyBuffer(ctx);
    const DrawBufferLock lock(ctx);
    // Without the lock the vertices are dropped, and nothing is carried over even if the primitive
    // goes on.
    if (!lock) return EmptyBuffer(ctx);

    // The highest bit gives the largest size seen since glBegin. Vertices of 2 and 4 coordinates
    // set bits 0 and 2, so the value is 5, FloorLog2 gives 2 and the whole batch is processed with
    // 4.
    PrepareBatch(ctx, FloorLog2(buffer.sizesSeen) + 2);
    ctx.arrays.processOne = ProcessOneVertex;
    ctx.arrays.rangeIndices = nullptr;
    // Has to come before the handler table, which has entries for the plain modes only.
    if (IsCaptured(buffer)) return FlushCapturedPrimitive(ctx);
    if (ctx.arrays.carried) ReprojectCarried(ctx);
    FLUSH_HANDLERS[buffer.mode](ctx, kind);
}

void InstallImmediateVertexProcs(GLContext& ctx) {
    ProcTable& table = *ctx.executeTable;
    table.Begin = TableForm<glBegin>();
    table.End = TableForm<glEnd>();
    table.Vertex2fv = TableForm<glVertex2fv>();
    table.Vertex3fv = TableForm<glVertex3fv>();
    table.Vertex4fv = TableForm<glVertex4fv>();
    ctx.completeBufferedVertices = CompleteBufferedVertices;

    VertexBuffer& buffer = ctx.vertexBuffer;
    const bool render = ctx.renderMode == GL_RENDER;
    // Compiled routines serve rendering only; each slot starts with its builder again, so a size
    // that is never used costs no compilation.
    buffer.processVertices2 = render ? BuildVertexRoutine2 : ProcessVerticesPlain;
    buffer.processVertices3 = render ? BuildVertexRoutine3 : ProcessVerticesPlain;
    buffer.processVertices4 = render ? BuildVertexRoutine4 : ProcessVerticesPlain;
    buffer.copyAttributes = AttributeCopyProc(ctx, UsedAttributes(ctx));
    InvalidateProcessedArrays(ctx);  // the array routine depends on the same state
}

void APIENTRY glBegin(GLenum mode) {
    GLContext* ctx = BeginDrawing();
    if (!ctx) return;
    // Captured modes are accepted only while a display list runs. With ten primitive modes the
    // limit is 10 for the application and 20 inside a list.
    const GLenum modes = PRIMITIVE_MODE_COUNT + (ctx->callListDepth ? CAPTURED_MODE_OFFSET : 0);
    if (mode >= modes) return RecordError(GL_INVALID_ENUM);

    VertexBuffer& buffer = ctx->vertexBuffer;
    buffer.mode = mode;
    buffer.increment = 1;
    // Reset here and not at each flush, so a carried vertex of 4 coordinates still counts in the
    // batches that follow.
    buffer.sizesSeen = 0;
    buffer.changed = 0;
    ctx->beginMode = BEGIN_INSIDE;
}

void AbandonOpenDrawing(GLContext& ctx) {
    if (ctx.beginMode == BEGIN_INSIDE) {
        // The buffer is emptied without a flush, which is where this differs from glEnd.
        EmptyBuffer(ctx);
        ctx.vertexBuffer.increment = 0;
        ctx.pendingRun.open = false;
        LeavePrimitive(ctx);
    }
    if (ctx.renderMode != GL_RENDER) SetRenderMode(ctx, GL_RENDER);
}

void APIENTRY glEnd() {
    GLContext& ctx = *CurrentContext();
    if (ctx.beginMode != BEGIN_INSIDE) return RecordError(GL_INVALID_OPERATION);
    // The flush comes first, while the context still counts as inside the primitive; FLUSH_FINAL
    // leaves nothing carried for the next glBegin.
    FlushVertexBatch(ctx, FLUSH_FINAL);
    ctx.vertexBuffer.increment = 0;
    LeavePrimitive(ctx);
}

}  // namespace kestrel
