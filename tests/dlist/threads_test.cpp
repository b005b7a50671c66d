// Two threads whose contexts share lists, calling the same ones at the same time.
#include <atomic>

#include "dlist/observation.h"
#include "machine.h"
#include "support/thread.h"

namespace {

using namespace test;

constexpr int THREADS = 2;

// Runs `prepare`, and then `body` on each thread with a context of its own. Nothing may stay
// allocated once the contexts are gone.
void RunInSharingContexts(const Commands& prepare, const std::function<void(int thread)>& body) {
    GlWindow{};
    const machine::Resources before = machine::LiveResources();
    {
        GlWindow second({.x = 200}), first;
        ASSERT_TRUE(wglShareLists(first.Context(), second.Context()));
        prepare();
        std::atomic<int> ready = 0;
        const auto run = [&](const GlWindow& window, int thread) {
            window.MakeCurrent();
            PixelOrtho(window);
            for (ready++; ready < THREADS;) Sleep(0);
            body(thread);
            EXPECT_EQ(glGetError(), GLenum(GL_NO_ERROR));
            wglMakeCurrent(nullptr, nullptr);
        };
        const Thread other([&] { run(second, 1); });
        run(first, 0);
    }
    EXPECT_EQ(machine::LiveResources(), before);
}

// The threads meet at each list, so that they also contend for its first run.
TEST(ListThreads, EachCallerDrawsWithItsOwnAttributes) {
    constexpr GLuint LISTS = 40;
    const Commands points = [] {
        for (int primitive = 0; primitive < 4; primitive++)
            Primitive(GL_POINTS, [] {
                for (int i = 0; i < 100; i++) glVertex2i(i % 50, i / 50);
            });
    };
    std::atomic<GLuint> arrivals = 0;
    RunInSharingContexts(
        [&] {
            for (GLuint list = 1; list <= LISTS; list++) Compile(list, points);
        },
        [&](int thread) {
            SetColor(thread ? RED : GREEN);
            const std::vector<float> expected = Feedback(points);
            int wrong = 0;
            for (GLuint list = 1; list <= LISTS; list++) {
                for (arrivals++; arrivals < THREADS * list;) Sleep(0);
                for (int run = 0; run < 3; run++)
                    wrong += Feedback([=] { glCallList(list); }) != expected;
            }
            EXPECT_EQ(wrong, 0);
        });
}

// A lost count would free the list or the texture under its name, or never.
TEST(ListThreads, NoReferenceIsLost) {
    constexpr GLuint EMPTY = 1, BINDS = 2, TEXTURE = 7;
    RunInSharingContexts(
        [] {
            Compile(EMPTY, [] {});
            Compile(
                BINDS, [] { glBindTexture(GL_TEXTURE_1D, TEXTURE); }, GL_COMPILE_AND_EXECUTE);
        },
        [](int) {
            const std::vector<GLubyte> names(500'000, EMPTY);
            glCallLists(names.size(), GL_UNSIGNED_BYTE, names.data());
            for (int i = 0; i < 100'000; i++) glIsTexture(TEXTURE);
            glCallList(BINDS);
            EXPECT_TRUE(glIsTexture(TEXTURE));
        });
}

}  // namespace
