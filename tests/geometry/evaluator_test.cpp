// Maps, grids and meshes, seen through the vertices that they send.
#include <algorithm>
#include <climits>
#include <set>

#include "geometry/primitives.h"
#include "machine.h"

namespace test {
namespace {

// Both ends of each range are included, in the order in which glEvalMesh2 takes them.
struct MeshBounds {
    int i1, i2, j1, j2;
};

class Evaluators : public PixelWindow {
protected:
    // x = 10 + 40 u, y = 10 + 20 v, z = u v / 2
    static void MapPatch() {
        // The first index follows u and the second v, so neighbours in u lie 6 doubles apart and
        // neighbours in v 3. Both orders are 2, which makes the patch bilinear.
        const double net[2][2][3] = {{{10, 10, 0}, {10, 30, 0}}, {{50, 10, 0}, {50, 30, 0.5}}};
        glMap2d(GL_MAP2_VERTEX_3, 0, 1, 6, 2, 0, 1, 3, 2, &net[0][0][0]);
        glEnable(GL_MAP2_VERTEX_3);
    }

    // The evaluation runs between glBegin and glEnd, so it may only contain commands allowed
    // there. If it sends no vertex, at(0) throws instead of reading past the end.
    static Corner PointOf(const Drawing& evaluate) {
        return FeedbackOf([&] {
                   glBegin(GL_POINTS);
                   evaluate();
                   glEnd();
               })
            .at(0)
            .corners[0];
    }
};

TEST_F(Evaluators, ACurveFollowsItsPolynomialsAndLeavesTheCurrentValues) {
    // Four control points lie 4 floats apart; the -1 between them is filler that must never be
    // read as a coordinate. The last point has no filler, so reading a fourth component there
    // would pass the end.
    const float curve[] = {4, 4, 0, -1, 20, 60, 0, -1, 40, 0, 0, -1, 60, 30, 0};
    const float colors[] = {1, 0, 0, 1, 0, 0, 1, 0}, s[] = {9}, st[] = {0, 2, 4, 6};
    // The domain runs backwards, from 5 to 1, so u = 5 is the start of the curve and t = (5 - u) /
    // 4. At u = 2.2, t is 0.7.
    glMap1f(GL_MAP1_VERTEX_3, 5, 1, 4, 4, curve);
    glMap1f(GL_MAP1_COLOR_4, 5, 1, 4, 2, colors);
    glMap1f(GL_MAP1_TEXTURE_COORD_1, 0, 1, 1, 1, s);
    // This map has a domain of its own, 0 to 8, which gives s = u / 2 and t = 2 + u / 2. When both
    // texture maps are enabled the one with more coordinates wins, so the constant 9 must not
    // appear.
    glMap1f(GL_MAP1_TEXTURE_COORD_2, 0, 8, 2, 2, st);
    for (GLenum map : {GL_MAP1_COLOR_4, GL_MAP1_TEXTURE_COORD_1, GL_MAP1_TEXTURE_COORD_2})
        glEnable(map);
    // Without an enabled vertex map an evaluation sends no vertex, whatever other maps are on.
    EXPECT_TRUE(FeedbackOf([] { glEvalMesh1(GL_POINT, 0, 1); }).empty());

    glEnable(GL_MAP1_VERTEX_3);
    // These values are recognizable afterwards: evaluated coordinates belong to the evaluated
    // vertex only and must not replace the current ones. The white point at the end checks the
    // same for the colour.
    glTexCoord4f(7, 7, 7, 7);
    for (const double u : {5.0, 4.0, 2.2, 1.0}) {
        const double t = (5 - u) / 4, r = 1 - t;
        const double b[] = {r * r * r, 3 * t * r * r, 3 * t * t * r, t * t * t};
        const Corner point = PointOf([&] { glEvalCoord1d(u); });
        EXPECT_TRUE(Near(point.position, {4 * b[0] + 20 * b[1] + 40 * b[2] + 60 * b[3],
                                          4 * b[0] + 60 * b[1] + 30 * b[3]}));
        EXPECT_TRUE(Near(point.color, {r, 0, t, r}));
        EXPECT_TRUE(Near(point.texCoord, {u / 2, 2 + u / 2, 0, 1}));
    }
    EXPECT_TRUE(Near(GetFloats(GL_CURRENT_TEXTURE_COORDS), {7, 7, 7, 7}));
    EXPECT_TRUE(Near(FeedbackOf([] {
                         Draw(GL_POINTS, {{1, 1}});
                     })[0]
                         .corners[0]
                         .color,
                     {1, 1, 1, 1}));
}

TEST_F(Evaluators, AFailedMapLeavesTheOldOne) {
    MapPatch();
    // All control points are zero, so a map that was wrongly accepted would move the point
    // evaluated below.
    const std::vector<float> p(4 * 31 * 31);
    // In turn: targets of the wrong dimension, an order of 31, an order of 0, an empty v domain, a
    // stride shorter than the 3 components, a failed allocation and a mesh mode that curves don't
    // have.
    const std::pair<Drawing, GLenum> cases[] = {
        {[&] { glMap2f(GL_MAP1_VERTEX_3, 0, 1, 3, 1, 0, 1, 3, 1, p.data()); }, GL_INVALID_ENUM},
        {[&] { glMap1f(GL_MAP2_VERTEX_3, 0, 1, 3, 1, p.data()); }, GL_INVALID_ENUM},
        {[&] { glMap1f(GL_MAP1_VERTEX_3, 0, 1, 3, 31, p.data()); }, GL_INVALID_VALUE},
        {[&] { glMap2f(GL_MAP2_VERTEX_3, 0, 1, 3, 0, 0, 1, 3, 1, p.data()); }, GL_INVALID_VALUE},
        {[&] { glMap2f(GL_MAP2_VERTEX_3, 0, 1, 3, 1, 1, 1, 3, 1, p.data()); }, GL_INVALID_VALUE},
        {[&] { glMap2f(GL_MAP2_VERTEX_3, 0, 1, 3, 1, 0, 1, 2, 1, p.data()); }, GL_INVALID_VALUE},
        {[&] {
             // The arguments of this map are valid, so only the failing allocation stops it. Its
             // domain ends at 2 instead of 1, so storing the domain before the failure would also
             // shift the point.
             machine::Fail(machine::Call::ALLOCATION);
             glMap2f(GL_MAP2_VERTEX_3, 0, 2, 90, 30, 0, 2, 3, 30, p.data());
         },
         GL_OUT_OF_MEMORY},
        {[] { glEvalMesh1(GL_FILL, 0, 1); }, GL_INVALID_ENUM},
    };
    for (const auto& [command, error] : cases) {
        command();
        EXPECT_EQ(glGetError(), error);
        // At (0.5, 0.25) the patch has x = 30, y = 15 and z = 0.0625, which is reported as a depth
        // of 0.5 - 1/32.
        EXPECT_TRUE(
            Near(PointOf([] { glEvalCoord2f(0.5, 0.25); }).position, {30, 15, 0.5 - 1 / 32.0}));
    }
}

TEST_F(Evaluators, AutomaticNormalsStandOnTheSurface) {
    glEnable(GL_AUTO_NORMAL);
    glEnable(GL_LIGHTING);
    glLightModelfv(GL_LIGHT_MODEL_AMBIENT, Float4{}.data());
    glMaterialfv(GL_FRONT, GL_DIFFUSE, Float4{1, 1, 1, 1}.data());
    for (int axis = 0; axis < 3; axis++) {  // each channel shows a component of the normal
        Float4 unit{};
        unit[axis] = 1;
        // The fourth component stays 0, which makes the light directional along its axis. Its
        // diffuse colour fills only the channel of that axis, so the channel equals the normal's
        // component, as long as that isn't negative.
        glLightfv(GL_LIGHT0 + axis, GL_POSITION, unit.data());
        glLightfv(GL_LIGHT0 + axis, GL_DIFFUSE, unit.data());
        glEnable(GL_LIGHT0 + axis);
    }
    // The plane x + 2 y + 2 z = 1, with uneven weights.
    const float net[] = {0, 0, 0.5, 1, 0, 1, 0, 2, 3, 0, 0, 3, 1, 0.5, -0.5, 1};
    glMap2f(GL_MAP2_VERTEX_4, 0, 1, 8, 2, 0, 1, 4, 2, net);
    glEnable(GL_MAP2_VERTEX_4);
    // A normal map is enabled too, but automatic normals take precedence over it.
    glEnable(GL_MAP2_NORMAL);
    EXPECT_TRUE(
        Near(PointOf([] { glEvalCoord2f(0.3f, 0.6f); }).color, {1 / 3.0, 2 / 3.0, 2 / 3.0}));
    EXPECT_TRUE(Near(GetFloats(GL_CURRENT_NORMAL), {0, 0, 1}));
}

// Wider than the cache of evaluated points, so that both kinds of column occur. A point mesh has
// a column for each v, a filled one for each u.
TEST_F(Evaluators, MeshesAreTheirGridPoints) {
    constexpr int WIDE = 1030;
    MapPatch();
    const auto expectMesh = [](GLenum mode, const MeshBounds& mesh, const Drawing& byHand) {
        const Primitives expected = FeedbackOf(byHand, 1 << 18);
        // This guards against agreement between nearly empty results. The point mesh has 3 * 1031
        // = 3093 points, just above the limit of 3090.
        EXPECT_GT(expected.size(), 3u * WIDE);
        EXPECT_TRUE(SamePrimitives(
            expected,
            FeedbackOf([&] { glEvalMesh2(mode, mesh.i1, mesh.i2, mesh.j1, mesh.j2); }, 1 << 18)));
    };
    glMapGrid2f(3, 0, 1, WIDE, 0, 1);
    expectMesh(GL_POINT, {1, 3, 0, WIDE}, [] {
        glBegin(GL_POINTS);
        for (int i = 1; i <= 3; i++)
            for (int j = 0; j <= WIDE; j++) glEvalCoord2f(i / 3.0f, float(j) / WIDE);
        glEnd();
    });
    glMapGrid2f(WIDE, 0, 1, 3, 0, 1);
    expectMesh(GL_FILL, {0, WIDE, 1, 3}, [] {
        // SamePrimitives is given the primitives as they come, so the strips must be sent in the
        // order of the mesh, from the larger v to the smaller.
        for (int j = 2; j >= 1; j--) {
            glBegin(GL_QUAD_STRIP);
            for (int i = 0; i <= WIDE; i++) {
                glEvalPoint2(i, j);
                glEvalPoint2(i, j + 1);
            }
            glEnd();
        }
    });
}

// Lit red in front and green behind. The corners are those of (u, v) = (0, 0), (0, 1), (1, 0)
// and (1, 1).
struct Patch {
    const char* name;
    float corners[2][2][3];
    int uCount = 4, vCount = 2;  // of the grid
    bool folded = false;
};

// The first two patches cover the same 48 x 32 pixels with u and v exchanged, so they face
// opposite ways. The bent one has the outline of the first but varies in depth.
const Patch PATCHES[] = {
    {"u to the right, v up", {{{8, 8, 0}, {8, 40, 0}}, {{56, 8, 0}, {56, 40, 0}}}},
    {"u up, v to the right", {{{8, 8, 0}, {56, 8, 0}}, {{8, 40, 0}, {56, 40, 0}}}},
    {"bent", {{{8, 8, 0}, {8, 40, 0.75}}, {{56, 8, -0.75}, {56, 40, 0}}}},
    // Each quad folds over its corner at the smallest u and v, so that its two halves face apart.
    {"folded", {{{30, 20, 0}, {10, 10, 0}}, {{30, 50, 0}, {50, 10, 0}}}, 1, 1, true},
};

// GL's filled mesh over [0, 1] x [0, 1]: a quad strip between rows j and j + 1, from the smallest v
// up. The counts are powers of two, so that the mesh evaluates the same parameters.
void DrawMeshInGlsOrder(int uCount, int vCount) {
    for (int j = 0; j < vCount; j++) {
        glBegin(GL_QUAD_STRIP);
        for (int i = 0; i <= uCount; i++) {
            glEvalCoord2f(float(i) / uCount, float(j) / vCount);
            glEvalCoord2f(float(i) / uCount, float(j + 1) / vCount);
        }
        glEnd();
    }
}

// In any order: the mesh takes its rows from the largest v down.
Primitives Sorted(Primitives primitives) {
    // The key strings together the corner positions, so whole primitives are reordered while the
    // corners inside each keep their order. A difference in winding or starting corner still
    // shows.
    std::ranges::sort(primitives, {}, [](const Primitive& primitive) {
        std::vector<float> key;
        for (const Corner& corner : primitive.corners)
            key.insert(key.end(), corner.position.begin(), corner.position.end());
        return key;
    });
    return primitives;
}

TEST_F(Evaluators, AFilledMeshFacesCullsAndFeedsBackAsGlsQuadStrips) {
    const float red[] = {1, 0, 0, 1}, green[] = {0, 1, 0, 1};
    glEnable(GL_LIGHTING);
    glLightModeli(GL_LIGHT_MODEL_TWO_SIDE, GL_TRUE);
    glLightModelfv(GL_LIGHT_MODEL_AMBIENT, Float4{0, 0, 0, 1}.data());
    // With no ambient light and no light source on, emission alone colours the patch, so red means
    // front and green means back.
    glMaterialfv(GL_FRONT, GL_EMISSION, red);
    glMaterialfv(GL_BACK, GL_EMISSION, green);
    glEnable(GL_MAP2_VERTEX_3);
    for (const Patch& patch : PATCHES) {
        SCOPED_TRACE(patch.name);
        glMap2f(GL_MAP2_VERTEX_3, 0, 1, 6, 2, 0, 1, 3, 2, &patch.corners[0][0][0]);
        glMapGrid2f(patch.uCount, 0, 1, patch.vCount, 0, 1);
        const Drawing inGlsOrder = [&] { DrawMeshInGlsOrder(patch.uCount, patch.vCount); };
        const Drawing mesh = [&] { glEvalMesh2(GL_FILL, 0, patch.uCount, 0, patch.vCount); };

        // Each quad is faced by its first half, (u_i, v_j), (u_i, v_j+1), (u_i+1, v_j). Unless
        // the patch folds, all of them face as its corners do.
        const auto& [low, high] = patch.corners;
        // This is the sign of the cross product of the edges towards v and towards u. For the
        // first patch it compares 0 * 0 with 48 * 32, so that patch faces back; the second faces
        // front.
        const bool front = (low[1][0] - low[0][0]) * (high[0][1] - low[0][1]) >
                           (high[0][0] - low[0][0]) * (low[1][1] - low[0][1]);
        // GL_NONE is zero and stands for no culling, which the conditions below rely on.
        for (const GLenum culled : {GLenum(GL_NONE), GLenum(GL_FRONT), GLenum(GL_BACK)}) {
            SCOPED_TRACE(culled);
            (culled ? glEnable : glDisable)(GL_CULL_FACE);
            if (culled) glCullFace(culled);
            const Primitives fed = Sorted(FeedbackOf(mesh));
            EXPECT_TRUE(SamePrimitives(Sorted(FeedbackOf(inGlsOrder)), fed));
            ClearTo(BLACK);
            inGlsOrder();
            const Image expected = window.Read();
            ClearTo(BLACK);
            mesh();
            const Image drawn = window.Read();
            EXPECT_EQ(CountDifferences(drawn, expected), 0);
            // The halves of a folded quad face apart, so no single expected colour or count
            // applies. The comparison with GL's strips above is its whole check.
            if (patch.folded) continue;
            const bool shown = culled != (front ? GL_FRONT : GL_BACK);
            // Each quad yields two triangles: 2 * 4 * 2 = 16 for the default grid.
            EXPECT_EQ(fed.size(), shown ? 2u * patch.uCount * patch.vCount : 0);
            EXPECT_EQ(drawn.Count(front ? RED : GREEN), shown ? 48 * 32 : 0);
            EXPECT_EQ(drawn.Count(front ? GREEN : RED), 0);
        }
    }
}

TEST_F(Evaluators, ALineMeshDrawsEveryGridEdgeOnce) {
    MapPatch();
    glMapGrid2d(4, 0, 1, 2, 0, 1);
    Primitives edges = FeedbackOf([] { glEvalMesh2(GL_LINE, 0, 4, 0, 2); });
    std::set<std::pair<long, long>> middles;
    for (const Primitive& edge : edges) {
        const Corner &a = edge.corners[0], &b = edge.corners[1];
        EXPECT_NEAR(std::hypot(a.x() - b.x(), a.y() - b.y()), 10, 0.01);
        // The sum of both ends is twice the middle, which rounds to whole numbers and identifies
        // an edge whichever way it is drawn. An edge drawn twice would leave the set smaller than
        // the list.
        middles.insert({std::lround(a.x() + b.x()), std::lround(a.y() + b.y())});
    }
    // Three rows have 4 edges each and five columns have 2 each, 22 in all.
    EXPECT_EQ(edges.size(), 4u * 3 + 5 * 2);
    EXPECT_EQ(middles.size(), edges.size());

    // A range of a single column still has its two edges along v, while a reversed range draws
    // nothing.
    EXPECT_EQ(FeedbackOf([] { glEvalMesh2(GL_LINE, 1, 1, 0, 2); }).size(), 2u);
    EXPECT_TRUE(FeedbackOf([] { glEvalMesh2(GL_LINE, 2, 1, 0, 2); }).empty());
    glMapGrid2d(4, 0, 1, 0, 0, 1);
    EXPECT_TRUE(FeedbackOf([] { glEvalMesh2(GL_POINT, 0, 4, 0, 2); }).empty());
}

TEST_F(Evaluators, MeshesEndAtTheLimitsOfTheIntegers) {
    const float point[] = {5, 5, 0};
    // With order 1 the map is constant, so the enormous grid numbers can't affect the position and
    // only the counting is tested.
    glMap1f(GL_MAP1_VERTEX_3, 0, 1, 3, 1, point);
    glMap2f(GL_MAP2_VERTEX_3, 0, 1, 3, 1, 0, 1, 3, 1, point);
    glEnable(GL_MAP1_VERTEX_3);
    glEnable(GL_MAP2_VERTEX_3);
    // The second range ends at INT_MAX, where a loop that runs while i <= i2 would overflow
    // instead of ending.
    for (const int low : {INT_MIN, INT_MAX - 1}) {
        const auto count = [&](GLenum mode) {
            return FeedbackOf([&] { glEvalMesh2(mode, low, low + 1, low, low + 1); }).size();
        };
        EXPECT_EQ(FeedbackOf([&] { glEvalMesh1(GL_LINE, low, low + 1); }).size(), 1u);
        EXPECT_EQ(count(GL_POINT), 4u);
        EXPECT_EQ(count(GL_LINE), 4u);
        EXPECT_EQ(count(GL_FILL), 0u);  // it has no area
    }
}

}  // namespace
}  // namespace test
