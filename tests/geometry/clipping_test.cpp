// Primitives that cross the view volume or a user plane, and coordinates that make no sense.
#include <limits>
#include <random>

#include "geometry/primitives.h"

namespace test {
namespace {

using Clipping = PixelWindow;

// No absolute value is taken, so the areas add up with whatever sign Area gives them.
double TotalArea(const Primitives& triangles) {
    double area = 0;
    for (const Primitive& triangle : triangles) area += triangle.Area();
    return area;
}

TEST_F(Clipping, EveryPlaneCutsAndAttributesFollow) {
    // The plane keeps x + y <= 112 and so cuts the window's upper right corner.
    const double plane[] = {-1, -1, 0, 112};
    glClipPlane(GL_CLIP_PLANE5, plane);
    glEnable(GL_CLIP_PLANE5);
    // The near and the far plane take 8 pixels off the left and the right.
    const Primitives drawn = FeedbackOf([] {
        glBegin(GL_QUADS);
        for (const auto& [x, y] : {std::pair(-32, -32), {96, -32}, {96, 96}, {-32, 96}}) {
            glColor3f((x + 32) / 128.0f, (y + 32) / 128.0f, 0);
            glTexCoord2i(y, x);
            // z reaches -1 at x = 8 and 1 at x = 56, so the depth planes leave 48 of the 64
            // columns.
            glVertex3f(x, y, (x - 32) / 24.0f);
        }
        glEnd();
    });
    // Within those columns the user plane takes a corner with sides of 8, from (56, 56) to (48,
    // 64), which leaves 3072 - 32 = 3040.
    EXPECT_NEAR(TotalArea(drawn), 48 * 64 - 8 * 8 / 2, 0.1);
    for (const Primitive& triangle : drawn) {
        for (const Corner& c : triangle.corners) {
            // Every attribute is a linear function of x and y, so the right value is known at any
            // vertex that clipping makes. The texture coordinates are swapped to tell the two axes
            // apart.
            EXPECT_TRUE(Near(c.color, {(c.x() + 32) / 128, (c.y() + 32) / 128}));
            EXPECT_TRUE(Near(c.texCoord, {c.y(), c.x()}));
            // The window depth is (1 - z) / 2, which with the z given above is (56 - x) / 48.
            EXPECT_NEAR(c.z(), (56 - c.x()) / 48, 1e-4);
        }
    }
}

TEST_F(Clipping, AFloorThatPassesBehindTheEyeEndsAtTheWindow) {
    glMatrixMode(GL_PROJECTION);
    glLoadIdentity();
    glFrustum(-1, 1, -1, 1, 1, 4);
    glBegin(GL_TRIANGLES);
    // This vertex and the next have w = -10; dividing by it without clipping first would mirror
    // them through the eye.
    glVertex3f(-100, -1, 10);
    glVertex3f(100, -1, 10);
    glVertex3f(0, -1, -100);
    glEnd();
    Image expected(64, 64);
    // At distance d the floor appears at y = 32 - 32 / d: the bottom row at the near plane, where
    // d = 1, and 24 at the far plane, where d = 4. It is wider than the view all the way.
    expected.Fill(0, 0, 64, 24, WHITE);
    EXPECT_EQ(window.Read(), expected);
}

TEST_F(Clipping, TheCutIsAnEdgeAndTheFansDiagonalIsNot) {
    glPolygonMode(GL_FRONT, GL_LINE);
    const Primitives edges = FeedbackOf([] { Draw(GL_TRIANGLES, {{44, 10}, {84, 30}, {44, 50}}); });
    EXPECT_EQ(edges.size(), 4u);
    // The plane x = 64 meets the slanted sides at y = 20 and y = 40. What remains is the left side
    // of 40, the cut of 20 and two half sides; a fifth edge would be the diagonal between the
    // fan's triangles.
    EXPECT_NEAR(TotalLength(edges), 40 + 20 + 2 * std::hypot(20, 10), 0.01);
}

// The cut at a vertex that lies on the plane doubles it, which leaves the fan an empty triangle.
TEST_F(Clipping, AnOutlineKeepsTheEdgeThatEndsOnThePlane) {
    glPolygonMode(GL_FRONT_AND_BACK, GL_LINE);
    const std::array<float, 2> corners[] = {{34, 10}, {64, 10}, {80, 50}, {34, 50}};
    // Starting at each corner in turn puts the doubled vertex at every place in the fan. The
    // visible part is always the rectangle of 30 by 40.
    for (int first = 0; first < 4; first++) {
        const auto at = [&](int i) { return corners[(first + i) % 4]; };
        const Drawing draw = [&] { Draw(GL_QUADS, {at(0), at(1), at(2), at(3)}); };
        EXPECT_NEAR(TotalLength(FeedbackOf(draw)), 2 * (30 + 40), 0.01) << first;
    }
}

TEST_F(Clipping, ALineKeepsItsDirectionAndColors) {
    const Drawing draw = [] {
        glBegin(GL_LINES);
        SetColor(RED);
        glVertex2f(96, 10.5);
        SetColor(BLUE);
        glVertex2f(-32, 10.5);
        glEnd();
    };
    for (const bool lit : {false, true}) {
        if (lit) {
            // The colour is routed to emission before the tracking is enabled, and the ambient
            // light is set to zero, so lighting returns the colour unchanged and both rounds can
            // expect the same values.
            glColorMaterial(GL_FRONT, GL_EMISSION);
            glEnable(GL_COLOR_MATERIAL);
            glLightModelfv(GL_LIGHT_MODEL_AMBIENT, Float4{}.data());
            glEnable(GL_LIGHTING);
        }
        for (const bool flat : {false, true}) {
            glShadeModel(flat ? GL_FLAT : GL_SMOOTH);
            const Primitives drawn = FeedbackOf(draw);
            ASSERT_EQ(drawn.size(), 1u);
            // The order of the ends counts: the line runs from right to left and must still do so
            // after both ends are cut.
            const Corner &from = drawn[0].corners[0], &to = drawn[0].corners[1];
            EXPECT_TRUE(Near(from.position, {64, 10.5}));
            EXPECT_TRUE(Near(to.position, {0, 10.5}));
            // The line is 128 long and enters the window after 32, a quarter of the way from red
            // to blue; it leaves after 96. Flat shading takes blue, the colour of the second
            // vertex.
            EXPECT_TRUE(Near(from.color, {flat ? 0 : 0.75, 0, flat ? 1 : 0.25}));
            EXPECT_TRUE(Near(to.color, {flat ? 0 : 0.25, 0, flat ? 1 : 0.75}));
        }
        ClearTo(BLACK);
        draw();
        // The inner loop ended with flat shading, so the whole row is pure blue.
        EXPECT_EQ(window.Read().Count(BLUE), 64);
    }
}

TEST_F(Clipping, APolygonKeepsItsOffset) {
    glEnable(GL_DEPTH_TEST);
    glEnable(GL_POLYGON_OFFSET_FILL);
    glPolygonOffset(0, 1000);
    const float offset = ChipTrianglesOf([] { glRecti(1, 1, 9, 9); })[0].corners[0].z();
    // Without an offset z = 0 would give a depth of 0.5, so this makes sure that there is an
    // offset to lose.
    ASSERT_GT(offset, 0.501f);
    const Primitives clipped = ChipTrianglesOf([] { glRecti(-9, 1, 9, 90); });
    ASSERT_FALSE(clipped.empty());
    for (const Primitive& triangle : clipped)
        for (const Corner& corner : triangle.corners) EXPECT_NEAR(corner.z(), offset, 1e-6);
}

// A second pass that is clipped elsewhere must find the same depths.
TEST_F(Clipping, VerticesThatStayInsideDoNotMove) {
    glViewport(0, 0, 61, 53);  // scales that are no powers of two, and so round
    glDepthRange(0.03, 0.9);
    glEnable(GL_DEPTH_TEST);
    glMatrixMode(GL_PROJECTION);
    glLoadIdentity();
    glFrustum(-1.1, 0.9, -1.3, 1.2, 0.7, 9);
    for (int i = 0; i < 30; i++) {
        // Draws the triangle with its third vertex at the given x and returns the window position
        // of the leftmost vertex, which is the first one given for every i. At distance 2 the view
        // ends at about x = 2.57, so 0.5 is inside and 50 is clipped.
        const auto kept = [&](float thirdX) {
            const Primitives drawn = ChipTrianglesOf([&] {
                glBegin(GL_TRIANGLES);
                glVertex3f(-0.7f + i / 97.0f, -0.6f, -1.3f - i / 7.0f);
                glVertex3f(0.1f, 0.9f, -2);
                glVertex3f(thirdX, 0, -2);
                glEnd();
            });
            Float4 leftmost = drawn.at(0).corners[0].position;
            for (const Primitive& triangle : drawn)
                for (const Corner& c : triangle.corners) leftmost = std::min(leftmost, c.position);
            return leftmost;
        };
        // The comparison is exact on purpose: a tolerance would hide the rounding differences that
        // make an equal-depth test fail.
        EXPECT_EQ(kept(0.5f), kept(50)) << i;
    }
}

// Seen through half the viewport, a scene must be the same half of the picture.
TEST_F(Clipping, FogAndBackColorsAreInterpolated) {
    glEnable(GL_FOG);
    glFogi(GL_FOG_MODE, GL_LINEAR);
    glEnable(GL_LIGHTING);
    glEnable(GL_COLOR_MATERIAL);
    glColorMaterial(GL_BACK, GL_EMISSION);
    glLightModeli(GL_LIGHT_MODEL_TWO_SIDE, GL_TRUE);
    // At width 32 the view cuts the triangle down the middle, at width 64 it shows it whole; both
    // return the left 32 columns.
    const auto render = [&](int width) {
        PixelOrtho(width, 64);
        ClearTo(BLACK);
        // The corners run clockwise, so the triangle shows its back and takes the back colours.
        // Their different z values make the fog vary across it.
        glBegin(GL_TRIANGLES);
        SetColor(RED);
        glVertex3f(2, 2, -0.1f);
        SetColor(GREEN);
        glVertex3f(2, 62, -0.3f);
        SetColor(BLUE);
        glVertex3f(62, 32, -0.8f);
        glEnd();
        return window.Read().Crop(0, 0, 32, 64);
    };
    const Image whole = render(64);
    // Guards against comparing two empty pictures: the triangle covers about 1350 of these 2048
    // pixels.
    EXPECT_LT(whole.Count(BLACK), 32 * 64 / 2);
    EXPECT_LE(MaxDifference(whole, render(32)), 3);
}

// Nothing may be drawn outside the viewport, give or take the width of a point or a line.
void ExpectWildVerticesStayInside(const GlTarget& target) {
    constexpr float INF = std::numeric_limits<float>::infinity();
    constexpr float NOT_A_NUMBER = std::numeric_limits<float>::quiet_NaN();
    // Zero and one are repeated so that ordinary vertices turn up often among the extreme ones.
    constexpr float VALUES[] = {
        0, 0,      0,     1,      1,     1,   -1,   0.5f,         -0.7f,
        3, 1e-40f, 1e20f, -3e38f, 3e38f, INF, -INF, NOT_A_NUMBER, -NOT_A_NUMBER};
    // The default seed gives the same vertices on every run, so a failure can be repeated.
    std::minstd_rand random;
    std::vector<float> vertices(4 * 150);
    ClearTo(BLACK);
    glViewport(24, 24, 16, 16);
    glVertexPointer(4, GL_FLOAT, 0, vertices.data());
    glEnableClientState(GL_VERTEX_ARRAY);
    const double plane[] = {1, 1, 0, 1};
    glClipPlane(GL_CLIP_PLANE0, plane);
    glFogf(GL_FOG_DENSITY, 0.1f);
    const auto drawEveryMode = [&] {
        for (GLenum mode = GL_POINTS; mode <= GL_POLYGON; mode++) {
            // The values are replaced in place, which keeps the pointer given to glVertexPointer
            // valid.
            for (float& value : vertices) value = VALUES[random() % std::size(VALUES)];
            glDrawArrays(mode, 0, 150);
            glBegin(mode);
            for (int i = 0; i < 150; i++) glArrayElement(149 - i);
            glEnd();
        }
    };
    // The states are never switched off again, so each round adds one to those before. Dithering
    // is on by default, which makes the first round the plain one.
    for (const GLenum state : {GL_DITHER, GL_DEPTH_TEST, GL_CLIP_PLANE0, GL_FOG, GL_LIGHTING}) {
        glEnable(state);
        drawEveryMode();
    }
    Image image = target.Read();
    // Something must have been drawn, or the check below would prove nothing.
    EXPECT_LT(image.Count(BLACK), 64 * 64);
    // Blanks the viewport, 24 to 40, with a margin of 2 pixels on each side; whatever is left was
    // drawn outside.
    image.Fill(22, 22, 20, 20, BLACK);
    EXPECT_EQ(image, Image(64, 64));

    // An application that breaks its promise of needing no clipping must still do no harm.
    glHint(GL_CLIP_VOLUME_CLIPPING_HINT_EXT, GL_FASTEST);
    drawEveryMode();
    ClearTo(BLUE);
    // Stray pixels are not checked after the hint, only that the target can still be cleared and
    // read.
    EXPECT_EQ(target.Read().Count(BLUE), 64 * 64);
}

TEST(WildVertices, StayInTheViewportOnTheChip) {
    ExpectWildVerticesStayInside(GlWindow({.depthBits = 16}));
}

TEST(WildVertices, StayInTheViewportInSoftware) {
    ExpectWildVerticesStayInside(GlBitmap({.depthBits = 16}));
}

}  // namespace
}  // namespace test
