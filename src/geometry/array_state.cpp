// The client arrays as the application describes them, and what validation derives from them.
#include <bit>
#include <iterator>
#include <optional>

#include "core/protocol.h"
#include "geometry/arrays.h"
#include "geometry/batch.h"
#include "geometry/geometry.h"

namespace kestrel {
namespace {

// Stands in for the call-through of an array that points nowhere.
void APIENTRY SkipElement(const void*) {}

// The default covers the 32-bit types. It also catches the NO_COLOR of an interleaved format,
// where the size of 0 cancels the result.
constexpr int ComponentBytes(GLenum type) {
    switch (type) {
        case GL_BYTE:
        case GL_UNSIGNED_BYTE: return sizeof(GLbyte);
        case GL_SHORT:
        case GL_UNSIGNED_SHORT: return sizeof(GLshort);
        case GL_DOUBLE: return sizeof(GLdouble);
        default: return sizeof(GLfloat);
    }
}

// An array's field of the formats word: the type code, and above it the size if that can vary.
uint32_t FormatField(const ArrayKind& kind, GLenum type, int size) {
    constexpr int SIZE_SHIFT = 4;
    if (kind.field == FIELD_EDGE_FLAG) return FIELD_EDGE_FLAG;
    // Adding one keeps a stored code from being zero. Three GL_FLOAT components give 7 | 3 << 4,
    // which is 0x37.
    const uint32_t format = (type - GL_BYTE + 1) | size << SIZE_SHIFT;
    // Moves the format to the lowest bit of its field; the mask then cuts off the size where the
    // field has no room for it.
    return (format << std::countr_zero(kind.field)) & kind.field;
}

// Checks nothing, so callers must pass a valid type and size. The whole description is replaced,
// which sets the count back to 0. With a null pointer only the call-through is swapped for
// SkipElement; `fetch` stays real, and ArraysNeedCommands keeps draws away from it while the array
// is enabled.
void StoreArray(GLContext& ctx, FetchSlot slot, int size, GLenum type, int stride,
                const void* pointer) {
    const ArrayKind& kind = ARRAY_KINDS[slot];
    const ElementProcs procs = FindElementProcs(slot, type, size);
    ctx.arrays.*kind.array = {.pointer = static_cast<const uint8_t*>(pointer),
                              .size = size,
                              .type = type,
                              .stride = stride ? stride : size * ComponentBytes(type),
                              .givenStride = stride,
                              .count = 0,
                              .dispatchFetch = pointer ? procs.dispatch : SkipElement,
                              .fetch = procs.fetch};
    ctx.arrays.formats = (ctx.arrays.formats & ~kind.field) | FormatField(kind, type, size);
}

// Only the extension's forms give a count. Repeating a pointer costs no validation.
void SetPointer(FetchSlot slot, int size, GLenum type, int stride, const void* pointer,
                std::optional<int> count = {}) {
    GLContext* ctx = ContextOutsidePrimitive();
    if (!ctx) return;
    const ArrayKind& kind = ARRAY_KINDS[slot];
    // A missing count passes as 0. The size has to be checked before FindElementProcs, which uses
    // it as an index.
    if (count.value_or(0) < 0 || stride < 0 || size < kind.minSize || size > kind.maxSize)
        return RecordError(GL_INVALID_VALUE);
    if (!FindElementProcs(slot, type, size).fetch) return RecordError(GL_INVALID_ENUM);

    ClientArray& array = ctx->arrays.*kind.array;
    // Compares the stride as given, so passing 0 and then the equal packed stride counts as a
    // change. An edge flag array is stored again every time.
    if (slot == FETCH_EDGE_FLAG || array.pointer != pointer || array.size != size ||
        array.type != type || array.givenStride != stride) {
        StoreArray(*ctx, slot, size, type, stride, pointer);
        if (slot == FETCH_VERTEX) ctx->arrays.batchFlags &= ~BATCH_INDEXED_LOCKED;
        MarkDirty(*ctx, kind.dirtyGroup);
    }
    // Comes after StoreArray, which clears the count. A repeated pointer without a count keeps the
    // old one.
    if (count) array.count = *count;
}

// The parts of an element follow each other in this order; a size of 0 means none.
struct InterleavedFormat {
    int texCoordSize;
    int colorSize;
    GLenum colorType;
    bool index;
    bool normal;
    int vertexSize;
};

constexpr GLenum NO_COLOR = 0, BYTES = GL_UNSIGNED_BYTE, FLOATS = GL_FLOAT;

// FindInterleavedFormat reaches a row by subtracting GL_V2F, so the rows must stay in the order of
// the format codes.
constexpr InterleavedFormat COLOR_FORMATS[] = {
    {0, 0, NO_COLOR, false, false, 2},  // GL_V2F
    {0, 0, NO_COLOR, false, false, 3},  // GL_V3F
    {0, 4, BYTES, false, false, 2},     // GL_C4UB_V2F
    {0, 4, BYTES, false, false, 3},     // GL_C4UB_V3F
    {0, 3, FLOATS, false, false, 3},    // GL_C3F_V3F
    {0, 0, NO_COLOR, false, true, 3},   // GL_N3F_V3F
    {0, 4, FLOATS, false, true, 3},     // GL_C4F_N3F_V3F
    {2, 0, NO_COLOR, false, false, 3},  // GL_T2F_V3F
    {4, 0, NO_COLOR, false, false, 4},  // GL_T4F_V4F
    {2, 4, BYTES, false, false, 3},     // GL_T2F_C4UB_V3F
    {2, 3, FLOATS, false, false, 3},    // GL_T2F_C3F_V3F
    {2, 0, NO_COLOR, false, true, 3},   // GL_T2F_N3F_V3F
    {2, 4, FLOATS, false, true, 3},     // GL_T2F_C4F_N3F_V3F
    {4, 4, FLOATS, false, true, 4},     // GL_T4F_C4F_N3F_V4F
};

// Kept in the order of its codes as well, counted from GL_IUI_V2F_SGI.
constexpr InterleavedFormat INDEX_FORMATS[] = {
    {0, 0, NO_COLOR, true, false, 2},  // GL_IUI_V2F_SGI
    {0, 0, NO_COLOR, true, false, 3},  // GL_IUI_V3F_SGI
    {0, 0, NO_COLOR, true, true, 2},   // GL_IUI_N3F_V2F_SGI
    {0, 0, NO_COLOR, true, true, 3},   // GL_IUI_N3F_V3F_SGI
    {2, 0, NO_COLOR, true, false, 2},  // GL_T2F_IUI_V2F_SGI
    {2, 0, NO_COLOR, true, false, 3},  // GL_T2F_IUI_V3F_SGI
    {2, 0, NO_COLOR, true, true, 2},   // GL_T2F_IUI_N3F_V2F_SGI
    {2, 0, NO_COLOR, true, true, 3},   // GL_T2F_IUI_N3F_V3F_SGI
};

const InterleavedFormat* FindInterleavedFormat(GLenum format) {
    // A code below the first one wraps round to a large number, so one comparison checks both ends
    // of the table.
    if (format - GL_V2F < std::size(COLOR_FORMATS)) return &COLOR_FORMATS[format - GL_V2F];
    if (format - GL_IUI_V2F_SGI < std::size(INDEX_FORMATS))
        return &INDEX_FORMATS[format - GL_IUI_V2F_SGI];
    return nullptr;
}

void SetBatchFlag(VertexArrayState& arrays, uint32_t flag, bool set) {
    arrays.batchFlags = set ? arrays.batchFlags | flag : arrays.batchFlags & ~flag;
}

void PickVertexCulling(GLContext& ctx) {
    VertexArrayState& arrays = ctx.arrays;
    const bool cull = ctx.state.enables & ENABLE_CULL_VERTEX;
    const TransformAttribs& transform = ctx.state.transform;
    // The eye position is kept in two coordinate systems, and the one in use depends on how it was
    // last chosen by cullUseObject.
    const Vec4& eye =
        transform.cullUseObject ? transform.cullObjectPosition : transform.cullEyePosition;
    SetBatchFlag(arrays, BATCH_CULL_VERTEX, cull);
    // With w of 0 the eye is a direction at infinity, not a point.
    SetBatchFlag(arrays, BATCH_CULL_EYE_IS_POINT, cull && eye.w != 0);
    const GLenum face = ctx.state.polygon.cullFace;
    // GL_FRONT culls the front face only, GL_BACK the back face only, and GL_FRONT_AND_BACK fails
    // both comparisons and culls both.
    arrays.cullCodes[FACE_FRONT] = face != GL_BACK ? uint32_t(CLIP_CULLED) : 0;
    arrays.cullCodes[FACE_BACK] = face != GL_FRONT ? uint32_t(CLIP_CULLED) : 0;
}

// Generated routines read no index array, and no array that points nowhere can be read at all.
bool ArraysNeedCommands(const GLContext& ctx) {
    const VertexArrayState& arrays = ctx.arrays;
    // Without positions there is nothing to batch, but the commands can still set the current
    // normal.
    if (!(arrays.enabledMask & ARRAY_VERTEX)) return true;
    if ((arrays.enabledMask & ARRAY_INDEX) && !ctx.visual.rgba) return true;
    // On the command path an enabled array without a pointer is passed over by SkipElement.
    for (const ArrayKind& kind : ARRAY_KINDS)
        if ((arrays.enabledMask & kind.enabledBit) && !(arrays.*kind.array).pointer) return true;
    return false;
}

}  // namespace

bool InitVertexArrayState(GLContext& ctx) {
    // Each array starts out at its largest size and with no pointer, so an array that is enabled
    // before it is described sends nothing.
    for (int slot = 0; slot < FETCH_SLOT_COUNT; slot++) {
        const GLenum type = slot == FETCH_EDGE_FLAG ? GL_UNSIGNED_BYTE : GL_FLOAT;
        StoreArray(ctx, FetchSlot(slot), ARRAY_KINDS[slot].maxSize, type, 0, nullptr);
    }
    InstallBatchProcs(ctx);
    VertexArrayState& arrays = ctx.arrays;
    arrays.fetchRange = FetchArrayRange;
    arrays.batchLimit = BATCH_SIZE;
    // On failure the record pointers below are left unset, so the context must not draw.
    if (!ReserveVertexRecords(ctx, arrays.batchStorage, MAX_CHUNK_SIZE)) return false;
    // Both start out at the same records. UseLockedRange later turns only recordStart to the
    // locked range.
    ctx.vertexBuffer.records = arrays.recordStart = arrays.batchStorage.base;
    return true;
}

uint32_t UsedAttributes(const GLContext& ctx) {
    // Feedback can return each attribute to the application, so none may be left out.
    if (ctx.renderMode == GL_FEEDBACK) return ALL_ATTRIBUTES;
    // Lighting computes the colour from the normal and the material, so the current colour is not
    // needed. Where the material follows the colour, PickArrayRangeProcs sends the draw down the
    // slow path instead.
    uint32_t used = ctx.state.enables & ENABLE_LIGHTING ? ATTRIBUTE_NORMAL : ATTRIBUTE_COLOR;
    if (ctx.state.enables & ENABLE_CULL_VERTEX) used |= ATTRIBUTE_NORMAL;
    if (ctx.validTexture) {
        used |= ATTRIBUTE_TEXCOORD;
        if (ctx.texGenNeeds & VERTEX_NORMAL) used |= ATTRIBUTE_NORMAL;
    }
    return used;
}

void PickArrayRangeProcs(GLContext& ctx) {
    VertexArrayState& arrays = ctx.arrays;
    const AttribState& state = ctx.state;
    // Lit draws leave the batches when the material tracks the colour or both sides are lit.
    // Either setting has no effect here while lighting is off.
    SetBatchFlag(arrays, BATCH_SLOW_LIGHTING,
                 (state.enables & ENABLE_LIGHTING) &&
                     ((state.enables & ENABLE_COLOR_MATERIAL) || state.lighting.twoSide));
    PickVertexCulling(ctx);

    // Settled before the formats, as it decides whether edge flags are needed. One face that is
    // not filled is enough.
    ctx.outlined = ctx.renderMode != GL_RENDER || state.polygon.mode[FACE_FRONT] != GL_FILL ||
                   state.polygon.mode[FACE_BACK] != GL_FILL;
    const uint32_t used = arrays.neededAttributes = UsedAttributes(ctx);
    arrays.neededFormats = FIELD_VERTEX;
    if (used & ATTRIBUTE_NORMAL) arrays.neededFormats |= FIELD_NORMAL;
    // Asks for both the colour and the index; PickElementFetchProcs then turns off the one that
    // the visual does not use.
    if (used & ATTRIBUTE_COLOR) arrays.neededFormats |= FIELD_COLOR | FIELD_INDEX;
    if (used & ATTRIBUTE_TEXCOORD) arrays.neededFormats |= FIELD_TEXCOORD;
    if (ctx.outlined) arrays.neededFormats |= FIELD_EDGE_FLAG;
    // Must come last, since the fetch procedures are chosen from neededFormats.
    PickArrayFetchProcs(ctx);
}

void PickArrayLineProcs(GLContext& ctx) {
    PickArrayRangeProcs(ctx);
    PickLineStripProcs(ctx);
}

void PickArrayFetchProcs(GLContext& ctx) {
    const bool slow = ArraysNeedCommands(ctx);
    SetBatchFlag(ctx.arrays, BATCH_SLOW_ARRAYS, slow);
    // On the slow path the old fetch procedures stay in place, unused by draws, until a later pick
    // finds the arrays fit for batches again.
    if (!slow) PickElementFetchProcs(ctx);
    InvalidateProcessedArrays(ctx);
}

// Makes two things stale at once: the flag has UseLockedRange process its records again, and the
// reset has the next range build or pick its routine anew.
void InvalidateProcessedArrays(GLContext& ctx) {
    ctx.arrays.batchFlags |= BATCH_UNPROCESSED;
    ResetArrayRoutine(ctx);
}

void APIENTRY glVertexPointerEXT(GLint size, GLenum type, GLsizei stride, GLsizei count,
                                 const GLvoid* pointer) {
    SetPointer(FETCH_VERTEX, size, type, stride, pointer, count);
}

// Normals have no size argument, so the fixed 3 leaves only the type, stride and count to be
// refused.
void APIENTRY glNormalPointerEXT(GLenum type, GLsizei stride, GLsizei count,
                                 const GLvoid* pointer) {
    SetPointer(FETCH_NORMAL, 3, type, stride, pointer, count);
}

void APIENTRY glColorPointerEXT(GLint size, GLenum type, GLsizei stride, GLsizei count,
                                const GLvoid* pointer) {
    SetPointer(FETCH_COLOR, size, type, stride, pointer, count);
}

void APIENTRY glIndexPointerEXT(GLenum type, GLsizei stride, GLsizei count, const GLvoid* pointer) {
    SetPointer(FETCH_INDEX, 1, type, stride, pointer, count);
}

void APIENTRY glTexCoordPointerEXT(GLint size, GLenum type, GLsizei stride, GLsizei count,
                                   const GLvoid* pointer) {
    SetPointer(FETCH_TEXCOORD, size, type, stride, pointer, count);
}

void APIENTRY glEdgeFlagPointerEXT(GLsizei stride, GLsizei count, const GLboolean* pointer) {
    SetPointer(FETCH_EDGE_FLAG, 1, GL_UNSIGNED_BYTE, stride, pointer, count);
}

void APIENTRY glVertexPointer(GLint size, GLenum type, GLsizei stride, const GLvoid* pointer) {
    SetPointer(FETCH_VERTEX, size, type, stride, pointer);
}

void APIENTRY glNormalPointer(GLenum type, GLsizei stride, const GLvoid* pointer) {
    SetPointer(FETCH_NORMAL, 3, type, stride, pointer);
}

void APIENTRY glColorPointer(GLint size, GLenum type, GLsizei stride, const GLvoid* pointer) {
    SetPointer(FETCH_COLOR, size, type, stride, pointer);
}

void APIENTRY glIndexPointer(GLenum type, GLsizei stride, const GLvoid* pointer) {
    SetPointer(FETCH_INDEX, 1, type, stride, pointer);
}

void APIENTRY glTexCoordPointer(GLint size, GLenum type, GLsizei stride, const GLvoid* pointer) {
    SetPointer(FETCH_TEXCOORD, size, type, stride, pointer);
}

void APIENTRY glEdgeFlagPointer(GLsizei stride, const GLvoid* pointer) {
    SetPointer(FETCH_EDGE_FLAG, 1, GL_UNSIGNED_BYTE, stride, pointer);
}

void APIENTRY glInterleavedArrays(GLenum format, GLsizei stride, const GLvoid* pointer) {
    GLContext* ctx = ContextOutsidePrimitive();
    if (!ctx) return;
    if (stride < 0) return RecordError(GL_INVALID_VALUE);
    const InterleavedFormat* layout = FindInterleavedFormat(format);
    if (!layout) return RecordError(GL_INVALID_ENUM);

    // Listed in the order the parts have in memory, which the address below depends on. The edge
    // flag is in no interleaved format; its size of 0 only serves to disable that array.
    const struct {
        GLenum array;
        FetchSlot slot;
        int size;
        GLenum type;
    } parts[] = {
        {GL_EDGE_FLAG_ARRAY, FETCH_EDGE_FLAG, 0, GL_UNSIGNED_BYTE},
        {GL_TEXTURE_COORD_ARRAY, FETCH_TEXCOORD, layout->texCoordSize, GL_FLOAT},
        {GL_COLOR_ARRAY, FETCH_COLOR, layout->colorSize, layout->colorType},
        {GL_INDEX_ARRAY, FETCH_INDEX, layout->index ? 1 : 0, GL_INT},
        {GL_NORMAL_ARRAY, FETCH_NORMAL, layout->normal ? 3 : 0, GL_FLOAT},
        {GL_VERTEX_ARRAY, FETCH_VERTEX, layout->vertexSize, GL_FLOAT},
    };
    // A stride of 0 means packed elements: GL_T2F_C4UB_V3F takes 8 + 4 + 12 = 24 bytes.
    if (stride == 0)
        for (const auto& part : parts) stride += part.size * ComponentBytes(part.type);

    uintptr_t address = reinterpret_cast<uintptr_t>(pointer);
    for (const auto& part : parts) {
        if (part.size == 0) {
            // Goes to the execute table, not the live one, so client state changes at once even
            // while a list is compiled.
            ctx->executeTable->DisableClientState(part.array);
            continue;
        }
        ctx->executeTable->EnableClientState(part.array);
        // The stride is that of the whole element, not of the part, so each array steps over the
        // others.
        SetPointer(part.slot, part.size, part.type, stride, reinterpret_cast<void*>(address));
        address += part.size * ComponentBytes(part.type);
    }
    MarkDirty(*ctx, DIRTY_ARRAYS);
}

// Without memory for the range's records the arrays are locked all the same, and drawn as if not.
void APIENTRY glLockArraysEXT(GLint first, GLsizei count) {
    GLContext* ctx = ContextOutsidePrimitive();
    if (!ctx) return;
    VertexArrayState& arrays = ctx->arrays;
    // Locks do not nest; a second one is refused and the first range stays as it was.
    if (arrays.batchFlags & BATCH_LOCKED) return RecordError(GL_INVALID_OPERATION);
    if (first < 0 || count < 0) return RecordError(GL_INVALID_VALUE);
    arrays.batchFlags |= BATCH_LOCKED;
    arrays.lockedFirst = first;
    arrays.lockedCount = count;
    MarkDirty(*ctx, DIRTY_ARRAYS);
    // The error comes after the lock has taken effect. InLockedRange then finds the capacity too
    // small and keeps draws on the ordinary batches.
    if (!ReserveVertexRecords(*ctx, arrays.rangeStorage, count)) RecordError(GL_OUT_OF_MEMORY);
}

void APIENTRY glUnlockArraysEXT() {
    GLContext* ctx = ContextOutsidePrimitive();
    if (!ctx) return;
    VertexArrayState& arrays = ctx->arrays;
    if (!(arrays.batchFlags & BATCH_LOCKED)) return RecordError(GL_INVALID_OPERATION);
    arrays.batchFlags &= ~BATCH_LOCKED;
    // A count of 0 is what makes InLockedRange turn every draw away. The storage of the range is
    // not released here.
    arrays.lockedFirst = arrays.lockedCount = 0;
    MarkDirty(*ctx, DIRTY_ARRAYS);
}

}  // namespace kestrel
