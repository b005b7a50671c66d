// Matrix arithmetic.
#include "geometry/matrix.h"

#include <cmath>
#include <cstring>

namespace kestrel {
namespace {

// Elements are stored column by column, m[4 * column + row], so the translation is in m[12] to
// m[14]. The transform procedures are null: a copy needs them picked before it transforms
// anything, while products and inverses read just the kind and the elements.
constexpr Matrix IDENTITY = {{1, 0, 0, 0, 0, 1, 0, 0, 0, 0, 1, 0, 0, 0, 0, 1},
                             MATRIX_IDENTITY,
                             0,
                             0,
                             nullptr,
                             nullptr,
                             nullptr};

// Whether an element of the first three columns can be other than zero.
constexpr bool IsFree(MatrixKind kind, int row, int column) {
    // Each kind narrows the one before it, and TransformRow leaves out the products whose element
    // is zero by kind. For MATRIX_PLANAR, row 0 keeps columns 0 and 1, and row 2 keeps column 2
    // alone. An element that breaks its kind's form is ignored without notice, so whoever writes
    // elements must keep the kind true.
    switch (kind) {
        case MATRIX_GENERAL: return true;
        case MATRIX_AFFINE: return row < 3;
        case MATRIX_PLANAR: return row == column || (row < 2 && column < 2);
        default: return row == column;
    }
}

// Computes one coordinate of matrix x vertex. With Size 2, z counts as 0; below 4, w counts as 1,
// so the translation is added without a product. For MATRIX_SCALE_TRANSLATE with Size 3, row 0
// comes to v[0] * m[0] + m[12]. Steps gives the type of the running sum and the treatment of each
// intermediate result.
template <MatrixKind Kind, int Size, int Row, class Steps>
float TransformRow(const float* v, const float* m) {
    using Number = typename Steps::Number;
    // The last row of the other kinds is (0, 0, 0, 1), so w passes through.
    if constexpr (Row == 3 && Kind != MATRIX_GENERAL) return Size == 4 ? v[3] : 1.0f;
    const auto product = [&](int column) {
        return Steps::Step(Number(v[column]) * m[4 * column + Row]);
    };
    // Starting from +0.0f would turn a result of -0.0f into +0.0f.
    Number sum = -0.0f;  // the one value that the compiler may drop from a sum
    if constexpr (IsFree(Kind, Row, 0)) sum = Steps::Step(sum + product(0));
    if constexpr (IsFree(Kind, Row, 1)) sum = Steps::Step(sum + product(1));
    if constexpr (IsFree(Kind, Row, 2) && Size > 2) sum = Steps::Step(sum + product(2));
    return float(sum + (Size == 4 ? product(3) : Number(m[12 + Row])));
}

template <MatrixKind Kind, int Size, class Steps = FloatSteps>
void Transform(Vec4& out, const float* v, const Matrix& matrix) {
    // The four rows are computed before `out` is assigned, so `v` may point into it.
    out = {TransformRow<Kind, Size, 0, Steps>(v, matrix.m),
           TransformRow<Kind, Size, 1, Steps>(v, matrix.m),
           TransformRow<Kind, Size, 2, Steps>(v, matrix.m),
           TransformRow<Kind, Size, 3, Steps>(v, matrix.m)};
}

struct TransformSet {
    TransformProc two, three, four;
};

template <MatrixKind Kind>
constexpr TransformSet TRANSFORMS_OF = {Transform<Kind, 2>, Transform<Kind, 3>, Transform<Kind, 4>};

// Indexed by ShapeOf, so the order must follow the values of MatrixKind.
constexpr TransformSet TRANSFORMS[] = {TRANSFORMS_OF<MATRIX_GENERAL>, TRANSFORMS_OF<MATRIX_AFFINE>,
                                       TRANSFORMS_OF<MATRIX_PLANAR>,
                                       TRANSFORMS_OF<MATRIX_SCALE_TRANSLATE>};

constexpr TransformProc TransformGeneral4 = Transform<MATRIX_GENERAL, 4>;

// The identity and the pixel projection are special cases of scaling and translating.
MatrixKind ShapeOf(const Matrix& matrix) { return Min(matrix.kind, MATRIX_SCALE_TRANSLATE); }

Vec3 Cross(const Vec3& a, const Vec3& b) {
    return {a.y * b.z - a.z * b.y, a.z * b.x - a.x * b.z, a.x * b.y - a.y * b.x};
}

// a + b x factor
Vec3 AddScaled(const Vec3& a, const Vec3& b, float factor) {
    return {a.x + b.x * factor, a.y + b.y * factor, a.z + b.z * factor};
}

Vec3 Column(const Matrix& matrix, int column) {
    const float* m = matrix.m + 4 * column;
    return {m[0], m[1], m[2]};
}

void SetColumn(Matrix& matrix, int column, const Vec3& upper, float last, float factor) {
    float* m = matrix.m + 4 * column;
    m[0] = upper.x * factor;
    m[1] = upper.y * factor;
    m[2] = upper.z * factor;
    m[3] = last * factor;
}

// The rows of the inverse are the cofactors over the determinant; written as columns, they give
// its transpose, with the inverse's translation in the last row. Scaling by 2 and moving x by 6
// has the determinant 8, and column 0 becomes (4, 0, 0, -24) / 8 = (0.5, 0, 0, -3), that is x =
// 0.5x' - 3.
void InvertAffine(Matrix& to, const Matrix& from) {
    const Vec3 a = Column(from, 0), b = Column(from, 1), c = Column(from, 2);
    const Vec3 translation = Column(from, 3);
    const Vec3 cofactors[3] = {Cross(b, c), Cross(c, a), Cross(a, b)};
    const float determinant = RoundToFloat(Dot(cofactors[2], c));
    if (determinant == 0) return;

    const float scale = 1 / determinant;
    for (int i = 0; i < 3; ++i)
        SetColumn(to, i, cofactors[i], -Dot(cofactors[i], translation), scale);
    SetColumn(to, 3, {0, 0, 0}, 1, 1);
}

// s and u are the 2 x 2 minors of the first two columns, t and v those of the last two.
void InvertGeneral(Matrix& to, const Matrix& from) {
    const Vec3 a = Column(from, 0), b = Column(from, 1), c = Column(from, 2), d = Column(from, 3);
    const float aw = from.m[3], bw = from.m[7], cw = from.m[11], dw = from.m[15];
    const Vec3 s = Cross(a, b), u = AddScaled(AddScaled({}, a, bw), b, -aw);
    const Vec3 t = Cross(c, d), v = AddScaled(AddScaled({}, c, dw), d, -cw);
    // Laplace expansion: each minor of the first two columns times its complement in the last two.
    const float determinant = RoundToFloat(Dot(s, v) + Dot(t, u));
    if (determinant == 0) return;

    const float scale = 1 / determinant;
    // As in InvertAffine, each row of the inverse is written as a column. The columns of `from`
    // were copied above, so `to` may be the same matrix.
    SetColumn(to, 0, AddScaled(Cross(b, v), t, bw), -Dot(b, t), scale);
    SetColumn(to, 1, AddScaled(Cross(v, a), t, -aw), Dot(a, t), scale);
    SetColumn(to, 2, AddScaled(Cross(d, u), s, dw), -Dot(d, s), scale);
    SetColumn(to, 3, AddScaled(Cross(u, c), s, -cw), Dot(c, s), scale);
}

}  // namespace

void PickMatrixTransforms(GLContext&, Matrix& matrix) {
    const TransformSet& set = TRANSFORMS[ShapeOf(matrix)];
    matrix.transform2 = set.two;
    matrix.transform3 = set.three;
    matrix.transform4 = set.four;
}

// As the routine of four coordinates for a matrix that keeps w computes: a vertex whose w is 1 as
// one of three.
template <MatrixKind Kind>
void TransformByW(Vec4& out, const float* v, const Matrix& matrix) {
    constexpr int W = 3;
    // With a w of exactly 1, the product with the translation column is skipped and the wide steps
    // apply, as for a vertex given with three coordinates.
    if (RoutineSize(matrix, 4, v[W]) == 3) return Transform<Kind, 3, WideSteps>(out, v, matrix);
    Transform<Kind, 4>(out, v, matrix);
}

TransformProc RoutineTransform(const Matrix& composite, int size) {
    // These kinds use the procedures stored in the composite, so PickMatrixTransforms must have
    // run on it.
    if (composite.kind < MATRIX_PLANAR) return composite.transform(size);
    constexpr TransformProc BY_W[2][3] = {
        {Transform<MATRIX_PLANAR, 2, WideSteps>, Transform<MATRIX_PLANAR, 3, WideSteps>,
         TransformByW<MATRIX_PLANAR>},
        {Transform<MATRIX_SCALE_TRANSLATE, 2, WideSteps>,
         Transform<MATRIX_SCALE_TRANSLATE, 3, WideSteps>, TransformByW<MATRIX_SCALE_TRANSLATE>}};
    // Row 1 serves scaling and translating with its special cases, row 0 the planar kind. A size
    // of 2 to 4 selects the column.
    return BY_W[ShapeOf(composite) == MATRIX_SCALE_TRANSLATE][size - 2];
}

void PickInverseMatrixTransforms(GLContext&, Matrix& inverse) {
    inverse.transform3 =
        inverse.kind == MATRIX_GENERAL ? TransformGeneral4 : TRANSFORMS[ShapeOf(inverse)].three;
    // The transpose has the inverse's translation in m[3], m[7] and m[11]. The procedures of the
    // other kinds take that row for (0, 0, 0, 1) and would lose it, so a plane needs the general
    // one whatever the kind.
    inverse.transform4 = TransformGeneral4;
}

// The transform procedures and the ortho size of `to` stay as they were.
void CopyMatrix(Matrix& to, const Matrix& from) {
    to.kind = from.kind;
    std::memcpy(to.m, from.m, sizeof to.m);
}

void LoadIdentityMatrix(Matrix& matrix) { CopyMatrix(matrix, IDENTITY); }

void MultiplyMatrix(Matrix& result, const Matrix& a, const Matrix& b) {
    float left[16];
    // The copy is what lets `result` be `b`. `a` has none: its column is still being read while
    // the same column of `result` is written.
    std::memcpy(left, b.m, sizeof left);
    for (int column = 0; column < 16; column += 4) {
        const float* v = a.m + column;
        for (int row = 0; row < 4; ++row) {
            result.m[column + row] = v[0] * left[row] + v[1] * left[4 + row] +
                                     v[2] * left[8 + row] + v[3] * left[12 + row];
        }
    }
}

// Not for use in place: m[1] would be overwritten before it is read for m[4].
void TransposeMatrix(Matrix& to, const Matrix& from) {
    for (int column = 0; column < 4; ++column)
        for (int row = 0; row < 4; ++row) to.m[4 * column + row] = from.m[4 * row + column];
}

void InvertMatrix(Matrix& to, const Matrix& from) {
    to.kind = from.kind;
    if (from.kind == MATRIX_GENERAL)
        InvertGeneral(to, from);
    else
        InvertAffine(to, from);
}

Vec3 NormalizeVector(const Vec3& v) {
    const float lengthSquared = RoundToFloat(Dot(v, v));
    // Written as a negation so that a NaN length gives the zero vector too.
    if (!(lengthSquared > 0)) return {0, 0, 0};
    // A vector of unit length comes back bit for bit, without a rounding from the scaling.
    if (lengthSquared == 1) return v;
    const float scale = InverseSqrt(lengthSquared);
    return {v.x * scale, v.y * scale, v.z * scale};
}

void CombineMatrixKinds(Matrix& result, const Matrix& a, const Matrix& b) {
    if (a.kind != MATRIX_IDENTITY && b.kind != MATRIX_IDENTITY) {
        // The product has the form of the less restricted factor: scaling times affine is affine.
        // ShapeOf drops MATRIX_PIXEL_ORTHO, since a pixel projection multiplied by anything but
        // the identity need no longer match the pixels.
        result.kind = Min(ShapeOf(a), ShapeOf(b));
        return;
    }
    // `other` is chosen before `result` is written, as they may be the same matrix. Its ortho size
    // must go along with a kind of MATRIX_PIXEL_ORTHO.
    const Matrix& other = a.kind == MATRIX_IDENTITY ? b : a;
    result.kind = other.kind;
    result.orthoWidth = other.orthoWidth;
    result.orthoHeight = other.orthoHeight;
}

void MultiplyAndTrackKind(GLContext& ctx, Matrix& matrix, const Matrix& given) {
    ctx.multiplyMatrix(matrix, given, matrix);
    CombineMatrixKinds(matrix, given, matrix);
}

void TranslateMatrix(GLContext&, Matrix& matrix, const Vec3& offset) {
    // The identity and the pixel projection lose their special kind even if the offset is zero.
    matrix.kind = ShapeOf(matrix);
    float* m = matrix.m;
    // Only the last column of matrix x translation differs from the matrix. With a scale of 2 in
    // m[0], an offset of 3 in x adds 6 to m[12].
    for (int row = 0; row < 4; ++row)
        m[12 + row] += offset.x * m[row] + offset.y * m[4 + row] + offset.z * m[8 + row];
}

void ScaleMatrix(GLContext&, Matrix& matrix, const Vec3& factors) {
    matrix.kind = ShapeOf(matrix);
    // Scaling from the right multiplies whole columns, so the translation in the fourth is
    // untouched.
    for (int row = 0; row < 4; ++row) {
        matrix.m[row] *= factors.x;
        matrix.m[4 + row] *= factors.y;
        matrix.m[8 + row] *= factors.z;
    }
}

Matrix RotationMatrix(GLContext& ctx, float degrees, const Vec3& axis) {
    const auto [x, y, z] = ctx.normalizeVector(axis);
    const float radians = RoundToFloat(degrees * RADIANS_PER_DEGREE);
    const float s = std::sin(radians), c = std::cos(radians), k = 1 - c;

    Matrix rotation = IDENTITY;
    // An axis along z leaves z alone, and so does a zero axis with regard to the zeros of the
    // planar form: it normalizes to (0, 0, 0) and leaves just the cosine on the diagonal.
    rotation.kind = axis.x != 0 || axis.y != 0 ? MATRIX_AFFINE : MATRIX_PLANAR;
    // Written this way, a diagonal element is exactly 1 for an axis component of 1, which (1 - c)
    // + c need not be. 90 degrees about z gives column 0 as about (0, 1, 0): x turns to y.
    SetColumn(rotation, 0, {x * x + c * (1 - x * x), k * x * y + z * s, k * x * z - y * s}, 0, 1);
    SetColumn(rotation, 1, {k * x * y - z * s, y * y + c * (1 - y * y), k * y * z + x * s}, 0, 1);
    SetColumn(rotation, 2, {k * x * z + y * s, k * y * z - x * s, z * z + c * (1 - z * z)}, 0, 1);
    return rotation;
}

Matrix FrustumMatrix(const ViewVolume& v) {
    // The divisors are not checked here; glFrustum rejects volumes for which one of these rounded
    // values is 0.
    const float width = RoundToFloat(v.right - v.left);
    const float height = RoundToFloat(v.top - v.bottom);
    const float depth = RoundToFloat(v.zFar - v.zNear);

    Matrix frustum = {};
    frustum.kind = MATRIX_GENERAL;
    frustum.m[0] = 2 * v.zNear / width;
    frustum.m[5] = 2 * v.zNear / height;
    frustum.m[8] = (v.right + v.left) / width;
    frustum.m[9] = (v.top + v.bottom) / height;
    frustum.m[10] = -(v.zFar + v.zNear) / depth;
    // Makes w' equal to -z. With zNear 1 and zFar 3, m[10] is -2 and m[14] is -3: z = -1 gives z'
    // / w' = -1 / 1, and z = -3 gives 3 / 3.
    frustum.m[11] = -1;
    frustum.m[14] = -2 * v.zFar * v.zNear / depth;
    return frustum;
}

Matrix OrthoMatrix(const ViewVolume& v, const WindowRect& viewport) {
    const double width = v.right - v.left, height = v.top - v.bottom, depth = v.zFar - v.zNear;

    Matrix ortho = IDENTITY;
    ortho.kind = MATRIX_SCALE_TRANSLATE;
    ortho.m[0] = 2 / width;
    ortho.m[5] = 2 / height;
    ortho.m[10] = -2 / depth;
    ortho.m[12] = -(v.right + v.left) / width;
    ortho.m[13] = -(v.top + v.bottom) / height;
    ortho.m[14] = -(v.zFar + v.zNear) / depth;

    // The volume maps one unit to one pixel from the corner of the viewport, and z = 0 is within
    // its depth. For a viewport of 640 x 480 that is glOrtho(0, 640, 0, 480, -1, 1). The
    // comparison is with the viewport at the time of the call.
    if (v.left == 0 && v.right == viewport.width && v.bottom == 0 && v.top == viewport.height &&
        v.zNear <= 0 && v.zFar >= 0) {
        ortho.kind = MATRIX_PIXEL_ORTHO;
        ortho.orthoWidth = uint16_t(viewport.width);
        ortho.orthoHeight = uint16_t(viewport.height);
    }
    return ortho;
}

}  // namespace kestrel
