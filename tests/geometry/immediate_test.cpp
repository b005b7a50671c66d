// glBegin and glEnd, the current attributes, and what must survive the end of a batch.
#include <climits>
#include <numbers>

#include "geometry/primitives.h"
#include "machine.h"

namespace test {
namespace {

using Immediate = PixelWindow;

// glGetError clears the error it returns, so each check sees the error raised since the check
// before it.
TEST_F(Immediate, BeginAndEndMustPair) {
    glEnd();
    EXPECT_EQ(glGetError(), GLenum(GL_INVALID_OPERATION));
    // GL_POLYGON is the last of the core modes, so one past it must be refused as an enum. That
    // refused call must not open a batch either, or the glVertex2i and glBegin below would fall
    // inside it.
    glBegin(GL_POLYGON + 1);
    EXPECT_EQ(glGetError(), GLenum(GL_INVALID_ENUM));

    // Only (1, 2) lies inside a valid batch. The nested glBegin must fail without changing the
    // mode: as GL_LINES, a single vertex would draw nothing. The empty draw at the end would bring
    // out a (9, 9) that had been kept by mistake.
    const Primitives drawn = FeedbackOf([] {
        glVertex2i(9, 9);
        glBegin(GL_POINTS);
        glBegin(GL_LINES);
        glVertex2i(1, 2);
        glEnd();
        glVertex2i(9, 9);
        Draw(GL_POINTS, {});
    });
    EXPECT_EQ(glGetError(), GLenum(GL_INVALID_OPERATION));
    ASSERT_EQ(drawn.size(), 1u);
    EXPECT_TRUE(Near(drawn[0].corners[0].position, {1, 2}));
}

TEST_F(Immediate, AttributesConvertByTheirType) {
    const struct {
        Drawing command;
        GLenum query;
        // Unsigned colours map c to c / (2^b - 1), so 51 of 255 and 13107 of 65535 both give 0.2.
        // Signed colours and normals map c to (2c + 1) / (2^b - 1), so byte 25 gives 51 / 255 =
        // 0.2 and byte 0 gives 1 / 255, not 0. For 32 bits that offset is below the tolerance,
        // hence the plain 0. Texture coordinates and indexes are not scaled, and parts left out
        // become 0, 0, 1.
        std::array<double, 4> expected;
    } cases[] = {
        {[] { glColor3ub(255, 0, 51); }, GL_CURRENT_COLOR, {1, 0, 0.2, 1}},
        {[] { glColor4us(0, 65535, 13107, 0); }, GL_CURRENT_COLOR, {0, 1, 0.2, 0}},
        {[] { glColor3b(127, 0, 25); }, GL_CURRENT_COLOR, {1, 1 / 255.0, 0.2, 1}},
        {[] { glColor4ui(UINT_MAX, 0, 1u << 31, 0); }, GL_CURRENT_COLOR, {1, 0, 0.5, 0}},
        {[] { glColor4d(0.25, 0.5, 0.75, 0.125); }, GL_CURRENT_COLOR, {0.25, 0.5, 0.75, 0.125}},
        {[] { glNormal3b(0, 127, -128); }, GL_CURRENT_NORMAL, {1 / 255.0, 1, -1}},
        {[] { glNormal3s(0, 32767, -32768); }, GL_CURRENT_NORMAL, {1 / 65535.0, 1, -1}},
        {[] { glNormal3i(0, INT_MAX, INT_MIN); }, GL_CURRENT_NORMAL, {0, 1, -1}},
        {[] { glTexCoord4i(-1, 2, 3, 4); }, GL_CURRENT_TEXTURE_COORDS, {-1, 2, 3, 4}},
        {[] { glTexCoord1s(-7); }, GL_CURRENT_TEXTURE_COORDS, {-7, 0, 0, 1}},
        {[] { glIndexs(-1); }, GL_CURRENT_INDEX, {-1}},
        {[] { glIndexub(200); }, GL_CURRENT_INDEX, {200}},
    };
    // Normals and indexes have fewer than four values. Their missing entries in the expected array
    // are zero, so the comparison also needs zeros from GetFloats in the places the query does not
    // fill.
    for (const auto& [command, query, e] : cases) {
        command();
        EXPECT_TRUE(Near(GetFloats(query), {e[0], e[1], e[2], e[3]}, 1e-6)) << query;
    }
}

// Colour bytes reach the vertex without the float arithmetic of other types, wherever the current
// colour feeds nothing else; the vertices must be those that the same colour as floats gives.
TEST_F(Immediate, ByteColoursReachTheChipAsTheirFloatsDo) {
    using Bytes = std::array<GLubyte, 4>;
    // As k runs from 0 to 255, each channel takes every byte value exactly once: 7 is odd, so k *
    // 7 modulo 256 repeats nothing, and neither does the exclusive or. Every byte is thus tried in
    // every channel.
    const auto bytesOf = [](int k) {
        return Bytes{GLubyte(k), GLubyte(255 - k), GLubyte(k * 7), GLubyte(k ^ 0x5A)};
    };
    using ColorCommand = std::function<void(const Bytes&)>;
    // With size 3 the fourth float is ignored and alpha becomes 1, as it does for glColor3ub. The
    // reference must therefore have the same size as the byte form it is compared with.
    const auto asFloats = [](int size) -> ColorCommand {
        return [size](const Bytes& b) {
            const GLfloat v[] = {b[0] / 255.0f, b[1] / 255.0f, b[2] / 255.0f, b[3] / 255.0f};
            size == 3 ? glColor3fv(v) : glColor4fv(v);
        };
    };
    const struct {
        int size;
        ColorCommand bytes;
    } forms[] = {
        {3, [](const Bytes& b) { glColor3ub(b[0], b[1], b[2]); }},
        {3, [](const Bytes& b) { glColor3ubv(b.data()); }},
        {4, [](const Bytes& b) { glColor4ub(b[0], b[1], b[2], b[3]); }},
        {4, [](const Bytes& b) { glColor4ubv(b.data()); }},
    };
    // A strip of 256 vertices crosses batches; the unlit colour is given while lighting is on.
    const auto strip = [&](const ColorCommand& color) {
        // The strip zigzags between x = 4 and x = 60 and climbs one row every four vertices, up to
        // y = 63.
        glBegin(GL_TRIANGLE_STRIP);
        for (int k = 0; k < 256; k++) {
            color(bytesOf(k));
            glVertex2i(k % 2 ? 60 : 4, k / 4);
        }
        glEnd();
    };
    // Each colour is set with lighting on but used with lighting off, so it has to survive the
    // switch and still reach the vertices. All three corners of a triangle share it.
    const auto givenWhileLit = [&](const ColorCommand& color) {
        for (int k = 0; k < 256; k++) {
            glEnable(GL_LIGHTING);
            color(bytesOf(k));
            glDisable(GL_LIGHTING);
            Draw(GL_TRIANGLES, {{0, 0}, {float(k % 64), 60}, {60, float(k / 4)}});
        }
    };
    const struct {
        const char* name;
        Drawing set;
        std::function<void(const ColorCommand&)> draw;
    } states[] = {
        {"plain", [] {}, strip},
        {"blended", [] { glEnable(GL_BLEND); }, strip},
        {"colour material",
         [] {
             glEnable(GL_LIGHTING);
             glEnable(GL_LIGHT0);
             glEnable(GL_COLOR_MATERIAL);
         },
         strip},
        {"given while lit", [] { glEnable(GL_LIGHT0); }, givenWhileLit},
    };
    // The first glFinish keeps earlier buffered commands out of the recording, and the second
    // makes sure that the drawing's own commands are in it before the words are taken.
    const auto wordsOf = [](const Drawing& draw) {
        glFinish();
        machine::RecordCommands();
        draw();
        glFinish();
        return machine::TakeCommandWords();
    };
    for (const auto& state : states) {
        // Each state starts from the same attributes, so the blending or lighting of one cannot
        // leak into the next.
        glPushAttrib(GL_ALL_ATTRIB_BITS);
        state.set();
        state.draw(asFloats(4));  // sends the state, so that only vertices differ
        for (const auto& [size, bytes] : forms) {
            const machine::CommandWords expected = wordsOf([&] { state.draw(asFloats(size)); });
            // Two empty recordings would compare equal, so this first proves that there is more
            // than one word for each of the 256 vertices.
            ASSERT_GT(expected.size(), 256u) << state.name;
            EXPECT_EQ(wordsOf([&] { state.draw(bytes); }), expected) << state.name << ", " << size;
            // Feedback shows the float colour of each vertex, which the chip is not sent.
            EXPECT_TRUE(SamePrimitives(FeedbackOf([&] { state.draw(asFloats(size)); }),
                                       FeedbackOf([&] { state.draw(bytes); }), 0))
                << state.name << ", " << size;
        }
        glPopAttrib();
    }
}

// After division by w, (20, 10, 1, 2) is (10, 5, 0.5), and glVertex2i leaves z at 0. The three
// depths differ, so a vertex stored with the wrong size or without its division shows up in the
// comparison.
TEST_F(Immediate, VerticesOfAllSizesShareABatch) {
    glEnable(GL_DEPTH_TEST);
    const Primitives mixed = ChipTrianglesOf([] {
        glBegin(GL_TRIANGLES);
        glVertex4d(20, 10, 1, 2);
        glVertex3s(40, 5, 1);
        glVertex2i(30, 50);
        glEnd();
    });
    const Primitives uniform = ChipTrianglesOf([] {
        glBegin(GL_TRIANGLES);
        glVertex3f(10, 5, 0.5);
        glVertex3f(40, 5, 1);
        glVertex3f(30, 50, 0);
        glEnd();
    });
    ASSERT_EQ(uniform.size(), 1u);
    EXPECT_TRUE(SamePrimitives(uniform, mixed));
}

// An edge flag belongs to the edge that starts at the vertex given after it, so hiddenEdge names
// the edge from that corner to the next. The default -1 matches no corner and hides nothing. The
// last corner's flag stays current after the call.
void Circle(int corners, int hiddenEdge = -1) {
    glBegin(GL_POLYGON);
    for (int i = 0; i < corners; i++) {
        const double angle = 2 * std::numbers::pi * i / corners;
        glEdgeFlag(i != hiddenEdge);
        glVertex2d(32 + 30 * std::cos(angle), 32 + 30 * std::sin(angle));
    }
    glEnd();
}

TEST_F(Immediate, ALongPolygonShowsOnlyItsOwnEdges) {
    glPolygonMode(GL_FRONT_AND_BACK, GL_LINE);
    // Corner 0 starts the first edge and 149 the closing one. 71 and 72 lie around the index at
    // which the lit strip below changes its material.
    for (const int hidden : {-1, 0, 71, 72, 149}) {
        const Primitives edges = FeedbackOf([&] { Circle(150, hidden); });
        EXPECT_EQ(edges.size(), hidden < 0 ? 150u : 149u);
        for (const Primitive& edge : edges) {
            const Corner &from = edge.corners[0], &to = edge.corners[1];
            // Neighbouring corners are 60 * sin(pi / 150), about 1.26, apart. Any edge that joins
            // corners further apart, such as one left by splitting the polygon, is at least about
            // 2.5 long and fails.
            EXPECT_LT(std::hypot(to.x() - from.x(), to.y() - from.y()), 1.3);
            // The reset token restarts the line stipple. It may come only with the first edge that
            // is drawn, even when edge 0 is hidden and edge 1 comes first.
            EXPECT_EQ(edge.token == GL_LINE_RESET_TOKEN, &edge == &edges[0]);
        }
    }
}

// (16, 8) and (40, 8) are in line with the first vertex, and so are (8, 24) and (8, 16). Triangles
// fanned from that vertex have no area there, yet their outer edges must be drawn for the outline
// to be 96 long.
TEST_F(Immediate, AnOutlineKeepsTheEdgesThatAreInLineWithItsFirstVertex) {
    glPolygonMode(GL_FRONT_AND_BACK, GL_LINE);
    const Drawing draw = [] {
        Draw(GL_POLYGON, {{8, 8}, {16, 8}, {40, 8}, {40, 24}, {8, 24}, {8, 16}});
    };
    EXPECT_NEAR(TotalLength(FeedbackOf(draw)), 2 * (32 + 16), 0.01);
    draw();
    EXPECT_NEAR(window.Read().Count(WHITE), 2 * (32 + 16), 2);

    // The polygon faces front, so culling must remove all of it, including the edges that belong
    // to triangles without area.
    glEnable(GL_CULL_FACE);
    glCullFace(GL_FRONT);
    EXPECT_TRUE(FeedbackOf(draw).empty());
}

// The strip's only visible triangle is the first of its second batch.
TEST_F(Immediate, EachVertexIsLitWithTheMaterialOfItsTime) {
    glEnable(GL_LIGHTING);
    // Without ambient light and with no light enabled, a vertex's colour is just the emission
    // current when it was given.
    const float black[] = {0, 0, 0, 1};
    glLightModelfv(GL_LIGHT_MODEL_AMBIENT, black);
    const Drawing draw = [] {
        glBegin(GL_TRIANGLE_STRIP);
        // Vertices 0 to 70 coincide at (10, 10), so the first triangle with area is made of 70, 71
        // and 72, and the second adds (30, 20). Vertex 72 is sent before the material turns green
        // and must stay red. Only the vertex after it is green.
        for (int i = 0; i < 73; i++) {
            const float emission[] = {i < 72 ? 1.0f : 0, i < 72 ? 0 : 1.0f, 0, 1};
            if (i == 0) glMaterialfv(GL_FRONT, GL_EMISSION, emission);
            glVertex2i(i < 71 ? 10 : 20, i < 72 ? 10 : 20);
            if (i == 72) {
                glMaterialfv(GL_FRONT, GL_EMISSION, emission);
                glVertex2i(30, 20);
            }
        }
        glEnd();
    };
    for (const bool normalize : {false, true}) {
        (normalize ? glEnable : glDisable)(GL_NORMALIZE);
        const Primitives drawn = ChipTrianglesOf(draw);
        ASSERT_EQ(drawn.size(), 2u);
        for (const Corner& corner : drawn[0].corners) EXPECT_TRUE(Near(corner.color, {1, 0, 0}));
        EXPECT_TRUE(Near(drawn[1].corners[2].color, {0, 1, 0}));
    }
}

TEST(IndexMaterial, OffsetsEachVertexByTheIndexOfItsTime) {
    GlBitmap bitmap({.colorBits = 8});
    glEnable(GL_LIGHTING);
    // The offset follows the current index. With no light enabled and the default ambient index of
    // 0, the lit index is the offset itself, so each point must report the index set just before
    // it.
    glIndexMaterialSGI(GL_FRONT, GL_INDEX_OFFSET);
    glEnable(GL_INDEX_MATERIAL_SGI);
    const Primitives points = FeedbackOf([] {
        glBegin(GL_POINTS);
        for (const int index : {10, 20}) {
            glIndexi(index);
            glVertex2i(0, 0);
        }
        glEnd();
    });
    EXPECT_EQ(points.at(0).corners[0].color[0], 10);
    EXPECT_EQ(points.at(1).corners[0].color[0], 20);
}

TEST_F(Immediate, APrimitiveOutlivesAMoveOfItsWindow) {
    // The 80 vertices at (40, 4) give triangles without area. Only the last triangle covers
    // pixels, 36 * 36 / 2 = 648 of them, and it needs the fan's first vertex, given long before
    // the move.
    const auto draw = [&](bool move) {
        glBegin(GL_TRIANGLE_FAN);
        glVertex2i(4, 4);
        for (int i = 0; i < 80; i++) {
            if (move && i == 75) window.Move(101, 58);
            glVertex2i(40, 4);
        }
        glVertex2i(4, 40);
        glEnd();
        return window.Read();
    };
    // The whole screen is blackened because the first drawing is read at the window's new place,
    // which must hold nothing else. The second drawing is made at that same place, so the two
    // images can be compared whole.
    machine::FillScreen(RGB(0, 0, 0));
    const Image moved = draw(true);
    ClearTo(BLACK);
    EXPECT_EQ(moved, draw(false));
    EXPECT_GT(moved.Count(WHITE), 600);
}

TEST_F(Immediate, ASmoothLineStripJoinsItsStraightRuns) {
    glEnable(GL_LINE_SMOOTH);
    constexpr size_t TRIANGLES_PER_SEGMENT = 4;
    const auto segments = [](const std::function<void(int)>& vertex) {
        return ChipTrianglesOf([&] {
                   glBegin(GL_LINE_STRIP);
                   for (int i = 0; i < 150; i++) vertex(i);
                   glEnd();
               }).size() /
               TRIANGLES_PER_SEGMENT;
    };
    // Points on one line in one direction and colour merge into a single segment. A bend after
    // vertex 130 makes two, and so does turning back at vertex 71, although all points there are
    // still on one line.
    EXPECT_EQ(segments([](int i) { glVertex2f(1 + i / 4.0f, 5); }), 1u);
    EXPECT_EQ(segments([](int i) { glVertex2f(1 + i / 4.0f, 5 + std::max(i - 130, 0) * 2); }), 2u);
    EXPECT_EQ(segments([](int i) { glVertex2f(2 + std::abs(i - 71) / 4.0f, 5); }), 2u);
    // The blue set after each vertex belongs to no vertex, as red or green replaces it before the
    // next one. It must not end a run; only the change at vertex 30 does.
    const auto twoColors = [](int i) {
        SetColor(i < 30 ? RED : GREEN);
        glVertex2f(1 + i / 4.0f, 5);
        SetColor(BLUE);
    };
    EXPECT_EQ(segments(twoColors), 2u);

    // A tracked colour has the vertices lit for both faces, of which a line shows the front.
    glColorMaterial(GL_FRONT, GL_EMISSION);
    glLightModeli(GL_LIGHT_MODEL_TWO_SIDE, GL_TRUE);
    glEnable(GL_COLOR_MATERIAL);
    glEnable(GL_LIGHTING);
    EXPECT_EQ(segments(twoColors), 2u);
}

// The chip cannot draw with depth into a front buffer that has left the screen's corner.
TEST_F(Immediate, ASmoothLineStripKeepsItsRunWhenItLeavesTheChip) {
    glEnable(GL_LINE_SMOOTH);
    glEnable(GL_DEPTH_TEST);
    glDepthFunc(GL_ALWAYS);
    glBegin(GL_LINE_STRIP);
    for (int i = 0; i < 100; i++) {
        // The move comes in the middle of a straight run, which has to be finished by other means
        // without a gap.
        if (i == 80) window.Move(-4, 21);
        glVertex2f(10 + i / 2.0f, 5.5f);
    }
    glEnd();
    // The line runs from x = 10 to 59.5 along row 5. The crop stays clear of its soft ends, so any
    // black pixel in it is a gap.
    EXPECT_EQ(window.Read().Crop(12, 5, 46, 1).Count(BLACK), 0);
}

TEST_F(Immediate, ARectangleIsAQuadFromItsFirstCorner) {
    const Primitives quad = FeedbackOf([] { Draw(GL_QUADS, {{1, 2}, {10, 2}, {10, 5}, {1, 5}}); });
    const GLshort from[] = {1, 2}, to[] = {10, 5};
    EXPECT_TRUE(SamePrimitives(quad, FeedbackOf([&] { glRectsv(from, to); })));
    glRectd(1, 2, 10, 5);
    // The rectangle spans 9 by 3 pixels.
    EXPECT_EQ(window.Read().Count(WHITE), 27);

    glBegin(GL_POINTS);
    glRecti(0, 0, 1, 1);
    glEnd();
    EXPECT_EQ(glGetError(), GLenum(GL_INVALID_OPERATION));
}

TEST_F(Immediate, SteadyFramesAllocateNothing) {
    const std::vector<float> vertices(2 * 5000, 7);
    // GL keeps the pointer and not a copy, so the vector has to outlive both frames.
    glInterleavedArrays(GL_V2F, 0, vertices.data());
    const auto frame = [] {
        Circle(200);
        glDrawArrays(GL_TRIANGLE_STRIP, 0, 5000);
        glLockArraysEXT(0, 300);
        glDrawArrays(GL_LINES, 0, 300);
        glUnlockArraysEXT();
        glFinish();
    };
    // The first frame may allocate whatever buffers it needs. The second does the same work and
    // must find them all in place.
    frame();
    const unsigned before = machine::CallCount(machine::Call::ALLOCATION);
    frame();
    EXPECT_EQ(machine::CallCount(machine::Call::ALLOCATION), before);
}

}  // namespace
}  // namespace test
