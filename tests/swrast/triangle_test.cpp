// Software triangles: which pixels they cover, and the values that they give them.
#include <algorithm>
#include <random>

#include "drawing.h"

namespace test {
namespace {

// Covers the square from -8 to 72. With `onCenters`, edges run exactly through pixel centres.
void DrawMesh(bool onCenters) {
    constexpr int CELLS = 8, CELL = 10;
    // The fixed seed yields the same mesh in each run, so a failing pixel can be found again.
    std::mt19937 random(7);
    const auto place = [&](int i) {
        // On centres the jitter is 0.5, 1.5 or 2.5, which puts column 1 at 2.5, 3.5 or 4.5;
        // otherwise it is some thousandths below 3. Neighbouring points therefore stay 7 to 13
        // apart along their row or column and less than 3 across it. No triangle can turn over and
        // overlap another, since its cross product is at least 7 * 7 - 13 * 3 = 10.
        const float jitter = onCenters ? random() % 3 + 0.5f : random() % 3000 / 1000.0f;
        // The outermost points get no jitter, so the outline is straight and lies 8 units outside
        // the window.
        return i * CELL - 8 + (i % CELLS ? jitter : 0);
    };
    Point grid[CELLS + 1][CELLS + 1];
    for (int j = 0; j <= CELLS; j++)
        for (int i = 0; i <= CELLS; i++) grid[j][i] = {place(i), place(j)};
    for (int j = 0; j < CELLS; j++) {
        for (int i = 0; i < CELLS; i++) {
            // The two halves share their diagonal's end points exactly, but wind in opposite
            // directions: with face culling on, half of the mesh would vanish.
            Draw(GL_TRIANGLES, {grid[j][i], grid[j][i + 1], grid[j + 1][i + 1]});
            Draw(GL_TRIANGLES, {grid[j][i], grid[j + 1][i], grid[j + 1][i + 1]});
        }
    }
}

// One-to-one with the window's pixels, but reaching beyond it on every side.
void OverhangViewport(int margin) {
    // Viewport and volume grow by the same margin, so x = 5 still lands on window x = 5. With
    // margin 0 the view volume cuts the mesh; with 32 it spans -32 to 96, holds the whole mesh,
    // and only the window's bounds cut it.
    glViewport(-margin, -margin, 64 + 2 * margin, 64 + 2 * margin);
    glMatrixMode(GL_PROJECTION);
    // glOrtho multiplies the current matrix, so a second call would otherwise stack on the first.
    glLoadIdentity();
    glOrtho(-margin, 64 + margin, -margin, 64 + margin, -1, 1);
    glMatrixMode(GL_MODELVIEW);
}

void ExpectMeshCoversOnce(const GlTarget& target) {
    glEnable(GL_STENCIL_TEST);
    // With no depth test, each fragment that passes adds one to its pixel. GL_INCR stops at the
    // maximum instead of wrapping, so an overlap cannot count its way back to 1.
    glStencilOp(GL_KEEP, GL_KEEP, GL_INCR);
    for (int margin : {0, 32}) {
        for (bool onCenters : {false, true}) {
            OverhangViewport(margin);
            glClear(GL_STENCIL_BUFFER_BIT);
            DrawMesh(onCenters);
            // A gap leaves 0 and an overlap 2 or more, so either one lowers the number of ones.
            EXPECT_EQ(std::ranges::count(ReadStencil(target), 1), 64 * 64)
                << "margin " << margin << ", on centres " << onCenters;
        }
    }
}

void DrawShadedTriangle(Point a, Point b, Point c) {
    glBegin(GL_TRIANGLES);
    // The colour has to precede its vertex, because glVertex takes the current colour along.
    SetColor(RED), Vertex(a);
    SetColor(GREEN), Vertex(b);
    SetColor(BLUE), Vertex(c);
    glEnd();
}

TEST(Triangle, MeshCoversEveryPixelOnceAlsoWhereClipped) {
    for (bool topDown : {false, true})
        ExpectMeshCoversOnce(GlBitmap({.topDown = topDown, .stencilBits = 8}));
    ExpectMeshCoversOnce(GlWindow({.doubleBuffer = true, .stencilBits = 8}));
}

TEST(Triangle, CentresOnTheLastEdgesAreInsideAndOnTheFirstOutside) {
    GlBitmap bitmap({.width = 8, .height = 8});
    PixelOrtho(bitmap);
    ClearTo(BLACK);
    // Centres at x = 1.5 and y = 2.5 lie on the first edges, those at x = 4.5 and y = 6.5 on the
    // last. Columns 2 to 4 and rows 3 to 6 are expected, which is 3 by 4 pixels.
    glRectf(1.5f, 2.5f, 4.5f, 6.5f);
    Image expected(8, 8);
    expected.Fill(2, 3, 3, 4, WHITE);
    EXPECT_EQ(bitmap.Pixels(), expected);
}

TEST(Triangle, OverhangingViewportShowsItsPartOfTheWholePicture) {
    for (bool antialiased : {false, true}) {
        // Returns the pixels by value, so that they outlive the temporary bitmap passed in.
        const auto draw = [&](const GlBitmap& bitmap, int corner) {
            PixelOrtho(64, 64);
            glViewport(corner, corner, 64, 64);
            ClearTo(BLACK);
            AccumulateCoverage();
            if (antialiased)
                for (GLenum cap : {GL_POLYGON_SMOOTH, GL_LINE_SMOOTH, GL_POINT_SMOOTH})
                    glEnable(cap);
            DrawShadedTriangle({3.3f, 9.1f}, {61.2f, 2.7f}, {24.6f, 62.4f});
            glLineWidth(3);
            Draw(GL_LINE_LOOP, {{2.2f, 30.3f}, {60.6f, 44.2f}, {19.7f, 3.4f}});
            glPointSize(5);
            Draw(GL_POINTS, {{15.3f, 40.2f}, {40.7f, 14.6f}});
            return bitmap.Pixels();
        };
        const Image whole = draw(GlBitmap(), 0);
        // Moving the viewport by -16 brings pixel (16, 16) of the whole picture to (0, 0), hence
        // the crop. Both pictures keep the 64 by 64 scale.
        const Image part = draw(GlBitmap({.width = 32, .height = 32}), -16);
        EXPECT_EQ(CountDifferences(part, whole.Crop(16, 16, 32, 32), 1), 0) << antialiased;
    }
}

TEST(Triangle, RowsWiderThanTheSpanArraysAreDrawnWhole) {
    constexpr int WIDTH = 2200;
    GlBitmap bitmap({.width = WIDTH, .height = 2, .depthBits = 16, .accumBits = 64});
    PixelOrtho(2048, 2);
    glViewport(100, 0, 2048, 2);
    // This hint permits leaving out the clipping to the view volume, so the rows from -500 to 3000
    // may arrive far wider than the viewport.
    glHint(GL_CLIP_VOLUME_CLIPPING_HINT_EXT, GL_FASTEST);
    glEnable(GL_DEPTH_TEST);
    ClearTo(BLACK, GL_COLOR_BUFFER_BIT | GL_DEPTH_BUFFER_BIT);
    DrawRow(GL_QUADS, -500, 3000, 0);
    DrawRow(GL_LINES, -500, 3000, 1);
    const Image drawn = bitmap.Pixels();
    // The viewport covers columns 100 to 2147; the count takes in all but the last of them, in the
    // quad's row and in the line's.
    EXPECT_EQ(drawn.Crop(100, 0, 2047, 2).Count(WHITE), 2047 * 2);

    glAccum(GL_LOAD, 1);
    // Overwriting the picture makes sure that GL_RETURN has to bring back every pixel, including
    // those beside the viewport.
    ClearTo(BLUE);
    glAccum(GL_RETURN, 1);
    EXPECT_EQ(CountDifferences(bitmap.Pixels(), drawn), 0);
}

TEST(Triangle, AgreesWithTheChipInColorAndDepthAlsoUnderPolygonOffset) {
    for (int bits : {16, 32}) {
        GlWindow window({.doubleBuffer = true,
                         .depthBits = bits == 16 ? 16 : 24,
                         .stencilBits = 8,
                         .displayBits = bits});
        PixelOrtho(window);
        glEnable(GL_DEPTH_TEST);
        glDepthFunc(GL_LEQUAL);
        glEnable(GL_POLYGON_OFFSET_FILL);
        const float quarter = bits == 16 ? 16384 : 64;  // of the depth range
        for (float units : {0.0f, quarter, -quarter}) {
            SCOPED_TRACE(testing::Message() << bits << " bits, offset " << units);
            glPolygonOffset(0, units);
            // The two dither patterns need not be in phase, but both round to a neighbouring step.
            (units == 0 ? glEnable : glDisable)(GL_DITHER);
            const auto draw = [&] {
                ClearTo(BLACK, GL_COLOR_BUFFER_BIT | GL_DEPTH_BUFFER_BIT);
                DrawShadedTriangle({1.3f, 5.2f, 0}, {62.6f, 20.1f, 1}, {9.4f, 61.7f, 0.3f});
                return std::pair(window.Read(), ReadDepth(window));
            };
            // The chip must draw first, with the stencil test off, and ForceSoftware() comes only
            // afterwards; the same calls then run once on each path.
            glDisable(GL_STENCIL_TEST);
            const auto [chipColor, chipDepth] = draw();
            ForceSoftware();
            const auto [color, depth] = draw();

            // The triangle's area is about 1671 of the 4096 pixels, which leaves some 2425 black.
            // The bound keeps two empty pictures from passing as equal.
            EXPECT_LT(color.Count(BLACK), 2600);
            // A channel of 5 bits has steps of 255 / 31, about 8.2, so 9 admits one step of
            // difference.
            EXPECT_LE(MaxDifference(color, chipColor), bits == 16 ? 9 : 1);
            float worst = 0;
            for (size_t i = 0; i < depth.size(); i++)
                worst = std::max(worst, std::abs(depth[i] - chipDepth[i]));
            // That is one step of a 16-bit depth or four of a 24-bit one, with a tenth of a step
            // to spare for rounding.
            EXPECT_LE(worst, bits == 16 ? 1.1 / 0xFFFF : 4.1 / 0xFFFFFF);
            // The depths start at 0 in the first corner. Only a negative offset pushes a whole
            // region below 0, where it is clamped to exactly 0; the other offsets must leave at
            // most 50 such pixels.
            EXPECT_EQ(std::ranges::count(depth, 0.0f) > 50, units < 0);
        }
    }
}

TEST(Triangle, DepthDoesNotWrapWhereItFallsToZero) {
    GlBitmap bitmap({.height = 1, .depthBits = 16});
    PixelOrtho(bitmap);
    glEnable(GL_DEPTH_TEST);
    ClearTo(BLACK, GL_COLOR_BUFFER_BIT | GL_DEPTH_BUFFER_BIT);
    Draw(GL_QUADS, {{0, 0, 0.001f}, {31.5f, 0, 0}, {31.5f, 1, 0}, {0, 1, 0.001f}});
    const std::vector<float> depth = ReadDepth(bitmap);
    // Pixel x has its centre at x + 0.5, which is 31 - x short of the edge where depth reaches 0.
    // Pixel 31 lies on that edge and must read about 0; a step below zero that wrapped would read
    // nearly 1.
    for (int x = 0; x < 32; x++) EXPECT_NEAR(depth[x], 0.001 * (31 - x) / 31.5, 2e-5) << x;
}

TEST(Triangle, StippleIsAnchoredAtTheWindowsLowerLeftCorner) {
    std::array<uint8_t, 128> pattern;
    std::ranges::generate(pattern, std::mt19937(3));
    // Bytes 20 to 23 are row 5 of the pattern, so rows 5 and 37 of the window must stay entirely
    // black.
    std::fill_n(&pattern[20], 4, 0);
    for (bool topDown : {false, true}) {
        GlBitmap bitmap({.width = 50, .height = 40, .topDown = topDown});
        PixelOrtho(bitmap);
        ClearTo(BLACK);
        glPolygonStipple(pattern.data());
        glEnable(GL_POLYGON_STIPPLE);
        // The rectangle has whole-numbered edges, so smoothing covers each pixel fully and must
        // give the same picture.
        if (topDown) glEnable(GL_POLYGON_SMOOTH), AccumulateCoverage();
        glRecti(3, 0, 50, 40);
        // Each pattern row has 4 bytes, with the leftmost pixel in the highest bit. Pixel (45, 33)
        // takes row 1, column 13: byte 5, shifted left by 5, so bit 0x04. The rectangle starts at
        // x = 3, which would expose a pattern anchored to the shape.
        Image expected(50, 40);
        for (int y = 0; y < 40; y++)
            for (int x = 3; x < 50; x++)
                if (pattern[y % 32 * 4 + x % 32 / 8] << x % 8 & 0x80) expected.At(x, y) = WHITE;
        EXPECT_EQ(CountDifferences(bitmap.Pixels(), expected, 1), 0);
    }
}

TEST(Triangle, EachFaceHasItsOwnModeAndColorAndEdgeFlagsHideEdges) {
    GlBitmap bitmap({.width = 16, .height = 16});
    PixelOrtho(bitmap);
    const float red[] = {1, 0, 0, 1}, green[] = {0, 1, 0, 1}, none[] = {0, 0, 0, 1};
    glEnable(GL_LIGHTING);
    glLightModeli(GL_LIGHT_MODEL_TWO_SIDE, 1);
    // With no ambient light and no light source enabled, the emission alone gives each face its
    // colour.
    glLightModelfv(GL_LIGHT_MODEL_AMBIENT, none);
    glMaterialfv(GL_FRONT, GL_EMISSION, red);
    glMaterialfv(GL_BACK, GL_EMISSION, green);
    const auto draw = [&](GLenum frontFace, GLenum backMode) {
        // The vertices run counterclockwise, so GL_CCW shows the front and GL_CW the back.
        glFrontFace(frontFace);
        glPolygonMode(GL_BACK, backMode);
        ClearTo(BLACK);
        glBegin(GL_TRIANGLES);
        glEdgeFlag(GL_TRUE), Vertex({2.5f, 2.5f});
        // A flag governs the edge that starts at its vertex, so this one hides the slanted edge.
        // In point mode it hides the vertex itself.
        glEdgeFlag(GL_FALSE), Vertex({12.5f, 2.5f});
        glEdgeFlag(GL_TRUE), Vertex({2.5f, 12.5f});
        glEnd();
        return bitmap.Pixels();
    };
    for (int state = 0; state < 4; state++) {
        glShadeModel(state & 1 ? GL_SMOOTH : GL_FLAT);
        if (state & 2) EnableBlueFog();  // which adds nothing at this depth
        // The front is still filled. The centres on the left and bottom edges are outside, those
        // on the slanted one inside: 9 + 8 + ... + 1 = 45.
        EXPECT_EQ(draw(GL_CCW, GL_LINE).Count(RED), 45);
        EXPECT_EQ(draw(GL_CW, GL_FILL).Count(GREEN), 45);
        Image expected(16, 16);
        expected.At(2, 2) = expected.At(2, 12) = GREEN;
        EXPECT_EQ(draw(GL_CW, GL_POINT), expected);
        // A line leaves out its last pixel. The bottom edge ends before (12, 2) and is 10 long;
        // the left one runs down from (2, 12), and its missing end (2, 2) is the bottom edge's
        // start.
        expected.Fill(2, 2, 10, 1, GREEN);
        expected.Fill(2, 2, 1, 11, GREEN);
        EXPECT_EQ(draw(GL_CW, GL_LINE), expected);
    }
}

TEST(Triangle, ChipOutlinesAndSoftwareFillsOfOneBatchKeepTheirOrderAndFlatColors) {
    GlWindow window({.doubleBuffer = true});
    PixelOrtho(window);
    ClearTo(BLACK);
    glShadeModel(GL_FLAT);
    glPolygonMode(GL_BACK, GL_LINE);
    const auto triangle = [](Rgba color, Point a, Point b, Point c) {
        // Flat shading takes the last vertex's colour, so white from the first two must never
        // show.
        SetColor(WHITE), Vertex(a), Vertex(b);
        SetColor(color), Vertex(c);
    };
    glBegin(GL_TRIANGLES);
    // Red and blue wind clockwise and become outlines; green winds counterclockwise and is filled.
    triangle(RED, {2.5f, 10.5f}, {2.5f, 60.5f}, {60.5f, 10.5f});
    triangle(GREEN, {10, 0}, {60, 0}, {10, 50});
    triangle(BLUE, {20.5f, 2.5f}, {20.5f, 60.5f}, {60.5f, 60.5f});
    glEnd();
    const Image image = window.Read();
    EXPECT_EQ(image.At(5, 10), RED);
    // Red's bottom edge passes here too, so green must have come later. Likewise blue's left edge
    // must lie over green at (20, 20).
    EXPECT_EQ(image.At(15, 10), GREEN);
    EXPECT_EQ(image.At(20, 20), BLUE);
    EXPECT_EQ(image.Count(WHITE), 0);
}

TEST(Triangle, FogFollowsDistanceWhateverTheShadingAndHint) {
    GlBitmap bitmap({.width = 32, .height = 4});
    PixelOrtho(bitmap);
    EnableBlueFog();
    SetColor(RED);
    for (GLenum hint : {GL_FASTEST, GL_NICEST}) {
        for (GLenum shading : {GL_FLAT, GL_SMOOTH}) {
            glHint(GL_FOG_HINT, hint);
            glShadeModel(shading);
            ClearTo(BLACK);
            Draw(GL_QUADS, {{0, 0, 0.5f}, {32, 0, 1}, {32, 2, 1}, {0, 2, 0.5f}});
            Draw(GL_LINES, {{0.5f, 3.5f, 0.5f}, {30.5f, 3.5f, 1}});
            const Image image = bitmap.Pixels();
            for (int x = 0; x < 30; x++) {
                const auto fogged = [](double fog) { return FromUnit({1 - fog, 0, fog, 1}); };
                // Fog grows from 0 at depth 0.5 to 1 at depth 1. The quad is sampled at pixel
                // centres, x + 0.5 of 32, whereas the line starts on a centre and has gone x of
                // 30.
                ASSERT_LE(Difference(image.At(x, 1), fogged((x + 0.5) / 32)), 1) << x;
                ASSERT_LE(Difference(image.At(x, 3), fogged(x / 30.0)), 1) << x;
            }
        }
    }
}

TEST(SmoothTriangle, CoverageSumsToTheArea) {
    const std::array<Point, 3> triangles[] = {
        {{{3.25f, 4.5f}, {28.125f, 9.75f}, {11.5f, 27.375f}}},
        {{{1, 7}, {31, 7.25f}, {16, 7.875f}}},      // inside one row
        {{{5.25f, 1}, {26.5f, 30}, {25.75f, 30}}},  // thinner than a pixel
    };
    GlBitmap bitmap({.width = 32, .height = 32});
    PixelOrtho(bitmap);
    glEnable(GL_POLYGON_SMOOTH);
    AccumulateCoverage();
    for (GLenum hint : {GL_FASTEST, GL_NICEST}) {
        glHint(GL_POLYGON_SMOOTH_HINT, hint);
        for (const auto& [a, b, c] : triangles) {
            ClearTo(BLACK);
            Draw(GL_TRIANGLES, {a, b, c});
            // Half the cross product of two sides: for the second triangle (30 * 0.875 - 15 *
            // 0.25) / 2 = 11.25 pixels.
            const double area = std::abs((b.x - a.x) * (c.y - a.y) - (c.x - a.x) * (b.y - a.y)) / 2;
            EXPECT_NEAR(CoveredArea(bitmap.Pixels()), area, hint == GL_NICEST ? 0.3 : 0.8);
        }
    }
}

TEST(SmoothTriangle, NeighboursShareNoSampleAndLoseNone) {
    GlBitmap bitmap;
    OverhangViewport(32);
    glEnable(GL_POLYGON_SMOOTH);
    AccumulateCoverage();
    // A sample drawn twice would give 170 and a lost one 150. White would saturate and hide the
    // former.
    SetColor({160, 160, 160});  // ten for each sample
    ClearTo(BLACK);
    DrawMesh(false);
    EXPECT_EQ(bitmap.Pixels().Count({160, 160, 160}), 64 * 64);
}

TEST(SmoothTriangle, EdgesAreTexturedAndFoggedLikeTheInterior) {
    GlBitmap bitmap({.width = 8, .height = 8});
    PixelOrtho(bitmap);
    EnableBlueFog();
    glEnable(GL_POLYGON_SMOOTH);
    // A single texel is a complete mipmap chain, so the default minifying filter works.
    glTexImage2D(GL_TEXTURE_2D, 0, GL_RGB, 1, 1, 0, GL_RGBA, GL_UNSIGNED_BYTE, &RED);
    glEnable(GL_TEXTURE_2D);
    for (GLenum hint : {GL_FASTEST, GL_NICEST}) {
        glHint(GL_FOG_HINT, hint);
        ClearTo(BLACK);
        Draw(GL_TRIANGLES, {{0.5f, 0, 0.625f}, {8, 0, 0.625f}, {0.5f, 8, 0.625f}});
        // Depth 0.625 means a quarter of fog: 255 * 0.75 = 191 red and 64 blue. Column 0 is only
        // half covered, but without blending its colour is stored undimmed.
        for (int x : {0, 2}) EXPECT_LE(Difference(bitmap.ReadPixel(x, 2), {191, 0, 64}), 1) << x;
    }
}

TEST(SmoothTriangle, IndexCarriesTheCoverageInItsLowBits) {
    GlBitmap bitmap({.width = 16, .height = 16, .colorBits = 8});
    PixelOrtho(bitmap);
    glEnable(GL_POLYGON_SMOOTH);
    glIndexi(0x37);
    Draw(GL_TRIANGLES, {{2.5f, 0}, {16, 0}, {2.5f, 16}});
    // The low four bits, 7 at first, are replaced: the edge at 2.5 covers half of pixel 2, giving
    // 8, and pixel 6 is full, giving F.
    EXPECT_EQ(bitmap.Raw(2, 3), 0x38u);
    EXPECT_EQ(bitmap.Raw(6, 3), 0x3Fu);
}

}  // namespace
}  // namespace test
