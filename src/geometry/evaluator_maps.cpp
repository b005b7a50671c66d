// The evaluators' maps and grids, as the application defines them.
#include <cstring>
#include <type_traits>

#include "core/protocol.h"
#include "geometry/evaluator.h"

namespace kestrel {
namespace {

// Checks and stores the control points, domains and grids that evaluation reads. The float and
// double commands meet in DefineMap1 and DefineMap2, which validate the arguments, resize the
// map's storage if its size changes, and pack the points into it as consecutive floats. This
// table, indexed by a target's distance from the first of its dimension, gives the component count
// and the initial point for maps of both dimensions. InitEvaluatorState has to run before a map is
// defined, because definitions take the component count and the old size from the stored record.
constexpr struct {
    int components;
    float initialPoint[4];
} TARGETS[MAP_TARGET_COUNT] = {
    {4, {1, 1, 1, 1}}, {1, {1}},          {3, {0, 0, 1}}, {1, {0}},          {2, {0, 0}},
    {3, {0, 0, 0}},    {4, {0, 0, 0, 1}}, {3, {0, 0, 0}}, {4, {0, 0, 0, 1}},
};

// The subtraction is unsigned, so a target below `first` wraps to a huge value and fails the same
// comparison as one too high.
bool IsTarget(GLenum target, GLenum first) { return target - first < MAP_TARGET_COUNT; }

// The ends are compared as floats, as evaluation divides by their difference: 1 and 1 + 1e-12
// given as doubles count as equal. The target must have been checked before, since an unknown one
// has -1 components and would let a stride of 0 pass.
bool IsValidAxis(GLenum target, float from, float to, int stride, int order) {
    return RoundToFloat(from) != RoundToFloat(to) && order >= 1 && order <= MAX_EVAL_ORDER &&
           stride >= GetMapComponents(target);
}

template <class T>
void PackPoints(float* to, int components, int order, size_t stride, const T* from) {
    // The stride counts values, not bytes. Floats without gaps are copied whole; otherwise the
    // gaps are skipped, so 3 components with a stride of 5 read values 0 to 2, then 5 to 7.
    if (std::is_same_v<T, float> && stride == size_t(components)) {
        std::memcpy(to, from, CountMap1Values(components, order) * sizeof(float));
        return;
    }
    for (int i = 0; i < order; i++)
        for (int c = 0; c < components; c++) *to++ = float(from[i * stride + c]);
}

// Stores the net u-major whichever way the source runs. With 3 components, 4 points along v, a u
// stride of 3 and a v stride of 6, point (1, 2) is read from value 1 * 3 + 2 * 6 = 15 and stored
// at (1 * 4 + 2) * 3 = 18.
template <class T>
void PackNet(float* to, int components, int uOrder, int vOrder, size_t uStride, int vStride,
             const T* from) {
    for (int i = 0; i < uOrder; i++)
        PackPoints(to + i * vOrder * components, components, vOrder, vStride, from + i * uStride);
}

// On failure the old points stay.
bool ResizePoints(GLContext& ctx, float*& points, int oldCount, int count) {
    // The old count is worked out from the order in the map's record, so once this succeeds the
    // caller must store the new order with the points.
    if (count == oldCount) return true;
    float* resized = Allocate<float>(ctx, count);
    if (!resized) {
        RecordError(GL_OUT_OF_MEMORY);
        return false;
    }
    Free(ctx, points);
    points = resized;
    return true;
}

template <class T>
void DefineMap1(GLenum target, float u1, float u2, int stride, int order, const T* points) {
    GLContext* ctx = ContextOutsidePrimitive();
    if (!ctx) return;
    // Comes before the lookup below, which uses the target as an array index.
    if (const GLenum error = CheckMap1(target, u1, u2, stride, order)) return RecordError(error);
    Map1Record& map = ctx->map1[target - GL_MAP1_COLOR_4];
    const int k = map.components;
    if (!ResizePoints(*ctx, map.points, CountMap1Values(k, map.order), CountMap1Values(k, order)))
        return;
    // ResizePoints has already put the new block in map.points, so the record is rebuilt around
    // it. After a failed allocation this is not reached, and the old map stays whole.
    map = {k, order, u1, u2, map.points};
    PackPoints(map.points, k, order, stride, points);
}

template <class T>
void DefineMap2(GLenum target, float u1, float u2, int uStride, int uOrder, float v1, float v2,
                int vStride, int vOrder, const T* points) {
    GLContext* ctx = ContextOutsidePrimitive();
    if (!ctx) return;
    if (const GLenum error = CheckMap2(target, u1, u2, uStride, uOrder, v1, v2, vStride, vOrder))
        return RecordError(error);
    // The distance from the first target equals the MapTarget value, which is also the map's
    // enable bit.
    Map2Record& map = ctx->map2[target - GL_MAP2_COLOR_4];
    const int k = map.components;
    if (!ResizePoints(*ctx, map.points, CountMap2Values(k, map.uOrder, map.vOrder),
                      CountMap2Values(k, uOrder, vOrder)))
        return;
    map = {k, uOrder, vOrder, u1, u2, v1, v2, map.points};
    // The points are packed last, when the storage has the size that the new orders call for.
    PackNet(map.points, k, uOrder, vOrder, uStride, vStride, points);
}

// Gives null when the allocation fails, which InitEvaluatorState checks for.
float* AllocateInitialPoint(GLContext& ctx, int target) {
    const auto& [components, point] = TARGETS[target];
    float* copy = Allocate<float>(ctx, components);
    if (copy) PackPoints(copy, components, 1, components, point);
    return copy;
}

}  // namespace

int GetMapComponents(GLenum target) {
    if (IsTarget(target, GL_MAP1_COLOR_4)) return TARGETS[target - GL_MAP1_COLOR_4].components;
    if (IsTarget(target, GL_MAP2_COLOR_4)) return TARGETS[target - GL_MAP2_COLOR_4].components;
    return -1;
}

GLenum CheckMap1(GLenum target, float u1, float u2, int stride, int order) {
    if (!IsTarget(target, GL_MAP1_COLOR_4)) return GL_INVALID_ENUM;
    return IsValidAxis(target, u1, u2, stride, order) ? GL_NO_ERROR : GL_INVALID_VALUE;
}

GLenum CheckMap2(GLenum target, float u1, float u2, int uStride, int uOrder, float v1, float v2,
                 int vStride, int vOrder) {
    if (!IsTarget(target, GL_MAP2_COLOR_4)) return GL_INVALID_ENUM;
    // Both axes are held to the same component count, but their strides are not compared with each
    // other, so either may be the larger.
    const bool valid = IsValidAxis(target, u1, u2, uStride, uOrder) &&
                       IsValidAxis(target, v1, v2, vStride, vOrder);
    return valid ? GL_NO_ERROR : GL_INVALID_VALUE;
}

void CopyMap1Points(float* to, int components, int order, int stride, const float* from) {
    PackPoints(to, components, order, stride, from);
}

void ConvertMap1Points(float* to, int components, int order, int stride, const double* from) {
    PackPoints(to, components, order, stride, from);
}

void CopyMap2Points(float* to, int components, int uOrder, int vOrder, int uStride, int vStride,
                    const float* from) {
    PackNet(to, components, uOrder, vOrder, uStride, vStride, from);
}

void ConvertMap2Points(float* to, int components, int uOrder, int vOrder, int uStride, int vStride,
                       const double* from) {
    PackNet(to, components, uOrder, vOrder, uStride, vStride, from);
}

bool InitEvaluatorState(GLContext& ctx) {
    EvalAttribs& eval = ctx.state.eval;
    eval.grid1 = eval.grid2U = eval.grid2V = {.start = 0, .end = 1, .count = 1};
    for (int target = 0; target < MAP_TARGET_COUNT; target++) {
        const int k = TARGETS[target].components;
        // Order 1 makes the map a constant: its single point is the value all over the domain from
        // 0 to 1. The two-dimensional map gets its own copy, since each map frees its points
        // separately.
        ctx.map1[target] = {k, 1, 0, 1, AllocateInitialPoint(ctx, target)};
        ctx.map2[target] = {k, 1, 1, 0, 1, 0, 1, AllocateInitialPoint(ctx, target)};
        if (!ctx.map1[target].points || !ctx.map2[target].points) return false;
    }
    return true;
}

void FreeEvaluatorState(GLContext& ctx) {
    for (Map1Record& map : ctx.map1) Free(ctx, map.points);
    for (Map2Record& map : ctx.map2) Free(ctx, map.points);
}

void APIENTRY glMap1f(GLenum target, GLfloat u1, GLfloat u2, GLint stride, GLint order,
                      const GLfloat* points) {
    DefineMap1(target, u1, u2, stride, order, points);
}

void APIENTRY glMap1d(GLenum target, GLdouble u1, GLdouble u2, GLint stride, GLint order,
                      const GLdouble* points) {
    // The type of `points` selects the template, while the double domain ends are narrowed to
    // float in the call.
    DefineMap1(target, u1, u2, stride, order, points);
}

void APIENTRY glMap2f(GLenum target, GLfloat u1, GLfloat u2, GLint ustride, GLint uorder,
                      GLfloat v1, GLfloat v2, GLint vstride, GLint vorder, const GLfloat* points) {
    DefineMap2(target, u1, u2, ustride, uorder, v1, v2, vstride, vorder, points);
}

void APIENTRY glMap2d(GLenum target, GLdouble u1, GLdouble u2, GLint ustride, GLint uorder,
                      GLdouble v1, GLdouble v2, GLint vstride, GLint vorder,
                      const GLdouble* points) {
    DefineMap2(target, u1, u2, ustride, uorder, v1, v2, vstride, vorder, points);
}

void APIENTRY glMapGrid1f(GLint un, GLfloat u1, GLfloat u2) {
    // The grid record holds start, end and count, so the count, which the command gives first,
    // goes last.
    if (GLContext* ctx = ContextOutsidePrimitive()) ctx->state.eval.grid1 = {u1, u2, un};
}

void APIENTRY glMapGrid1d(GLint un, GLdouble u1, GLdouble u2) { glMapGrid1f(un, u1, u2); }

void APIENTRY glMapGrid2f(GLint un, GLfloat u1, GLfloat u2, GLint vn, GLfloat v1, GLfloat v2) {
    GLContext* ctx = ContextOutsidePrimitive();
    if (!ctx) return;
    ctx->state.eval.grid2U = {u1, u2, un};
    ctx->state.eval.grid2V = {v1, v2, vn};
}

void APIENTRY glMapGrid2d(GLint un, GLdouble u1, GLdouble u2, GLint vn, GLdouble v1, GLdouble v2) {
    glMapGrid2f(un, u1, u2, vn, v1, v2);
}

}  // namespace kestrel
