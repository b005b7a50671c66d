// Fails each allocation, escape, surface creation, surface lock and system object of a scenario
// that touches every part of the driver, one at a time.
#include <gtest/gtest.h>

#include <optional>

#include "machine.h"
#include "support/gl_window.h"

namespace {

using namespace test;
using machine::Call;

// Replays one drawing scenario, failing a different call of a chosen kind each time. A clean run
// first counts the calls of that kind and keeps its frame as the reference. A failing run draws,
// ends the failures, then draws the same frame again in the same window; that second frame must
// match the reference and live resources must return to their earlier level. The drawing steps
// share a grid of 6-pixel cells and one noise buffer, which the test fills before the first run.
constexpr int SIZE = 24;

// Serves as texels, pixel map, bitmap and palette. The palette is the largest use: 256 entries of
// 3 bytes take 768 of the 1024.
GLubyte noise[16 * 16 * 4];

// Each step draws into a cell of its own, and turns off what it turned on.
void InCell(int cell) {
    // Four cells to a row: cell 5 starts at (6, 6), cell 12 at (0, 18). Replaces the current
    // matrix, so the modelview must be the one selected.
    glLoadIdentity();
    glTranslatef(cell % 4 * 6, cell / 4 * 6, 0);
}

void DrawTexturedSquare() {
    glEnable(GL_TEXTURE_2D);
    glBegin(GL_QUADS);
    for (const auto& [s, t] : {std::pair{0, 0}, {1, 0}, {1, 1}, {0, 1}}) {
        glTexCoord2i(s, t);
        glVertex2i(6 * s, 6 * t);
    }
    glEnd();
    glDisable(GL_TEXTURE_2D);
}

void DrawTextures() {
    const GLenum formats[] = {GL_RGBA, GL_RGB_QZTC, GL_COLOR_INDEX8_EXT};
    // Starting values matter when glGenTextures itself fails and writes nothing: binding an unused
    // name of one's own is allowed, so the rest still has three distinct textures.
    GLuint names[3] = {7, 8, 9};
    glGenTextures(3, names);
    for (int i = 0; i < 3; i++) {
        const GLenum source = i == 2 ? GL_COLOR_INDEX : GL_RGBA;
        glBindTexture(GL_TEXTURE_2D, names[i]);
        glColorTableEXT(GL_TEXTURE_2D, GL_RGB, 256, GL_RGB, GL_UNSIGNED_BYTE, noise);
        // Sizes 8, 4, 2 and 1 complete the chain, which the mipmap filter below needs for the
        // texture to be used at all.
        for (int level = 0; level < 4; level++)
            glTexImage2D(GL_TEXTURE_2D, level, formats[i], 8 >> level, 8 >> level, 0, source,
                         GL_UNSIGNED_BYTE, noise);
        glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_MIN_FILTER, GL_LINEAR_MIPMAP_NEAREST);
        glTexSubImage2D(GL_TEXTURE_2D, 0, 1, 1, 2, 2, source, GL_UNSIGNED_BYTE, noise + 9);
        InCell(i);
        DrawTexturedSquare();
    }
    glBindTexture(GL_TEXTURE_2D, names[0]);
    // Replaces level 0 of the RGBA texture with the same size and format, so it still agrees with
    // its smaller levels.
    glCopyTexImage2D(GL_TEXTURE_2D, 0, GL_RGBA, 0, 0, 8, 8, 0);
    GLfloat texels[8 * 8 * 4];
    glGetTexImage(GL_TEXTURE_2D, 0, GL_RGBA, GL_FLOAT, texels);
    InCell(3);
    DrawTexturedSquare();
    glDeleteTextures(3, names);
}

void DrawLitGeometry() {
    static const GLfloat corners[][3] = {{0, 0, 0}, {6, 0, 0}, {0, 6, 0}, {6, 6, 0}};
    static const GLubyte indices[] = {0, 1, 2, 2, 1, 3};
    glEnable(GL_LIGHTING);
    glEnable(GL_LIGHT0);
    glMaterialf(GL_FRONT, GL_SHININESS, 9);
    glLightf(GL_LIGHT1, GL_SPOT_CUTOFF, 40);
    glLightf(GL_LIGHT1, GL_SPOT_EXPONENT, 3);
    glEnable(GL_LIGHT1);

    InCell(4);
    glVertexPointer(3, GL_FLOAT, 0, corners);
    glEnableClientState(GL_VERTEX_ARRAY);
    glDrawElements(GL_TRIANGLES, 6, GL_UNSIGNED_BYTE, indices);

    static const GLfloat many[100][2] = {{0, 0}, {6, 0}, {0, 6}};
    InCell(5);
    glVertexPointer(2, GL_FLOAT, 0, many);
    glLockArraysEXT(0, 100);
    // 99 is the largest multiple of three within the 100 locked vertices. The first triangle has
    // an area; the other 32 collapse to the origin.
    glDrawArrays(GL_TRIANGLES, 0, 99);
    glUnlockArraysEXT();

    InCell(6);
    // The four corners double as a 2 by 2 patch: 3 floats from one to the next in u, 6 in v.
    glMap2f(GL_MAP2_VERTEX_3, 0, 1, 3, 2, 0, 1, 6, 2, corners[0]);
    glEnable(GL_MAP2_VERTEX_3);
    glMapGrid2f(2, 0, 1, 2, 0, 1);
    glEvalMesh2(GL_FILL, 0, 2, 0, 2);

    const GLuint lists = glGenLists(40);
    // Defined in the middle of the 40 reserved names. Should glGenLists fail and return 0, this is
    // list 20, still a name that glNewList accepts.
    glNewList(lists + 20, GL_COMPILE);
    glMaterialf(GL_FRONT, GL_SHININESS, 20);
    glMaterialf(GL_BACK, GL_SHININESS, 30);
    for (const GLenum mode : {GL_TRIANGLE_STRIP, GL_LINE_STRIP}) {
        glBegin(mode);
        for (const auto& corner : corners) glVertex3fv(corner);
        glEnd();
    }
    glEndList();
    for (const int cell : {7, 8}) {
        InCell(cell);
        glCallList(lists + 20);
    }
    // Deletes names that were reserved but never defined, then the whole block including these; GL
    // ignores names that are unused.
    glDeleteLists(lists + 10, 5);
    glDeleteLists(lists, 40);
    glDisable(GL_LIGHTING);
}

void DrawInSoftware() {
    InCell(9);
    glEnable(GL_STENCIL_TEST);
    glEnable(GL_FOG);
    glRectf(0, 0, 5, 5);
    glDisable(GL_STENCIL_TEST);
    glDisable(GL_FOG);

    InCell(10);
    glRasterPos2i(0, 0);
    glPixelMapusv(GL_PIXEL_MAP_R_TO_R, 4, reinterpret_cast<const GLushort*>(noise));
    glPixelTransferi(GL_MAP_COLOR, GL_TRUE);
    glDrawPixels(5, 5, GL_RGB, GL_UNSIGNED_BYTE, noise);
    glPixelTransferi(GL_MAP_COLOR, GL_FALSE);
    glBitmap(5, 5, 0, 0, 3, 1, noise);
    // Lands 3 pixels right of and 1 above the previous drawing, because the bitmap advanced the
    // raster position by that much.
    glCopyPixels(12, 12, 5, 5, GL_COLOR);
    // Loading at half and returning at full strength halves the colours of the whole window, not
    // of one cell, so it affects everything drawn before it in the frame.
    glAccum(GL_LOAD, 0.5f);
    glAccum(GL_RETURN, 1);
}

Image DrawFrame(const GlWindow& window) {
    PixelOrtho(window);
    glClearColor(0.2f, 0.4f, 0.6f, 1);
    glClear(GL_COLOR_BUFFER_BIT | GL_DEPTH_BUFFER_BIT | GL_STENCIL_BUFFER_BIT);
    glEnable(GL_DEPTH_TEST);
    glDepthFunc(GL_LEQUAL);
    glPushAttrib(GL_HINT_BIT);
    glPushClientAttrib(GL_CLIENT_PIXEL_STORE_BIT);
    DrawTextures();
    DrawLitGeometry();
    DrawInSoftware();
    glPopClientAttrib();
    glPopAttrib();

    const GLuint region = glNewBufferRegion(GL_KTX_BACK_REGION);
    glReadBufferRegion(region, 0, 0, 6, 6);
    glDrawBufferRegion(region, 0, 0, 6, 6, 18, 18);
    glDeleteBufferRegion(region);
    for (int i = 0; i < 5; i++) glAddSwapHintRectWIN(0, 0, SIZE, SIZE);
    window.Swap();

    // Into the front buffer, under the cover.
    glDrawBuffer(GL_FRONT);
    InCell(12);
    glRecti(0, 0, 12, 3);
    // Later frames in this context must go to the back buffer again, since the swap is what shows
    // them.
    glDrawBuffer(GL_BACK);
    return window.Screen();
}

void DrawOnABitmap(HGLRC sharedWith) {
    GlBitmap bitmap({.width = 8, .height = 8, .depthBits = 16, .context = false});
    const HGLRC context = wglCreateContext(bitmap.Dc());
    // Done before the new context is used, as sharing requires that it has no lists of its own
    // yet.
    wglShareLists(sharedWith, context);
    if (wglMakeCurrent(bitmap.Dc(), context)) {
        glClear(GL_DEPTH_BUFFER_BIT);
        glEnable(GL_DEPTH_TEST);
        glRectf(0, 0, 1, 1);
    }
    // Deleting a current context also makes it no longer current, so the caller must make its own
    // current again. `bitmap` is destroyed after this, on return.
    wglDeleteContext(context);
}

struct Outcome {
    unsigned calls;
    GLenum error = GL_NO_ERROR;
    Image afterwards{SIZE, SIZE};  // a frame drawn once nothing fails any more
};

// The `nth` call of its kind fails; none when that is 0.
Outcome RunScenario(Call kind, unsigned nth) {
    GlWindow window({.width = 8,
                     .height = 8,
                     .doubleBuffer = true,
                     .depthBits = 16,
                     .stencilBits = 8,
                     .accumBits = 64,
                     .context = false});
    const HWND cover = machine::Cover({0, 0, 41, 100});
    // The count starts, and the failure is set, once the window and its cover exist, so their
    // creation is neither numbered nor failed.
    const unsigned start = machine::CallCount(kind);
    if (nth) machine::Fail(kind, nth);

    Outcome outcome;
    HGLRC context = wglCreateContext(window.Dc());
    if (wglMakeCurrent(window.Dc(), context)) {
        // Grows the window from 8 by 8 after the context is current, so the scenario includes a
        // change of buffer size.
        window.Move(37, 21, SIZE, SIZE);
        DrawFrame(window);
        outcome.error = glGetError();
        // The bitmap's own GDI objects are the test's, and are not to fail.
        if (kind != Call::OBJECT_CREATION) DrawOnABitmap(context);
    }
    // Taken before the recovery below, whose calls must not count as candidates for failure.
    outcome.calls = machine::CallCount(kind) - start;
    machine::StopFailing();

    if (!context) context = wglCreateContext(window.Dc());
    // The context may be missing or not current, because its creation or activation was failed or
    // the bitmap's context took its place.
    EXPECT_TRUE(wglGetCurrentContext() == context || wglMakeCurrent(window.Dc(), context));
    // A buffer that found no video memory tries again at its next change of size. Until then it is
    // drawn in software, which has finer texels and other mipmap levels than the chip.
    if (kind == Call::SURFACE_CREATION || kind == Call::SURFACE_LOCK) window.Move(37, 21, 8, 8);
    window.Move(37, 21, SIZE, SIZE);
    // Drops an error left by the failed part, so the check after the next frame concerns that
    // frame alone.
    glGetError();
    outcome.afterwards = DrawFrame(window);
    EXPECT_EQ(glGetError(), GLenum(GL_NO_ERROR));
    wglDeleteContext(context);
    DestroyWindow(cover);
    return outcome;
}

constexpr int SHARES = 4;

// The parameters are the kind of call and a share: share 1 of 4 fails calls 2, 6, 10 and so on, so
// the shares together cover each number once.
class Faults : public testing::TestWithParam<std::tuple<Call, int>> {};

TEST_P(Faults, NoneCrashesLeaksOrLastsBeyondItself) {
    const auto [kind, share] = GetParam();
    // Stored modulo 256: i = 50 gives 2500 / 7 = 357, kept as 101. The same bytes in each run make
    // the frames comparable.
    for (size_t i = 0; i < sizeof noise; i++) noise[i] = i * i / 7;
    RunScenario(kind, 0);  // for what the process sets up only once
    const Outcome sound = RunScenario(kind, 0);
    // With no calls of this kind the loop below would not run and the test would pass without
    // testing anything.
    ASSERT_GT(sound.calls, 0u);
    RecordProperty("calls", sound.calls);

    for (unsigned nth = 1 + share; nth <= sound.calls && !HasFailure(); nth += SHARES) {
        SCOPED_TRACE(testing::Message() << "failing call " << nth << " of " << sound.calls);
        const machine::Resources before = machine::LiveResources();
        const unsigned injected = machine::FailuresInjected();
        const Outcome outcome = RunScenario(kind, nth);
        // Proves that the scenario reached the chosen call, and that exactly one failure took
        // place.
        EXPECT_EQ(machine::FailuresInjected(), injected + 1);
        EXPECT_TRUE(outcome.error == GL_NO_ERROR || outcome.error == GL_OUT_OF_MEMORY)
            << outcome.error;
        EXPECT_EQ(outcome.afterwards, sound.afterwards);

        machine::Resources after = machine::LiveResources();
        if (kind == Call::ESCAPE) {
            // What the display driver refused to take back is its own to keep.
            const auto lent = [](machine::Resources& r) {
                // std::tie yields references, so the assignment below writes into `after` itself.
                return std::tie(r.channels, r.registrations, r.driverHandles, r.commandBuffers);
            };
            machine::Resources was = before;
            // One refused escape can leave at most one thing behind. These four counts are then
            // made equal, so the comparison at the end still holds the other resources to an exact
            // match.
            EXPECT_LE(std::apply([](auto... n) { return (n + ...); }, lent(after)),
                      std::apply([](auto... n) { return (n + ...); }, lent(was)) + 1);
            lent(after) = lent(was);
        }
        EXPECT_EQ(after, before);
    }
}

std::string FaultName(const testing::TestParamInfo<Faults::ParamType>& info) {
    const char* const KINDS[] = {"Allocation", "Escape", "SurfaceCreation", "SurfaceLock",
                                 "Object"};
    // Indexed by the number of the Call value, so the names must stay in the order of that
    // enumeration. Escape with share 2 becomes "Escape2".
    return KINDS[int(std::get<0>(info.param))] + std::to_string(std::get<1>(info.param));
}

INSTANTIATE_TEST_SUITE_P(
    Each, Faults,
    testing::Combine(testing::Values(Call::ALLOCATION, Call::ESCAPE, Call::SURFACE_CREATION,
                                     Call::SURFACE_LOCK, Call::OBJECT_CREATION),
                     testing::Range(0, SHARES)),
    FaultName);

}  // namespace
