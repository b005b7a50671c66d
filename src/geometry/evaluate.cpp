// Evaluates the enabled maps at single points and over meshes, and sends the results down the
// ordinary road of a vertex.
#include "core/protocol.h"
#include "geometry/components.h"
#include "geometry/evaluator.h"

namespace kestrel {
namespace {

// Computes points of the enabled evaluator maps as sums of control points weighted by Bernstein
// polynomials, and replays each point as colour, normal, texture coordinates and vertex.
// glEvalCoord and glEvalPoint reach this through the context's evalMap1 and evalMap2 procedures,
// while the mesh commands evaluate directly inside their own Begin and End. The maps of one point
// share a Basis per axis, which is computed again only when the order, the parameter or the need
// for derivatives changes. Filled and line meshes also keep points in a MeshCache, so that
// neighbouring rows need not evaluate them twice.
constexpr int MESH_CACHE_SIZE = 1024;

// The Bernstein polynomials of one axis. Maps of the same order and domain share them.
struct Basis {
    // Zero marks a basis not computed yet: a map's order is at least 1, so the first UpdateBasis
    // never takes the values for ready.
    int order = 0;
    float t = 0;
    bool derived = false;
    float values[MAX_EVAL_ORDER];
    float derivatives[MAX_EVAL_ORDER];  // but for a constant factor
};

// Turns the polynomials of degree - 1 into those of `degree`, in place. It must go from the top
// down, because each value still needs its lower neighbour's old one. At t = 0.25, {0.75, 0.25}
// becomes {0.5625, 0.375, 0.0625}.
void RaiseDegree(float* values, int degree, float t) {
    values[degree] = t * values[degree - 1];
    for (int j = degree - 1; j > 0; j--) values[j] = t * values[j - 1] + (1 - t) * values[j];
    values[0] *= 1 - t;
}

void ComputeBernsteinBasis(Basis& basis, int order, float t) {
    basis.values[0] = 1;
    for (int degree = 1; degree < order; degree++) RaiseDegree(basis.values, degree, t);
}

// A derivative is the difference of two neighbouring polynomials one degree lower, so the basis
// stops a degree short, the differences are taken, and only then is the last degree added. For
// order 3 at t = 0.25 the lower values {0.75, 0.25} give {-0.75, 0.5, 0.25}. Order 1 gives the
// value 1 and the derivative 0.
void ComputeBernsteinBasisAndDerivative(Basis& basis, int order, float t) {
    const int degree = order - 1;
    ComputeBernsteinBasis(basis, degree, t);
    for (int j = 0; j <= degree; j++)
        basis.derivatives[j] =
            (j > 0 ? basis.values[j - 1] : 0) - (j < degree ? basis.values[j] : 0);
    if (degree > 0) RaiseDegree(basis.values, degree, t);
}

void UpdateBasis(Basis& basis, int order, float at, float from, float to, bool derived) {
    // Maps the domain to 0 to 1: 2.5 in a domain from 2 to 4 gives 0.25. The check at definition
    // keeps the two ends apart, so the divisor is not zero.
    const float t = RoundToFloat((at - from) / (to - from));
    // A basis with derivatives also serves a request without them, but not the other way round.
    if (basis.order == order && basis.t == t && basis.derived >= derived) return;
    (derived ? ComputeBernsteinBasisAndDerivative : ComputeBernsteinBasis)(basis, order, t);
    basis.order = order;
    basis.t = t;
    basis.derived = derived;
}

// The components that a map lacks are those of (0, 0, 0, 1).
Vec4 WeightedSum(const float* points, int components, int count, const float* weights) {
    Vec4 sum = {0, 0, 0, 1};
    for (int c = 0; c < components; c++) {
        sum[c] = 0;
        for (int i = 0; i < count; i++) sum[c] += weights[i] * points[i * components + c];
    }
    return sum;
}

// Sums along v first, which leaves one point for each u row, and then sums those along u. A net of
// 4 by 4 points shrinks to 4 and then to 1. Either set of weights may be derivatives.
Vec4 WeightedSum(const Map2Record& map, const float* uWeights, const float* vWeights) {
    const int k = map.components;
    float rows[MAX_EVAL_ORDER * 4];
    for (int i = 0; i < map.uOrder; i++) {
        const Vec4 row = WeightedSum(map.points + i * map.vOrder * k, k, map.vOrder, vWeights);
        for (int c = 0; c < k; c++) rows[i * k + c] = row[c];
    }
    return WeightedSum(rows, k, map.uOrder, uWeights);
}

Vec4 EvaluateMap1(const Map1Record& map, Basis& basis, float u) {
    UpdateBasis(basis, map.order, u, map.u1, map.u2, false);
    return WeightedSum(map.points, map.components, map.order, basis.values);
}

struct SurfaceBases {
    Basis u, v;
};

Vec4 EvaluateMap2(const Map2Record& map, SurfaceBases& bases, float u, float v,
                  bool derived = false) {
    UpdateBasis(bases.u, map.uOrder, u, map.u1, map.u2, derived);
    UpdateBasis(bases.v, map.vOrder, v, map.v1, map.v2, derived);
    return WeightedSum(map, bases.u.values, bases.v.values);
}

Vec4 EvaluateMap2WithDerivatives(const Map2Record& map, SurfaceBases& bases, float u, float v,
                                 Vec4& du, Vec4& dv) {
    // Must come first: with `derived` set it fills the derivatives of both axes, which the two
    // sums below read.
    const Vec4 value = EvaluateMap2(map, bases, u, v, true);
    du = WeightedSum(map, bases.u.derivatives, bases.v.values);
    dv = WeightedSum(map, bases.u.values, bases.v.derivatives);
    return value;
}

// MeshPointRecord::flags
enum : uint32_t {
    POINT_COLOR = 0x1,
    POINT_NORMAL = 0x2,
    POINT_TEXCOORD = 0x4,
    POINT_VERTEX_3 = 0x8,
    POINT_VERTEX_4 = 0x10,
};

// An attribute whose flag is not set holds zeros, not a value to send.
struct MeshPointRecord {
    uint32_t flags;
    Color color;
    Vec3 normal;
    TexCoord texCoord;
    Vec4 position;
};

// `evaluate` gives the value of a target's map. Of several maps for one attribute, the one with the
// most components counts.
template <class Evaluate>
MeshPointRecord EvaluatePoint(const GLContext& ctx, uint32_t enables, Evaluate evaluate) {
    MeshPointRecord point = {};
    const auto take = [&](int lowest, int highest, uint32_t flag) -> Vec4 {
        for (int target = highest; target >= lowest; target--) {
            if (!(enables & 1u << target)) continue;
            point.flags |= flag;
            return evaluate(target);
        }
        return {};
    };
    // In colour index mode the map's single component lands in color.r, where ReplayMeshPoint
    // picks it up for glIndexfv.
    const int color = ctx.visual.rgba ? MAP_COLOR : MAP_INDEX;
    point.color = std::bit_cast<Color>(take(color, color, POINT_COLOR));
    point.texCoord = std::bit_cast<TexCoord>(take(MAP_TEXCOORD_1, MAP_TEXCOORD_4, POINT_TEXCOORD));
    point.normal = take(MAP_NORMAL, MAP_NORMAL, POINT_NORMAL).xyz();
    point.position = take(MAP_VERTEX_3, MAP_VERTEX_4,
                          enables & 1u << MAP_VERTEX_4 ? POINT_VERTEX_4 : POINT_VERTEX_3);
    return point;
}

Vec3 SurfaceNormal(const GLContext& ctx, const Vec4& position, Vec4 du, Vec4 dv, bool rational) {
    // By the quotient rule the derivative of x / w is (w x' - w' x) / w². The divisor is left out,
    // since it is positive and the result is normalized anyway.
    if (rational) {
        for (int c = 0; c < 3; c++) {
            du[c] = position.w * du[c] - du.w * position[c];
            dv[c] = position.w * dv[c] - dv.w * position[c];
        }
    }
    return ctx.normalizeVector(
        {du.y * dv.z - du.z * dv.y, du.z * dv.x - du.x * dv.z, du.x * dv.y - du.y * dv.x});
}

MeshPointRecord EvaluateSurfacePoint(const GLContext& ctx, float u, float v) {
    const bool autoNormal = ctx.state.enables & ENABLE_AUTO_NORMAL;
    // The computed normal replaces that of a normal map, so evaluating the map would be wasted.
    const uint32_t enables = ctx.state.map2Enables & ~(autoNormal ? 1u << MAP_NORMAL : 0);
    SurfaceBases bases;
    Vec4 du = {}, dv = {};
    MeshPointRecord point = EvaluatePoint(ctx, enables, [&](int target) {
        const Map2Record& map = ctx.map2[target];
        // Only the vertex maps, last in the order of targets, fill du and dv. With none enabled
        // both stay zero, and ReplayMeshPoint drops the point for want of a position.
        return autoNormal && target >= MAP_VERTEX_3
                   ? EvaluateMap2WithDerivatives(map, bases, u, v, du, dv)
                   : EvaluateMap2(map, bases, u, v);
    });
    if (autoNormal) {
        point.normal = SurfaceNormal(ctx, point.position, du, dv, point.flags & POINT_VERTEX_4);
        point.flags |= POINT_NORMAL;
    }
    return point;
}

// Sends the point as a vertex. The current values are the same afterwards.
void ReplayMeshPoint(GLContext& ctx, const MeshPointRecord& point) {
    if (!(point.flags & (POINT_VERTEX_3 | POINT_VERTEX_4))) return;
    CurrentAttribs& current = ctx.state.current;
    // The normal and texture coordinates are set past their commands, and these guards put them
    // back on return.
    const ScopedValue normal(current.normal);
    const ScopedValue texCoord(current.texCoord);
    if (point.flags & POINT_NORMAL) current.normal = point.normal;
    if (point.flags & POINT_TEXCOORD) current.texCoord = point.texCoord;

    // The colour goes through its commands, so that a material that tracks it follows.
    const auto setColor = ctx.visual.rgba ? glColor4fv : glIndexfv;
    // An index is saved in r, so that the restoring call below can pass &saved.r in either mode.
    const Color saved = ctx.visual.rgba ? current.color : Color{current.index, 0, 0, 0};
    // The colour must be set before the vertex is sent and put back only after it.
    if (point.flags & POINT_COLOR) setColor(&point.color.r);
    const ProcTable& gl = *ctx.executeTable;
    (point.flags & POINT_VERTEX_4 ? gl.Vertex4fv : gl.Vertex3fv)(&point.position.x);
    if (point.flags & POINT_COLOR) setColor(&saved.r);
}

void EmitMap1Vertex(GLContext& ctx, float u) {
    Basis basis;
    ReplayMeshPoint(ctx, EvaluatePoint(ctx, ctx.state.map1Enables, [&](int target) {
                        return EvaluateMap1(ctx.map1[target], basis, u);
                    }));
}

void EmitMap2Vertex(GLContext& ctx, float u, float v) {
    ReplayMeshPoint(ctx, EvaluateSurfacePoint(ctx, u, v));
}

// Mesh bounds may lie at the limits of GLint, so loops count in a wider type.
using GridIndex = int64_t;

float GridPoint(const MapGrid& grid, GridIndex i) {
    // The last point is the exact end, free of rounding, so that meshes which meet there share it.
    // On a grid from 2 to 4 with count 8, i = 3 gives 2.75; an index outside 0 to count
    // extrapolates.
    if (i == grid.count) return grid.end;
    return grid.start + float(i) * ((grid.end - grid.start) / float(grid.count));
}

// Ties End to the scope, so a strip is closed before the next one in a loop begins. A copy would
// send End twice.
class ScopedPrimitive {
public:
    ScopedPrimitive(GLContext& ctx, GLenum mode) : gl(*ctx.executeTable) { gl.Begin(mode); }
    ScopedPrimitive(const ScopedPrimitive&) = delete;
    ~ScopedPrimitive() { gl.End(); }

private:
    const ProcTable& gl;
};

template <GLenum Mode>
void EvalMesh1(GLContext& ctx, GridIndex i1, GridIndex i2) {
    const ScopedPrimitive primitive(ctx, Mode);
    for (GridIndex i = i1; i <= i2; i++) EmitMap1Vertex(ctx, GridPoint(ctx.state.eval.grid1, i));
}

constexpr auto EvalMesh1Point = EvalMesh1<GL_POINTS>;
constexpr auto EvalMesh1Line = EvalMesh1<GL_LINE_STRIP>;

struct MeshBounds {
    GridIndex i1, i2, j1, j2;
};

// A line mesh walks rows of u and a filled one rows of v; the other index is the column.
enum MeshRows { ROWS_OF_U, ROWS_OF_V };

// Remembers a point evaluated in each column, since neighbouring rows share them.
template <MeshRows Rows>
class MeshCache {
public:
    // Marks just the columns in use as empty; the rest of the array stays uninitialized. With j
    // from 5 to 14 in a line mesh, column 0 stands for j = 5 and ten are marked. Columns past the
    // cache's size are evaluated at each request.
    MeshCache(GLContext& ctx, const MeshBounds& bounds)
        : ctx(ctx), firstColumn(Rows == ROWS_OF_U ? bounds.j1 : bounds.i1) {
        const GridIndex lastColumn = Rows == ROWS_OF_U ? bounds.j2 : bounds.i2;
        const GridIndex used = Min<GridIndex>(lastColumn - firstColumn + 1, MESH_CACHE_SIZE);
        for (int c = 0; c < used; c++) columns[c].row = NO_ROW;
    }

    // The point at (i, j): the one kept in its column, or a new one, which is kept when `keep`.
    MeshPointRecord Take(GridIndex i, GridIndex j, bool keep = true) {
        const GridIndex row = Rows == ROWS_OF_U ? i : j;
        const GridIndex column = (Rows == ROWS_OF_U ? j : i) - firstColumn;
        if (column < MESH_CACHE_SIZE && columns[column].row == row) return columns[column].point;
        const MeshPointRecord point = EvaluateSurfacePoint(ctx, GridPoint(ctx.state.eval.grid2U, i),
                                                           GridPoint(ctx.state.eval.grid2V, j));
        if (keep && column < MESH_CACHE_SIZE) columns[column] = {row, point};
        return point;
    }

    void Emit(GridIndex i, GridIndex j) { ReplayMeshPoint(ctx, Take(i, j)); }

private:
    // Outside the range of GLint, so no row of a mesh can match it.
    static constexpr GridIndex NO_ROW = INT64_MIN;

    struct Column {
        GridIndex row;
        MeshPointRecord point;
    };

    GLContext& ctx;
    GridIndex firstColumn;
    Column columns[MESH_CACHE_SIZE];
};

void EvalMesh2Point(GLContext& ctx, const MeshBounds& bounds) {
    const EvalAttribs& eval = ctx.state.eval;
    const ScopedPrimitive primitive(ctx, GL_POINTS);
    for (GridIndex i = bounds.i1; i <= bounds.i2; i++)
        for (GridIndex j = bounds.j1; j <= bounds.j2; j++)
            EmitMap2Vertex(ctx, GridPoint(eval.grid2U, i), GridPoint(eval.grid2V, j));
}

// GL's quad strips, between rows j and j + 1 of v along u, so that each quad is split and faced
// as GL's own would be. The rows are taken from the largest v down; each keeps its lower points
// for the next.
void EvalMesh2Fill(GLContext& ctx, const MeshBounds& bounds) {
    MeshCache<ROWS_OF_V> mesh(ctx, bounds);
    for (GridIndex j = bounds.j2 - 1; j >= bounds.j1; j--) {
        const ScopedPrimitive primitive(ctx, GL_QUAD_STRIP);
        for (GridIndex i = bounds.i1; i <= bounds.i2; i++) {
            // Copied out before the lower point takes over its column, and not kept for the same
            // reason. From j2 = 3, row 3 is evaluated without being kept and row 2 is stored; the
            // next strip finds row 2 in the cache as its upper row.
            const MeshPointRecord upper = mesh.Take(i, j + 1, false);
            ReplayMeshPoint(ctx, mesh.Take(i, j));
            ReplayMeshPoint(ctx, upper);
        }
    }
}

// Draws an L at each grid point: down from (i, j + 1) to (i, j), then across to (i + 1, j). For
// one cell the strips are (0,1) (0,0) (1,0), then (0,1) (1,1), and finally (1,1) (1,0), so no edge
// is drawn twice. Taking (i, j + 1) first puts it in the cache before (i + 1, j) replaces column
// j.
void EvalMesh2Line(GLContext& ctx, const MeshBounds& bounds) {
    MeshCache<ROWS_OF_U> mesh(ctx, bounds);
    for (GridIndex i = bounds.i1; i < bounds.i2; i++) {
        for (GridIndex j = bounds.j1; j <= bounds.j2; j++) {
            const ScopedPrimitive primitive(ctx, GL_LINE_STRIP);
            if (j < bounds.j2) mesh.Emit(i, j + 1);
            mesh.Emit(i, j);
            mesh.Emit(i + 1, j);
        }
    }
    // The line at i2, which the loop leaves out. When i1 equals i2 it is the whole mesh.
    const ScopedPrimitive primitive(ctx, GL_LINE_STRIP);
    for (GridIndex j = bounds.j2; j >= bounds.j1; j--) mesh.Emit(bounds.i2, j);
}

template <class T>
void EvalCoord1(const T* u) {
    GLContext& ctx = *CurrentContext();
    // Double coordinates are narrowed to float here, before any evaluation.
    ctx.evalMap1(ctx, float(*u));
}

template <class T>
void EvalCoord2(const T* uv) {
    GLContext& ctx = *CurrentContext();
    ctx.evalMap2(ctx, float(uv[0]), float(uv[1]));
}

}  // namespace

void EvaluateMap1Vertex(GLContext& ctx, float u) { EmitMap1Vertex(ctx, u); }
void EvaluateMap2Vertex(GLContext& ctx, float u, float v) { EmitMap2Vertex(ctx, u, v); }

KESTREL_FORMS(1, EvalCoord1f, GLfloat, EvalCoord1)
KESTREL_FORMS(1, EvalCoord1d, GLdouble, EvalCoord1)
KESTREL_FORMS(2, EvalCoord2f, GLfloat, EvalCoord2)
KESTREL_FORMS(2, EvalCoord2d, GLdouble, EvalCoord2)

void APIENTRY glEvalPoint1(GLint i) {
    GLContext& ctx = *CurrentContext();
    ctx.evalMap1(ctx, GridPoint(ctx.state.eval.grid1, i));
}

void APIENTRY glEvalPoint2(GLint i, GLint j) {
    GLContext& ctx = *CurrentContext();
    ctx.evalMap2(ctx, GridPoint(ctx.state.eval.grid2U, i), GridPoint(ctx.state.eval.grid2V, j));
}

void APIENTRY glEvalMesh1(GLenum mode, GLint i1, GLint i2) {
    GLContext* ctx = BeginDrawing();
    if (!ctx) return;
    if (mode != GL_POINT && mode != GL_LINE) return RecordError(GL_INVALID_ENUM);
    // A grid of no steps has no spacing, and GridPoint would divide by its count.
    if (ctx->state.eval.grid1.count == 0) return;
    (mode == GL_POINT ? EvalMesh1Point : EvalMesh1Line)(*ctx, i1, i2);
}

void APIENTRY glEvalMesh2(GLenum mode, GLint i1, GLint i2, GLint j1, GLint j2) {
    GLContext* ctx = BeginDrawing();
    if (!ctx) return;
    if (mode != GL_POINT && mode != GL_LINE && mode != GL_FILL) return RecordError(GL_INVALID_ENUM);
    const EvalAttribs& eval = ctx->state.eval;
    // Empty ranges must stop here: with i1 > i2 a line mesh would still draw its closing strip at
    // i2.
    if (eval.grid2U.count == 0 || eval.grid2V.count == 0 || i1 > i2 || j1 > j2) return;
    const auto mesh = mode == GL_POINT  ? EvalMesh2Point
                      : mode == GL_LINE ? EvalMesh2Line
                                        : EvalMesh2Fill;
    mesh(*ctx, {i1, i2, j1, j2});
}

}  // namespace kestrel
