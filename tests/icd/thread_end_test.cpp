// A thread that ends with its context current, in whatever it was in the middle of.
#include <gtest/gtest.h>

#include "machine.h"
#include "support/gl_window.h"
#include "support/thread.h"

namespace {

using namespace test;

GLint Integer(GLenum name) {
    GLint value = 0;
    glGetIntegerv(name, &value);
    return value;
}

// The ending thread leaves the context free: another thread can make it current, finds it
// outside any primitive in GL_RENDER mode with nothing of the open primitive drawn, and the
// context can be deleted, so that a texture it had bound can be changed in another context. While
// the thread lived, its own release was refused where it always is.
TEST(ThreadEnd, LetsItsContextGoWhateverItWasDoing) {
    constexpr int ROUNDS = 3;
    constexpr GLuint TEXTURE = 5;
    struct Case {
        const char* what;
        void (*enter)(GLfloat* feedback, GLuint* selection);
        bool releaseRefused;
    };
    constexpr int BUFFER = 64;
    const Case cases[] = {
        {"with nothing open", [](GLfloat*, GLuint*) {}, false},
        {"inside glNewList", [](GLfloat*, GLuint*) { glNewList(1, GL_COMPILE); }, false},
        {"inside glBegin",
         [](GLfloat*, GLuint*) {
             glBegin(GL_TRIANGLES);
             glVertex2i(0, 0), glVertex2i(200, 0), glVertex2i(0, 200);
         },
         true},
        {"in feedback mode",
         [](GLfloat* feedback, GLuint*) {
             glFeedbackBuffer(BUFFER, GL_2D, feedback);
             glRenderMode(GL_FEEDBACK);
             glRecti(0, 0, 200, 200);
         },
         true},
        {"in selection mode",
         [](GLfloat*, GLuint* selection) {
             glSelectBuffer(BUFFER, selection);
             glRenderMode(GL_SELECT);
             glPushName(1);
             glRecti(0, 0, 200, 200);
         },
         true},
    };

    GlWindow{};
    const machine::Resources before = machine::LiveResources();
    {
        GlWindow place({.x = 200, .context = false}), home;
        const GLubyte texel[4] = {};
        glBindTexture(GL_TEXTURE_2D, TEXTURE);
        glTexImage2D(GL_TEXTURE_2D, 0, GL_RGBA, 1, 1, 0, GL_RGBA, GL_UNSIGNED_BYTE, texel);
        for (const Case& test : cases) {
            SCOPED_TRACE(test.what);
            for (int round = 0; round < ROUNDS; round++) {
                const HGLRC context = wglCreateContext(place.Dc());
                ASSERT_TRUE(wglShareLists(home.Context(), context));
                GLfloat feedback[BUFFER];
                GLuint selection[BUFFER];
                RunOnAnotherThread([&] {
                    SCOPED_TRACE(test.what);  // traces are the thread's own
                    ASSERT_TRUE(wglMakeCurrent(place.Dc(), context));
                    PixelOrtho(place);
                    ClearTo(BLACK);
                    SetColor(RED);
                    glBindTexture(GL_TEXTURE_2D, TEXTURE);
                    EXPECT_EQ(glGetError(), GLenum(GL_NO_ERROR));  // which is one inside glBegin
                    test.enter(feedback, selection);
                    if (test.releaseRefused) {
                        EXPECT_FALSE(wglMakeCurrent(nullptr, nullptr));
                    }
                });
                RunOnAnotherThread([&] {
                    SCOPED_TRACE(test.what);  // traces are the thread's own
                    ASSERT_TRUE(wglMakeCurrent(place.Dc(), context));
                    EXPECT_EQ(Integer(GL_RENDER_MODE), GL_RENDER);
                    glBegin(GL_POINTS);
                    glEnd();
                    EXPECT_EQ(glGetError(), GLenum(GL_NO_ERROR));
                    EXPECT_EQ(place.Read().Count(RED), 0);
                    EXPECT_TRUE(wglMakeCurrent(nullptr, nullptr));
                });
                EXPECT_TRUE(wglDeleteContext(context));
                glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_MIN_FILTER, GL_NEAREST);
                EXPECT_EQ(glGetError(), GLenum(GL_NO_ERROR));
            }
        }
    }
    EXPECT_EQ(machine::LiveResources(), before);
}

}  // namespace
