// Every way of handing over the same vertices must give the same primitives, wherever batches,
// chunks and chip packets happen to end.
#include <numeric>
#include <random>

#include "geometry/primitives.h"
#include "machine.h"
#include "support/steering.h"

namespace test {
namespace {

// The lengths from 71 to 74 leave every remainder after division by 2, 3 and 4, so lines,
// triangles and quads are also tried with incomplete ones at the end.
constexpr int LENGTHS[] = {1, 2, 3, 4, 5, 71, 72, 73, 74, 143, 144, 145, 255, 256, 257};
// FIRST + LONG must stay below 65536, because the indices are GLushort. It must also be even for
// the strip in Runs, whose last pair then lands exactly on x = 64.
constexpr int LONG = 5000;
// The elements skipped are filled with random values as well, so a path that ignored the offset
// would draw other vertices and fail the comparison.
constexpr int FIRST = 3;  // elements before this are not drawn

struct Element {
    float position[3];
    float normal[3];
    float texCoord[2];
    GLubyte color[4];
    GLboolean edge;
};

// The order matters: Draw locks for every value from LOCKED_ARRAYS up, and ExpectPathsAgree runs
// from ARRAYS to just before PATHS, with IMMEDIATE as its reference. A new path belongs before
// PATHS, on the proper side of LOCKED_ARRAYS.
enum Path {
    IMMEDIATE,
    ARRAYS,
    ELEMENTS,
    LOCKED_ARRAYS,
    LOCKED_ELEMENTS,
    PARTLY_LOCKED,
    LIST,
    PATHS
};

// Vertices scattered over the window, every `strayEvery`th of them beyond it.
class Scatter {
public:
    Scatter(int count, int strayEvery)
        : elements(FIRST + count), shuffled(elements), indices(count) {
        // Seeding with the count gives the same vertices on every run, so a failure at some length
        // can be repeated.
        std::minstd_rand random(count);
        const auto within = [&](float low, float high) {
            return std::uniform_real_distribution(low, high)(random);
        };
        for (size_t i = 0; i < elements.size(); i++) {
            // The index includes the undrawn elements: with strayEvery 7, elements 7 and 14 may
            // stray, which are drawn vertices 4 and 11. Zero turns straying off and is tested
            // first, since it can't be a divisor. A stray's x ranges from -38 to 102, its y from
            // -38 to 62, so it may still fall inside.
            const float spread = strayEvery && i % strayEvery == 0 ? 40 : 0;
            elements[i] = {{within(2 - spread, 62 + spread), within(2 - spread, 62), within(-1, 1)},
                           {within(-0.5, 0.5), within(-0.5, 0.5), within(-0.3, 0.7)},
                           {within(0, 1), within(0, 1)},
                           {GLubyte(random()), GLubyte(random()), GLubyte(random()), 255},
                           random() % 4 != 0};
        }
        std::iota(indices.begin(), indices.end(), FIRST);
        // The first quarter keeps its order, so the indices hold both a consecutive stretch and a
        // scattered one.
        std::shuffle(indices.begin() + count / 4, indices.end(), random);
        // This stores each element where its index will look for it. If the indices of four
        // vertices become 3, 6, 4, 5, then shuffled[6] receives elements[4], and the second index
        // fetches the second vertex again. Without it the indexed paths would draw another order.
        for (int i = 0; i < count; i++) shuffled[indices[i]] = elements[FIRST + i];
    }

    const Element& operator[](int i) const { return elements[FIRST + i]; }

    // Immediate calls and lists are dealt with first, because they need no arrays. LIST also
    // compares as greater than LOCKED_ARRAYS, so its early return keeps it away from the locking
    // below.
    void Draw(GLenum mode, Path path) const {
        const int count = indices.size();
        if (path == IMMEDIATE) return DrawImmediate(mode);
        if (path == LIST) return DrawList(mode);
        const bool indexed = path == ELEMENTS || path == LOCKED_ELEMENTS || path == PARTLY_LOCKED;
        Bind(indexed ? shuffled : elements);
        // PARTLY_LOCKED locks one element fewer than is drawn, so the index FIRST + count - 1,
        // wherever the shuffle put it, refers to an element outside the locked range.
        if (path >= LOCKED_ARRAYS) glLockArraysEXT(FIRST, count - (path == PARTLY_LOCKED));
        if (indexed)
            glDrawElements(mode, count, GL_UNSIGNED_SHORT, indices.data());
        else
            glDrawArrays(mode, FIRST, count);
        // Locking again while a lock is held is an error, so each draw has to end unlocked for the
        // next path to bind and lock its own arrays.
        if (path >= LOCKED_ARRAYS) glUnlockArraysEXT();
    }

private:
    void DrawImmediate(GLenum mode) const {
        glBegin(mode);
        for (size_t i = FIRST; i < elements.size(); i++) {
            const Element& element = elements[i];
            glNormal3fv(element.normal);
            glTexCoord2fv(element.texCoord);
            glColor4ubv(element.color);
            glEdgeFlag(element.edge);
            // The position goes last because glVertex sends the vertex with the attributes current
            // at that moment; anything set after it would belong to the next vertex.
            glVertex3fv(element.position);
        }
        glEnd();
    }

    // The first call of a list may simplify it, so it is spent outside the viewport.
    void DrawList(GLenum mode) const {
        // GL_COMPILE records without drawing. List 1 is used every time, so a new compilation
        // replaces the previous list.
        glNewList(1, GL_COMPILE);
        DrawImmediate(mode);
        glEndList();
        glPushMatrix();
        glTranslatef(1000, 0, 0);
        glCallList(1);
        glPopMatrix();
        glCallList(1);
    }

    static void Bind(const std::vector<Element>& from) {
        // The pointers start at element 0, not at FIRST: the draw call or the indices add the
        // offset. GL reads the vector's own memory when it draws, so the Scatter must outlive the
        // call.
        glVertexPointer(3, GL_FLOAT, sizeof(Element), from[0].position);
        glNormalPointer(GL_FLOAT, sizeof(Element), from[0].normal);
        glTexCoordPointer(2, GL_FLOAT, sizeof(Element), from[0].texCoord);
        glColorPointer(4, GL_UNSIGNED_BYTE, sizeof(Element), from[0].color);
        glEdgeFlagPointer(sizeof(Element), &from[0].edge);
        for (GLenum array : {GL_VERTEX_ARRAY, GL_NORMAL_ARRAY, GL_TEXTURE_COORD_ARRAY,
                             GL_COLOR_ARRAY, GL_EDGE_FLAG_ARRAY})
            glEnableClientState(array);
    }

    // The constructor copies `elements` into `shuffled`, which relies on `elements` being
    // declared, and therefore initialized, first.
    std::vector<Element> elements, shuffled;
    std::vector<GLushort> indices;
};

// The vertex numbers of the primitives that GL makes of `n` vertices, quads and polygons as their
// triangles; first comes the number of the vertex whose colour a flat primitive has.
std::vector<std::vector<int>> Assemble(GLenum mode, int n) {
    std::vector<std::vector<int>> made;
    for (int k = 0; k < n; k++) {
        const bool odd = k % 2;
        if (mode == GL_POINTS) made.push_back({k, k});
        // Separate lines end at each odd vertex, loops and strips at each vertex after the first.
        // The comparison works because GL numbers the modes from GL_POINTS through GL_LINES and
        // GL_LINE_LOOP to GL_LINE_STRIP.
        if (mode == GL_LINES ? odd : mode <= GL_LINE_STRIP && mode != GL_POINTS && k >= 1)
            made.push_back({k, k - 1, k});
        if (k < 2) continue;
        if (mode == GL_TRIANGLES && k % 3 == 2) made.push_back({k, k - 2, k - 1, k});
        // Odd triangles swap their first two vertices to keep the winding: k = 2 gives 0, 1, 2 and
        // k = 3 gives 2, 1, 3.
        if (mode == GL_TRIANGLE_STRIP) made.push_back({k, k - 2 + odd, k - 1 - odd, k});
        if (mode == GL_TRIANGLE_FAN) made.push_back({k, 0, k - 1, k});
        // A flat polygon takes its colour from its first vertex, unlike the other modes, where the
        // last vertex of each primitive decides.
        if (mode == GL_POLYGON) made.push_back({0, 0, k - 1, k});
        // Vertices 0 to 3 become 0, 1, 3 and 3, 1, 2, split along the diagonal from 1 to 3. Both
        // halves take the colour of vertex 3.
        if (mode == GL_QUADS && k % 4 == 3)
            made.insert(made.end(), {{k, k - 3, k - 2, k}, {k, k, k - 2, k - 1}});
        if (mode == GL_QUAD_STRIP && odd)
            made.insert(made.end(), {{k, k - 3, k - 2, k - 1}, {k, k - 1, k - 2, k}});
    }
    // The closing line runs back to vertex 0 and has its colour. Two vertices already give two
    // lines, 0 to 1 and 1 to 0.
    if (mode == GL_LINE_LOOP && n >= 2) made.push_back({0, n - 1, 0});
    return made;
}

using Witness = std::function<Primitives(const Drawing&)>;

// A witness is called with the drawing alone, so the second argument of FeedbackOf has to be fixed
// here.
Primitives AmpleFeedbackOf(const Drawing& draw) { return FeedbackOf(draw, 1 << 16); }

class DrawPaths : public PixelWindow, public testing::WithParamInterface<GLenum> {
protected:
    DrawPaths() { glEnable(GL_DEPTH_TEST); }  // else the depth sent with points means nothing

    static void ExpectPathsAgree(const Witness& witness, int length, int strayEvery,
                                 float colorTolerance = 1e-3f) {
        const Scatter scatter(length, strayEvery);
        const Primitives expected = witness([&] { scatter.Draw(GetParam(), IMMEDIATE); });
        // Two empty results would agree as well, so longer inputs must produce something. Short
        // ones may rightly be empty, such as two vertices in GL_TRIANGLES.
        if (length > 8) {
            ASSERT_FALSE(expected.empty());
        }
        for (int path = ARRAYS; path < PATHS; path++) {
            const Primitives actual = witness([&] { scatter.Draw(GetParam(), Path(path)); });
            EXPECT_TRUE(SamePrimitives(expected, actual, colorTolerance))
                << "length " << length << ", path " << path;
        }
    }
};

TEST_P(DrawPaths, ImmediateCallsMakeGlsPrimitivesWithTheirFlatColors) {
    glShadeModel(GL_FLAT);
    const GLenum mode = GetParam();
    for (const int length : LENGTHS) {
        // Nothing strays here, since clipping would make corners that Assemble doesn't know.
        const Scatter scatter(length, 0);
        Primitives expected;
        for (const std::vector<int>& numbers : Assemble(mode, length)) {
            // Separate lines each restart the stipple and so report a reset token; a strip or loop
            // does so only for its first line.
            const bool resets = mode == GL_LINES || expected.empty();
            const GLenum line = resets ? GL_LINE_RESET_TOKEN : GL_LINE_TOKEN;
            const GLenum token = mode == GL_POINTS     ? GL_POINT_TOKEN
                                 : mode < GL_TRIANGLES ? line
                                                       : GL_POLYGON_TOKEN;
            expected.push_back({token, {}});
            const GLubyte* color = scatter[numbers[0]].color;
            for (size_t i = 1; i < numbers.size(); i++) {
                const Element& e = scatter[numbers[i]];
                // The depth is (1 - z) / 2, so z = 1 is reported as 0 and z = -1 as 1.
                expected.back().corners.push_back(
                    {{e.position[0], e.position[1], (1 - e.position[2]) / 2, 1},
                     {color[0] / 255.0f, color[1] / 255.0f, color[2] / 255.0f, 1},
                     {e.texCoord[0], e.texCoord[1], 0, 1}});
            }
        }
        EXPECT_TRUE(SamePrimitives(expected, FeedbackOf([&] { scatter.Draw(mode, IMMEDIATE); })))
            << "length " << length;
    }
}

TEST_P(DrawPaths, AgreeInFeedback) {
    for (const int length : LENGTHS) ExpectPathsAgree(AmpleFeedbackOf, length, 7);
}

TEST_P(DrawPaths, AgreeOnTheChip) {
    glEnable(GL_CULL_FACE);
    // The tolerance lets a colour differ by one step of a byte, and a little for rounding.
    for (const int length : LENGTHS) ExpectPathsAgree(ChipTrianglesOf, length, 7, 1.1f / 255);
}

TEST_P(DrawPaths, AgreeOverThousandsOfVertices) {
    // Only nine drawn vertices can stray, elements 501 to 4509, which leaves long stretches
    // without clipping.
    ExpectPathsAgree(ChipTrianglesOf, LONG, 501, 1.1f / 255);
}

TEST_P(DrawPaths, AgreeOnOutlines) {
    // Front faces become lines and back faces points, so the edge flags and the facing both affect
    // the result.
    glPolygonMode(GL_FRONT, GL_LINE);
    glPolygonMode(GL_BACK, GL_POINT);
    ExpectPathsAgree(AmpleFeedbackOf, 145, 7);
    ExpectPathsAgree(ChipTrianglesOf, 145, 7, 1.1f / 255);
}

// Each state stays on for the next, and takes another part of the work out of generated code.
TEST_P(DrawPaths, AgreeWhenLitTexturedAndCutByPlanes) {
    // One white texel leaves the colours unchanged when modulated, and a 1 x 1 texture is complete
    // without further mipmap levels.
    const GLubyte texel[] = {255, 255, 255};
    glTexImage2D(GL_TEXTURE_2D, 0, GL_RGB, 1, 1, 0, GL_RGB, GL_UNSIGNED_BYTE, texel);
    glTexGeni(GL_S, GL_TEXTURE_GEN_MODE, GL_SPHERE_MAP);
    const double plane[] = {-1, -1, 0, 100};
    // GL transforms the plane by the modelview matrix of this moment, so the rotation below turns
    // the vertices but not the plane.
    glClipPlane(GL_CLIP_PLANE2, plane);
    glMatrixMode(GL_TEXTURE);
    glScalef(2, 3, 1);
    // The modelview matrix must be selected again, for the rotation here and for the translation
    // in DrawList, which would otherwise move texture coordinates.
    glMatrixMode(GL_MODELVIEW);
    glRotatef(5, 0, 0, 1);
    glEnable(GL_LIGHT0);
    for (GLenum state : {GL_LIGHTING, GL_CLIP_PLANE2, GL_TEXTURE_2D, GL_CULL_VERTEX_SGI,
                         GL_TEXTURE_GEN_S, GL_NORMALIZE, GL_COLOR_MATERIAL}) {
        SCOPED_TRACE(state);
        glEnable(state);
        // The chip draws no textured points or lines.
        const bool onChip = GetParam() >= GL_TRIANGLES || !glIsEnabled(GL_TEXTURE_2D);
        if (onChip) ExpectPathsAgree(ChipTrianglesOf, 145, 7, 2.1f / 255);
        ExpectPathsAgree(AmpleFeedbackOf, 74, 7);
    }
}

// testing::Range excludes its end, hence the + 1 that includes GL_POLYGON.
INSTANTIATE_TEST_SUITE_P(EveryMode, DrawPaths, testing::Range<GLenum>(GL_POINTS, GL_POLYGON + 1));

using Runs = PixelWindow;

// Feedback gets each triangle by itself, the chip as part of a run that culling and clipping break.
TEST_F(Runs, SpellOutTheTrianglesThatFeedbackReports) {
    const SteeringGuard restore;
    glEnable(GL_CULL_FACE);
    machine::SetCommandBufferWords(256);
    const Scatter scatter(257, 5);
    for (GLenum mode = GL_TRIANGLES; mode <= GL_POLYGON; mode++) {
        const Drawing draw = [&] { scatter.Draw(mode, LOCKED_ARRAYS); };
        const Primitives reported = AmpleFeedbackOf(draw), sent = ChipTrianglesOf(draw);
        // This has to be an ASSERT, because the loop below indexes both results by the same
        // number.
        ASSERT_EQ(sent.size(), reported.size()) << "mode " << mode;
        for (size_t i = 0; i < sent.size(); i++)
            ASSERT_NEAR(std::abs(sent[i].Area()), std::abs(reported[i].Area()), 0.1)
                << "mode " << mode << ", triangle " << i;
    }
}

TEST_F(Runs, OfAnyLengthAreReplayedUnderACoveringWindow) {
    std::vector<float> strip;
    for (int i = 0; i < LONG; i++)
        strip.insert(strip.end(), {i / 2 * 64.0f / (LONG / 2 - 1), i % 2 * 2.0f});
    RECT covered = window.ScreenRect();
    covered.left += 16;
    covered.right -= 16;
    covered.top += 16;
    const CoverWindow cover(covered);
    glInterleavedArrays(GL_V2F, 0, strip.data());
    glLockArraysEXT(0, LONG);
    glDrawArrays(GL_TRIANGLE_STRIP, 0, LONG);
    // The cover leaves 16 columns free on either side and rows at the top, where the strip isn't.
    // Two rows of 32 pixels remain visible.
    EXPECT_EQ(window.Screen().Count(WHITE), 2 * 32);
}

}  // namespace
}  // namespace test
