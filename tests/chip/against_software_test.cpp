// The chip and the software rasterizer draw the same pictures.
#include "chip_support.h"

namespace test {
namespace {

// Renders one scene twice, on the chip and in software, and compares the pictures, then pins down
// single cases of points, lines, texturing, fog, fallback and draw buffers. DrawOnChip and
// DrawInSoftware clear the window, run the callback they are handed and check the recorded command
// words to prove which path drew. State that would affect the clear therefore belongs inside that
// callback. Windows need stencil bits where the software path is wanted, because enabling the
// stencil test is what selects it.
void Corner(Rgba color, float x, float y, float z, float s = 0, float t = 0) {
    SetColor(color);
    glTexCoord2f(s, t);
    glVertex3f(x, y, z);
}

// Two triangles that cut through each other, one of them clipped, and a strip.
void Triangles() {
    // Alpha runs from 10 to 250 across the corners, so an alpha test at one half cuts through the
    // triangles. The second triangle starts left of the window and climbs to y = 47.9, past a
    // height of 40.
    glBegin(GL_TRIANGLES);
    Corner({255, 0, 0, 250}, 3.2f, 4.1f, -0.1f, 0, 0);
    Corner({0, 255, 0, 10}, 44.7f, 9.3f, -0.8f, 1, 0);
    Corner({0, 0, 255, 128}, 20.1f, 37.6f, -0.5f, 0, 1);
    Corner({250, 250, 0, 30}, -9.4f, 20.2f, -0.9f, 0, 0);
    Corner({0, 250, 250, 240}, 30.3f, 47.9f, -0.2f, 2, 1);
    Corner({90, 90, 90, 200}, 41.6f, 2.2f, -0.1f, 1, 2);
    glEnd();
    glBegin(GL_TRIANGLE_STRIP);
    for (int i = 0; i < 6; ++i)
        Corner({uint8_t(50 * i), 200, uint8_t(255 - 50 * i), 220}, 5.3f + 6.1f * i,
               30.4f + i % 2 * 8, -0.05f);
    glEnd();
}

// A start of -1 lies behind the eye, so linear fog already tints what is at distance 0: with an
// end of 9 the factor there is 9 / 10, and at distance 0.9 it is 8.1 / 10. The exponential modes
// ignore the start.
void Fog(GLenum mode) {
    const float color[] = {0.9f, 0.6f, 0.3f, 1};
    glEnable(GL_FOG);
    glFogi(GL_FOG_MODE, mode);
    glFogfv(GL_FOG_COLOR, color);
    glFogf(GL_FOG_START, -1);
}

void Blend(GLenum source, GLenum dest) {
    glEnable(GL_BLEND);
    glBlendFunc(source, dest);
}

// No light is switched on, so emission plus the small default ambient term decides the colour. The
// picture then shows which way each path found a triangle to face.
void TwoSidedLight() {
    const float front[] = {1, 0.2f, 0, 1}, back[] = {0, 0.4f, 1, 1};
    glEnable(GL_LIGHTING);
    glLightModeli(GL_LIGHT_MODEL_TWO_SIDE, GL_TRUE);
    glMaterialfv(GL_FRONT, GL_EMISSION, front);
    glMaterialfv(GL_BACK, GL_EMISSION, back);
}

// The test adds its rounding to the tolerance, so 3 becomes 3 + 17 = 20 on a 16-bit display.
struct State {
    const char* name;
    void (*set)();
    int tolerance = 2;
};

// Entries may leave state behind, because the test wraps both draws in glPushAttrib and
// glPopAttrib. The texture image is not on that stack but its enable is, so the entries after the
// textured one draw untextured.
const State STATES[] = {
    {"smooth", [] {}},
    {"flat", [] { glShadeModel(GL_FLAT); }},
    {"flat beside smooth lines", [] { glShadeModel(GL_FLAT), glEnable(GL_LINE_SMOOTH); }},
    {"depth", [] { glEnable(GL_DEPTH_TEST); }},
    {"depth unwritten", [] { glEnable(GL_DEPTH_TEST), glDepthMask(GL_FALSE); }},
    {"alpha test and depth",
     [] { glEnable(GL_DEPTH_TEST), glEnable(GL_ALPHA_TEST), glAlphaFunc(GL_GREATER, 0.5f); }},
    {"blend", [] { Blend(GL_SRC_ALPHA, GL_ONE_MINUS_SRC_ALPHA); }, 3},
    {"blend by colour", [] { Blend(GL_ONE_MINUS_DST_COLOR, GL_SRC_COLOR); }, 4},
    {"blend by destination alpha", [] { Blend(GL_DST_ALPHA, GL_ONE_MINUS_DST_ALPHA); }, 3},
    // Software fogs the corners and the chip the pixels, so they agree only in thin fog.
    {"vertex fog", [] { Fog(GL_LINEAR), glFogf(GL_FOG_END, 9); }, 6},
    {"flat vertex fog", [] { Fog(GL_EXP), glShadeModel(GL_FLAT); }},
    {"linear table fog", [] { Fog(GL_LINEAR), glHint(GL_FOG_HINT, GL_NICEST); }, 4},
    {"exponential table fog", [] { Fog(GL_EXP2), glHint(GL_FOG_HINT, GL_NICEST); }, 4},
    {"table fog in a depth range",
     [] { Fog(GL_EXP), glHint(GL_FOG_HINT, GL_NICEST), glDepthRange(0.9, 0.1); }, 4},
    {"texture", EnableQuarteredTexture},
    {"scissor", [] { glEnable(GL_SCISSOR_TEST), glScissor(9, -4, 20, 30); }},
    {"culling", [] { glEnable(GL_CULL_FACE), glFrontFace(GL_CW); }},
    {"two sides", TwoSidedLight},
    {"two sides flat", [] { TwoSidedLight(), glShadeModel(GL_FLAT); }},
};

class Agreement : public testing::TestWithParam<WindowOptions> {};

TEST_P(Agreement, TrianglesMatchInEveryState) {
    GlWindow window(GetParam());
    PixelOrtho(window);
    // Two steps of five bits: the paths dither in different phases, and blending adds up errors.
    const int rounding = GetParam().displayBits == 16 ? 17 : 0;
    for (const State& state : STATES) {
        SCOPED_TRACE(state.name);
        glPushAttrib(GL_ALL_ATTRIB_BITS);
        // The state is set here, after the clear. Set earlier, a scissor box would limit the clear
        // and a false depth mask would keep it from resetting the depths.
        const auto draw = [&] { state.set(), Triangles(); };
        const Image chip = DrawOnChip(window, draw);
        glPopAttrib();
        glPushAttrib(GL_ALL_ATTRIB_BITS);
        const Image software = DrawInSoftware(window, draw);
        glPopAttrib();
        // A sample right on a threshold may fall either way.
        EXPECT_LE(CountDifferences(chip, software, state.tolerance + rounding), 6)
            << "by up to " << MaxDifference(chip, software);
    }
}

// Window depth is (1 - z) / 2, so red lies at 0.25, green at 0.5, blue at 0.75 and white at 0.125.
// The drawing order differs from the depth order, so the picture comes out right only if chip and
// software test and update the same depth values.
TEST_P(Agreement, ChipSoftwareAndReadingMixInOneFrame) {
    GlWindow window(GetParam());
    PixelOrtho(window);
    ClearTo(BLACK, GL_COLOR_BUFFER_BIT | GL_DEPTH_BUFFER_BIT);
    glEnable(GL_DEPTH_TEST);
    Image expected(window.Width(), window.Height());
    const auto rect = [](Rgba color, int x, int width, float z, bool software) {
        // The stencil test merely picks the path, as its default function lets everything pass.
        software ? glEnable(GL_STENCIL_TEST) : glDisable(GL_STENCIL_TEST);
        glLoadIdentity();
        glTranslatef(0, 0, z);
        FillRect(color, x, 3, width, 30);
    };

    rect(RED, 10, 10, 0.5f, false);
    rect(GREEN, 5, 25, 0, true);
    EXPECT_EQ(Difference(window.ReadPixel(12, 5), RED), 0);
    rect(BLUE, 0, 40, -0.5f, false);
    rect(WHITE, 18, 4, 0.75f, true);
    expected.Fill(0, 3, 40, 30, BLUE);
    expected.Fill(5, 3, 25, 30, GREEN);
    expected.Fill(10, 3, 10, 30, RED);
    expected.Fill(18, 3, 4, 30, WHITE);
    EXPECT_EQ(window.Read(), expected);

    float depth = 0;
    glReadPixels(12, 5, 1, 1, GL_DEPTH_COMPONENT, GL_FLOAT, &depth);
    EXPECT_NEAR(depth, 0.25f, 1e-4);
    window.Swap();
    EXPECT_EQ(window.Screen(), expected);
}

WindowOptions At(int x, int y, int displayBits, int depthBits, bool back, int alphaBits = 0) {
    return {.width = 48,
            .height = 40,
            .x = x,
            .y = y,
            .doubleBuffer = back,
            .depthBits = depthBits,
            .stencilBits = 8,
            .alphaBits = alphaBits,
            .displayBits = displayBits};
}

// The origins vary against the 32 by 16 pixel tiles of a 32-bit screen: 95 and 47 leave remainders
// of 31 and 15, a tile's last column and row, while 37 and 21 leave 5 and 5.
INSTANTIATE_TEST_SUITE_P(Windows, Agreement,
                         testing::Values(At(37, 21, 32, 24, false), At(95, 47, 32, 16, true, 8),
                                         At(127, 15, 16, 16, false), At(70, 33, 16, 24, true)));

TEST(PointsAndLines, LandOnTheSoftwarePixelsWhateverTheWindowsOrigin) {
    const auto points = [] {
        for (int size = 1; size <= 4; ++size) {
            glPointSize(size);
            glBegin(GL_POINTS);
            // Steps of 7.25 and 0.25 take the centres through the quarter fractions of a pixel,
            // which tries the rounding at sizes 1 to 4.
            for (int i = 0; i < 8; ++i) glVertex2f(4 + i * 7.25f, 8 * size + i * 0.25f);
            glEnd();
        }
    };
    const auto lines = [] {
        glBegin(GL_LINE_LOOP);
        for (auto [x, y] : {std::pair{5, 5}, {40, 5}, {40, 30}, {20, 50}, {5, 50}})
            glVertex2f(x + 0.5f, y + 0.5f);
        glEnd();
    };
    for (int offset : {0, 1}) {
        GlWindow window({.x = 36 + offset, .y = 20 + offset, .stencilBits = 8});
        PixelOrtho(window);
        EXPECT_EQ(DrawOnChip(window, points), DrawInSoftware(window, points));
        EXPECT_EQ(DrawOnChip(window, lines), DrawInSoftware(window, lines));
    }
}

TEST(PointsAndLines, AntialiasedLineFadesAlsoWhenFlatShaded) {
    GlWindow window;
    PixelOrtho(window);
    ClearTo(BLACK);
    glShadeModel(GL_FLAT);
    glEnable(GL_LINE_SMOOTH);
    Blend(GL_SRC_ALPHA, GL_ONE_MINUS_SRC_ALPHA);
    glBegin(GL_LINES);
    glVertex2f(4, 20.75f), glVertex2f(60, 20.75f);
    glEnd();
    // Alpha falls from 1 on the line to 0 one line width, here a pixel, away. The centre of row 20
    // is 0.25 off the line, giving 0.75 * 255 = 191, and that of row 21 is 0.75 off, giving 64.
    // Flat interpolation would erase this ramp.
    EXPECT_NEAR(window.ReadPixel(30, 20).r, 191, 1);
    EXPECT_NEAR(window.ReadPixel(30, 21).r, 64, 1);
}

TEST(Texturing, ProjectiveCoordinatesSampleAtTheirQuotients) {
    GlWindow window;
    PixelOrtho(window);
    EnableQuarteredTexture();
    // s / q = 3 f / (1 + 2 f) passes a half at a quarter of the way across.
    const Image image = DrawOnChip(window, [] {
        glBegin(GL_QUADS);
        // t / q = (0.25 + 0.5 f) / (1 + 2 f) stays at 0.25 across the quad, so just the red and
        // green row is sampled.
        glTexCoord4f(0, 0.25f, 0, 1);
        glVertex2i(0, 64), glVertex2i(0, 0);
        glTexCoord4f(3, 0.75f, 0, 3);
        glVertex2i(64, 0), glVertex2i(64, 64);
        glEnd();
    });
    Image expected(64, 64, GREEN);
    expected.Fill(0, 0, 16, 64, RED);
    EXPECT_EQ(image, expected);
}

TEST(Texturing, MatrixAndGenerationApplyAfterPlainCoordinates) {
    GlWindow window;
    EnableQuarteredTexture();
    glTexCoord2f(0.25f, 0.25f);
    // glRecti sends no texture coordinates, so the current (0.25, 0.25) holds at its four corners
    // and picks red. The translation makes it (0.75, 0.25), which is green.
    const auto drawn = [&] { return DrawOnChip(window, [] { glRecti(-1, -1, 1, 1); }).At(9, 9); };
    EXPECT_EQ(drawn(), RED);
    glMatrixMode(GL_TEXTURE);
    glTranslatef(0.5f, 0, 0);
    EXPECT_EQ(drawn(), GREEN);
    glLoadIdentity();
    // With an object w of 1 this plane yields t = 0.75 everywhere, which with s = 0.25 picks blue.
    const float plane[] = {0, 0, 0, 0.75f};
    glTexGeni(GL_T, GL_TEXTURE_GEN_MODE, GL_OBJECT_LINEAR);
    glTexGenfv(GL_T, GL_OBJECT_PLANE, plane);
    glEnable(GL_TEXTURE_GEN_T);
    EXPECT_EQ(drawn(), BLUE);
}

TEST(Texturing, MagnificationFilterHoldsWhenItDiffersFromMinification) {
    GlWindow window;
    PixelOrtho(window);
    EnableQuarteredTexture();
    glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_MIN_FILTER, GL_LINEAR);
    glBegin(GL_QUADS);
    for (auto [s, t] : {std::pair{0, 0}, {1, 0}, {1, 1}, {0, 1}})
        glTexCoord2i(s, t), glVertex2i(64 * s, 64 * t);
    glEnd();
    // Linear filtering would blend along the borders between texels and leave fewer pure red
    // pixels.
    EXPECT_EQ(window.Read().Count(RED), 32 * 32);
}

// Under a texture the chip takes fog from its table, whose entries are spread by window depth.
TEST(Fog, FollowsTheProjectionAlsoWhereTheTableIsTooCoarse) {
    GlWindow window({.width = 8, .height = 8});
    EnableQuarteredTexture();
    glTexCoord2f(0.75f, 0.75f);
    glEnable(GL_FOG);
    glFogi(GL_FOG_MODE, GL_LINEAR);
    glFogf(GL_FOG_START, 10);
    glFogf(GL_FOG_END, 50);
    // A near plane of 0.1 squeezes the distances 15 to 45 into window depths of 0.995 to 0.9998,
    // whereas 10 puts distance 15 at 0.42.
    for (double nearPlane : {10.0, 8.0, 0.1}) {
        glMatrixMode(GL_PROJECTION);
        glLoadIdentity();
        glFrustum(-nearPlane, nearPlane, -nearPlane, nearPlane, nearPlane, 50);
        glMatrixMode(GL_MODELVIEW);
        for (float distance : {15, 30, 45}) {
            glLoadIdentity();
            glTranslatef(0, 0, -distance);
            const Image image = DrawOnChip(window, [] { glRecti(-9, -9, 9, 9); });
            // The texel is white and the default fog black, so red is 255 times the factor:
            // distance 30 gives 20 / 40, or 127.5. Even at 45 the rectangle reaches 0.8 pixels
            // from the window's middle, enough to cover the centre of pixel (4, 4).
            EXPECT_NEAR(image.At(4, 4).r, 255 * (50 - distance) / 40, 4) << nearPlane;
        }
    }
}

TEST(Fallback, OutlastsAValidationOfOnlySomePicks) {
    GlWindow window;
    PixelOrtho(window);
    const auto rect = [] { glRecti(0, 0, 8, 8); };
    Blend(GL_SRC_ALPHA_SATURATE, GL_ONE);
    EXPECT_TRUE(RunsOf(rect).empty());
    // A change unrelated to blending must not end the fallback that the blend function caused.
    glFrontFace(GL_CW);
    EXPECT_TRUE(RunsOf(rect).empty());
    glDisable(GL_BLEND);

    const auto point = [] { glBegin(GL_POINTS), glVertex2i(20, 20), glEnd(); };
    glEnable(GL_CULL_FACE);
    glCullFace(GL_FRONT_AND_BACK);
    ClearTo(BLACK);
    // Culling both faces discards the rectangle but not the point, which must still appear, drawn
    // in software.
    EXPECT_TRUE(RunsOf([&] { rect(), point(); }).empty());
    EXPECT_EQ(window.Read().Count(WHITE), 1);
    glDisable(GL_CULL_FACE);
    EXPECT_EQ(RunsOf([&] { rect(), point(); }).size(), 2u);
}

TEST(DrawBuffer, BothAreDrawnAndNoneStillWritesDepth) {
    GlWindow window({.doubleBuffer = true, .depthBits = 16});
    PixelOrtho(window);
    glDrawBuffer(GL_FRONT_AND_BACK);
    ClearTo(BLACK, GL_COLOR_BUFFER_BIT | GL_DEPTH_BUFFER_BIT);
    glEnable(GL_DEPTH_TEST);
    FillRect(RED, 0, 0, 8, 8);
    // With no colour buffer selected, green leaves just its depth in columns 8 to 15. The
    // rectangles share one depth and the test is GL_LESS, so blue survives in columns 16 to 23 of
    // the front and white in 24 to 31 of the back.
    glDrawBuffer(GL_NONE);
    FillRect(GREEN, 8, 0, 8, 8);
    glDrawBuffer(GL_FRONT);
    FillRect(BLUE, 0, 0, 24, 8);
    glDrawBuffer(GL_BACK);
    FillRect(WHITE, 0, 0, 32, 8);

    Image back(64, 64);
    back.Fill(0, 0, 8, 8, RED);
    Image front = back;
    front.Fill(16, 0, 8, 8, BLUE);
    back.Fill(24, 0, 8, 8, WHITE);
    EXPECT_EQ(window.Read(), back);
    EXPECT_EQ(window.Screen(), front);
}

}  // namespace
}  // namespace test
