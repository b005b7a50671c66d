// The commands that an application calls for every vertex. The attribute commands only set current
// values; glVertex appends a record and copies those that the state uses.
#include <array>
#include <utility>

#include "core/float_mode.h"
#include "geometry/batch.h"
#include "geometry/components.h"
#include "geometry/geometry.h"
#include "geometry/lighting.h"

namespace kestrel {
namespace {

// As bits, on the caller's word: the application may have given any of them.
template <bool Rgba, uint32_t Attributes>
void KESTREL_FASTCALL CopyAttributes(GLContext& ctx, Vertex& v) {
    const CurrentAttribs& current = ctx.state.current;
    if (Attributes & ATTRIBUTE_NORMAL) CopyFloatBits(v.normal, current.normal);
    if (Attributes & ATTRIBUTE_TEXCOORD) CopyFloatBits(v.texCoord, current.texCoord);
    if (!(Attributes & ATTRIBUTE_COLOR)) return;
    if (Rgba) {
        CopyFloatBits(v.frontColor, current.scaledColor);
        v.packedColor = current.packedColor;
    } else {
        CopyComponent(v.frontColor.r, current.index);
    }
}

template <bool Rgba>
constexpr auto COPY_PROCS = []<uint32_t... Set>(std::integer_sequence<uint32_t, Set...>) {
    return std::array{CopyAttributes<Rgba, Set>...};
}
(std::make_integer_sequence<uint32_t, ALL_ATTRIBUTES + 1>());

template <int Size, class T>
[[gnu::always_inline]] inline void SetColor(const T* v) {
    GLContext& ctx = *CurrentContext();
    ctx.state.current.color = ReadColor<Size>(v);
    ctx.vertexBuffer.changed |= ATTRIBUTE_COLOR;
    ctx.currentColorChanged(ctx);
}

// Apart, so that the byte colour commands keep no registers across a call.
[[gnu::noinline]] void NotifyColorChanged(GLContext& ctx) {
    const FloatModeScope scope;
    ctx.currentColorChanged(ctx);
}

// While the current colour feeds no material, its derived forms come straight from the bytes: a
// byte is clamped already, and in the colour scale it is its own value.
template <int Size>
[[gnu::always_inline]] inline void SetColor(const GLubyte* v) {
    GLContext& ctx = *CurrentContext();
    CurrentAttribs& current = ctx.state.current;
    current.color = ReadColor<Size>(v);
    ctx.vertexBuffer.changed |= ATTRIBUTE_COLOR;
    if (ctx.currentColorChanged != RefreshCurrentColor) [[unlikely]]
        return NotifyColorChanged(ctx);

    const uint32_t alpha = Size > 3 ? v[3] : 255;
    current.scaledColor = {UBYTE_SCALED[v[0]], UBYTE_SCALED[v[1]], UBYTE_SCALED[v[2]],
                           Size > 3 ? UBYTE_SCALED[alpha] : COLOR_SCALE};
    current.packedColor = alpha << 24 | v[0] << 16 | v[1] << 8 | v[2];
}

template <class T>
void SetIndex(const T* v) {
    GLContext& ctx = *CurrentContext();
    // The index may be part of the material, which the buffered vertices are still to be lit with.
    constexpr uint32_t TRACKED = ENABLE_LIGHTING | ENABLE_INDEX_MATERIAL;
    if ((ctx.state.enables & TRACKED) == TRACKED && ctx.beginMode == BEGIN_INSIDE)
        ctx.completeBufferedVertices(ctx);
    ctx.state.current.index = float(*v);
    ctx.vertexBuffer.changed |= ATTRIBUTE_COLOR;
}

template <class T>
void SetNormal(const T* v) {
    GLContext& ctx = *CurrentContext();
    StoreNormal(ctx.state.current.normal, v);
    ctx.vertexBuffer.changed |= ATTRIBUTE_NORMAL;
}

template <int Size, class T>
void SetTexCoord(const T* v) {
    GLContext& ctx = *CurrentContext();
    StoreCoordinates<Size>(ctx.state.current.texCoord, v);
    ctx.vertexBuffer.changed |= ATTRIBUTE_TEXCOORD;
}

void SetEdgeFlag(const GLboolean* flag) { CurrentContext()->state.current.edgeFlag = *flag; }

template <int Size>
[[gnu::always_inline]] inline void AppendVertex(const float* coordinates);

// Apart, so that appending to a batch with room keeps no registers across a call.
template <int Size>
[[gnu::noinline]] void FlushAndAppendVertex(const float* coordinates) {
    {
        const FloatModeScope scope;
        FlushVertexBatch(*CurrentContext(), FLUSH_FULL);
    }
    AppendVertex<Size>(coordinates);
}

// Outside glBegin and glEnd the increment is 0, and the record is never counted.
template <int Size>
inline void AppendVertex(const float* coordinates) {
    GLContext& ctx = *CurrentContext();
    VertexBuffer& buffer = ctx.vertexBuffer;
    if (buffer.count >= BATCH_SIZE) [[unlikely]]
        return FlushAndAppendVertex<Size>(coordinates);
    buffer.sizesSeen |= 1 << (Size - 2);
    Vertex& v = buffer.records[buffer.count];
    buffer.count += buffer.increment;
    v.flags = VertexSizeCode(Size);
    v.edgeFlag = ctx.state.current.edgeFlag;
    StoreCoordinates<Size>(v.object, coordinates);
    buffer.copyAttributes(ctx, v);
}

// Whatever stands in the table's three float-vector slots receives every vertex.
template <int Size, class T>
void SendVertex(const T* v) {
    const ProcTable& table = *CurrentContext()->executeTable;
    const auto send = Size == 2 ? table.Vertex2fv : Size == 3 ? table.Vertex3fv : table.Vertex4fv;
    if constexpr (std::is_same_v<T, float>) {
        send(v);
    } else {
        const Vec4 converted = ReadCoordinates<Vec4, Size>(v);
        send(&converted.x);
    }
}

}  // namespace

void KESTREL_FASTCALL CopyCurrentAttributes(GLContext& ctx, Vertex& v) {
    CopyAttributes<true, ALL_ATTRIBUTES>(ctx, v);
}

CopyAttributesProc AttributeCopyProc(const GLContext& ctx, uint32_t attributes) {
    return (ctx.visual.rgba ? COPY_PROCS<true> : COPY_PROCS<false>)[attributes & ALL_ATTRIBUTES];
}

#define COLOR_COMMANDS(Size)                                       \
    KESTREL_COORDINATE_FORMS(Size, Color##Size, SetColor<Size>)    \
    KESTREL_FORMS(Size, Color##Size##b, GLbyte, SetColor<Size>)    \
    KESTREL_FORMS(Size, Color##Size##ub, GLubyte, SetColor<Size>)  \
    KESTREL_FORMS(Size, Color##Size##us, GLushort, SetColor<Size>) \
    KESTREL_FORMS(Size, Color##Size##ui, GLuint, SetColor<Size>)

#define VERTEX_COMMANDS(Size)                                              \
    KESTREL_FORMS(Size, Vertex##Size##s, GLshort, SendVertex<Size>)        \
    KESTREL_FORMS(Size, Vertex##Size##i, GLint, SendVertex<Size>)          \
    KESTREL_FORMS(Size, Vertex##Size##d, GLdouble, SendVertex<Size>)       \
    KESTREL_SCALAR_FORM_##Size(Vertex##Size##f, GLfloat, SendVertex<Size>) \
        KESTREL_VECTOR_FORM(Vertex##Size##f, GLfloat, AppendVertex<Size>)

COLOR_COMMANDS(3)
COLOR_COMMANDS(4)
KESTREL_COORDINATE_FORMS(1, Index, SetIndex)
KESTREL_FORMS(1, Indexub, GLubyte, SetIndex)
KESTREL_COORDINATE_FORMS(3, Normal3, SetNormal)
KESTREL_FORMS(3, Normal3b, GLbyte, SetNormal)
KESTREL_COORDINATE_FORMS(1, TexCoord1, SetTexCoord<1>)
KESTREL_COORDINATE_FORMS(2, TexCoord2, SetTexCoord<2>)
KESTREL_COORDINATE_FORMS(3, TexCoord3, SetTexCoord<3>)
KESTREL_COORDINATE_FORMS(4, TexCoord4, SetTexCoord<4>)
KESTREL_FORMS(1, EdgeFlag, GLboolean, SetEdgeFlag)
VERTEX_COMMANDS(2)
VERTEX_COMMANDS(3)
VERTEX_COMMANDS(4)

}  // namespace kestrel
