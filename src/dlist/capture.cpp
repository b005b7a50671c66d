// Every run of a list must draw, and leave current, what its commands would. A list can change the
// state under its own primitives, itself or through the lists that it calls, so each primitive
// decides afresh whether its block may be used, and takes and leaves its attributes there and then.
#include "dlist/capture.h"

#include "core/protocol.h"
#include "dlist/line_strip.h"
#include "geometry/geometry.h"
#include "geometry/lighting.h"

namespace kestrel {
namespace {

constexpr uint32_t AttributesOf(ListFlags families) {
    static_assert(LIST_NORMALS >> 1 == ATTRIBUTE_NORMAL && LIST_COLORS >> 1 == ATTRIBUTE_COLOR &&
                  LIST_TEXCOORDS >> 1 == ATTRIBUTE_TEXCOORD);
    return families >> 1 & ALL_ATTRIBUTES;
}

template <class T>
bool SameBits(const T& a, const T& b) {
    using Words = std::array<uint32_t, sizeof(T) / sizeof(uint32_t)>;
    const auto x = std::bit_cast<Words>(a), y = std::bit_cast<Words>(b);
    uint32_t difference = 0;
    for (size_t i = 0; i < x.size(); i++) difference |= x[i] ^ y[i];
    return difference == 0;
}

// ---- The attributes that vertices inherit

// Gives the current values to the vertices up to the first that has one of its own; returns that.
template <uint32_t Attributes>
Vertex* FillCachedAttributes(const GLContext& ctx, Vertex* v, const Vertex* end) {
    const CurrentAttribs& current = ctx.state.current;
    const Color color = ctx.visual.rgba ? current.scaledColor : Color{current.index, 0, 0, 0};
    for (; v != end && !(AttributesOf(v->listAttributes) & Attributes); v++) {
        if (Attributes & ATTRIBUTE_NORMAL) v->normal = current.normal;
        if (Attributes & ATTRIBUTE_TEXCOORD) v->texCoord = current.texCoord;
        if (!(Attributes & ATTRIBUTE_COLOR)) continue;
        v->frontColor = color;
        v->packedColor = current.packedColor;
    }
    return v;
}

constexpr auto FillCachedTable = []<uint32_t... Set>(std::integer_sequence<uint32_t, Set...>) {
    return std::array{FillCachedAttributes<Set>...};
}
(std::make_integer_sequence<uint32_t, ALL_ATTRIBUTES + 1>());

// The vertices that inherit an attribute lead the primitive and all hold one value of it, so the
// first tells whether they are stale.
uint32_t StaleAttributes(const GLContext& ctx, const Vertex& first) {
    const CurrentAttribs& current = ctx.state.current;
    uint32_t stale = ctx.arrays.neededAttributes & ~AttributesOf(first.listAttributes);
    if ((stale & ATTRIBUTE_NORMAL) && SameBits(first.normal, current.normal))
        stale &= ~ATTRIBUTE_NORMAL;
    if ((stale & ATTRIBUTE_TEXCOORD) && SameBits(first.texCoord, current.texCoord))
        stale &= ~ATTRIBUTE_TEXCOORD;
    if ((stale & ATTRIBUTE_COLOR) &&
        (ctx.visual.rgba ? SameBits(first.frontColor, current.scaledColor)
                         : SameBits(first.frontColor.r, current.index)))
        stale &= ~ATTRIBUTE_COLOR;
    return stale;
}

void RefreshInheritedAttributes(const GLContext& ctx, const VertexBuffer& run) {
    Vertex* const end = run.records + run.count;
    Vertex* v = run.records;
    for (uint32_t stale = StaleAttributes(ctx, *v); stale;) {
        v = FillCachedTable[stale](ctx, v, end);
        stale = v != end ? stale & ~AttributesOf(v->listAttributes) : 0;
    }

    const GLboolean edgeFlag = ctx.state.current.edgeFlag;
    if (run.records->edgeFlag == edgeFlag) return;
    for (v = run.records; v != end && !(v->listAttributes & LIST_EDGE_FLAGS); v++)
        v->edgeFlag = edgeFlag;
}

// ---- The attributes that a primitive leaves current
//
// Its index and edge-flag commands stay in the cached stream, and see to that themselves.

template <uint32_t Attributes>
void RestoreListAttributes([[maybe_unused]] GLContext& ctx, const PrimitiveBlock& block) {
    CurrentAttribs& current = ctx.state.current;
    if (Attributes & ATTRIBUTE_NORMAL) current.normal = block.attributeSave.normal;
    if (Attributes & ATTRIBUTE_TEXCOORD) current.texCoord = block.attributeSave.texCoord;
    if (!(Attributes & ATTRIBUTE_COLOR)) return;
    current.color = block.attributeSave.color;
    ctx.currentColorChanged(ctx);
}

constexpr auto RestoreAttributesTable =
    []<uint32_t... Set>(std::integer_sequence<uint32_t, Set...>) {
    return std::array{RestoreListAttributes<Set>...};
}
(std::make_integer_sequence<uint32_t, ALL_ATTRIBUTES + 1>());

// ---- The choice between the block and the commands

PrimitiveBlock& CursorBlock(const GLContext& ctx) { return *ctx.executingList->cursor; }

// Returns the block that it has left.
PrimitiveBlock& AdvanceCursor(const GLContext& ctx) {
    PrimitiveBlock*& cursor = ctx.executingList->cursor;
    return *std::exchange(cursor, cursor->next);
}

bool CachedPathAllowed(const GLContext& ctx, const DisplayList& list) {
    const AttribState& state = ctx.state;
    return (list.flags & (LIST_NO_EVALUATORS | LIST_MATERIAL_IN_PRIMITIVE)) == LIST_NO_EVALUATORS &&
           ctx.beginMode != BEGIN_INSIDE &&
           !(state.textureEnables & (ENABLE_TEXGEN_S | ENABLE_TEXGEN_T)) &&
           !((list.flags & LIST_COLOR_IN_PRIMITIVE) && (state.enables & ENABLE_COLOR_MATERIAL));
}

// An attribute that feeds the material changes it from vertex to vertex.
bool MayUseBlock(const GLContext& ctx, const PrimitiveBlock& block) {
    const uint32_t enables = ctx.state.enables;
    return ctx.beginMode != BEGIN_INSIDE &&
           !((enables & ENABLE_COLOR_MATERIAL) && (block.givenAttributes & LIST_COLORS)) &&
           !((enables & ENABLE_INDEX_MATERIAL) && (block.givenAttributes & LIST_INDEXES));
}

// Runs the primitive at the cursor from the plain stream, and returns where the stream that was
// running goes on.
const uint8_t* RunPlainPrimitive(GLContext& ctx, StreamKind running) {
    const PrimitiveBlock& block = AdvanceCursor(ctx);
    const auto& streams = ctx.executingList->streams;
    const uint8_t* const end = streams[PLAIN_STREAM] + block.end[PLAIN_STREAM];
    for (const uint8_t* entry = streams[PLAIN_STREAM] + block.plainBegin; entry != end;)
        entry = RunEntry(entry);
    return streams[running] + block.end[running];
}

void RunWithBlocks(GLContext& ctx, DisplayList& list, StreamKind kind) {
    const ScopedValue executing(ctx.executingList, &list);
    list.cursor = list.firstBlock;
    RunStream(list.streams[kind]);
}

// All or nothing, and before anything is drawn.
bool AllocateCaptureStorage(GLContext& ctx, const DisplayList& list) {
    for (PrimitiveBlock* block = list.firstBlock; block; block = block->next) {
        VertexBuffer& run = block->capturedRun;
        run.captureStorage = Allocate<Vertex>(ctx, run.count + 1);  // one is lost to alignment
        if (run.captureStorage) continue;
        for (PrimitiveBlock* done = list.firstBlock; done != block; done = done->next)
            Free(ctx, done->capturedRun.captureStorage);
        return false;
    }
    return true;
}

// Stands in for glBegin and the vertex commands.
void LoadCapturedRun(GLContext& ctx) {
    const VertexBuffer& run = CursorBlock(ctx).capturedRun;
    VertexBuffer& buffer = ctx.vertexBuffer;
    buffer.records = run.records;
    buffer.count = run.count;
    buffer.increment = 1;
    buffer.changed = 0;
    buffer.mode = run.mode;
    buffer.sizesSeen = run.sizesSeen;
    ctx.beginMode = BEGIN_INSIDE;
}

const uint8_t* BeginCached(GLContext& ctx, ContextProc load, const uint8_t* data) {
    const PrimitiveBlock& block = CursorBlock(ctx);
    if (!block.capturedRun.records || !MayUseBlock(ctx, block))
        return RunPlainPrimitive(ctx, CACHED_STREAM);
    if (ctx.beginMode == BEGIN_NEEDS_VALIDATION) Validate(ctx);
    RefreshInheritedAttributes(ctx, block.capturedRun);
    load(ctx);
    return data;
}

}  // namespace

void ExecuteListFirstRun(GLContext& ctx, DisplayList& list) {
    if (!CachedPathAllowed(ctx, list)) return RunPlainStream(list);
    // Its commands draw the list all the same, so that no error is due. Nor is the room sought
    // again at every call: a list defined anew has its own chance.
    if (!AllocateCaptureStorage(ctx, list)) {
        ctx.listFree(&ctx, std::exchange(list.streams[CAPTURE_STREAM], nullptr));
        list.execute = ExecutePlainList;
        return RunPlainStream(list);
    }
    RunWithBlocks(ctx, list, CAPTURE_STREAM);
    ctx.listFree(&ctx, std::exchange(list.streams[CAPTURE_STREAM], nullptr));
    list.capturedRgba = ctx.visual.rgba;
    list.execute = ExecuteCachedList;
}

void ExecutePlainList(GLContext&, DisplayList& list) { RunPlainStream(list); }

void ExecuteCachedList(GLContext& ctx, DisplayList& list) {
    if (CachedPathAllowed(ctx, list) && list.capturedRgba == ctx.visual.rgba)
        RunWithBlocks(ctx, list, CACHED_STREAM);
    else
        RunPlainStream(list);
}

const uint8_t* CaptureBegin(const uint8_t* data) {
    GLContext& ctx = *CurrentContext();
    VertexBuffer& run = CursorBlock(ctx).capturedRun;
    if (!MayUseBlock(ctx, CursorBlock(ctx))) {
        Free(ctx, run.captureStorage);
        return RunPlainPrimitive(ctx, CAPTURE_STREAM);
    }
    run.records = AlignUp<Vertex>(run.captureStorage, VERTEX_ALIGNMENT);
    ctx.liveTable.Begin(run.mode);
    ctx.vertexBuffer.records = run.records;
    ctx.vertexBuffer.sizesSeen = run.sizesSeen;
    return data;
}

// A vertex keeps every attribute, for whatever state later runs find.
void CaptureVertex(const Vec4& object, int coordinates, ListFlags given) {
    GLContext& ctx = *CurrentContext();
    Vertex& v = ctx.vertexBuffer.records[ctx.vertexBuffer.count++];
    v.object = object;
    v.flags = VertexSizeCode(coordinates);
    v.color = &v.frontColor;
    v.edgeFlag = ctx.state.current.edgeFlag;
    if (ctx.visual.rgba)
        RefreshCurrentColor(ctx);  // it is not kept while lighting is on
    else
        given = given & LIST_INDEXES ? given | LIST_COLORS : given & ~LIST_COLORS;
    v.listAttributes = given;
    AttributeCopyProc(ctx, ALL_ATTRIBUTES)(ctx, v);
}

const uint8_t* EndCapturedPrimitive(const uint8_t* data) {
    GLContext& ctx = *CurrentContext();
    PrimitiveBlock& block = AdvanceCursor(ctx);
    const CurrentAttribs& current = ctx.state.current;
    block.attributeSave = {current.color, current.normal, current.texCoord};

    const VertexBuffer& run = block.capturedRun;
    const bool isLineStrip = run.mode == GL_LINE_STRIP + CAPTURED_MODE_OFFSET && run.count > 1;
    const ScopedBlock<Vertex> simplified(ctx, isLineStrip ? run.count : 0);
    if (simplified) SimplifyLineStrip(ctx, simplified.get());
    ctx.liveTable.End();
    return data;
}

const uint8_t* BeginCachedPrimitive(const uint8_t* data) {
    return BeginCached(*CurrentContext(), LoadCapturedRun, data);
}

const uint8_t* BeginCachedLineStrip(const uint8_t* data) {
    GLContext& ctx = *CurrentContext();
    return BeginCached(ctx, ctx.beginCachedLineStrip, data);
}

const uint8_t* EndCachedPrimitive(const uint8_t* data) {
    GLContext& ctx = *CurrentContext();
    const PrimitiveBlock& block = AdvanceCursor(ctx);
    ctx.liveTable.End();
    RestoreAttributesTable[AttributesOf(block.givenAttributes)](ctx, block);
    return data;
}

void SetupLineBatch(GLContext& ctx) { LoadCapturedRun(ctx); }

}  // namespace kestrel
