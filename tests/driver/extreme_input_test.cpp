// Degenerate and extreme input under the control words that applications keep: whatever the
// arithmetic meets (w = 0, NaN, infinities, singular matrices, the eye plane, huge values), no call
// raises an exception, and each hands the caller's word back with nothing pending.
#include <gtest/gtest.h>

#include <bit>
#include <cmath>
#include <functional>
#include <limits>
#include <tuple>
#include <type_traits>
#include <vector>

#include "support/float_mode.h"
#include "support/gl_window.h"

namespace test {
namespace {

// Puts extreme numbers through OpenGL while the control word would turn floating-point exceptions
// into traps. The first test crosses tables of vertices, states, submission paths and primitive
// modes; the second runs a table of other commands on two fresh windows, the second time with the
// stencil test on. Isolated wraps a case in pushes and pops, so matrices and attributes that one
// case spoils do not reach the next. Two further tests give signalling NaNs and denormals to the
// per-vertex commands and to commands whose parameters are all numbers. The cases judge the
// control word and exceptions, not the picture.
constexpr float INF = std::numeric_limits<float>::infinity();
constexpr float QNAN = std::numeric_limits<float>::quiet_NaN();
// Finite, but close to the float maximum of about 3.4e38: LARGE * 4 and LARGE * LARGE both
// overflow to infinity, so one scaling or squaring step is enough to raise an overflow.
constexpr float LARGE = 1e38f;
// The exponent bits are all ones and the top mantissa bit is clear while a lower one is set, which
// makes the NaN signalling. Using it in arithmetic, or loading it as a float on the x87, raises
// the invalid exception, where QNAN passes quietly.
const float SIGNALLING_NAN = std::bit_cast<float>(0x7F800001u);
// A zero exponent field with mantissa 16 gives 16 * 2^-149 = 2^-145, far below the smallest normal
// float, 2^-126.
const float DENORMAL = std::bit_cast<float>(0x00000010u);

// Every set must hold at least three positions, because Arrays draws with the fixed indices 2, 1,
// 0.
struct Vertices {
    const char* name;
    bool frustum;  // in a perspective view whose eye plane the vertices may touch
    std::vector<std::array<float, 4>> positions;
};

// With `frustum` false the projection is the identity, so the given w is the clip w. With it true,
// clip w is -z: the vertex at z = 0 gets w = 0, the one at z = 2 gets w = -2 behind the eye, and
// the one at z = -3 gets w = 3. In the huge set, w = 1e-38 is itself a denormal and turns y = -1
// into about -1e38 after the division.
const Vertices VERTEX_SETS[] = {
    {"one vertex at w = 0", false, {{0, 0, 0, 0}, {0.5f, 0, 0, 1}, {0, 0.5f, 0, 1}}},
    {"all at w = 0", false, {{1, 0, 0, 0}, {0, 1, 0, 0}, {0, 0, 1, 0}}},
    {"negative w", false, {{0, 0, 0, -1}, {0.5f, 0, 0, 1}, {0, 0.5f, 0, -0.5f}}},
    {"NaN", false, {{QNAN, 0, 0, 1}, {0.5f, QNAN, 0, 1}, {0, 0.5f, 0, QNAN}}},
    {"infinite", false, {{INF, 0, 0, 1}, {0.5f, -INF, 0, 1}, {0, 0.5f, INF, 1}}},
    {"huge", false, {{LARGE, LARGE, 0, 1}, {-LARGE, 0, LARGE, 1}, {0, -1, 0, 1e-38f}}},
    {"zero area", false, {{0.25f, 0.25f, 0, 1}, {0.25f, 0.25f, 0, 1}, {0.25f, 0.25f, 0, 1}}},
    {"on the eye plane", true, {{-1, -1, -2, 1}, {1, -1, 0, 1}, {0, 1, -2, 1}}},
    {"across the eye plane", true, {{-1, -1, -3, 1}, {1, 0, 2, 1}, {0, 1, 0, 1}}},
};

// The state that the vertices meet: each computes something more from them.
const std::pair<const char*, std::function<void()>> STATES[] = {
    {"plain", [] {}},
    {"lit, normalized",
     [] {
         const GLfloat position[] = {1, 2, 3, 1};
         glLightfv(GL_LIGHT0, GL_POSITION, position);
         // A cutoff other than 180 makes the light a spot, and the attenuation adds a distance, so
         // both the direction and the length from vertex to light are needed.
         glLightf(GL_LIGHT0, GL_SPOT_CUTOFF, 45);
         glLightf(GL_LIGHT0, GL_LINEAR_ATTENUATION, 1);
         glMaterialf(GL_FRONT_AND_BACK, GL_SHININESS, 90);
         glEnable(GL_LIGHTING);
         glEnable(GL_LIGHT0);
         glEnable(GL_NORMALIZE);
         // With GL_NORMALIZE on, a normal of length zero makes a plain normalization divide by
         // zero.
         glNormal3f(0, 0, 0);
     }},
    {"eye-linear texture, fog, smooth wide lines",
     [] {
         static const GLubyte texels[4 * 4 * 4] = {255, 0, 0, 255, 0, 255};
         glTexImage2D(GL_TEXTURE_2D, 0, GL_RGBA, 4, 4, 0, GL_RGBA, GL_UNSIGNED_BYTE, texels);
         // Only level 0 is given, and the default minifying filter wants mipmaps. Without this
         // line the texture would be incomplete and GL would draw as if texturing were off.
         glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_MIN_FILTER, GL_LINEAR);
         glEnable(GL_TEXTURE_2D);
         glTexGeni(GL_S, GL_TEXTURE_GEN_MODE, GL_EYE_LINEAR);
         glTexGeni(GL_T, GL_TEXTURE_GEN_MODE, GL_OBJECT_LINEAR);
         glEnable(GL_TEXTURE_GEN_S);
         glEnable(GL_TEXTURE_GEN_T);
         glFogi(GL_FOG_MODE, GL_LINEAR);
         glFogf(GL_FOG_START, 2);
         // Start equals end, so the linear fog factor (end - z) / (end - start) has a zero
         // divisor.
         glFogf(GL_FOG_END, 2);
         glEnable(GL_FOG);
         glEnable(GL_LINE_SMOOTH);
         glEnable(GL_BLEND);
         glLineWidth(3);
         glPointSize(5);
         glEnable(GL_POINT_SMOOTH);
     }},
    {"drawn in software, offset, culled",
     [] {
         glEnable(GL_STENCIL_TEST);
         // GL_ALWAYS lets every fragment pass, so the stencil test changes how the primitives are
         // drawn without hiding them.
         glStencilFunc(GL_ALWAYS, 1, 1);
         glEnable(GL_POLYGON_OFFSET_FILL);
         // The offset is factor * slope + units, with both at 1e38: a slope of 4 already overflows
         // a float before the depth is clamped.
         glPolygonOffset(LARGE, LARGE);
         glEnable(GL_CULL_FACE);
         glCullFace(GL_FRONT);
     }},
};

// Every road by which vertices reach the pipeline.
void Immediate(GLenum mode, const Vertices& set) {
    // The shared core of the list, feedback and selection paths below, which differ in the mode
    // they set around it.
    glBegin(mode);
    for (const auto& p : set.positions) glVertex4fv(p.data());
    glEnd();
}

void Arrays(GLenum mode, const Vertices& set) {
    // Stride 0 means tightly packed, which holds because a vector of four-float arrays is
    // contiguous. GL keeps the pointer, so the set must outlive both draws.
    glVertexPointer(4, GL_FLOAT, 0, set.positions.data());
    glEnableClientState(GL_VERTEX_ARRAY);
    glDrawArrays(mode, 0, GLsizei(set.positions.size()));
    // The reverse of the order just drawn, so a triangle that has an area is submitted once with
    // each winding. Under the culling state one of the two is a back face and survives.
    const GLubyte indices[] = {2, 1, 0};
    glDrawElements(mode, 3, GL_UNSIGNED_BYTE, indices);
    // Client state is not covered by the glPushAttrib in Isolated, so the array must be turned off
    // here or it would stay on for later cases.
    glDisableClientState(GL_VERTEX_ARRAY);
}

void List(GLenum mode, const Vertices& set) {
    const GLuint list = glGenLists(1);
    // The vertices are met twice: once while the list is compiled and executed together, and again
    // when glCallList replays what was stored.
    glNewList(list, GL_COMPILE_AND_EXECUTE);
    Immediate(mode, set);
    glEndList();
    glCallList(list);
    glDeleteLists(list, 1);
}

void Feedback(GLenum mode, const Vertices& set) {
    static GLfloat buffer[4096];
    // The buffer must be named before feedback mode is entered; GL refuses both the change to
    // GL_FEEDBACK without a buffer and a new buffer during it. In RGBA mode this format writes 12
    // floats a vertex: four of position, four of colour, four of texture.
    glFeedbackBuffer(std::size(buffer), GL_4D_COLOR_TEXTURE, buffer);
    glRenderMode(GL_FEEDBACK);
    Immediate(mode, set);
    // Puts an infinity into the feedback stream directly, without a vertex or any transform.
    glPassThrough(INF);
    // The render mode is not part of the attribute stack, so it is put back by hand. The count it
    // returns is ignored: a full buffer yields a negative count, not a GL error.
    glRenderMode(GL_RENDER);
}

void Selection(GLenum mode, const Vertices& set) {
    static GLuint buffer[256];
    glSelectBuffer(std::size(buffer), buffer);
    glRenderMode(GL_SELECT);
    // Name-stack commands are ignored outside selection mode, so they must follow glRenderMode. A
    // hit record stores the least and greatest depth scaled to unsigned integers, which is where a
    // NaN or infinite depth would meet a conversion.
    glInitNames();
    glPushName(7);
    Immediate(mode, set);
    glRenderMode(GL_RENDER);
}

const std::pair<const char*, void (*)(GLenum, const Vertices&)> ROADS[] = {
    {"immediate", Immediate}, {"arrays", Arrays},       {"list", List},
    {"feedback", Feedback},   {"selection", Selection},
};

// Leaves GL_MODELVIEW as the current matrix mode with an identity matrix, whatever mode the state
// before it had chosen.
void SetView(bool frustum) {
    glMatrixMode(GL_PROJECTION);
    glLoadIdentity();
    if (frustum) glFrustum(-1, 1, -1, 1, 1, 10);
    glMatrixMode(GL_MODELVIEW);
    glLoadIdentity();
}

// Runs `calls` with all state put back afterwards, under `word`.
template <class Calls>
testing::AssertionResult Isolated(uint16_t word, Calls&& calls) {
    // The pushes and pops stand outside RunsUnder, so only `calls` is judged under `word`. The
    // callable must leave both matrix stacks and the attribute stack at the depth it found them.
    glPushAttrib(GL_ALL_ATTRIB_BITS);
    glMatrixMode(GL_PROJECTION);
    glPushMatrix();
    glMatrixMode(GL_MODELVIEW);
    glPushMatrix();
    auto result = RunsUnder(word, calls);
    // The mode is chosen again before each pop because `calls` may leave another one current, as
    // the NaN matrix case could by working on GL_TEXTURE. glPopAttrib comes last and so also
    // restores the caller's matrix mode.
    glMatrixMode(GL_PROJECTION);
    glPopMatrix();
    glMatrixMode(GL_MODELVIEW);
    glPopMatrix();
    glPopAttrib();
    return result;
}

TEST(ExtremeInput, EveryRoadAndStateLivesUnderATrappingWord) {
    GlWindow window({.depthBits = 24, .stencilBits = 8});
    glEnable(GL_DEPTH_TEST);
    // 4 states, 9 vertex sets, 5 roads and 4 modes make 720 cases, which is why the failure
    // message names all four.
    for (const auto& [stateName, setState] : STATES)
        for (const Vertices& set : VERTEX_SETS)
            for (const auto& [roadName, road] : ROADS)
                for (GLenum mode : {GL_TRIANGLES, GL_LINE_LOOP, GL_POINTS, GL_POLYGON}) {
                    EXPECT_TRUE(Isolated(TRAPPING_WORD,
                                         [&] {
                                             setState();
                                             SetView(set.frustum);
                                             road(mode, set);
                                             // Inside the measured callable, so that work still
                                             // queued from the draw is carried out under the
                                             // trapping word as well.
                                             glFinish();
                                         }))
                        << stateName << ", " << set.name << ", " << roadName << ", mode " << mode;
                }
    // Asked once for all cases: unlike the commands in the next test, none of these may be an
    // error to GL, however odd the coordinates. A failure here does not say which case caused it.
    EXPECT_EQ(glGetError(), GLenum(GL_NO_ERROR));
}

// What does not come through vertices: matrices, the raster position, pixels, evaluators, state
// and queries.
const std::pair<const char*, std::function<void()>> COMMANDS[] = {
    {"singular modelview, lit and normalized",
     [] {
         glEnable(GL_LIGHTING);
         glEnable(GL_LIGHT0);
         glEnable(GL_NORMALIZE);
         // An all-zero modelview has determinant 0, so the inverse that carries normals to eye
         // space does not exist, and every vertex lands on the zero vector with w = 0.
         const GLfloat zero[16] = {};
         glLoadMatrixf(zero);
         glBegin(GL_TRIANGLES);
         glNormal3f(0, 0, 1);
         glVertex3f(0, 0, 0), glVertex3f(1, 0, 0), glVertex3f(0, 1, 0);
         glEnd();
         glScalef(0, 0, 0);
         glRotatef(QNAN, 1, 0, 0);
         // An axis of length zero cannot be normalized: x / length is 0 / 0.
         glRotatef(LARGE, 0, 0, 0);
         const GLfloat position[] = {1, 1, 1, 0};
         // Set after the rotations on purpose of order: position and spot direction are
         // transformed by the modelview in force at this call, here one that has taken a NaN
         // angle.
         glLightfv(GL_LIGHT0, GL_POSITION, position);
         glLightfv(GL_LIGHT0, GL_SPOT_DIRECTION, position);
         glRectf(0, 0, 1, 1);
     }},
    {"NaN and infinite matrices",
     [] {
         const GLfloat nan[16] = {QNAN, QNAN, QNAN, QNAN, QNAN, QNAN, QNAN, QNAN,
                                  QNAN, QNAN, QNAN, QNAN, QNAN, QNAN, QNAN, QNAN};
         glMatrixMode(GL_TEXTURE);
         glLoadMatrixf(nan);
         glMatrixMode(GL_PROJECTION);
         // The width 2e38 still fits a float, but the scale 2 / 2e38 = 1e-38 is below the smallest
         // normal float, so storing it as one underflows.
         glOrtho(-LARGE, LARGE, -1, 1, -1, 1);
         glMatrixMode(GL_MODELVIEW);
         glLoadMatrixf(nan);
         glEnable(GL_LIGHTING);
         glEnable(GL_LIGHT0);
         glTexCoord2f(1, 1);
         glRectf(0, 0, 1, 1);
         glTranslatef(INF, -INF, 0);
         glMultMatrixf(nan);
     }},
    {"raster position at w = 0, NaN and on the eye plane",
     [] {
         const GLubyte bits[8 * 4] = {0xFF, 0, 0, 0, 0x81};  // rows 4-byte aligned
         glRasterPos4f(1, 1, 0, 0);
         // A bitmap also moves the raster position by its fourth and fifth arguments after
         // drawing, here by an infinity and a NaN. GL ignores the whole call while the raster
         // position is invalid.
         glBitmap(8, 8, 0, 0, INF, QNAN, bits);
         glRasterPos3f(QNAN, 0, 0);
         glBitmap(8, 8, LARGE, 0, 1, 1, bits);
         SetView(true);
         // In the frustum the origin is the eye itself, so clip w = -z = 0.
         glRasterPos3f(0, 0, 0);
         glRasterPos4f(LARGE, LARGE, LARGE, 1e-38f);
         glEnable(GL_TEXTURE_GEN_S);
         glTexGeni(GL_S, GL_TEXTURE_GEN_MODE, GL_EYE_LINEAR);
         glEnable(GL_LIGHTING);
         glEnable(GL_FOG);
         glRasterPos4f(1, 1, 0, 0);
         GLfloat position[4];
         glGetFloatv(GL_CURRENT_RASTER_POSITION, position);
         GLint window[4];
         // Asks for the float position as integers, so values beyond the range of an int, or NaN,
         // would reach a float-to-integer conversion.
         glGetIntegerv(GL_CURRENT_RASTER_POSITION, window);
         glGetIntegerv(GL_CURRENT_RASTER_TEXTURE_COORDS, window);
     }},
    {"pixel rectangles, zoomed and scaled",
     [] {
         static GLfloat floats[8 * 8 * 4];
         // Three values over four channels: pixel 0 gets LARGE, NaN, -INF, LARGE and pixel 1
         // starts with NaN, so each channel meets all three. The array is static and overwritten
         // by the reads below, hence refilled on each run.
         for (size_t i = 0; i < std::size(floats); i++)
             floats[i] = i % 3 == 0 ? LARGE : i % 3 == 1 ? QNAN : -INF;
         glRasterPos2f(-0.5f, -0.5f);
         // Zoom by nothing, by so much that 8 pixels span 8e38 and overflow a float, and mirrored
         // in x with rows almost flat.
         for (auto [zx, zy] : {std::pair{0.0f, 0.0f}, {LARGE, 1.0f}, {-3.0f, 1e-30f}}) {
             glPixelZoom(zx, zy);
             glDrawPixels(8, 8, GL_RGBA, GL_FLOAT, floats);
             glDrawPixels(8, 8, GL_DEPTH_COMPONENT, GL_FLOAT, floats);
             glCopyPixels(0, 0, 8, 8, GL_COLOR);
         }
         // Back to one-to-one, so what follows exercises the transfer arithmetic rather than the
         // zoom.
         glPixelZoom(1, 1);
         glPixelTransferf(GL_RED_SCALE, LARGE);
         glPixelTransferf(GL_GREEN_BIAS, QNAN);
         glPixelTransferf(GL_DEPTH_SCALE, INF);
         // Four entries, since GL wants a power of two for the index map. With colour mapping on,
         // a component is clamped to 0..1 and scaled by size - 1, so a red of 1 picks entry 3, the
         // 0.5f.
         const GLfloat map[] = {LARGE, QNAN, -INF, 0.5f};
         glPixelMapfv(GL_PIXEL_MAP_R_TO_R, 4, map);
         glPixelMapfv(GL_PIXEL_MAP_I_TO_I, 4, map);
         glPixelTransferi(GL_MAP_COLOR, GL_TRUE);
         glDrawPixels(8, 8, GL_RGBA, GL_FLOAT, floats);
         glDrawPixels(8, 8, GL_DEPTH_COMPONENT, GL_FLOAT, floats);
         glReadPixels(0, 0, 8, 8, GL_RGBA, GL_FLOAT, floats);
         glReadPixels(0, 0, 8, 8, GL_DEPTH_COMPONENT, GL_FLOAT, floats);
         static GLubyte bytes[8 * 8 * 4];
         glReadPixels(0, 0, 8, 8, GL_RGBA, GL_UNSIGNED_BYTE, bytes);
         // `floats` now holds what was read back: depths in its first 64 values and colours in the
         // rest. The transfer scales, biases and maps set above still apply to this upload.
         glTexImage2D(GL_TEXTURE_2D, 0, GL_RGBA, 8, 8, 0, GL_RGBA, GL_FLOAT, floats);
         glCopyTexImage2D(GL_TEXTURE_2D, 0, GL_RGB, 0, 0, 8, 8, 0);
     }},
    {"textures at huge and NaN coordinates",
     [] {
         static const GLubyte texels[8 * 8 * 4] = {255, 0, 0, 255, 0, 255};
         glTexImage2D(GL_TEXTURE_2D, 0, GL_RGBA, 8, 8, 0, GL_RGBA, GL_UNSIGNED_BYTE, texels);
         glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_MIN_FILTER, GL_LINEAR_MIPMAP_LINEAR);
         glTexParameterf(GL_TEXTURE_2D, GL_TEXTURE_PRIORITY, QNAN);
         glEnable(GL_TEXTURE_2D);
         glEnable(GL_STENCIL_TEST);
         for (float s : {LARGE, QNAN, -INF}) {
             glBegin(GL_TRIANGLES);
             glTexCoord4f(s, -s, 0, 1);
             glVertex2f(-1, -1);
             // Here q carries the extreme value, so the division by q meets a huge number, a NaN
             // or an infinity.
             glTexCoord4f(0, 1, 0, s);
             glVertex2f(1, -1);
             glTexCoord2f(s, s);
             glVertex2f(0, 1);
             glEnd();
         }
     }},
    {"colours, fog and state of extreme values",
     [] {
         glColor4f(LARGE, QNAN, -INF, INF);
         glIndexf(QNAN);
         // GL_EXP2 squares density * distance: at distance 1 that is 1e76, past the float range,
         // before the exponential brings it to zero.
         glFogf(GL_FOG_DENSITY, LARGE);
         glFogi(GL_FOG_MODE, GL_EXP2);
         glEnable(GL_FOG);
         glDepthRange(QNAN, LARGE);
         glClearColor(QNAN, LARGE, -INF, 1);
         glClearDepth(LARGE);
         glClear(GL_COLOR_BUFFER_BIT | GL_DEPTH_BUFFER_BIT);
         glLineWidth(LARGE);
         glPointSize(QNAN);
         glAlphaFunc(GL_LESS, QNAN);
         glEnable(GL_ALPHA_TEST);
         glRectf(-1, -1, 1, 1);
         glBegin(GL_LINES);
         // Both ends coincide, so the line has no direction: dividing by its length would be 0 /
         // 0.
         glVertex2f(0, 0), glVertex2f(0, 0);
         glEnd();
         // GL reduces a viewport larger than GL_MAX_VIEWPORT_DIMS without reporting an error.
         glViewport(0, 0, 1 << 30, 1 << 30);
         glRectf(-1, -1, 1, 1);
         const GLfloat huge[] = {LARGE, QNAN, INF, -LARGE};
         glMaterialfv(GL_FRONT, GL_AMBIENT_AND_DIFFUSE, huge);
         glMaterialf(GL_FRONT, GL_SHININESS, QNAN);
         glLightModelfv(GL_LIGHT_MODEL_AMBIENT, huge);
         // Outside the accepted 0 to 128, so GL answers with GL_INVALID_VALUE and keeps the old
         // exponent. The test that runs this table therefore clears errors instead of expecting
         // none.
         glLightf(GL_LIGHT0, GL_SPOT_EXPONENT, LARGE);
         glEnable(GL_LIGHTING);
         glEnable(GL_LIGHT0);
         glRectf(-1, -1, 1, 1);
     }},
    {"evaluators of huge and NaN points",
     [] {
         const GLfloat points[] = {LARGE, LARGE, 0, -LARGE, QNAN, 0, INF, 0, 0, 0, 0, 0};
         glMap1f(GL_MAP1_VERTEX_3, 0, 1, 3, 4, points);
         glEnable(GL_MAP1_VERTEX_3);
         glMapGrid1f(7, 0, 1);
         glEvalMesh1(GL_LINE, 0, 7);
         glEvalCoord1f(QNAN);
         // Both ends of the grid are 1, so its step is 0 / 3 = 0 and all four mesh points evaluate
         // at the same place.
         glMapGrid1f(3, 1, 1);
         glEvalMesh1(GL_POINT, 0, 3);
         // The same 12 floats serve as a 2 by 2 patch: point (u, v) starts at 3u + 6v, so the last
         // one takes elements 9 to 11.
         glMap2f(GL_MAP2_VERTEX_3, 0, 1, 3, 2, 0, 1, 6, 2, points);
         glEnable(GL_MAP2_VERTEX_3);
         // Makes the evaluator derive normals from the cross product of the two partial
         // derivatives, multiplying values that are already huge.
         glEnable(GL_AUTO_NORMAL);
         glEnable(GL_LIGHTING);
         glMapGrid2f(4, 0, 1, 4, 0, 1);
         glEvalMesh2(GL_FILL, 0, 4, 0, 4);
         glEvalCoord2f(INF, 0.5f);
     }},
    {"queries of extreme values",
     [] {
         glColor4f(LARGE, QNAN, -INF, 1);
         glNormal3f(QNAN, INF, -LARGE);
         glTexCoord4f(LARGE, QNAN, -INF, 0);
         const GLfloat huge[] = {LARGE, QNAN, INF, -LARGE};
         glLightfv(GL_LIGHT1, GL_POSITION, huge);
         glLightfv(GL_LIGHT1, GL_DIFFUSE, huge);
         glMaterialfv(GL_FRONT, GL_EMISSION, huge);
         glFogfv(GL_FOG_COLOR, huge);
         glTexGenfv(GL_S, GL_OBJECT_PLANE, huge);
         glTexEnvfv(GL_TEXTURE_ENV, GL_TEXTURE_ENV_COLOR, huge);
         glClearColor(QNAN, LARGE, -INF, 1);
         // Finite as doubles but beyond any float, so narrowing them overflows.
         const GLdouble plane[] = {1e300, -1e300, 0, 0};
         glClipPlane(GL_CLIP_PLANE0, plane);
         glEnable(GL_CLIP_PLANE0);
         glRectf(0, 0, 1, 1);
         const GLfloat nan[16] = {QNAN, INF, LARGE, -LARGE};
         glLoadMatrixf(nan);
         // Sixteen elements, because the modelview matrix is the longest answer written here; the
         // map coefficients below need 2 points * 3 = 6.
         GLint integers[16];
         GLboolean booleans[16];
         GLdouble doubles[16];
         for (GLenum name : {GL_CURRENT_COLOR, GL_CURRENT_NORMAL, GL_CURRENT_TEXTURE_COORDS,
                             GL_MODELVIEW_MATRIX, GL_COLOR_CLEAR_VALUE, GL_FOG_COLOR,
                             GL_CURRENT_RASTER_COLOR, GL_DEPTH_RANGE, GL_LINE_WIDTH}) {
             // For colours and normals GL maps 1.0 to the largest integer, so the conversion
             // multiplies before it rounds, while matrices and line width are simply rounded. Each
             // name goes through all three result types.
             glGetIntegerv(name, integers);
             glGetBooleanv(name, booleans);
             glGetDoublev(name, doubles);
         }
         glGetLightiv(GL_LIGHT1, GL_POSITION, integers);
         glGetLightiv(GL_LIGHT1, GL_DIFFUSE, integers);
         glGetMaterialiv(GL_FRONT, GL_EMISSION, integers);
         glGetTexGeniv(GL_S, GL_OBJECT_PLANE, integers);
         glGetTexEnviv(GL_TEXTURE_ENV, GL_TEXTURE_ENV_COLOR, integers);
         glGetClipPlane(GL_CLIP_PLANE0, doubles);
         const GLfloat points[] = {LARGE, QNAN, INF, 0, 0, 0};
         glMap1f(GL_MAP1_VERTEX_3, 0, 1, 3, 2, points);
         glGetMapiv(GL_MAP1_VERTEX_3, GL_COEFF, integers);
         glGetMapiv(GL_MAP1_VERTEX_3, GL_DOMAIN, integers);
     }},
};

TEST(ExtremeInput, OtherCommandsLiveUnderATrappingWord) {
    for (bool software : {false, true}) {
        // A new window for each pass, so texture images, evaluator maps and other things that the
        // attribute stack does not hold start afresh.
        GlWindow window({.depthBits = 24, .stencilBits = 8});
        glEnable(GL_DEPTH_TEST);
        // Set outside Isolated, so it is part of the state restored after each command and stays
        // on for the whole second pass.
        if (software) glEnable(GL_STENCIL_TEST);
        for (const auto& [name, calls] : COMMANDS)
            EXPECT_TRUE(Isolated(TRAPPING_WORD,
                                 [&] {
                                     calls();
                                     glFinish();
                                 }))
                << name << (software ? ", in software" : ", on the chip");
        while (glGetError()) {
        }
    }
}

// The per-vertex commands copy what they are given, so even a word that unmasks every exception
// meets none of theirs: signalling NaNs, denormals, huge values; in a batch that fills, in a
// list, and with a colour that feeds the material.
TEST(ExtremeInput, PerVertexCommandsTakeAnyFloatUnderAnyWord) {
    GlWindow window({.depthBits = 16});
    glEnable(GL_DEPTH_TEST);
    // Neighbouring values are paired below: i = 0 takes the signalling NaN with the denormal, i =
    // 5 takes 0.5 and wraps round to the NaN.
    const float values[] = {SIGNALLING_NAN, DENORMAL, -DENORMAL, LARGE, -INF, 0.5f};
    const auto vertices = [&](int count) {
        glBegin(GL_TRIANGLE_STRIP);
        for (int i = 0; i < count; i++) {
            const float a = values[i % std::size(values)], b = values[(i + 1) % std::size(values)];
            glColor4ub(GLubyte(i), 255, 0, 128);
            glColor3ub(0, GLubyte(i), 9);
            const GLubyte color[] = {1, 2, 3, 4};
            glColor4ubv(color);
            glColor3ubv(color);
            glEdgeFlag(i % 2);
            const GLboolean flag = GL_TRUE;
            glEdgeFlagv(&flag);
            glNormal3f(a, b, a);
            const GLfloat normal[] = {b, a, 1};
            glNormal3fv(normal);
            glTexCoord1f(a);
            glTexCoord2f(a, b);
            glTexCoord3f(b, a, b);
            glTexCoord4f(a, b, a, b);
            const GLfloat coords[] = {a, b, a, b};
            glTexCoord1fv(coords);
            glTexCoord2fv(coords);
            glTexCoord3fv(coords);
            glTexCoord4fv(coords);
            // One of the four forms runs for each i, then the two below, so each step gives three
            // vertices and vertices(300) sends 900.
            if (i % 4 == 0) glVertex2f(a, b);
            if (i % 4 == 1) glVertex3f(b, a, b);
            if (i % 4 == 2) glVertex4f(a, b, a, b);
            if (i % 4 == 3) glVertex3fv(coords);
            glVertex2fv(coords);
            glVertex4fv(coords);
        }
        glEnd();
    };
    // Each adds attributes that every vertex copies from the current ones.
    const std::function<void()> states[] = {
        [] {},
        [] {
            glColorMaterial(GL_FRONT_AND_BACK, GL_AMBIENT_AND_DIFFUSE);
            glEnable(GL_COLOR_MATERIAL);
            glEnable(GL_LIGHTING);
            glEnable(GL_LIGHT0);
        },
        [] {
            // One texel is a complete set of mipmaps by itself, so the default minifying filter
            // works without being changed.
            const GLubyte texel[4] = {255, 128, 0, 255};
            glTexImage2D(GL_TEXTURE_2D, 0, GL_RGBA, 1, 1, 0, GL_RGBA, GL_UNSIGNED_BYTE, texel);
            glEnable(GL_TEXTURE_2D);
        },
    };
    for (const auto& addState : states) {
        // Nothing is popped between rounds, so the states add up: the textured round is still lit
        // with the colour feeding the material. It runs outside RunsUnder, which leaves the
        // per-vertex commands to be judged.
        addState();
        EXPECT_TRUE(RunsUnder(UNMASKED_WORD, [&] { vertices(300); })) << "immediate";
        EXPECT_TRUE(RunsUnder(UNMASKED_WORD, [&] {
            // List 1 is only recorded and runs later through glCallList; list 2 runs while it is
            // recorded. The fixed names are replaced in the next round.
            glNewList(1, GL_COMPILE);
            vertices(100);
            glEndList();
            glNewList(2, GL_COMPILE_AND_EXECUTE);
            vertices(100);
            glEndList();
            glCallList(1);
            glFinish();
        })) << "in lists";
    }
    EXPECT_EQ(glGetError(), GLenum(GL_NO_ERROR));

    // In colour-index mode each vertex copies the current index, which another command gave.
    for (const float index : {DENORMAL, SIGNALLING_NAN}) {
        GlBitmap indexed({.width = 16, .height = 16, .colorBits = 8});
        // Given before the unmasked word is in place, so what is judged is the copying of the
        // index into vertices, not this command.
        glIndexf(index);
        EXPECT_TRUE(RunsUnder(UNMASKED_WORD, [&] { vertices(20); })) << "colour index";
        EXPECT_EQ(glGetError(), GLenum(GL_NO_ERROR));
    }
}

// The application's own value of a parameter: a signalling NaN wherever it is a real number.
template <class T>
T SignallingOrZero() {
    // For a double the same rule holds: exponent all ones, top mantissa bit clear, the next one
    // set. Enumerations, integers and booleans become zero.
    if constexpr (std::is_same_v<T, float>)
        return SIGNALLING_NAN;
    else if constexpr (std::is_same_v<T, double>)
        return std::bit_cast<double>(0x7FF4000000000000ull);
    else
        return T();
}

// Only commands whose parameters are all numbers: zero, or a NaN, is a valid value for none of
// their pointers.
template <class Result, class... Args>
void CallWithSignallingNans(const char* name, Result(APIENTRY* procedure)(Args...)) {
    // One pointer parameter is enough to exclude a command, and at least one real parameter is
    // required. A command without parameters is skipped too, as the fold over || is false for an
    // empty pack.
    if constexpr ((std::is_arithmetic_v<Args> && ...) &&
                  ((std::is_floating_point_v<Args> || ...))) {
        // Built before the trapping word is set, so preparing the arguments is not part of what is
        // judged.
        const std::tuple<Args...> arguments{SignallingOrZero<Args>()...};
        EXPECT_TRUE(Isolated(TRAPPING_WORD,
                             [&] {
                                 std::apply(procedure, arguments);
                                 // No glBegin is open, as it takes no real number and so is never
                                 // called here. glEnd then records GL_INVALID_OPERATION, which the
                                 // test clears at its end.
                                 glEnd();
                             }))
            << "gl" << name;
    }
}

// What a command is given by value must not pass through the x87 before the driver's word is in
// place: loading a signalling NaN raises the invalid exception under the caller's masks.
TEST(ExtremeInput, EveryCommandTakesSignallingNansByValueUnderATrappingWord) {
    GlWindow window({.depthBits = 16});
// The included table expands to one call for each entry. The parameter types are deduced from the
// function itself, so the macro uses nothing but the name.
#define GL_ENTRY(Result, Name, parameters, arguments, InList) \
    CallWithSignallingNans(#Name, gl##Name);
#include <GL/entry_points.inc>
    while (glGetError()) {
    }
}

}  // namespace
}  // namespace test
