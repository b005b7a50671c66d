// The driver draws and answers the same whatever precision and rounding the caller's x87 keeps,
// and clears or leaves the exception flags that the caller's own masked arithmetic raised.
#include <gtest/gtest.h>

#include <algorithm>
#include <atomic>
#include <bit>
#include <cmath>
#include <cstring>
#include <functional>
#include <vector>

#include "support/float_mode.h"
#include "support/gl_window.h"
#include "support/thread.h"

namespace test {
namespace {

constexpr int SIDE = 64;

struct Results {
    Image color{SIDE, SIDE};
    std::vector<GLuint> depth = std::vector<GLuint>(SIDE * SIDE);
    std::vector<GLfloat> feedback = std::vector<GLfloat>(2048);
    GLfloat matrix[16] = {};
    GLfloat rasterPosition[4] = {};
    GLint color4[4] = {};
    GLint feedbackValues = 0;
};

// Made before any word is loaded: the library's arithmetic runs on the x87 too.
struct SceneVertex {
    GLfloat color[3], normal[3], texCoord[2], position[3];
};

const std::vector<SceneVertex>& SceneVertices() {
    static const std::vector<SceneVertex> vertices = [] {
        std::vector<SceneVertex> made;
        for (int i = 0; i < 12; i++) {
            const float a = 0.37f * i, r = 0.2f + 0.05f * i;
            for (int k = 0; k < 3; k++) {
                const float b = a + 2.1f * k;
                made.push_back(
                    {{0.5f + 0.4f * std::sin(a), 0.3f + 0.02f * i, 0.9f - 0.06f * i},
                     {std::cos(b), std::sin(b), 0.7f},
                     {0.3f * k + 0.11f * i, 0.7f - 0.13f * k},
                     {r * std::cos(b) + 0.03f * i, r * std::sin(b), -2.5f - 0.4f * k + 0.1f * i}});
            }
        }
        return made;
    }();
    return vertices;
}

void Triangles() {
    glBegin(GL_TRIANGLES);
    for (const SceneVertex& v : SceneVertices()) {
        glColor3fv(v.color);
        glNormal3fv(v.normal);
        glTexCoord2fv(v.texCoord);
        glVertex3fv(v.position);
    }
    glEnd();
}

void SetScene() {
    glMatrixMode(GL_PROJECTION);
    glFrustum(-1, 1, -1, 1, 1.5, 9);
    glMatrixMode(GL_MODELVIEW);
    glRotatef(33, 1, 2, 3);
    glEnable(GL_DEPTH_TEST);

    const GLfloat position[] = {1, 2, 1, 1}, specular[] = {1, 1, 1, 1};
    glLightfv(GL_LIGHT0, GL_POSITION, position);
    glLightf(GL_LIGHT0, GL_QUADRATIC_ATTENUATION, 0.3f);
    glMaterialfv(GL_FRONT_AND_BACK, GL_SPECULAR, specular);
    glMaterialf(GL_FRONT_AND_BACK, GL_SHININESS, 37);
    glColorMaterial(GL_FRONT_AND_BACK, GL_AMBIENT_AND_DIFFUSE);
    glEnable(GL_COLOR_MATERIAL);
    glEnable(GL_LIGHTING);
    glEnable(GL_LIGHT0);

    GLubyte texels[16 * 16 * 4];
    for (int i = 0; i < 16 * 16 * 4; i++) texels[i] = GLubyte(i * 73 >> 2);
    glTexImage2D(GL_TEXTURE_2D, 0, GL_RGBA, 16, 16, 0, GL_RGBA, GL_UNSIGNED_BYTE, texels);
    glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_MIN_FILTER, GL_LINEAR);
    glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_MAG_FILTER, GL_LINEAR);
    glEnable(GL_TEXTURE_2D);

    glFogi(GL_FOG_MODE, GL_EXP);
    glFogf(GL_FOG_DENSITY, 0.21f);
    glEnable(GL_FOG);
}

void DrawScene(Results& results) {
    glClearColor(0.1f, 0.2f, 0.3f, 1);
    glClear(GL_COLOR_BUFFER_BIT | GL_DEPTH_BUFFER_BIT | GL_STENCIL_BUFFER_BIT);
    Triangles();  // on the chip

    glTranslatef(0.13f, -0.21f, -0.3f);
    glEnable(GL_STENCIL_TEST);  // in software
    glStencilFunc(GL_ALWAYS, 1, 1);
    Triangles();
    glDisable(GL_STENCIL_TEST);

    glDisable(GL_LIGHTING);
    glDisable(GL_TEXTURE_2D);
    glRasterPos3f(-0.3f, -0.4f, -2.1f);
    glPixelZoom(1.7f, -2.3f);
    GLubyte pixels[28 * 7];  // rows of 9 pixels, 4-byte aligned
    for (int i = 0; i < 28 * 7; i++) pixels[i] = GLubyte(i * 29);
    glDrawPixels(9, 7, GL_RGB, GL_UNSIGNED_BYTE, pixels);
    glPixelZoom(1, 1);
    glEnable(GL_LIGHTING);
    glEnable(GL_TEXTURE_2D);

    glReadPixels(0, 0, SIDE, SIDE, GL_RGBA, GL_UNSIGNED_BYTE, results.color.Data());
    glReadPixels(0, 0, SIDE, SIDE, GL_DEPTH_COMPONENT, GL_UNSIGNED_INT, results.depth.data());

    glFeedbackBuffer(GLsizei(results.feedback.size()), GL_4D_COLOR_TEXTURE,
                     results.feedback.data());
    glRenderMode(GL_FEEDBACK);
    Triangles();
    results.feedbackValues = glRenderMode(GL_RENDER);

    glGetFloatv(GL_MODELVIEW_MATRIX, results.matrix);
    glGetFloatv(GL_CURRENT_RASTER_POSITION, results.rasterPosition);
    glColor4f(0.3f, 0.71f, 0.123f, 0.9f);
    glGetIntegerv(GL_CURRENT_COLOR, results.color4);
}

// The window and its context too, so that making, binding and deleting them run under the word.
Results DrawUnder(uint16_t word) {
    Results results;
    SceneVertices();
    GLenum error = GL_NO_ERROR;
    EXPECT_TRUE(RunsUnder(word, [&] {
        GlWindow window({.width = SIDE, .height = SIDE, .depthBits = 24, .stencilBits = 8});
        SetScene();
        DrawScene(results);
        error = glGetError();
    }));
    EXPECT_EQ(error, GLenum(GL_NO_ERROR));
    return results;
}

int CountDifferentWords(const void* left, const void* right, size_t words) {
    int count = 0;
    for (size_t i = 0; i < words; i++)
        count += std::memcmp(static_cast<const uint32_t*>(left) + i,
                             static_cast<const uint32_t*>(right) + i, sizeof(uint32_t)) != 0;
    return count;
}

TEST(ControlWords, EveryWordDrawsAndAnswersAsTheUsualOne) {
    const Results usual = DrawUnder(USUAL_WORD);
    ASSERT_GT(usual.color.Count(Rgba{26, 51, 77}, 1), 0);  // the clear colour shows
    ASSERT_LT(usual.color.Count(Rgba{26, 51, 77}, 1), SIDE * SIDE - 500);
    ASSERT_GT(usual.feedbackValues, 0);
    for (uint16_t word :
         {DOUBLE_WORD, SINGLE_WORD, TOWARD_ZERO_WORD, UPWARD_WORD, DOWNWARD_WORD, TRAPPING_WORD}) {
        const Results other = DrawUnder(word);
        SCOPED_TRACE(testing::Message() << "under 0x" << std::hex << word);
        EXPECT_EQ(CountDifferences(other.color, usual.color), 0);
        EXPECT_EQ(CountDifferentWords(other.depth.data(), usual.depth.data(), usual.depth.size()),
                  0);
        EXPECT_EQ(other.feedbackValues, usual.feedbackValues);
        EXPECT_EQ(CountDifferentWords(other.feedback.data(), usual.feedback.data(),
                                      usual.feedback.size()),
                  0);
        EXPECT_EQ(CountDifferentWords(other.matrix, usual.matrix, 16), 0);
        EXPECT_EQ(CountDifferentWords(other.rasterPosition, usual.rasterPosition, 4), 0);
        EXPECT_EQ(CountDifferentWords(other.color4, usual.color4, 4), 0);
    }
}

// Each mipmap level of its own colour, so that a level of detail computed otherwise shows; the
// second near enough to the first that the driver takes the chain for box-filtered, which the chip
// needs for mipmaps.
constexpr Rgba LEVEL_COLORS[] = {
    {40, 90, 140, 190}, {100, 30, 200, 130}, {200, 10, 30, 120}, {10, 230, 250, 60}};
constexpr int MIPMAP_SIDE = 1 << (std::size(LEVEL_COLORS) - 1);

// Queued commands run when the machine gets to them, which may be inside a call of the
// application's, such as a move of the window, under whatever word the application keeps. The chip
// draws the same all the same: here a mipmapped triangle, whose texture coordinates change at no
// rate at all, and another over it, between the first two levels.
Image DrawOnTheChipAndRunUnder(uint16_t word) {
    GlWindow window({.width = 32, .height = 32, .doubleBuffer = true});
    glOrtho(-1, 1.5, -1, 1.5, -1, 1);  // not centred, for mipmaps on the chip
    for (int level = 0; level < int(std::size(LEVEL_COLORS)); level++) {
        const int side = MIPMAP_SIDE >> level;
        const std::vector<Rgba> texels(side * side, LEVEL_COLORS[level]);
        glTexImage2D(GL_TEXTURE_2D, level, GL_RGBA, side, side, 0, GL_RGBA, GL_UNSIGNED_BYTE,
                     texels.data());
    }
    glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_MIN_FILTER, GL_LINEAR_MIPMAP_LINEAR);
    glEnable(GL_TEXTURE_2D);
    glBegin(GL_TRIANGLES);
    for (const float s : {0.2f, 3.7f}) {
        glTexCoord2f(0.2f, 0.2f);
        glVertex2f(-1, -1);
        glTexCoord2f(s, 0.2f);
        glVertex2f(1, -0.5f);
        glTexCoord2f(0.2f, s);
        glVertex2f(-0.2f, 1);
    }
    glEnd();
    glFlush();
    EXPECT_TRUE(RunsUnder(word, [&] { window.Move(38, 21, 32, 32); }));
    return window.Read();
}

TEST(ControlWords, TheChipDrawsAlikeWhicheverWordMakesItRun) {
    const Image usual = DrawOnTheChipAndRunUnder(USUAL_WORD);
    // Inside the triangle, a mixture of the first two levels and neither alone.
    const Rgba inside = usual.At(12, 10), finer = LEVEL_COLORS[0], coarser = LEVEL_COLORS[1];
    for (const auto channel : {&Rgba::r, &Rgba::g, &Rgba::b})
        EXPECT_LT(std::abs(inside.*channel * 2 - (finer.*channel + coarser.*channel)),
                  std::abs(finer.*channel - coarser.*channel))
            << inside;
    for (uint16_t word : {TRAPPING_WORD, TOWARD_ZERO_WORD, SINGLE_WORD, UPWARD_WORD})
        EXPECT_EQ(CountDifferences(DrawOnTheChipAndRunUnder(word), usual), 0)
            << "under 0x" << std::hex << word;
}

constexpr uint16_t ZERO_DIVIDE_FLAG = 0x04;  // of the status word

// The exception flags as `call` leaves them, when the application's own masked arithmetic had
// raised the zero-divide flag before it.
uint16_t FlagsLeftBy(const std::function<void()>& call) {
    static const double zero = 0;
    LoadControlWord(USUAL_WORD);
    asm volatile("fld1\n\tfdivl %0\n\tfstp %%st(0)" : : "m"(zero) : "memory");
    call();
    const uint16_t flags = StoredStatusWord() & X87_EXCEPTION_BITS;
    LoadControlWord(USUAL_WORD);
    return flags;
}

struct FlagCase {
    const char* what;
    std::function<void()> before, call, after;
    bool leavesFlags;
};

TEST(ControlWords, ACallThatComputesClearsTheCallersFlagsAndOneThatCopiesLeavesThem) {
    GlWindow window;
    const HGLRC context = window.Context();
    const auto nothing = [] {};
    const auto begin = [] { glBegin(GL_TRIANGLES); };
    const auto end = [] { glEnd(); };
    const GLfloat vector[] = {0.25f, 0.5f, -0.75f, 1};
    const GLubyte bytes[] = {10, 20, 30, 40};
    const GLboolean flag = GL_FALSE;
    const FlagCase cases[] = {
        {"glGetError", nothing, [] { glGetError(); }, nothing, false},
        {"glFlush", nothing, [] { glFlush(); }, nothing, false},
        {"glColor3f", nothing, [] { glColor3f(0.5f, 0.25f, 1); }, nothing, false},
        {"glVertex3d", begin, [] { glVertex3d(0.5, 0.25, 1); }, end, false},
        {"glVertex2f", begin, [] { glVertex2f(0.5f, 0.25f); }, end, true},
        {"glVertex3fv", begin, [&] { glVertex3fv(vector); }, end, true},
        {"glVertex4f", begin, [] { glVertex4f(0.5f, 0.25f, 1, 2); }, end, true},
        {"glNormal3fv", begin, [&] { glNormal3fv(vector); }, end, true},
        {"glTexCoord1f", nothing, [] { glTexCoord1f(0.5f); }, nothing, true},
        {"glTexCoord4fv", begin, [&] { glTexCoord4fv(vector); }, end, true},
        {"glColor3ub", begin, [] { glColor3ub(10, 20, 30); }, end, true},
        {"glColor4ubv", nothing, [&] { glColor4ubv(bytes); }, nothing, true},
        {"glEdgeFlagv", begin, [&] { glEdgeFlagv(&flag); }, end, true},
        {"glVertex3f into a list", [] { glNewList(1, GL_COMPILE); },
         [] { glVertex3f(0.5f, 0.25f, 1); }, [] { glEndList(); }, true},
        // The slow roads of the copying commands compute: a vertex that finds the batch full, a
        // colour that feeds a material.
        {"glVertex3f, more than a batch holds", [] { glBegin(GL_POINTS); },
         [] {
             for (int i = 0; i < 1000; i++) glVertex3f(0.5f, 0.25f, 1);
         },
         end, false},
        {"glColor4ub under colour material", [] { glEnable(GL_COLOR_MATERIAL); },
         [] { glColor4ub(10, 20, 30, 40); }, [] { glDisable(GL_COLOR_MATERIAL); }, false},
        {"wglGetProcAddress", nothing, [] { wglGetProcAddress("glLockArraysEXT"); }, nothing, true},
        {"wglCopyContext", nothing, [&] { wglCopyContext(context, context, GL_ALL_ATTRIB_BITS); },
         nothing, true},
        {"wglGetCurrentContext", nothing, [] { wglGetCurrentContext(); }, nothing, true},
        {"glGetError without a context", [] { wglMakeCurrent(nullptr, nullptr); },
         [] { glGetError(); }, [&] { wglMakeCurrent(window.Dc(), context); }, true},
    };
    for (const FlagCase& flagCase : cases) {
        flagCase.before();
        const uint16_t left = FlagsLeftBy(flagCase.call);
        flagCase.after();
        EXPECT_EQ(left, flagCase.leavesFlags ? ZERO_DIVIDE_FLAG : 0) << flagCase.what;
    }
    EXPECT_EQ(glGetError(), GLenum(GL_NO_ERROR));
}

// What contexts that share names do across threads runs under the caller's word as any call does:
// a priority given in one context and read in the other, the changes that a texture bound in both
// refuses and those that it takes, wglShareLists refused for a context current on another thread,
// and a thread that ends inside glBegin under that word, whose context another thread then takes.
// Each comes out the same.
TEST(ControlWords, SharingAcrossThreadsAnswersAlikeUnderEveryWord) {
    constexpr GLuint TEXTURE = 1;
    const GLfloat priority = 0.3f;  // no short binary fraction
    for (const uint16_t word : {USUAL_WORD, SINGLE_WORD, TOWARD_ZERO_WORD, TRAPPING_WORD}) {
        SCOPED_TRACE(testing::Message() << "under 0x" << std::hex << word);
        GlWindow home, place({.x = 200, .context = false});
        const HGLRC other = wglCreateContext(place.Dc()), unshared = wglCreateContext(place.Dc());
        ASSERT_TRUE(wglShareLists(home.Context(), other));
        glBindTexture(GL_TEXTURE_2D, TEXTURE);
        const GLubyte entries[8] = {1, 2, 3, 4, 5, 6, 7, 8};
        EXPECT_TRUE(RunsUnder(word, [&] {
            glPrioritizeTextures(1, &TEXTURE, &priority);
            glTexParameterf(GL_TEXTURE_2D, GL_TEXTURE_MIN_FILTER, GLfloat(GL_NEAREST));
            glTexImage2D(GL_TEXTURE_2D, 0, GL_RGBA, 1, 1, 0, GL_RGBA, GL_UNSIGNED_BYTE, entries);
            glColorTableEXT(GL_TEXTURE_2D, GL_RGBA, 1, GL_RGBA, GL_UNSIGNED_BYTE, entries);
        }));

        std::atomic<int> stage = 0;  // 1: the other context holds the texture; 2: let it go
        GLfloat seen = -1;
        GLboolean shared = GL_TRUE;
        {
            const Thread holder([&] {
                EXPECT_TRUE(RunsUnder(word, [&] {
                    wglMakeCurrent(place.Dc(), other);
                    glBindTexture(GL_TEXTURE_2D, TEXTURE);
                    glGetTexParameterfv(GL_TEXTURE_2D, GL_TEXTURE_PRIORITY, &seen);
                }));
                stage = 1;
                while (stage != 2) Sleep(0);
                // Ends inside glBegin under the word: the thread's end lets the context go.
                LoadControlWord(word);
                glBegin(GL_TRIANGLES);
                glVertex2f(0.1f, 0.2f);
            });
            while (stage != 1) Sleep(0);
            GLenum refused[3] = {}, taken[2] = {};
            GLubyte entry[4] = {}, texel[4] = {};
            EXPECT_TRUE(RunsUnder(word, [&] {
                glTexParameterf(GL_TEXTURE_2D, GL_TEXTURE_MIN_FILTER, GLfloat(GL_LINEAR));
                refused[0] = glGetError();
                glColorTableEXT(GL_TEXTURE_2D, GL_RGBA, 2, GL_RGBA, GL_UNSIGNED_BYTE, entries);
                refused[1] = glGetError();
                glTexImage2D(GL_TEXTURE_2D, 0, GL_RGBA, 1, 1, 0, GL_RGBA, GL_UNSIGNED_BYTE,
                             entries);
                refused[2] = glGetError();
                glColorTableEXT(GL_TEXTURE_2D, GL_RGBA, 1, GL_RGBA, GL_UNSIGNED_BYTE, entries + 4);
                taken[0] = glGetError();
                glTexSubImage2D(GL_TEXTURE_2D, 0, 0, 0, 1, 1, GL_RGBA, GL_UNSIGNED_BYTE,
                                entries + 4);
                taken[1] = glGetError();
                glGetColorTableEXT(GL_TEXTURE_2D, GL_RGBA, GL_UNSIGNED_BYTE, entry);
                glGetTexImage(GL_TEXTURE_2D, 0, GL_RGBA, GL_UNSIGNED_BYTE, texel);
                shared = wglShareLists(unshared, other);
            }));
            for (const GLenum error : refused) EXPECT_EQ(error, GLenum(GL_INVALID_OPERATION));
            for (const GLenum error : taken) EXPECT_EQ(error, GLenum(GL_NO_ERROR));
            for (const GLubyte* read : {entry, texel})
                EXPECT_TRUE(std::equal(read, read + 4, entries + 4));
            EXPECT_FALSE(shared);
            stage = 2;
        }
        EXPECT_EQ(std::bit_cast<uint32_t>(seen), std::bit_cast<uint32_t>(priority));
        GLint filter = 0;
        EXPECT_TRUE(RunsUnder(word, [&] {
            RunOnAnotherThread([&] {
                ASSERT_TRUE(wglMakeCurrent(place.Dc(), other));
                EXPECT_EQ(glGetError(), GLenum(GL_NO_ERROR));  // outside glBegin again
                EXPECT_TRUE(wglMakeCurrent(nullptr, nullptr));
            });
            EXPECT_TRUE(wglDeleteContext(other));
            EXPECT_TRUE(wglDeleteContext(unshared));
            glTexParameterf(GL_TEXTURE_2D, GL_TEXTURE_MIN_FILTER, GLfloat(GL_LINEAR));
            glGetTexParameteriv(GL_TEXTURE_2D, GL_TEXTURE_MIN_FILTER, &filter);
        }));
        EXPECT_EQ(filter, GL_LINEAR);
        EXPECT_EQ(glGetError(), GLenum(GL_NO_ERROR));
        glDeleteTextures(1, &TEXTURE);
    }
}

}  // namespace
}  // namespace test
