// Vertex arrays inside the geometry pipeline: their picks, and the ways to read an element.
#pragma once

#include <array>

#include "core/context.h"

namespace kestrel {

// The two ways to read an element of one type and size; null where GL has no such array.
struct ElementProcs {
    decltype(ClientArray::dispatchFetch) dispatch;
    decltype(ClientArray::fetch) fetch;
};

// For a size of 1 to 4 and any type.
ElementProcs FindElementProcs(FetchSlot array, GLenum type, int size);

// Each array's place in the client state, by FetchSlot.
struct ArrayKind {
    ClientArray ClientArrays::*array;
    uint32_t field;
    uint32_t enabledBit;
    uint32_t dirtyGroup;
    int minSize, maxSize;
};

inline constexpr ArrayKind ARRAY_KINDS[FETCH_SLOT_COUNT] = {
    {&ClientArrays::vertex, FIELD_VERTEX, ARRAY_VERTEX, DIRTY_VERTEX_ARRAY, 2, 4},
    {&ClientArrays::normal, FIELD_NORMAL, ARRAY_NORMAL, DIRTY_NORMAL_ARRAY, 3, 3},
    {&ClientArrays::color, FIELD_COLOR, ARRAY_COLOR, DIRTY_COLOR_ARRAY, 3, 4},
    {&ClientArrays::index, FIELD_INDEX, ARRAY_INDEX, DIRTY_INDEX_ARRAY, 1, 1},
    {&ClientArrays::texCoord, FIELD_TEXCOORD, ARRAY_TEXCOORD, DIRTY_TEXCOORD_ARRAY, 1, 4},
    {&ClientArrays::edgeFlag, FIELD_EDGE_FLAG, ARRAY_EDGE_FLAG, DIRTY_EDGEFLAG_ARRAY, 1, 1},
};

inline const void* ElementAddress(const ClientArray& array, uint32_t element) {
    return reinterpret_cast<const void*>(reinterpret_cast<uintptr_t>(array.pointer) +
                                         element * array.stride);
}

bool InitVertexArrayState(GLContext& ctx);

void PickArrayLineProcs(GLContext& ctx);
void PickArrayRangeProcs(GLContext& ctx);
void PickElementFetchProcs(GLContext& ctx);

// The ATTRIBUTE_ bits that a vertex must bring in the current state.
uint32_t UsedAttributes(const GLContext& ctx);

// Has the next array draw look its routine up again.
void ResetArrayRoutine(GLContext& ctx);

void DispatchArrayRange(GLContext& ctx, int destination, uint32_t first, int count,
                        const uint32_t* indices);
void KESTREL_FASTCALL FetchArrayRange(GLContext& ctx, int destination, int first, int count);
void ProcessArrayVertex(GLContext& ctx, Vertex& v, uint32_t element);

// glDrawArrays as immediate commands, by VertexArrayState::enabledMask.
extern const std::array<DrawArraysProc, 2 * ARRAY_VERTEX> DrawArraysByMask;

}  // namespace kestrel
