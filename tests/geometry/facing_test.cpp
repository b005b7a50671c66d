// A triangle's face is that of its primitive, in whatever order the chip wants its vertices.
#include "geometry/primitives.h"

namespace test {
namespace {

// All counter-clockwise, and all covering the same 40 x 20 pixels.
const Drawing SHAPES[] = {
    [] {
        Draw(GL_QUADS, {{10, 10}, {50, 10}, {50, 30}, {10, 30}});
    },
    [] {
        // GL takes the outline of a strip's quad as vertices 0, 1, 3, 2, which is
        // counter-clockwise here: (10, 30), (10, 10), (30, 10), (30, 30).
        Draw(GL_QUAD_STRIP, {{10, 30}, {10, 10}, {30, 30}, {30, 10}, {50, 30}, {50, 10}});
    },
    [] {
        Draw(GL_POLYGON, {{10, 10}, {50, 10}, {50, 30}, {10, 30}});
    },
    // Starts anew after a triangle without area, at an odd place.
    [] {
        // Triangle 0, 1, 2 is empty. The next is odd and is taken as 2, 1, 3, so a restart that
        // lost count of the parity would turn it over.
        Draw(GL_TRIANGLE_STRIP, {{10, 10}, {10, 10}, {10, 30}, {50, 10}, {50, 30}});
    },
};
constexpr int SHAPE_AREA = 800;

// No light source is enabled and the ambient light is black, so emission alone gives the colour,
// and the colour tells the face.
void LightFrontRedAndBackGreen() {
    const float red[] = {1, 0, 0, 1}, green[] = {0, 1, 0, 1}, black[] = {0, 0, 0, 1};
    glEnable(GL_LIGHTING);
    glLightModeli(GL_LIGHT_MODEL_TWO_SIDE, GL_TRUE);
    glLightModelfv(GL_LIGHT_MODEL_AMBIENT, black);
    glMaterialfv(GL_FRONT, GL_EMISSION, red);
    glMaterialfv(GL_BACK, GL_EMISSION, green);
}

void ExpectPixelsFollowTheFace(const GlTarget& target) {
    PixelOrtho(target);
    LightFrontRedAndBackGreen();
    for (const Drawing& shape : SHAPES) {
        for (const GLenum front : {GL_CCW, GL_CW}) {
            for (const bool cull : {false, true}) {
                SCOPED_TRACE(testing::Message() << &shape - SHAPES << " " << front << " " << cull);
                // The shapes wind counter-clockwise, so GL_CW makes them back faces: green without
                // culling, and gone with it.
                glFrontFace(front);
                (cull ? glEnable : glDisable)(GL_CULL_FACE);
                ClearTo(BLACK);
                shape();
                const Image image = target.Read();
                EXPECT_EQ(image.Count(RED), front == GL_CCW ? SHAPE_AREA : 0);
                EXPECT_EQ(image.Count(GREEN), front == GL_CW && !cull ? SHAPE_AREA : 0);
            }
        }
    }
}

TEST(Facing, DecidesColorAndCullingOnTheChip) { ExpectPixelsFollowTheFace(GlWindow()); }

TEST(Facing, DecidesColorAndCullingInSoftware) {
    ExpectPixelsFollowTheFace(GlBitmap());
    // Reversing the order of the rows in memory must not reverse the winding.
    ExpectPixelsFollowTheFace(GlBitmap({.topDown = true}));
}

using Faces = PixelWindow;

TEST_F(Faces, FeedbackKeepsThePrimitivesWindingAndColor) {
    LightFrontRedAndBackGreen();
    glEnable(GL_CULL_FACE);
    for (const Drawing& shape : SHAPES) {
        double area = 0;
        for (const Primitive& triangle : FeedbackOf(shape)) {
            // The areas are signed, so a triangle reported in the reverse order would subtract
            // from the sum instead of adding to it.
            area += triangle.Area();
            for (const Corner& corner : triangle.corners)
                EXPECT_TRUE(Near(corner.color, {1, 0, 0}));
        }
        EXPECT_NEAR(area, SHAPE_AREA, 0.1);
    }
}

TEST_F(Faces, SelectionSeesBothHalvesOfAQuad) {
    glEnable(GL_CULL_FACE);
    // A hit without names takes three words: the number of names, the smallest depth and the
    // largest.
    GLuint hit[3];
    glSelectBuffer(3, hit);
    glRenderMode(GL_SELECT);
    glBegin(GL_QUADS);
    glVertex3i(10, 10, 0);
    glVertex3i(50, 10, 0);
    // Only this corner has depth 0. If the half that contains it were skipped, hit[1] would stay
    // above 0.
    glVertex3i(50, 30, 1);
    glVertex3i(10, 30, 0);
    glEnd();
    ASSERT_EQ(glRenderMode(GL_RENDER), 1);
    EXPECT_EQ(hit[1], 0u);

    glCullFace(GL_FRONT);
    glRenderMode(GL_SELECT);
    for (const Drawing& shape : SHAPES) shape();
    EXPECT_EQ(glRenderMode(GL_RENDER), 0);
}

TEST_F(Faces, AQuadsEdgeFlagsBelongToItsOwnEdges) {
    glPolygonMode(GL_FRONT, GL_LINE);
    const int corners[4][2] = {{10, 10}, {50, 10}, {50, 30}, {10, 30}};
    for (int shown = 0; shown < 4; shown++) {
        const Primitives edges = FeedbackOf([&] {
            glBegin(GL_QUADS);
            for (int i = 0; i < 4; i++) {
                // A flag governs the edge from its vertex to the next. For the last vertex that
                // edge leads back to the first, hence the % 4 below. The diagonal between the
                // halves must never appear.
                glEdgeFlag(i == shown);
                glVertex2iv(corners[i]);
            }
            glEnd();
        });
        ASSERT_EQ(edges.size(), 1u);
        for (int end = 0; end < 2; end++) {
            const int* corner = corners[(shown + end) % 4];
            EXPECT_TRUE(Near(edges[0].corners[end].position, {1.0 * corner[0], 1.0 * corner[1]}));
        }
    }
}

TEST_F(Faces, AQuadWithOneEmptyHalfIsStillDrawn) {
    glEnable(GL_CULL_FACE);
    // The first and last corners coincide, so the half 0, 1, 3 is empty and can't tell the face.
    // The other half covers 20 * 20 / 2 = 200 pixels, give or take those along its slope.
    Draw(GL_QUADS, {{10, 10}, {30, 10}, {30, 30}, {10, 10}});
    EXPECT_NEAR(window.Read().Count(WHITE), 200, 10);
}

TEST_F(Faces, APrimitiveIsCulledWhenAllItsVerticesFaceAway) {
    glEnable(GL_CULL_VERTEX_SGI);
    for (int away = 0; away <= 3; away++) {
        ClearTo(BLACK);
        glBegin(GL_TRIANGLES);
        for (int i = 0; i < 3; i++) {
            // The first `away` normals point away from the viewer. With one or two of them the
            // triangle must still be drawn whole.
            glNormal3f(0, 0, i < away ? -1 : 1);
            glVertex2i(i == 1 ? 30 : 10, i == 2 ? 30 : 10);
        }
        glEnd();
        EXPECT_NEAR(window.Read().Count(WHITE), away == 3 ? 0 : 200, 10) << away;
    }
}

}  // namespace
}  // namespace test
