// The record in which a vertex travels from the vertex commands to the primitive procedures.
#pragma once

#include <cstddef>
#include <cstdint>

#include "core/vectors.h"

namespace kestrel {

// Vertex::flags. The has-bits double as need bits: `needs & ~flags` is the work still to do.
enum : uint32_t {
    VERTEX_FRONT_LIT = 0x1,
    VERTEX_BACK_LIT = 0x2,
    VERTEX_TEXCOORD = 0x4,
    VERTEX_NORMAL = 0x8,
    VERTEX_EYE = 0x10,
    VERTEX_WINDOW = 0x20,
    VERTEX_FOG = 0x40,

    VERTEX_SIZE_SHIFT = 10,
    VERTEX_SIZE_MASK = 0xC00,

    VERTEX_TWO_SIDED = 0x1000,  // a need only: completion always clears it

    CLIP_LEFT = 0x10000,
    CLIP_RIGHT = 0x20000,
    CLIP_BOTTOM = 0x40000,
    CLIP_TOP = 0x80000,
    CLIP_NEAR = 0x100000,
    CLIP_FAR = 0x200000,
    CLIP_USER_PLANE0 = 0x400000,
    CLIP_CULLED = 0x10000000,
    CLIP_PLANE_MASK = 0x0FFF0000,  // the frustum and the user planes
    CLIP_CODE_MASK = CLIP_PLANE_MASK | CLIP_CULLED,
};

// The size code of a vertex given with 2, 3 or 4 coordinates.
constexpr uint32_t VertexSizeCode(int coordinates) {
    return (coordinates - 1) << VERTEX_SIZE_SHIFT;
}

struct TexCoord {
    float s, t, r, q;
};

struct Vertex {
    Vec4 object;
    Vec3 normal;
    float planeTerm;
    Vec4 clip;
    Vec4 eye;
    uint32_t flags;
    Vec3 window;  // in a batch, x and y are drawable coordinates less GLContext::windowBias
    float invW;
    uint32_t packedColor;
    Color* color;  // the colour in use; this record's own front colour between primitives
    uint32_t listAttributes;
    TexCoord texCoord;
    float fog;
    uint32_t edgeFlag;
    uint32_t reserved[2];
    Color frontColor;
    Color backColor;

    Color& faceColor(int face) { return face ? backColor : frontColor; }
};

// Generated code relies on this layout.
static_assert(sizeof(Vertex) == 160);
static_assert(offsetof(Vertex, normal) == 0x10 && offsetof(Vertex, clip) == 0x20);
static_assert(offsetof(Vertex, flags) == 0x40 && offsetof(Vertex, packedColor) == 0x54);
static_assert(offsetof(Vertex, texCoord) == 0x60 && offsetof(Vertex, frontColor) == 0x80);

inline constexpr int VERTEX_ALIGNMENT = 32;

inline void CopyVertex(Vertex& to, const Vertex& from) {
    to = from;
    to.color = &to.frontColor;
}

enum Face : uint8_t { FACE_FRONT, FACE_BACK, FACE_NONE };

// What completion must give a vertex in the current state.
struct VertexNeeds {
    uint32_t general;  // all but lighting
    uint32_t face[2];  // by the Face that it is seen from
    uint32_t clipped;  // before a material change or clipping loses the means
};

}  // namespace kestrel
