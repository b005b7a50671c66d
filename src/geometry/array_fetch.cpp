// From array elements to vertex records: by the generated routine, or element by element.
#include "core/protocol.h"
#include "geometry/arrays.h"
#include "geometry/batch.h"
#include "geometry/components.h"
#include "state/colors.h"
#include "vertexgen/vertexgen.h"

namespace kestrel {
namespace {

template <FetchSlot Slot, int Size, class T>
void Fetch(GLContext&, const void* element, Vertex& v) {
    T values[Size];
    __builtin_memcpy(values, element, sizeof values);  // any stride is allowed
    if constexpr (Slot == FETCH_VERTEX) v.object = ReadCoordinates<Vec4, Size>(values);
    if constexpr (Slot == FETCH_NORMAL) v.normal = ReadNormal(values);
    // A colour index is kept in the red component of the front colour, so a record holds either an
    // index or a colour.
    if constexpr (Slot == FETCH_INDEX) v.frontColor.r = float(values[0]);
    if constexpr (Slot == FETCH_TEXCOORD) v.texCoord = ReadCoordinates<TexCoord, Size>(values);
    if constexpr (Slot == FETCH_EDGE_FLAG) v.edgeFlag = values[0];
    if constexpr (Slot == FETCH_COLOR) {
        // The scaled and the packed form are written together and must describe the same colour.
        const Color color = ReadColor<Size>(values);
        v.frontColor = ClampAndScaleColor(&color.r);
        v.packedColor = PackColor(v.frontColor);
    }
}

// Sends one element as the immediate command it stands for. The live table is looked up on each
// call, so the same pointer serves both drawing and compiling.
template <int Size, class T, void (APIENTRY* ProcTable::*Command)(const T*)>
void APIENTRY Dispatch(const void* element) {
    T values[Size];
    __builtin_memcpy(values, element, sizeof values);
    (CurrentContext()->liveTable.*Command)(values);
}

// The type codes from GL_BYTE to GL_DOUBLE are consecutive, which makes 11 columns. Those that no
// ELEMENT line fills stay empty.
constexpr int TYPE_COUNT = GL_DOUBLE - GL_BYTE + 1, MAX_ELEMENT_SIZE = 4;

struct ElementTable {
    // Indexed by slot, type less GL_BYTE, and size less one. A combination that is not filled in
    // keeps null procedures, which SetPointer reports as GL_INVALID_ENUM.
    ElementProcs procs[FETCH_SLOT_COUNT][TYPE_COUNT][MAX_ELEMENT_SIZE];
};

constexpr ElementTable ELEMENTS = [] {
    ElementTable table = {};
#define ELEMENT(Slot, Size, Type, T, Command)                                              \
    table.procs[Slot][Type - GL_BYTE][Size - 1] = {Dispatch<Size, T, &ProcTable::Command>, \
                                                   Fetch<Slot, Size, T>}
// The name and suffix are pasted into a member of ProcTable: Vertex3 gives Vertex3sv, Vertex3iv,
// Vertex3fv and Vertex3dv.
#define COORDINATE_ELEMENTS(Slot, Size, Name)         \
    ELEMENT(Slot, Size, GL_SHORT, GLshort, Name##sv); \
    ELEMENT(Slot, Size, GL_INT, GLint, Name##iv);     \
    ELEMENT(Slot, Size, GL_FLOAT, GLfloat, Name##fv); \
    ELEMENT(Slot, Size, GL_DOUBLE, GLdouble, Name##dv)
#define COLOR_ELEMENTS(Size, Name)                                      \
    COORDINATE_ELEMENTS(FETCH_COLOR, Size, Name);                       \
    ELEMENT(FETCH_COLOR, Size, GL_BYTE, GLbyte, Name##bv);              \
    ELEMENT(FETCH_COLOR, Size, GL_UNSIGNED_BYTE, GLubyte, Name##ubv);   \
    ELEMENT(FETCH_COLOR, Size, GL_UNSIGNED_SHORT, GLushort, Name##usv); \
    ELEMENT(FETCH_COLOR, Size, GL_UNSIGNED_INT, GLuint, Name##uiv)

    COORDINATE_ELEMENTS(FETCH_VERTEX, 2, Vertex2);
    COORDINATE_ELEMENTS(FETCH_VERTEX, 3, Vertex3);
    COORDINATE_ELEMENTS(FETCH_VERTEX, 4, Vertex4);
    COORDINATE_ELEMENTS(FETCH_NORMAL, 3, Normal3);
    ELEMENT(FETCH_NORMAL, 3, GL_BYTE, GLbyte, Normal3bv);
    COLOR_ELEMENTS(3, Color3);
    COLOR_ELEMENTS(4, Color4);
    COORDINATE_ELEMENTS(FETCH_INDEX, 1, Index);
    ELEMENT(FETCH_INDEX, 1, GL_UNSIGNED_BYTE, GLubyte, Indexubv);
    COORDINATE_ELEMENTS(FETCH_TEXCOORD, 1, TexCoord1);
    COORDINATE_ELEMENTS(FETCH_TEXCOORD, 2, TexCoord2);
    COORDINATE_ELEMENTS(FETCH_TEXCOORD, 3, TexCoord3);
    COORDINATE_ELEMENTS(FETCH_TEXCOORD, 4, TexCoord4);
    ELEMENT(FETCH_EDGE_FLAG, 1, GL_UNSIGNED_BYTE, GLboolean, EdgeFlagv);
    return table;
}();

void CopyCurrentNormal(GLContext& ctx, const void*, Vertex& v) {
    v.normal = ctx.state.current.normal;
}

// The current colour is already kept scaled and packed, so it needs none of the conversion that
// Fetch does.
void CopyCurrentColor(GLContext& ctx, const void*, Vertex& v) {
    v.frontColor = ctx.state.current.scaledColor;
    v.packedColor = ctx.state.current.packedColor;
}

void CopyCurrentIndex(GLContext& ctx, const void*, Vertex& v) {
    v.frontColor.r = ctx.state.current.index;
}

void CopyCurrentTexCoords(GLContext& ctx, const void*, Vertex& v) {
    v.texCoord = ctx.state.current.texCoord;
}

void CopyCurrentEdgeFlag(GLContext& ctx, const void*, Vertex& v) {
    v.edgeFlag = ctx.state.current.edgeFlag;
}

// Indexed by FetchSlot, so the order must follow that enum. The position comes first and has no
// current value to copy.
constexpr decltype(ClientArray::fetch) COPY_CURRENT[FETCH_SLOT_COUNT] = {
    DoNothing,        CopyCurrentNormal,    CopyCurrentColor,
    CopyCurrentIndex, CopyCurrentTexCoords, CopyCurrentEdgeFlag};

void FetchAttribute(GLContext& ctx, int slot, uint32_t element, Vertex& v) {
    // The address is formed even when the slot's procedure copies a current value; such a
    // procedure ignores it, so a null pointer is not read.
    const ClientArray& array = ctx.arrays.*ARRAY_KINDS[slot].array;
    ctx.arrays.fetchElement[slot](ctx, ElementAddress(array, element), v);
}

// The edge flag is left to DispatchArrayRange, which gives it to generated records as well.
void FetchElement(GLContext& ctx, uint32_t element, Vertex& v) {
    // Stopping at FETCH_EDGE_FLAG covers the other slots only as long as the edge flag is the last
    // one.
    for (int slot = 0; slot < FETCH_EDGE_FLAG; slot++) FetchAttribute(ctx, slot, element, v);
    v.flags = ctx.arrays.vertexTemplate;
}

// Stands in for the routine until the first draw after a change of state.
void KESTREL_FASTCALL BuildArrayVertexRoutine(GLContext& ctx, int destination, int first,
                                              int count) {
    VertexArrayState& arrays = ctx.arrays;
    const uint32_t flags =
        arrays.neededAttributes & (COMPILE_COLOR_NEEDED | COMPILE_TEXCOORD_NEEDED);
    arrays.processVertices = CompileVertexRoutine(ctx, arrays.vertex.size, flags);
    arrays.processVertices(ctx, destination, first, count);
}

void ProcessElements(GLContext& ctx, uint32_t destination, uint32_t first, int count) {
    ctx.arrays.processVertices(ctx, destination, first, count);
    // Edge flags matter only for outlines. They are written after the routine has run, into the
    // same records.
    if (!ctx.outlined) return;
    Vertex* records = RecordAt(ctx.arrays.recordStart, destination);
    for (int k = 0; k < count; k++) FetchAttribute(ctx, FETCH_EDGE_FLAG, first + k, records[k]);
}

}  // namespace

ElementProcs FindElementProcs(FetchSlot array, GLenum type, int size) {
    // The subtraction is unsigned, so a type below GL_BYTE wraps round and is turned away too. The
    // size is not checked here and must lie between 1 and 4.
    if (type - GL_BYTE >= TYPE_COUNT) return {};
    return ELEMENTS.procs[array][type - GL_BYTE][size - 1];
}

void PickElementFetchProcs(GLContext& ctx) {
    VertexArrayState& arrays = ctx.arrays;
    for (int slot = 0; slot < FETCH_SLOT_COUNT; slot++) {
        const ArrayKind& kind = ARRAY_KINDS[slot];
        // An array is read only if it is both enabled and needed. Otherwise its slot takes the
        // current value, which does no harm where the attribute is unused.
        const bool read = arrays.enabledArrays & arrays.neededFormats & kind.field;
        arrays.fetchElement[slot] = read ? (arrays.*kind.array).fetch : COPY_CURRENT[slot];
    }
    // The colour and the index share their place in a record.
    arrays.fetchElement[ctx.visual.rgba ? FETCH_INDEX : FETCH_COLOR] = DoNothing;
}

// Only GL_RENDER uses a generated routine; feedback and selection fetch element by element through
// fetchRange.
void ResetArrayRoutine(GLContext& ctx) {
    ctx.arrays.processVertices =
        ctx.renderMode == GL_RENDER ? BuildArrayVertexRoutine : ctx.arrays.fetchRange;
}

void DispatchArrayRange(GLContext& ctx, int destination, uint32_t first, int count,
                        const uint32_t* indices) {
    if (!indices) return ProcessElements(ctx, destination, first, count);
    indices += first;
    // The indices 4 5 6 9 10 make two calls, of three elements and of two, the second at
    // destination + 3. Repeated or descending indices are processed one at a time, since each
    // position in the list has a record of its own.
    for (int k = 0, length; k < count; k += length) {
        // Ascending neighbours share one call of the routine.
        for (length = 1; k + length < count && indices[k + length] == indices[k] + length;)
            length++;
        ProcessElements(ctx, destination + k, indices[k], length);
    }
}

void KESTREL_FASTCALL FetchArrayRange(GLContext& ctx, int destination, int first, int count) {
    Vertex* records = RecordAt(ctx.arrays.recordStart, destination);
    // Fills the records completely before the plain procedure works on them, as that one reads its
    // input from the records and not from the arrays.
    for (int k = 0; k < count; k++) FetchElement(ctx, uint32_t(first) + k, records[k]);
    ProcessVerticesPlain(ctx, destination, first, count);
}

void ProcessArrayVertex(GLContext& ctx, Vertex& v, uint32_t element) {
    // FetchElement overwrites the flags with the template, so the culled bit is saved here and put
    // back once the vertex has been processed.
    const uint32_t culled = v.flags & CLIP_CULLED;
    FetchElement(ctx, element, v);
    ProcessOneVertex(ctx, v, element);
    v.flags |= culled;
}

}  // namespace kestrel
