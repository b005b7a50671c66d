// The geometry pipeline's state: the vertex buffer, client arrays, evaluators, feedback, selection.
#pragma once

#include "core/context_procs.h"
#include "core/limits.h"
#include "geometry/transform_state.h"

namespace kestrel {

// Attributes that a vertex needs, or that were given since glBegin.
enum : uint32_t { ATTRIBUTE_NORMAL = 0x1, ATTRIBUTE_COLOR = 0x2, ATTRIBUTE_TEXCOORD = 0x4 };
inline constexpr uint32_t ALL_ATTRIBUTES = ATTRIBUTE_NORMAL | ATTRIBUTE_COLOR | ATTRIBUTE_TEXCOORD;

// VertexBuffer::flags
enum : uint32_t {
    BUFFER_MORE_FOLLOWS = 0x1,      // the batch being drawn does not end its primitive
    BUFFER_PARTLY_COMPLETED = 0x8,  // it holds lit vertices, which no routine may light again
};

inline constexpr int PRIMITIVE_MODE_COUNT = GL_POLYGON + 1;

// Copies the current attributes that the state uses into a vertex just given. It runs for every
// vertex, so its arguments come in registers.
using CopyAttributesProc = void(KESTREL_FASTCALL*)(GLContext&, Vertex&);

// The control block of the immediate-mode batch; display lists keep captured runs in it too.
struct VertexBuffer {
    Vertex* records;
    int32_t count;
    int32_t increment;  // 1 between glBegin and glEnd, else 0
    uint32_t flags;
    bool fullClipNeeds;
    uint32_t changed;  // ATTRIBUTE_ bits
    int32_t mode;
    int32_t completed;
    uint32_t sizesSeen;  // bit (coordinates - 2)
    CopyAttributesProc copyAttributes;
    VertexRoutine processVertices2, processVertices3, processVertices4;
    void* captureStorage;
};

struct ClientArray {
    const uint8_t* pointer;
    int32_t size;
    GLenum type;
    int32_t stride;  // in use: never 0
    int32_t givenStride;
    int32_t count;
    void(APIENTRY* dispatchFetch)(const void* element);
    void (*fetch)(GLContext&, const void* element, Vertex&);
};

// Each array's field in VertexArrayState::enabledArrays, formats and neededFormats.
enum : uint32_t {
    FIELD_VERTEX = 0x000000FF,
    FIELD_NORMAL = 0x00000F00,
    FIELD_COLOR = 0x000FF000,
    FIELD_TEXCOORD = 0x07F00000,
    FIELD_EDGE_FLAG = 0x08000000,
    FIELD_INDEX = 0xF0000000,
};

// VertexArrayState::enabledMask
enum : uint32_t {
    ARRAY_NORMAL = 0x1,
    ARRAY_COLOR = 0x2,
    ARRAY_TEXCOORD = 0x4,
    ARRAY_INDEX = 0x8,
    ARRAY_EDGE_FLAG = 0x10,
    ARRAY_VERTEX = 0x20,
};

// VertexArrayState::batchFlags
enum : uint32_t {
    BATCH_RANGE_RESERVED = 0x1,  // record index = element index
    BATCH_UNPROCESSED = 0x2,
    BATCH_LOCKED = 0x4,
    BATCH_CULL_VERTEX = 0x8,
    BATCH_CULL_EYE_IS_POINT = 0x10,
    BATCH_SLOW_LIGHTING = 0x20,
    BATCH_SLOW_ARRAYS = 0x40,
    BATCH_INDEXED_LOCKED = 0x2000,
};

// What the application set, and glPushClientAttrib saves.
struct ClientArrays {
    uint32_t enabledArrays;
    uint32_t enabledMask;
    uint32_t formats;
    ClientArray vertex, color, texCoord, normal, edgeFlag, index;
};

// A block of aligned records that only grows.
struct VertexStorage {
    uint8_t* block;
    Vertex* base;
    int32_t capacity;
};

// Draws `count` vertices of one primitive mode: those from `first` on, or those of `indices`.
using BatchProc = void (*)(GLContext&, int first, int count, const uint32_t* indices);

// What the records of a locked range were made from, of the values that change without validation.
struct RangeInputs {
    WindowTransform window;
    Color color;
    float index;
    Vec3 normal;
    TexCoord texCoord;
    uint32_t edgeFlag;
};

// The order of VertexArrayState::fetchElement.
enum FetchSlot {
    FETCH_VERTEX,
    FETCH_NORMAL,
    FETCH_COLOR,
    FETCH_INDEX,
    FETCH_TEXCOORD,
    FETCH_EDGE_FLAG,
    FETCH_SLOT_COUNT
};

// Feeds the batches of immediate mode and of vertex arrays alike.
struct VertexArrayState : ClientArrays {
    uint32_t batchFlags;
    uint32_t vertexTemplate;
    int32_t lockedFirst, lockedCount;
    Vertex* recordStart;  // what record index 0 designates
    uint32_t cullCodes[2];
    uint32_t neededAttributes;
    uint32_t neededFormats;
    VertexRoutine processVertices;  // for array elements
    VertexRoutine fetchRange;       // the same without generated code
    decltype(ClientArray::fetch) fetchElement[FETCH_SLOT_COUNT];
    BatchProc drawBuffered[PRIMITIVE_MODE_COUNT];
    BatchProc drawArrays[PRIMITIVE_MODE_COUNT];

    // Set for each batch, by where its vertices come from and how many coordinates they have.
    void (*processRange)(GLContext&, int destination, uint32_t first, int count,
                         const uint32_t* indices);
    void (*processOne)(GLContext&, Vertex&, uint32_t element);
    TransformProc transform;
    ClipAndProjectProc clipAndProject;
    CompleteVertexProc completeVertex;
    int32_t batchLimit;
    int32_t carried;  // records at the front that the previous batch left, already processed

    // The array draw in hand, and the first position of its present chunk.
    GLenum rangeMode;
    uint32_t rangeFirst;
    const uint32_t* rangeIndices;
    uint32_t rangeStart;

    // A locked range has records of its own, so that they outlast the batches drawn in between.
    VertexStorage batchStorage, rangeStorage;
    RangeInputs rangeInputs;
    WindowTransform carriedWindow;  // what the carried records were projected with
};

inline constexpr int MAP_TARGET_COUNT = 9;

struct Map1Record {
    int32_t components, order;
    float u1, u2;
    float* points;
};

struct Map2Record {
    int32_t components, uOrder, vOrder;
    float u1, u2, v1, v2;
    float* points;  // u-major
};

struct FeedbackState {
    bool overflow;
    float* buffer;
    int32_t used, size;
    GLenum type;
};

struct SelectionState {
    bool hitPending;
    bool overflow;
    GLuint names[MAX_NAME_STACK_DEPTH];
    int32_t nameCount;
    GLuint* buffer;
    int32_t used, size;
    int32_t hitCount;
    GLuint* openMinimum;
};

// The straight run that a batch of an antialiased line strip left for the next one to go on with.
struct PendingLineRun {
    bool open;
    Vertex start;
    float dx, dy;
};

struct GeometryState {
    VertexBuffer vertexBuffer;
    VertexArrayState arrays;
    VertexStorage clipVertexPool;
    PendingLineRun pendingRun;
    uint32_t texGenNeeds;  // what generating texture coordinates takes of a vertex
    bool outlined;         // someone looks at the winding or the edge flags of triangles

    // The primitive being rendered.
    Vertex* provokingVertex;
    uint8_t areaSign;     // 1 when the area of its own winding is not negative
    bool stippleStarted;  // cleared where a line's stipple, and its feedback token, start afresh

    // Set by the triangle pick.
    Face faceOfAreaSign[2];
    Face culledFace;

    Map1Record map1[MAP_TARGET_COUNT];
    Map2Record map2[MAP_TARGET_COUNT];
    FeedbackState feedback;
    SelectionState selection;
};

}  // namespace kestrel
