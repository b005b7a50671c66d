// What the state commands refuse, what they make of their arguments, and glClear.
#include <gtest/gtest.h>

#include <climits>
#include <cmath>

#include "core/context.h"
#include "machine.h"
#include "settings.h"

namespace test {
namespace {

constexpr GLenum NONSENSE = 0x7777;
constexpr GLfloat FLOATS[4] = {0.5f, 0.5f, 0.5f, 0.5f};
constexpr GLdouble DOUBLES[4] = {1, 2, 3, 4};

struct Refusal {
    const char* text;
    void (*call)();
    GLenum error;
    bool submits;  // the queued commands go out before the arguments are looked at
};

// `#call` keeps the call's source text, constants unexpanded, for the trace. The lambda captures
// nothing and so converts to the plain function pointer in Refusal.
#define EARLY(call, error)                \
    {                                     \
#call, [] { call; }, error, false \
    }
#define LATE(call, error)                \
    {                                    \
#call, [] { call; }, error, true \
    }

// Many rows sit just past a limit: GL_ALWAYS + 1, a spot cutoff of 91 where 90 is the most besides
// 180, a spot exponent of 129 where 128 is. The three pops need empty stacks. In the two rows with
// nullptr the enum must be refused before the pointer is read. A frustum from 0 to 1e-60 has a
// width as doubles, but as floats both sides are 0.
const Refusal REFUSALS[] = {
    EARLY(glAlphaFunc(GL_ALWAYS + 1, 0.5f), GL_INVALID_ENUM),
    EARLY(glIndexFuncSGI(GL_NEVER - 1, 3), GL_INVALID_ENUM),
    EARLY(glStencilFunc(NONSENSE, 1, 1), GL_INVALID_ENUM),
    EARLY(glStencilOp(GL_INCR, GL_INCR, GL_ONE), GL_INVALID_ENUM),
    EARLY(glBlendFunc(GL_SRC_COLOR, GL_ONE), GL_INVALID_ENUM),
    EARLY(glBlendFunc(GL_ZERO, GL_DST_COLOR), GL_INVALID_ENUM),
    EARLY(glLogicOp(GL_SET + 1), GL_INVALID_ENUM),
    EARLY(glColorMaterial(GL_FRONT, GL_SHININESS), GL_INVALID_ENUM),
    EARLY(glColorMaterial(GL_LEFT, GL_DIFFUSE), GL_INVALID_ENUM),
    EARLY(glIndexMaterialSGI(GL_FRONT, GL_INDEX_SHIFT), GL_INVALID_ENUM),
    EARLY(glCullFace(GL_LEFT), GL_INVALID_ENUM),
    EARLY(glFrontFace(GL_FRONT), GL_INVALID_ENUM),
    EARLY(glShadeModel(GL_FILL), GL_INVALID_ENUM),
    EARLY(glHint(GL_FOG_HINT, NONSENSE), GL_INVALID_ENUM),
    EARLY(glLineWidth(0), GL_INVALID_VALUE),
    EARLY(glPointSize(-1), GL_INVALID_VALUE),
    EARLY(glPointSize(NAN), GL_INVALID_VALUE),
    EARLY(glFogf(GL_FOG_COLOR, 1), GL_INVALID_ENUM),
    EARLY(glLightf(GL_LIGHT0, GL_POSITION, 1), GL_INVALID_ENUM),
    EARLY(glLightModeli(GL_LIGHT_MODEL_AMBIENT, 1), GL_INVALID_ENUM),
    EARLY(glMaterialf(GL_FRONT, GL_DIFFUSE, 1), GL_INVALID_ENUM),
    EARLY(glMaterialf(GL_FRONT, GL_SHININESS, 200), GL_INVALID_VALUE),
    EARLY(glMateriali(GL_BACK, GL_SHININESS, -1), GL_INVALID_VALUE),
    EARLY(glMaterialfv(GL_LEFT, GL_DIFFUSE, FLOATS), GL_INVALID_ENUM),
    EARLY(glMaterialfv(GL_FRONT, GL_POSITION, FLOATS), GL_INVALID_ENUM),
    EARLY(glCullParameterdvSGI(NONSENSE, nullptr), GL_INVALID_ENUM),
    EARLY(glMatrixMode(GL_TEXTURE + 1), GL_INVALID_ENUM),
    EARLY(glIsEnabled(GL_LIGHT7 + 1), GL_INVALID_ENUM),
    LATE(glEnable(GL_CLIP_PLANE5 + 1), GL_INVALID_ENUM),
    LATE(glDisable(GL_MAP1_VERTEX_4 + 1), GL_INVALID_ENUM),
    LATE(glEnableClientState(GL_BLEND), GL_INVALID_ENUM),
    LATE(glDepthFunc(NONSENSE), GL_INVALID_ENUM),
    LATE(glHint(NONSENSE, GL_NICEST), GL_INVALID_ENUM),
    LATE(glPolygonMode(GL_LEFT, GL_LINE), GL_INVALID_ENUM),
    LATE(glPolygonMode(GL_FRONT, GL_FLAT), GL_INVALID_ENUM),
    LATE(glDrawBuffer(GL_RIGHT), GL_INVALID_OPERATION),
    LATE(glDrawBuffer(GL_AUX0), GL_INVALID_OPERATION),
    LATE(glDrawBuffer(GL_AUX3 + 1), GL_INVALID_ENUM),
    LATE(glFogf(GL_FOG_DENSITY, -1), GL_INVALID_VALUE),
    LATE(glFogi(GL_FOG_MODE, GL_NEAREST), GL_INVALID_ENUM),
    LATE(glFogfv(GL_FOG, FLOATS), GL_INVALID_ENUM),
    LATE(glLightfv(GL_LIGHT7 + 1, GL_DIFFUSE, FLOATS), GL_INVALID_ENUM),
    LATE(glLightfv(GL_LIGHT0, GL_EMISSION, FLOATS), GL_INVALID_ENUM),
    LATE(glLightf(GL_LIGHT0, GL_SPOT_EXPONENT, 129), GL_INVALID_VALUE),
    LATE(glLighti(GL_LIGHT0, GL_SPOT_CUTOFF, 91), GL_INVALID_VALUE),
    LATE(glLightf(GL_LIGHT0, GL_LINEAR_ATTENUATION, -1), GL_INVALID_VALUE),
    LATE(glLightModelfv(NONSENSE, FLOATS), GL_INVALID_ENUM),
    LATE(glCullParameterfvSGI(NONSENSE, nullptr), GL_INVALID_ENUM),
    LATE(glViewport(1, 1, -1, 1), GL_INVALID_VALUE),
    LATE(glScissor(1, 1, 1, -1), GL_INVALID_VALUE),
    LATE(glClipPlane(GL_CLIP_PLANE5 + 1, DOUBLES), GL_INVALID_ENUM),
    LATE(glFrustum(0, 1, 0, 1, 0, 1), GL_INVALID_VALUE),
    LATE(glFrustum(0, 1, 0, 1, 2, 2), GL_INVALID_VALUE),
    LATE(glFrustum(0, 1e-60, 0, 1, 1, 2), GL_INVALID_VALUE),
    LATE(glOrtho(1, 1, 0, 1, 0, 1), GL_INVALID_VALUE),
    LATE(glPopMatrix(), GL_STACK_UNDERFLOW),
    LATE(glPopAttrib(), GL_STACK_UNDERFLOW),
    LATE(glPopClientAttrib(), GL_STACK_UNDERFLOW),
    LATE(glClear(GL_COLOR_BUFFER_BIT | 1), GL_INVALID_VALUE),
};

class Commands : public testing::Test {
protected:
    GlWindow window{SETTINGS_WINDOW};
};

TEST_F(Commands, RefusedOnesRecordTheirErrorAndChangeNothing) {
    const auto before = Snapshot();
    // A glFrustum, glOrtho or glPopMatrix that went through would show in this matrix, as
    // modelview is the current matrix mode by default.
    const Values matrix = Get(GL_MODELVIEW_MATRIX);
    for (const Refusal& refusal : REFUSALS) {
        SCOPED_TRACE(refusal.text);
        // Puts a command in the queue, so that there is something to submit. Without it a LATE row
        // could not be told from an EARLY one.
        glRectf(0, 0, 0.1f, 0.1f);
        const unsigned escapes = machine::CallCount(machine::Call::ESCAPE);
        refusal.call();
        EXPECT_EQ(machine::CallCount(machine::Call::ESCAPE) > escapes, refusal.submits);
        EXPECT_EQ(glGetError(), refusal.error);
        EXPECT_TRUE(Snapshot() == before);
        EXPECT_EQ(Get(GL_MODELVIEW_MATRIX), matrix);
    }
}

TEST_F(Commands, OnlyVertexAttributesAndMaterialsChangeInsideAPrimitive) {
    // Each setting is tried once and so still has its initial value when its command is refused.
    // The error is asked for after glEnd, because glGetError gives no answer inside a primitive.
    for (const Setting& setting : AllSettings()) {
        glBegin(GL_POINTS);
        setting.set(setting.other);
        glEnd();
        const bool allowed = setting.allowedInPrimitive;
        EXPECT_EQ(glGetError(), GLenum(allowed ? GL_NO_ERROR : GL_INVALID_OPERATION))
            << setting.name;
        EXPECT_PRED2(Near, setting.get(), allowed ? setting.other : setting.initial)
            << setting.name;
    }
}

TEST_F(Commands, TheFirstErrorWins) {
    // Records GL_INVALID_VALUE. The GL_INVALID_ENUM of the next line is dropped, since an error is
    // already waiting. Inside the primitive glGetError returns no error and clears nothing; after
    // glEnd the first error comes out once.
    glLineWidth(0);
    glEnable(NONSENSE);
    glBegin(GL_POINTS);
    EXPECT_EQ(glGetError(), GLenum(GL_NO_ERROR));
    glEnd();
    EXPECT_EQ(glGetError(), GLenum(GL_INVALID_VALUE));
    EXPECT_EQ(glGetError(), GLenum(GL_NO_ERROR));
}

TEST_F(Commands, ArgumentsAreClampedOrMasked) {
    // The rows run in order in one context, and the one with an empty body reads the mask its
    // predecessor set: 0x1234 & 0xFF = 0x34. Stencil references are clamped, so 0x1234 becomes
    // 255, while the masks and the clear value keep their low 8 bits. 258.53 as a clear index
    // loses 256 and is stored as 2.5. The depth range is clamped end by end, giving 1 to 0 without
    // sorting. -0.0 counts as zero, though REFUSALS has a fog density of -1 turned down.
    const struct {
        void (*call)();
        GLenum name;
        Values stored;
    } cases[] = {
        {[] { glAlphaFunc(GL_LESS, 2); }, GL_ALPHA_TEST_REF, {1}},
        {[] { glClearColor(-1, 0.5f, 2, NAN); }, GL_COLOR_CLEAR_VALUE, {0, 0.5, 1, 0}},
        {[] { glClearAccum(-2, -0.5f, 2, 0); }, GL_ACCUM_CLEAR_VALUE, {-1, -0.5, 1, 0}},
        {[] { glClearDepth(-3); }, GL_DEPTH_CLEAR_VALUE, {0}},
        {[] { glClearIndex(258.53f); }, GL_INDEX_CLEAR_VALUE, {2.5}},
        {[] { glClearStencil(0x1234); }, GL_STENCIL_CLEAR_VALUE, {0x34}},
        {[] { glStencilFunc(GL_LESS, 0x1234, 0x1234); }, GL_STENCIL_REF, {255}},
        {[] { glStencilFunc(GL_LESS, -1, 0x1234); }, GL_STENCIL_REF, {0}},
        {[] {}, GL_STENCIL_VALUE_MASK, {0x34}},
        {[] { glStencilMask(~1u); }, GL_STENCIL_WRITEMASK, {254}},
        {[] { glLineStipple(0, 1); }, GL_LINE_STIPPLE_REPEAT, {1}},
        {[] { glLineStipple(1000, 1); }, GL_LINE_STIPPLE_REPEAT, {256}},
        {[] { glDepthRange(2, -1); }, GL_DEPTH_RANGE, {1, 0}},
        {[] { glViewport(0, 0, 5000, INT_MAX); }, GL_VIEWPORT, {0, 0, 2048, 2048}},
        {[] { glLightModelf(GL_LIGHT_MODEL_TWO_SIDE, -0.0f); }, GL_LIGHT_MODEL_TWO_SIDE, {0}},
        {[] { glFogf(GL_FOG_DENSITY, -0.0f); }, GL_FOG_DENSITY, {0}},
    };
    for (const auto& [call, name, stored] : cases) {
        call();
        EXPECT_EQ(Get(name), stored) << std::hex << name;
    }
    EXPECT_EQ(glGetError(), GLenum(GL_NO_ERROR));
}

TEST_F(Commands, NegativeIntegerColorsAreNegative) {
    // GL maps an integer c to (2c + 1) / (2^32 - 1), so -1 comes out just below 0, INT_MIN as -1
    // and INT_MAX as 1. Read as unsigned, -1 would become 1.
    const GLint color[] = {-1, INT_MIN, INT_MAX, -(1 << 30)};
    const Values exact = {0, -1, 1, -0.5};
    GLfloat got[4];
    glLightiv(GL_LIGHT1, GL_DIFFUSE, color);
    glGetLightfv(GL_LIGHT1, GL_DIFFUSE, got);
    EXPECT_PRED2(Near, Values(got, got + 4), exact);
    for (const GLenum pname : {GL_EMISSION, GL_SPECULAR}) {
        glMaterialiv(GL_FRONT_AND_BACK, pname, color);
        glGetMaterialfv(GL_BACK, pname, got);
        EXPECT_PRED2(Near, Values(got, got + 4), exact);
    }
    glLightModeliv(GL_LIGHT_MODEL_AMBIENT, color);
    EXPECT_PRED2(Near, Get(GL_LIGHT_MODEL_AMBIENT), exact);
    glFogiv(GL_FOG_COLOR, color);
    // The fog colour is clamped to 0 to 1, so its negative parts end at 0; the light and material
    // colours above keep their sign.
    EXPECT_PRED2(Near, Get(GL_FOG_COLOR), (Values{0, 0, 1, 0}));
}

TEST_F(Commands, WidthsAreLimitedAndStepped) {
    // Given 1.53, the smooth line width goes up to 1.625, the smooth point size to 1.5, and the
    // aliased width rounds to 2; 1.49 yields 1.5, 1.5 and 1. The smooth sizes stay within 0.5 and
    // 10, while the aliased width runs from 1 to 4096.
    const struct {
        float given, line, point;
        int aliased;
    } cases[] = {{0.3f, 0.5f, 0.5f, 1},    {1, 1, 1, 1},     {1.49f, 1.5f, 1.5f, 1},
                 {1.53f, 1.625f, 1.5f, 2}, {20, 10, 10, 20}, {INFINITY, 10, 10, 4096}};
    const kestrel::AttribState& state = kestrel::CurrentContext()->state;
    for (const auto& width : cases) {
        glLineWidth(width.given);
        glPointSize(width.given);
        EXPECT_EQ(state.line.width.smooth, width.line) << width.given;
        EXPECT_EQ(state.point.size.smooth, width.point) << width.given;
        EXPECT_EQ(state.line.width.aliased, width.aliased) << width.given;
    }
}

TEST_F(Commands, ColorMaterialTakesTheCurrentColorAtOnceAndIsSaved) {
    const auto red = [](GLenum face, GLenum pname) {
        GLfloat color[4];
        glGetMaterialfv(face, pname, color);
        return color[0];
    };
    glColor3f(0.5f, 0, 0);
    // Enabling copies the colour 0.5 into the material at once. GL_LIGHTING_BIT saves the
    // materials, so its pop brings back the default 0.8; GL_ENABLE_BIT saves only the switch, so
    // 0.5 stays. Either pop turns tracking off again, which is why 0.25 never shows up.
    for (const GLbitfield group : {GL_LIGHTING_BIT, GL_ENABLE_BIT}) {
        glPushAttrib(group);
        glEnable(GL_COLOR_MATERIAL);
        EXPECT_EQ(red(GL_BACK, GL_DIFFUSE), 0.5f);
        glPopAttrib();
        glColor3f(0.25f, 0, 0);
        EXPECT_EQ(red(GL_BACK, GL_DIFFUSE), group == GL_LIGHTING_BIT ? 0.8f : 0.5f);
        glColor3f(0.5f, 0, 0);
    }
    glEnable(GL_COLOR_MATERIAL);
    glColorMaterial(GL_FRONT, GL_SPECULAR);
    const GLfloat ignored[] = {1, 1, 1, 1};
    // While a material property follows the colour, setting it directly has no effect. The back
    // face is not tracked for GL_SPECULAR and keeps its 0.
    glMaterialfv(GL_FRONT, GL_SPECULAR, ignored);
    EXPECT_EQ(red(GL_FRONT, GL_SPECULAR), 0.5f);
    EXPECT_EQ(red(GL_BACK, GL_SPECULAR), 0);
}

TEST(SingleBuffer, HasNoBackBufferToName) {
    GlWindow window;
    EXPECT_EQ(Get(GL_DRAW_BUFFER), Values{GL_FRONT});
    EXPECT_EQ(Get(GL_READ_BUFFER), Values{GL_FRONT});
    glDrawBuffer(GL_BACK);
    EXPECT_EQ(glGetError(), GLenum(GL_INVALID_OPERATION));
    // GL_BACK alone names no existing buffer and is refused. Together with the front it is
    // accepted, and the clear fills the front buffer.
    glDrawBuffer(GL_FRONT_AND_BACK);
    ClearTo(RED);
    EXPECT_EQ(window.Screen().Count(RED), 64 * 64);
}

TEST_F(Commands, ClearReachesTheChosenBuffersInRenderModeOnly) {
    const auto expect = [&](Rgba front, Rgba back) {
        glReadBuffer(GL_FRONT);
        EXPECT_EQ(window.ReadPixel(3, 3), front);
        glReadBuffer(GL_BACK);
        EXPECT_EQ(window.ReadPixel(3, 3), back);
    };
    // The rows build on each other: `front` and `back` include what earlier clears left in a
    // buffer that the row does not draw to. GL_NONE thus leaves BLUE and GREEN.
    const struct {
        GLenum buffer;
        Rgba color, front, back;
    } steps[] = {{GL_FRONT_AND_BACK, RED, RED, RED},
                 {GL_BACK_LEFT, GREEN, RED, GREEN},
                 {GL_FRONT_LEFT, BLUE, BLUE, GREEN},
                 {GL_NONE, WHITE, BLUE, GREEN}};
    for (const auto& step : steps) {
        glDrawBuffer(step.buffer);
        ClearTo(step.color, GL_COLOR_BUFFER_BIT | GL_ACCUM_BUFFER_BIT);
        expect(step.front, step.back);
    }

    GLuint hits[4];
    // The last row left GL_NONE, under which a clear would write nothing in any mode and prove
    // nothing about selection.
    glDrawBuffer(GL_BACK);
    glSelectBuffer(4, hits);
    glRenderMode(GL_SELECT);
    ClearTo(WHITE);
    glRenderMode(GL_RENDER);
    expect(BLUE, GREEN);
}

TEST_F(Commands, ScissorBoxIsCutToTheWindow) {
    // {-4, -2, 5, 3} covers x from -4 to 0 and y from -2 to 0, so only pixel (0, 0) is left. With
    // INT_MAX as the width, x + width passes the range of an int, or is just -1 if x is INT_MIN,
    // so the cut must not rely on a sum that overflows.
    const struct {
        GLint x, y, width, height;
        int pixels;
    } cases[] = {{4, 2, 5, 3, 15},
                 {-4, -2, 5, 3, 1},
                 {-10, 0, 5, 32, 0},
                 {3, 3, 0, 9, 0},
                 {46, 29, INT_MAX, INT_MAX, 6},
                 {INT_MAX, 0, INT_MAX, 9, 0},
                 {INT_MIN, INT_MIN, INT_MAX, INT_MAX, 0}};
    for (const auto& box : cases) {
        // Clearing obeys the scissor box too, so the test must be off for the black to reach the
        // whole window.
        glDisable(GL_SCISSOR_TEST);
        ClearTo(BLACK);
        glEnable(GL_SCISSOR_TEST);
        glScissor(box.x, box.y, box.width, box.height);
        ClearTo(RED);
        const Image cleared = window.Read();
        EXPECT_EQ(cleared.Count(RED), box.pixels) << box.x;
        if (box.pixels) {
            EXPECT_EQ(cleared.At(std::max(box.x, 0), std::max(box.y, 0)), RED) << box.x;
        }
        // Drawing has to obey the same box as clearing. The rectangle spans the default view
        // volume in the default white.
        glRectf(-1, -1, 1, 1);
        EXPECT_EQ(window.Read().Count(WHITE), box.pixels) << box.x;
    }
}

}  // namespace
}  // namespace test
