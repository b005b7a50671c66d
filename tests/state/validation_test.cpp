// Validation: the features that it derives, how little it does, and picks that must not go stale.
#include <gtest/gtest.h>

#include "core/context.h"
#include "support/gl_window.h"

namespace test {
namespace {

// Checks that validation, the step that brings derived state up to date before GL acts, follows
// state changes without redoing more than needed. The StalePicks tests draw, change one piece of
// state and draw again, so that anything kept from the first draw shows up as a wrong pixel count
// or image. The Validation tests mostly look into the current context instead: they read the
// derived feature flags, or swap the pick procedures for ones that log their calls. Both rely on a
// window or bitmap having made its context current first.
constexpr int SIZE = 16;

// A 2 x 1 texture, red then green, in a border of blue if it has one.
void UseTexture(int border = 0) {
    Image image(2 + 2 * border, 1 + 2 * border, BLUE);
    image.At(border, border) = RED;
    image.At(border + 1, border) = GREEN;
    glTexImage2D(GL_TEXTURE_2D, 0, GL_RGB, image.Width(), image.Height(), border, GL_RGBA,
                 GL_UNSIGNED_BYTE, image.Data());
    // The default minifying filter needs mipmaps, and with level 0 alone the texture would be
    // incomplete. Nearest filtering also returns pure RED for s below 0.5 and pure GREEN above.
    glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_MIN_FILTER, GL_NEAREST);
    glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_MAG_FILTER, GL_NEAREST);
    glEnable(GL_TEXTURE_2D);
}

// Sends no texture coordinates, so all four corners take the current one and the whole window gets
// a single texel's colour.
void Fill() { glRectf(-1, -1, 1, 1); }

// Clearing no buffer still validates, so the flags read here reflect the state set just before.
uint32_t Features() {
    glClear(0);
    return kestrel::CurrentContext()->featureFlags;
}

// On the chip, and in software.
class StalePicks : public testing::TestWithParam<bool> {
protected:
    // The window is a member, so it exists and its context is current before this body makes GL
    // calls. The default logic operation is GL_COPY, so enabling it changes the path but not the
    // pixels expected.
    StalePicks() {
        if (GetParam()) glEnable(GL_COLOR_LOGIC_OP);
        Clear();
    }

    static void Clear() { glClear(GL_COLOR_BUFFER_BIT | GL_DEPTH_BUFFER_BIT); }
    int Count(Rgba color) const { return window.Read().Count(color); }

    GlWindow window{{.width = SIZE, .height = SIZE, .depthBits = 16}};
};

INSTANTIATE_TEST_SUITE_P(Paths, StalePicks, testing::Bool());

TEST_P(StalePicks, ABorderedTextureStaysInSoftwareThroughAPartialValidation) {
    UseTexture(1);
    glTexCoord2f(0.75f, 0.5f);
    Fill();
    // Culling itself is not enabled, so this must not change the picture. It only leaves a small
    // change for the next validation, which must not forget that the texture has a border.
    glCullFace(GL_FRONT);
    Clear();
    Fill();
    EXPECT_EQ(Count(GREEN), SIZE * SIZE);
}

TEST_P(StalePicks, LinesAndPointsFollowTheDepthFunction) {
    glEnable(GL_DEPTH_TEST);
    // GL_NEVER comes between passing functions so that a stale pick fails in either direction.
    // Each clear sets depth to 1 and the vertices lie at 0.5, so GL_LESS passes.
    for (const GLenum func : {GL_NEVER, GL_ALWAYS, GL_NEVER, GL_LESS}) {
        glDepthFunc(func);
        Clear();
        for (const GLenum mode : {GL_LINES, GL_POINTS}) {
            // The two modes use neighbouring pixel rows, 8 and 7, so their counts add up. In x the
            // ends fall on pixel centres 4.5 and 12.5: the line covers 8 pixels, as its last one
            // is left out, and the points add 2.
            const float y = mode == GL_LINES ? 1.0f / SIZE : -1.0f / SIZE;
            glBegin(mode);
            glVertex2f(-7.0f / SIZE, y);
            glVertex2f(9.0f / SIZE, y);
            glEnd();
        }
        EXPECT_EQ(Count(WHITE), func == GL_NEVER ? 0 : 8 + 2) << func;
    }
}

TEST_P(StalePicks, TextureCoordinatesFollowTheTextureMatrix) {
    UseTexture();
    glMatrixMode(GL_TEXTURE);
    glTexCoord2f(0.25f, 0.5f);
    // Starting from s = 0.25, which is red, the translation gives 0.75, green, and the scale 3 *
    // 0.25 = 0.75, green again. The push keeps the identity, so the pop must bring back red.
    const std::pair<void (*)(), Rgba> steps[] = {
        {[] { glPushMatrix(); }, RED},   {[] { glTranslatef(0.5f, 0, 0); }, GREEN},
        {[] { glLoadIdentity(); }, RED}, {[] { glScalef(3, 1, 1); }, GREEN},
        {[] { glPopMatrix(); }, RED},
    };
    for (const auto& [change, color] : steps) {
        change();
        Fill();
        EXPECT_EQ(Count(color), SIZE * SIZE);
    }
}

TEST_P(StalePicks, ArraysFollowTheMatricesLockedOrNot) {
    const GLfloat square[] = {0, 0, 0.5f, 0, 0.5f, 0.5f, 0, 0.5f};
    const GLubyte elements[] = {0, 1, 2, 3};
    glVertexPointer(2, GL_FLOAT, 0, square);
    glEnableClientState(GL_VERTEX_ARRAY);
    // Draws the same elements each time, so only the matrix can move the square. Half a unit is 4
    // of the 16 pixels, which puts the untransformed square at (8, 8).
    const auto expectSquareAt = [&](int x, int y) {
        Clear();
        glDrawElements(GL_QUADS, 4, GL_UNSIGNED_BYTE, elements);
        Image expected(SIZE, SIZE);
        expected.Fill(x, y, 4, 4, WHITE);
        EXPECT_EQ(window.Read(), expected);
    };
    for (const bool locked : {false, true}) {
        // The lock outlasts the matrix changes below, so results kept for the locked vertices have
        // to be renewed at each of them.
        if (locked) glLockArraysEXT(0, 4);
        glPushMatrix();
        expectSquareAt(8, 8);
        glTranslatef(-0.5f, 0, 0);
        expectSquareAt(4, 8);
        // Turns the square about its own corner into the quadrant below, so after the translation
        // it covers x and y from -0.5 to 0, pixels 4 to 8.
        glRotatef(-90, 0, 0, 1);
        expectSquareAt(4, 4);
        glPopMatrix();
        expectSquareAt(8, 8);
    }
}

TEST_P(StalePicks, PopAttribReachesTheRegisters) {
    // Each change alone leaves no white pixel, and its group is enough to undo it. With the depth
    // range (1, 1), for instance, fragments get depth 1, which is not less than the cleared 1. The
    // fog factor at eye distance 0 is (1 - 0) / (1 + 9) = 0.1, almost all black fog.
    const std::pair<GLbitfield, void (*)()> waysToSpoilWhite[] = {
        {GL_COLOR_BUFFER_BIT, [] { glAlphaFunc(GL_NEVER, 0); }},
        {GL_DEPTH_BUFFER_BIT, [] { glDepthFunc(GL_GREATER); }},
        {GL_SCISSOR_BIT, [] { glScissor(0, 0, 0, 0); }},
        {GL_VIEWPORT_BIT, [] { glViewport(SIZE, 0, SIZE, SIZE); }},
        {GL_VIEWPORT_BIT, [] { glDepthRange(1, 1); }},
        {GL_TEXTURE_BIT, [] { UseTexture(); }},
        {GL_ENABLE_BIT, [] { glEnable(GL_LIGHTING); }},
        {GL_FOG_BIT,
         [] { glEnable(GL_FOG), glFogi(GL_FOG_MODE, GL_LINEAR), glFogf(GL_FOG_START, -9); }},
    };
    // With their default settings these tests let the fill pass, so white disappears only through
    // the spoiling change.
    for (const GLenum cap : {GL_ALPHA_TEST, GL_DEPTH_TEST, GL_SCISSOR_TEST}) glEnable(cap);
    for (const auto& [group, spoil] : waysToSpoilWhite) {
        // Clears before spoiling, because an empty scissor box would also keep the clear from
        // removing the white of the previous round.
        Clear();
        glPushAttrib(group);
        spoil();
        Fill();
        EXPECT_EQ(Count(WHITE), 0) << group;
        glPopAttrib();
        Clear();
        Fill();
        EXPECT_EQ(Count(WHITE), SIZE * SIZE) << group;
    }
}

TEST_P(StalePicks, EyeLinearRAndQGetEyeCoordinates) {
    UseTexture();
    glTranslatef(0, 0, 0.5f);

    // q = 1 / 2, so s / q = 0.75.
    const GLfloat depth[] = {0, 0, 1, 0.5f};
    // The plane is carried into eye space by the modelview matrix of this moment, so the
    // translation has to come first. It becomes (0, 0, 1, 0), which gives the eye z of 0.5.
    glTexGenfv(GL_Q, GL_EYE_PLANE, depth);
    glEnable(GL_TEXTURE_GEN_Q);
    glTexCoord2f(0.375f, 0);
    Fill();
    EXPECT_EQ(Count(GREEN), SIZE * SIZE);
    glDisable(GL_TEXTURE_GEN_Q);

    // r = 1 / 2, which the texture matrix adds to s.
    const GLfloat addRToS[] = {1, 0, 0, 0, 0, 1, 0, 0, 1, 0, 1, 0, 0, 0, 0, 1};
    glTexGenfv(GL_R, GL_EYE_PLANE, depth);
    glEnable(GL_TEXTURE_GEN_R);
    glMatrixMode(GL_TEXTURE);
    // The third column adds r to s: 0.375 + 0.5 = 0.875, green. If r were missing, s would stay at
    // 0.375, red.
    glLoadMatrixf(addRToS);
    Clear();
    Fill();
    EXPECT_EQ(Count(GREEN), SIZE * SIZE);
}

TEST(Validation, ALockedRangeFollowsTheIndexThatTheMaterialTracks) {
    GlBitmap bitmap({.colorBits = 8});
    const GLfloat triangle[] = {-1, -1, 1, -1, 0, 1};
    glVertexPointer(2, GL_FLOAT, 0, triangle);
    for (const GLenum cap : {GL_VERTEX_ARRAY, GL_LIGHTING, GL_INDEX_MATERIAL_SGI}) glEnable(cap);
    // Locks before either index is set, so a colour kept from the first round would show as 16 in
    // the second.
    glLockArraysEXT(0, 3);
    for (const unsigned index : {16, 32}) {
        glIndexi(index);
        glDrawArrays(GL_TRIANGLES, 0, 3);
        EXPECT_EQ(bitmap.Raw(32, 32), index);
    }
}

TEST(Validation, FeaturesAreThoseThatCanHaveAnEffect) {
    {
        // Asks for no depth, stencil or alpha bits, so the tests, the offset and the alpha mask
        // have nothing to act on. Two-sided lighting does nothing while lighting is off.
        GlWindow window;
        glEnable(GL_DEPTH_TEST);
        glEnable(GL_STENCIL_TEST);
        glEnable(GL_POLYGON_OFFSET_FILL);
        glPolygonOffset(1, 1);
        glEnable(GL_INDEX_LOGIC_OP);
        glColorMask(GL_TRUE, GL_TRUE, GL_TRUE, GL_FALSE);
        glLightModeli(GL_LIGHT_MODEL_TWO_SIDE, GL_TRUE);
        glShadeModel(GL_FLAT);
        EXPECT_EQ(Features(), kestrel::FEATURE_RGBA);

        // An enabled colour logic operation takes the place of blending, so no blend flag may
        // appear.
        glEnable(GL_BLEND);
        glEnable(GL_COLOR_LOGIC_OP);
        EXPECT_EQ(Features(), kestrel::FEATURE_RGBA | kestrel::FEATURE_LOGIC_OP);

        // The 1D texture is complete, the 2D one is not.
        glTexImage1D(GL_TEXTURE_1D, 0, GL_RGB, 1, 0, GL_RGBA, GL_UNSIGNED_BYTE, &RED);
        glEnable(GL_TEXTURE_1D);
        glEnable(GL_FOG);
        EXPECT_TRUE(Features() & kestrel::FEATURE_TEXTURE);
        EXPECT_EQ(Features() & kestrel::FEATURE_FOG, kestrel::FEATURE_PIXEL_FOG);
        // The 2D target outranks the 1D one even though it has no image, so texturing goes off
        // altogether, and fog moves from pixels to vertices.
        glEnable(GL_TEXTURE_2D);
        EXPECT_FALSE(Features() & kestrel::FEATURE_TEXTURE);
        EXPECT_EQ(Features() & kestrel::FEATURE_FOG, kestrel::FEATURE_VERTEX_FOG);
    }
    // GL_DITHER is enabled by default, so 16 bits of colour are enough to raise the flag.
    GlBitmap bitmap({.colorBits = 16});
    EXPECT_TRUE(Features() & kestrel::FEATURE_DITHER);
}

TEST(Validation, PicksOnlyWhatTheChangeConcerns) {
    GlWindow window;
    kestrel::GLContext& ctx = *kestrel::CurrentContext();
    glEnable(GL_CULL_FACE);
    glEnable(GL_SCISSOR_TEST);
    // Validates everything once, so that the first case starts with nothing pending.
    Fill();

    constexpr const char* EVERYTHING = "texture triangle point line ";
    static constexpr GLfloat CENTRED[16] = {2, 0, 0, 0, 0, 2, 0, 0, 0, 0, -1, -1, 0, 0, -1, 0};
    // Static, because lambdas that convert to plain function pointers cannot capture a local.
    static std::string picks;
    ctx.pickTextureProcs = [](kestrel::GLContext&) { picks += "texture "; };
    ctx.pickTriangleProcs = [](kestrel::GLContext&) { picks += "triangle "; };
    ctx.pickPointProcs = [](kestrel::GLContext&) { picks += "point "; };
    ctx.pickLineProcs = [](kestrel::GLContext&) { picks += "line "; };
    // The cases build on each other: the matrix mode stays at GL_PROJECTION for the later ones,
    // and the pop needs the earlier push. Setting a value that is already in place, such as the 64
    // x 64 viewport, must pick nothing.
    const std::pair<void (*)(), const char*> cases[] = {
        {[] { glVertexPointer(2, GL_SHORT, 0, &picks); }, ""},
        {[] { glEnable(GL_CULL_FACE), glEnable(GL_SCISSOR_TEST), glViewport(0, 0, 64, 64); }, ""},
        {[] { glClearColor(1, 1, 1, 1), glMaterialf(GL_FRONT, GL_SHININESS, 3); }, ""},
        {[] { glRotatef(10, 1, 0, 0); }, ""},
        {[] { glPointSize(2); }, "point "},
        {[] { glLineWidth(2); }, "line "},
        {[] { glDepthMask(GL_FALSE); }, "triangle point line "},
        {[] { glPushAttrib(0), glPopAttrib(); }, EVERYTHING},
        // The chip's texture pick asks whether the projection is a loaded, centred one.
        {[] { glMatrixMode(GL_PROJECTION); }, EVERYTHING},
        {[] { glPushMatrix(), glLoadMatrixf(CENTRED); }, EVERYTHING},
        {[] { glLoadMatrixf(CENTRED); }, ""},
        {[] { glPopMatrix(); }, EVERYTHING},
    };
    for (const auto& [change, expected] : cases) {
        picks.clear();
        change();
        glClear(0);
        EXPECT_EQ(picks, expected);
        // Even a change that picks nothing must be marked as dealt with, or it would leak into the
        // next case.
        EXPECT_EQ(ctx.dirtyGroups, 0u);
    }
}

}  // namespace
}  // namespace test
