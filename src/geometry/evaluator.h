// Evaluators: the maps' storage, which display lists copy in the same layout, and their evaluation.
#pragma once

#include "core/context.h"

namespace kestrel {

// Targets in the order of their enums, of GLContext::map1 and map2, and of their enable bits.
enum MapTarget {
    MAP_COLOR,
    MAP_INDEX,
    MAP_NORMAL,
    MAP_TEXCOORD_1,
    MAP_TEXCOORD_2,
    MAP_TEXCOORD_3,
    MAP_TEXCOORD_4,
    MAP_VERTEX_3,
    MAP_VERTEX_4,
};

// Of a GL_MAP1_ or GL_MAP2_ target; -1 for anything else.
int GetMapComponents(GLenum target);

// The error of a glMap command with these arguments, or GL_NO_ERROR.
GLenum CheckMap1(GLenum target, float u1, float u2, int stride, int order);
GLenum CheckMap2(GLenum target, float u1, float u2, int uStride, int uOrder, float v1, float v2,
                 int vStride, int vOrder);

// The rest is for arguments that passed the check.
constexpr int CountMap1Values(int components, int order) { return components * order; }
constexpr int CountMap2Values(int components, int uOrder, int vOrder) {
    return components * uOrder * vOrder;
}

// These pack the control points: with a stride of `components`, and u-major.
void CopyMap1Points(float* to, int components, int order, int stride, const float* from);
void ConvertMap1Points(float* to, int components, int order, int stride, const double* from);
void CopyMap2Points(float* to, int components, int uOrder, int vOrder, int uStride, int vStride,
                    const float* from);
void ConvertMap2Points(float* to, int components, int uOrder, int vOrder, int uStride, int vStride,
                       const double* from);

bool InitEvaluatorState(GLContext& ctx);
void FreeEvaluatorState(GLContext& ctx);

void EvaluateMap1Vertex(GLContext& ctx, float u);
void EvaluateMap2Vertex(GLContext& ctx, float u, float v);

}  // namespace kestrel
