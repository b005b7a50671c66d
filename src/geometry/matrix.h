// Matrix arithmetic: transforms by kind, products, inverses, and the matrices that GL can build.
//
// Whatever changes a matrix's kind leaves its transform procedures for the caller to pick again.
#pragma once

#include "core/context.h"

namespace kestrel {

void PickMatrixTransforms(GLContext& ctx, Matrix& matrix);

// Whether the vertex routine for `size` coordinates and this composite matrix makes w' 1, and so
// leaves the x87's precision as it finds it.
inline bool IsAffineRoutine(const Matrix& composite, int size) {
    return composite.kind >= MATRIX_PLANAR && size <= 3;
}

// Where the composite keeps w, a vertex of four coordinates whose w is 1 is computed as one of
// three: glVertex3f(x, y, z) is glVertex4f(x, y, z, 1), whatever the batch holds besides.
inline int RoutineSize(const Matrix& composite, int size, float w) {
    return size == 4 && composite.kind >= MATRIX_PLANAR && FloatBits(w) == FloatBits(1.0f) ? 3
                                                                                           : size;
}

// The composite's transform for `size` coordinates, rounded as the vertex routine rounds it.
TransformProc RoutineTransform(const Matrix& composite, int size);

// An inverse has no transform2. The transform3 of a general one reads a fourth float: the plane
// term that follows a normal.
void PickInverseMatrixTransforms(GLContext& ctx, Matrix& inverse);

// These two set the kind and the elements.
void CopyMatrix(Matrix& to, const Matrix& from);
void LoadIdentityMatrix(Matrix& matrix);

// These two set the elements only. The product is b x a; `result` may be `b`, but not `a`.
void MultiplyMatrix(Matrix& result, const Matrix& a, const Matrix& b);
void TransposeMatrix(Matrix& to, const Matrix& from);

// Gives the transpose of the inverse. Of a singular matrix only the kind is copied.
void InvertMatrix(Matrix& to, const Matrix& from);

// A vector without a length gives (0, 0, 0).
Vec3 NormalizeVector(const Vec3& v);

// The kind of a product of `a` and `b`, in either order. `result` may be one of them.
void CombineMatrixKinds(Matrix& result, const Matrix& a, const Matrix& b);

// Each multiplies `matrix` from the right, in place, and tracks its kind.
void MultiplyAndTrackKind(GLContext& ctx, Matrix& matrix, const Matrix& given);
void TranslateMatrix(GLContext& ctx, Matrix& matrix, const Vec3& offset);
void ScaleMatrix(GLContext& ctx, Matrix& matrix, const Vec3& factors);

struct ViewVolume {
    double left, right, bottom, top, zNear, zFar;
};

Matrix RotationMatrix(GLContext& ctx, float degrees, const Vec3& axis);
Matrix FrustumMatrix(const ViewVolume& volume);
Matrix OrthoMatrix(const ViewVolume& volume, const WindowRect& viewport);

}  // namespace kestrel
