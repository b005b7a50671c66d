// What a captured list must get right at its later runs, and that it is captured at all.
#include <cmath>

#include "dlist/observation.h"
#include "machine.h"

namespace {

using namespace test;

// INNER stays undefined until a test compiles it, and calling an undefined list does nothing.
constexpr GLuint LIST = 1, INNER = 2;

// As GL_LINES this gives one segment, since the third vertex has no partner.
void Triangle() { glVertex2i(1, 1), glVertex2i(20, 2), glVertex2i(3, 20); }

class Capture : public testing::Test {
protected:
    Capture() { PixelOrtho(window); }

    // The attribute push and pop let the list and the direct commands start from the same state,
    // whatever either one changes. The state is read before the pop, so what the commands left
    // current is part of the comparison.
    Observation Observe(const Commands& commands) {
        Observation seen;
        glPushAttrib(GL_ALL_ATTRIB_BITS);
        seen.Add("feedback", 0, Feedback(commands));
        seen.AddError();
        seen.AddCurrentState();
        glPopAttrib();
        return seen;
    }

    // Runs the list and the commands side by side, each time from other current attributes.
    void ExpectRunsLike(
        const Commands& direct, const Commands& call = [] { glCallList(LIST); }) {
        // The first turn may capture the list and the later ones replay it, so a captured
        // inherited colour, normal or texture coordinate would show as soon as k changes. The last
        // value comes twice to cover a run where nothing has changed.
        for (const float k : {0.25f, 0.5f, 0.75f, 0.75f}) {
            glColor3f(k, 1 - k, 0);
            glNormal3f(0, 1 - k, k);
            glTexCoord2f(k, 1);
            glEdgeFlag(k != 0.5f);
            Primitive(GL_POINTS, [] {});  // which forgets that they changed
            EXPECT_TRUE(Observe(call).Matches(Observe(direct))) << k;
        }
    }

    void ExpectListRunsLike(const Commands& commands) {
        Compile(LIST, commands);
        ExpectRunsLike(commands);
    }

    GlWindow window;
};

// A capture trades the capture stream for an array for each primitive.
int BlocksGainedByCalling(GLuint list) {
    // The unsigned difference turns negative in the conversion to int if blocks were freed.
    const unsigned before = machine::LiveResources().blocks;
    Feedback([=] { glCallList(list); });
    return int(machine::LiveResources().blocks - before);
}

TEST_F(Capture, OrdinaryListsAreCapturedOnceWhenTheStateAllowsIt) {
    const float white[] = {1, 1, 1, 1};
    Compile(INNER, [] { glTranslatef(1, 0, 0); });
    // INNER has its first run here, so whatever that allocates stays out of the counts for LIST.
    glCallList(INNER);
    Compile(LIST, [&] {
        for (int i = 0; i < 3; i++) {
            glMaterialfv(GL_FRONT, GL_DIFFUSE, white);
            glCallList(INNER);
            glRecti(0, 0, 2, 2);
            Primitive(GL_TRIANGLES, [] { glColor3f(1, 0, 0), glEdgeFlag(GL_TRUE), Triangle(); });
        }
    });
    // While one of these is enabled a run must not capture, and it must not spoil a later capture
    // either.
    for (const GLenum cap : {GL_TEXTURE_GEN_S, GL_TEXTURE_GEN_T, GL_COLOR_MATERIAL}) {
        glEnable(cap);
        EXPECT_EQ(BlocksGainedByCalling(LIST), 0) << cap;
        glDisable(cap);
    }
    // Three triangle primitives gain an array each and the capture stream goes, so the balance is
    // 2. The next call gains nothing because the capture is done.
    EXPECT_EQ(BlocksGainedByCalling(LIST), 3 - 1);
    EXPECT_EQ(BlocksGainedByCalling(LIST), 0);
}

TEST_F(Capture, LeadingVerticesInheritAndLaterOnesKeepTheirOwn) {
    const Commands commands = [] {
        // The first vertex inherits everything, the second has its own texture coordinate, the
        // third also a colour, and the fourth also an edge flag and a normal. Captured vertices
        // must take the missing values from the state at each run.
        Primitive(GL_POLYGON, [] {
            glVertex2i(1, 1);
            glTexCoord1f(0.5f);
            glVertex2i(20, 2);
            glColor3f(0, 0, 1);
            glVertex2i(25, 20);
            glEdgeFlag(GL_TRUE);
            glNormal3f(0, 0, 1);
            glVertex2i(3, 20);
        });
    };
    // Outlines make the edge flags visible in feedback, and lighting does the same for the
    // normals.
    glPolygonMode(GL_FRONT_AND_BACK, GL_LINE);
    glEnable(GL_LIGHT0);
    glEnable(GL_LIGHTING);
    ExpectListRunsLike(commands);
    glDisable(GL_LIGHTING);  // the colours were captured while nothing used them
    ExpectRunsLike(commands);
}

TEST_F(Capture, LaterCommandsSeeWhatAPrimitiveLeftCurrent) {
    ExpectListRunsLike([] {
        // The colour and texture coordinate come after the last vertex, so no vertex carries them.
        // The raster position, the rectangle and the next triangle still have to pick them up.
        Primitive(GL_TRIANGLES, [] { Triangle(), glColor3f(0, 0, 1), glTexCoord2f(3, 4); });
        glRasterPos2i(3, 3);
        glRecti(0, 0, 4, 4);
        Primitive(GL_TRIANGLES, Triangle);
        glColor3f(1, 1, 0);
    });
}

TEST_F(Capture, FollowsARedefinedInnerList) {
    Compile(LIST, [] { glColor3f(1, 1, 1), glCallList(INNER), Primitive(GL_TRIANGLES, Triangle); });
    for (const Commands& inner : std::initializer_list<Commands>{
             [] {}, [] { glColor3f(0, 0, 1); }, [] { Primitive(GL_LINES, Triangle); },
             [] { glBegin(GL_LINE_LOOP), glVertex2i(9, 9); }}) {
        // LIST is not compiled again, so its triangle must follow whatever INNER now does. In the
        // last case INNER leaves a line loop open. The glBegin that follows raises an error, the
        // three vertices join the loop, and the glEnd closes it.
        Compile(INNER, inner);
        ExpectRunsLike([&] { glColor3f(1, 1, 1), inner(), Primitive(GL_TRIANGLES, Triangle); });
    }
}

TEST_F(Capture, AListMayTurnOnColorMaterialForItsOwnPrimitives) {
    const Commands colored = [] {
        Primitive(GL_LINES, [] {
            glColor3f(1, 0, 0), glVertex2i(1, 1), glColor3f(0, 1, 0), glVertex2i(9, 9);
        });
    };
    glEnable(GL_LIGHTING);
    // INNER does not exist yet, so the first comparison runs with lighting on and the colours
    // unused. Once INNER enables colour material, the same captured primitive must let its colours
    // drive the material.
    Compile(LIST, [&] { glCallList(INNER), colored(); });
    ExpectRunsLike(colored);
    Compile(INNER, [] { glEnable(GL_COLOR_MATERIAL); });
    ExpectRunsLike([&] { glEnable(GL_COLOR_MATERIAL), colored(); });
    ExpectListRunsLike([&] { colored(), glEnable(GL_COLOR_MATERIAL), colored(); });
}

TEST_F(Capture, PrimitivesMayCrossTheEndsOfLists) {
    const Commands manyVertices = [] {
        // The vertices form four rows of 50. Vertex 120, for example, lands at x = 20 and y = 1 +
        // 20 = 21.
        for (int i = 0; i < 200; i++) glVertex2i(i % 50, i % 7 + i / 50 * 10);
    };
    Compile(LIST, manyVertices);
    ExpectRunsLike([&] { Primitive(GL_TRIANGLE_STRIP, manyVertices); },
                   [] { Primitive(GL_TRIANGLE_STRIP, [] { glCallList(LIST); }); });

    // The list begins with vertices and a glEnd that belong to no primitive of its own, and ends
    // inside a line loop that the caller fills and closes. Both sides run the stray glEnd, so its
    // error has to match too.
    const Commands closeAndOpen = [] {
        Triangle(), glEnd();
        Primitive(GL_TRIANGLES, Triangle);
        glBegin(GL_LINE_LOOP), Triangle();
    };
    Compile(LIST, closeAndOpen);
    ExpectRunsLike([&] { closeAndOpen(), manyVertices(), glEnd(); },
                   [&] { glCallList(LIST), manyVertices(), glEnd(); });
}

TEST_F(Capture, AListMayCallItselfBetweenItsPrimitives) {
    // Calls nested deeper than the limit are ignored. The list therefore draws 64 points on the
    // way down and 64 triangles on the way back.
    constexpr int NESTING = 64;
    Compile(LIST, [] {
        Primitive(GL_POINTS, [] { glVertex2i(1, 1), glColor3f(0, 0, 1); });
        glCallList(LIST);
        Primitive(GL_TRIANGLES, Triangle);
    });
    ExpectRunsLike([] {
        for (int i = 0; i < NESTING; i++)
            Primitive(GL_POINTS, [] { glVertex2i(1, 1), glColor3f(0, 0, 1); });
        for (int i = 0; i < NESTING; i++) Primitive(GL_TRIANGLES, Triangle);
    });
}

TEST_F(Capture, LongPrimitivesDrawAsDirectCalls) {
    glLineWidth(2);
    glEnable(GL_CULL_FACE);
    for (GLenum mode = GL_POINTS; mode <= GL_POLYGON; mode++) {
        const Commands commands = [mode] {
            Primitive(mode, [] {
                for (int i = 0; i < 301; i++) {
                    // Vertices 0 to 150 inherit the colour, and the rest bring their own. The
                    // components wrap at 256, so vertex 200 gets (200, 88, 120).
                    if (i > 150) glColor3ub(i, 3 * i, 7 * i);
                    // Pairs of vertices share an x that runs from -4 to 71, so the shape is
                    // clipped on both sides of the window.
                    glVertex2f(float(i / 2) * 0.5f - 4, float(i % 2 ? 2 : 6 + i % 3));
                }
            });
        };
        const auto picture = [&](const Commands& draw, Rgba color) {
            ClearTo(BLACK);
            SetColor(color);
            draw();
            return window.Read();
        };
        Compile(LIST, commands);
        // Red is drawn by the first run of the list and green by a later one.
        for (const Rgba color : {RED, GREEN})
            EXPECT_EQ(picture([] { glCallList(LIST); }, color), picture(commands, color)) << mode;
    }
}

// The segments that feedback reports, each a token and two vertices.
size_t SegmentsDrawnBy(GLuint list) {
    // With 4 coordinates, 4 colour and 4 texture values a vertex takes 12, so a segment takes 25.
    constexpr size_t SEGMENT_VALUES = 1 + 2 * 12;
    return Feedback([=] { glCallList(list); }).size() / SEGMENT_VALUES;
}

TEST_F(Capture, AThinLineStripIsSimplifiedAtItsFirstRunOnly) {
    const Commands straight = [] {
        Primitive(GL_LINE_STRIP, [] {
            for (int i = 0; i < 100; i++) glVertex2f(i * 0.5f, i * 0.25f);
        });
    };
    Compile(LIST, straight);
    // All 100 points lie on one line, so the first run may draw a single segment. The second run
    // returns all 99, which shows that the shortcut is not kept in the list.
    EXPECT_EQ(SegmentsDrawnBy(LIST), 1u);
    EXPECT_EQ(SegmentsDrawnBy(LIST), 99u);

    glLineWidth(2);
    // Compiling again gives the list a new first run, this time with wide lines.
    Compile(LIST, straight);
    EXPECT_EQ(SegmentsDrawnBy(LIST), 99u);
}

TEST_F(Capture, SimplificationKeepsCornersAndColorChangesWhole) {
    // A strip that runs off to infinity must not coarsen those that follow.
    Compile(INNER, [] { Primitive(GL_LINE_STRIP, [] { Triangle(), glVertex2f(INFINITY, 0); }); });
    glCallList(INNER);

    const auto strip = [](int step) {
        Primitive(GL_LINE_STRIP, [=] {
            glNormal3f(0, 0, 1), glTexCoord2f(2, 3), glColor3f(1, 0, 0);
            for (int x = 0; x <= 40; x += step) glVertex2i(x, 1);
            for (int y = step; y <= 40; y += step) glVertex2i(40, 1 + y);
            glColor3f(0, 1, 0);
            glVertex2i(40, 45);
        });
    };
    // Step 10 sends ten vertices and step 40 only (0, 1), (40, 1), (40, 41) and (40, 45). The
    // first run must reduce the former to the latter. The vertex at (40, 41) lies on a straight
    // line but stays, because the colour changes after it.
    Compile(LIST, [&] { strip(10); });
    EXPECT_TRUE(Observe([] { glCallList(LIST); }).Matches(Observe([&] { strip(40); })));
}

TEST_F(Capture, AListServesContextsOfEitherColorMode) {
    const Commands commands = [] {
        Primitive(GL_LINE_STRIP, [] {
            glVertex2i(1, 1);
            for (int i = 1; i < 4; i++) glIndexi(i), glColor3ub(50 * i, 0, 0), glVertex2i(9 * i, 1);
        });
    };
    GlBitmap indexed({.colorBits = 8});
    // Sharing comes before any list is compiled, because wglShareLists needs the second context to
    // have no lists of its own.
    ASSERT_TRUE(wglShareLists(window.Context(), indexed.Context()));
    PixelOrtho(indexed);
    // The list is compiled and first run in the colour index context. The RGBA context then runs
    // it without compiling it again, so the colours must have been kept as well as the indices.
    ExpectListRunsLike(commands);
    window.MakeCurrent();
    ExpectRunsLike(commands);
}

TEST_F(Capture, MergedMaterialsLightAsTheirCommands) {
    const float red[] = {1, 0, 0, 1}, blue[] = {0, 0, 0.5f, 1};
    // INT32_MAX maps to 1.0 for material colours, so this is full red and green.
    const GLint brightest[] = {INT32_MAX, INT32_MAX, 0, INT32_MAX};
    // Later settings win per face and property. Before the triangle the front has blue ambient,
    // red diffuse and shininess 2, and the back has red for both and shininess 2. Inside the lines
    // the change applies from the second vertex on.
    const Commands commands = [&] {
        glMaterialf(GL_FRONT, GL_SHININESS, 10);
        glMaterialfv(GL_FRONT_AND_BACK, GL_AMBIENT_AND_DIFFUSE, red);
        glMaterialiv(GL_FRONT, GL_SPECULAR, brightest);
        glMaterialf(GL_FRONT_AND_BACK, GL_SHININESS, 2);
        glMaterialfv(GL_FRONT, GL_AMBIENT, blue);
        Primitive(GL_TRIANGLES, Triangle);
        Primitive(GL_LINES, [&] {
            glVertex2i(1, 1);
            glMaterialfv(GL_FRONT, GL_EMISSION, blue);
            glMateriali(GL_FRONT, GL_SHININESS, 5);
            glVertex2i(9, 9);
        });
    };
    glEnable(GL_LIGHTING);
    glEnable(GL_LIGHT0);
    ExpectListRunsLike(commands);
    // The tracked property is chosen before the enable, so that the current colour is not first
    // written to the default ambient and diffuse of both faces.
    glColorMaterial(GL_FRONT, GL_DIFFUSE);
    glEnable(GL_COLOR_MATERIAL);
    ExpectRunsLike(commands);
}

TEST_F(Capture, ARunOfMaterialsKeepsOnlyItsLastValues) {
    const auto bytesOfList = [](int materials) {
        const unsigned before = machine::LiveResources().blockBytes;
        // A fresh name for each list means that no older list is freed, which would distort the
        // difference.
        Compile(glGenLists(1), [=] {
            for (int i = materials; i > 0; i--) glMateriali(GL_FRONT, GL_SHININESS, i);
        });
        return machine::LiveResources().blockBytes - before;
    };
    bytesOfList(1);  // the arena and the table
    const unsigned ofOne = bytesOfList(1);
    EXPECT_LT(bytesOfList(100), 2 * ofOne);
}

}  // namespace
