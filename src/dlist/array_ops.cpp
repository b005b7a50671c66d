// The recorded commands that take arrays of values: matrices, planes, pixel maps, priorities and
// control points. Also glEnable and glDisable, which leave the client's arrays out of a list.
#include "dlist/list_op.h"
#include "geometry/evaluator.h"
#include "state/commands.h"

namespace kestrel {
namespace {

constexpr int MATRIX_VALUES = 16;

using CapabilityOp = OpLayout<GLenum>;
using ClipPlaneOp = OpLayout<GLdouble, GLdouble, GLdouble, GLdouble, GLenum>;
using PixelMapOp = OpLayout<GLenum, GLsizei>;
using PrioritiesOp = OpLayout<GLsizei>;  // then the names, then the priorities
using Map1Op = OpLayout<GLenum, GLfloat, GLfloat, GLint>;
using Map2Op = OpLayout<GLenum, GLfloat, GLfloat, GLfloat, GLfloat, GLint, GLint>;

// The six client array names have consecutive values, from GL_VERTEX_ARRAY to GL_EDGE_FLAG_ARRAY,
// so a range test finds them all.
bool IsClientArray(GLenum cap) { return InRange(cap, GL_VERTEX_ARRAY, GL_EDGE_FLAG_ARRAY); }

template <class T>
void CompilePixelMap(ListOpcode opcode, GLenum map, GLsizei size, const T* values) {
    GLContext& ctx = *CurrentContext();
    // `size` is both a recorded argument and the number of values to copy, so a negative one must
    // stop here. `map` is recorded unchecked and goes to the live command on execution.
    if (size < 0) return RecordInvalidValueOp(ctx);
    PixelMapOp::RecordValues(ctx, opcode, values, size, map, size);
}

template <class T>
const uint8_t* ExecutePixelMap(const uint8_t* data,
                               void(APIENTRY* command)(GLenum, GLsizei, const T*)) {
    // The lambda returns the length of the values in bytes, which depends on the recorded size: 10
    // GLushort values make 20. T must therefore be the type that the list was compiled with.
    return PixelMapOp::ExecuteWithPayload(data,
                                          [=](GLenum map, GLsizei size, const uint8_t* values) {
                                              command(map, size, DataAs<T>(values));
                                              return size * sizeof(T);
                                          });
}

// Control points are kept as packed floats, whichever way they came.
template <auto PackPoints, class T>
void CompileMap1(ListOpcode opcode, GLenum target, float u1, float u2, int stride, int order,
                 const T* points) {
    GLContext& ctx = *CurrentContext();
    // The check comes first because the components, the payload size and the packing below all
    // rely on a valid target, order and stride.
    if (const GLenum error = CheckMap1(target, u1, u2, stride, order))
        return RecordErrorOp(ctx, error);
    const int k = GetMapComponents(target);
    // The caller's stride is not recorded, since packing removes it. Four control points of three
    // components take 12 floats, or 48 bytes, however far apart they were in the caller's array.
    ListOp* op =
        Map1Op::New(ctx, opcode, CountMap1Values(k, order) * sizeof(float), target, u1, u2, order);
    if (!op) return;
    PackPoints(reinterpret_cast<float*>(Map1Op::Payload(*op)), k, order, stride, points);
    // The operation joins the list only once its points are in place.
    AppendListOp(ctx, *op);
}

template <auto PackPoints, class T>
void CompileMap2(ListOpcode opcode, GLenum target, float u1, float u2, int uStride, int uOrder,
                 float v1, float v2, int vStride, int vOrder, const T* points) {
    GLContext& ctx = *CurrentContext();
    if (const GLenum error = CheckMap2(target, u1, u2, uStride, uOrder, v1, v2, vStride, vOrder))
        return RecordErrorOp(ctx, error);
    const int k = GetMapComponents(target);
    // Both orders are recorded, but neither stride: execution derives the strides from the orders
    // and the component count. PackPoints must therefore leave the points of one u row next to
    // each other, with v varying fastest.
    ListOp* op = Map2Op::New(ctx, opcode, CountMap2Values(k, uOrder, vOrder) * sizeof(float),
                             target, u1, u2, v1, v2, uOrder, vOrder);
    if (!op) return;
    PackPoints(reinterpret_cast<float*>(Map2Op::Payload(*op)), k, uOrder, vOrder, uStride, vStride,
               points);
    AppendListOp(ctx, *op);
}

// Serves both Map1f and Map1d, as the payload holds floats in either case. The stride passed on is
// k, the distance between packed points.
const uint8_t* ExecuteMap1(const uint8_t* data) {
    return Map1Op::ExecuteWithPayload(
        data, [](GLenum target, float u1, float u2, int order, const uint8_t* points) {
            const int k = GetMapComponents(target);
            LiveTable().Map1f(target, u1, u2, k, order, DataAs<float>(points));
            return CountMap1Values(k, order) * sizeof(float);
        });
}

const uint8_t* ExecuteMap2(const uint8_t* data) {
    return Map2Op::ExecuteWithPayload(
        data, [](GLenum target, float u1, float u2, float v1, float v2, int uOrder, int vOrder,
                 const uint8_t* points) {
            const int k = GetMapComponents(target);
            // In the packed grid, neighbours in v are k floats apart and neighbours in u a whole
            // row of k * vOrder. With k = 3, uOrder = 2 and vOrder = 4, the strides are 12 and 3,
            // and the payload is 24 floats.
            LiveTable().Map2f(target, u1, u2, k * vOrder, uOrder, v1, v2, k, vOrder,
                              DataAs<float>(points));
            return CountMap2Values(k, uOrder, vOrder) * sizeof(float);
        });
}

}  // namespace

// For a client array the compile function calls the client-state command at once and records
// nothing, so calling the list later does not repeat it. Other capabilities are recorded without a
// check and reach the live table's command on execution.
#define CAPABILITY_OPS(Name)                                            \
    void APIENTRY Compile##Name(GLenum cap) {                           \
        if (IsClientArray(cap)) return gl##Name##ClientState(cap);      \
        CapabilityOp::Record(*CurrentContext(), ListOpcode::Name, cap); \
    }                                                                   \
    const uint8_t* Execute##Name(const uint8_t* data) {                 \
        return CapabilityOp::Execute(data, LiveTable().Name);           \
    }

// A matrix has no fixed arguments, so its values start right at `data` and the live command reads
// them in place. Each variant keeps its own type, which sets the step to the next operation: 64
// bytes for GLfloat, 128 for GLdouble.
#define MATRIX_OPS(Name, T)                                                              \
    void APIENTRY Compile##Name(const T* m) {                                            \
        OpLayout<>::RecordValues(*CurrentContext(), ListOpcode::Name, m, MATRIX_VALUES); \
    }                                                                                    \
    const uint8_t* Execute##Name(const uint8_t* data) {                                  \
        LiveTable().Name(DataAs<T>(data));                                               \
        return data + MATRIX_VALUES * sizeof(T);                                         \
    }

// The values keep the caller's type. On execution T is deduced from the live table's entry, which
// has the same name as the opcode and so agrees with what was recorded.
#define PIXEL_MAP_OPS(Name, T)                                               \
    void APIENTRY Compile##Name(GLenum map, GLsizei size, const T* values) { \
        CompilePixelMap(ListOpcode::Name, map, size, values);                \
    }                                                                        \
    const uint8_t* Execute##Name(const uint8_t* data) {                      \
        return ExecutePixelMap(data, LiveTable().Name);                      \
    }

// `Pack` selects the routine that fills the payload: Copy for points that are floats already,
// Convert for doubles. Double domain limits become floats in the call to the template, so both the
// check and the list see the rounded values.
#define MAP_OPS(suffix, T, Pack)                                                                  \
    void APIENTRY CompileMap1##suffix(GLenum target, T u1, T u2, GLint stride, GLint order,       \
                                      const T* points) {                                          \
        CompileMap1<Pack##Map1Points>(ListOpcode::Map1##suffix, target, u1, u2, stride, order,    \
                                      points);                                                    \
    }                                                                                             \
    void APIENTRY CompileMap2##suffix(GLenum target, T u1, T u2, GLint uStride, GLint uOrder,     \
                                      T v1, T v2, GLint vStride, GLint vOrder, const T* points) { \
        CompileMap2<Pack##Map2Points>(ListOpcode::Map2##suffix, target, u1, u2, uStride, uOrder,  \
                                      v1, v2, vStride, vOrder, points);                           \
    }                                                                                             \
    const uint8_t* ExecuteMap1##suffix(const uint8_t* data) { return ExecuteMap1(data); }         \
    const uint8_t* ExecuteMap2##suffix(const uint8_t* data) { return ExecuteMap2(data); }

CAPABILITY_OPS(Enable)
CAPABILITY_OPS(Disable)
MATRIX_OPS(LoadMatrixf, GLfloat)
MATRIX_OPS(LoadMatrixd, GLdouble)
MATRIX_OPS(MultMatrixf, GLfloat)
MATRIX_OPS(MultMatrixd, GLdouble)
PIXEL_MAP_OPS(PixelMapfv, GLfloat)
PIXEL_MAP_OPS(PixelMapuiv, GLuint)
PIXEL_MAP_OPS(PixelMapusv, GLushort)
MAP_OPS(f, GLfloat, Copy)
MAP_OPS(d, GLdouble, Convert)

void APIENTRY CompileClipPlane(GLenum plane, const GLdouble* equation) {
    // The equation goes ahead of the plane, though the command takes them the other way round:
    // ExecuteClipPlane needs the four doubles at the start of the operation's data.
    ClipPlaneOp::Record(*CurrentContext(), ListOpcode::ClipPlane, equation[0], equation[1],
                        equation[2], equation[3], plane);
}

const uint8_t* ExecuteClipPlane(const uint8_t* data) {
    // The command wants a pointer to the equation, so the four unpacked doubles are ignored and
    // the recorded ones are passed in place. This holds only while they come first in ClipPlaneOp,
    // without gaps.
    return ClipPlaneOp::Execute(data, [data](double, double, double, double, GLenum plane) {
        LiveTable().ClipPlane(plane, DataAs<double>(data));
    });
}

void APIENTRY CompilePrioritizeTextures(GLsizei n, const GLuint* textures,
                                        const GLclampf* priorities) {
    GLContext& ctx = *CurrentContext();
    if (n < 0) return RecordInvalidValueOp(ctx);
    // Each texture takes 8 bytes, 4 for its name and 4 for its priority. The product is formed in
    // 64 bits because a 32-bit one would wrap to 0 at n = 0x20000000.
    ListOp* op = PrioritiesOp::New(ctx, ListOpcode::PrioritizeTextures,
                                   uint64_t(n) * (sizeof(GLuint) + sizeof(GLclampf)), n);
    if (!op) return;
    // copy_n returns the end of the names, which is where the priorities begin. For three textures
    // the names fill bytes 0 to 11 of the payload and the priorities bytes 12 to 23.
    GLuint* afterNames =
        std::copy_n(textures, n, reinterpret_cast<GLuint*>(PrioritiesOp::Payload(*op)));
    std::copy_n(priorities, n, reinterpret_cast<GLclampf*>(afterNames));
    AppendListOp(ctx, *op);
}

// Finds the priorities from n alone, so the offset here must match the order in which
// CompilePrioritizeTextures wrote the two arrays. The returned length covers both.
const uint8_t* ExecutePrioritizeTextures(const uint8_t* data) {
    return PrioritiesOp::ExecuteWithPayload(data, [](GLsizei n, const uint8_t* names) {
        LiveTable().PrioritizeTextures(n, DataAs<GLuint>(names),
                                       DataAs<GLclampf>(names + n * sizeof(GLuint)));
        return n * (sizeof(GLuint) + sizeof(GLclampf));
    });
}

}  // namespace kestrel
