// wglShareLists on contexts that already share, or that another thread is calling lists in.
#include <atomic>
#include <vector>

#include "dlist/observation.h"
#include "machine.h"
#include "support/thread.h"

namespace {

using namespace test;

// Lists 1 to NESTED, each of which steps the modelview matrix along x by 1 and calls the one
// below it: a call of NESTED steps it by NESTED.
constexpr GLuint NESTED = 8;

void CompileNestedLists() {
    for (GLuint name = 1; name <= NESTED; name++)
        Compile(name, [=] {
            glTranslatef(1, 0, 0);
            if (name > 1) glCallList(name - 1);
        });
}

// The home context's lists, fewer than NESTED, so that a context that moved to them shows it.
constexpr GLuint HOME_LISTS = 4;

void CompileHomeLists() {
    for (GLuint name = 1; name <= HOME_LISTS; name++)
        Compile(name, [] { glTranslatef(100, 0, 0); });
}

GLuint ListsNamed() {
    GLuint named = 0;
    for (GLuint name = 1; name <= NESTED; name++) named += glIsList(name);
    return named;
}

float DistanceOfNested() {
    glLoadIdentity();
    glCallList(NESTED);
    float matrix[16];
    glGetFloatv(GL_MODELVIEW_MATRIX, matrix);
    return matrix[12];
}

HGLRC NewContext(const GlTarget& target) {
    const HGLRC context = wglCreateContext(target.Dc());
    EXPECT_TRUE(context);
    return context;
}

// While a context is current on another thread, wglShareLists leaves it as it is: that thread
// keeps seeing the names it saw, and nothing it calls is freed under it. Once the thread has
// released the context, a context of its own names may adopt others; one that shares may not.
TEST(ShareLists, LeavesAContextCurrentOnAnotherThreadAlone) {
    constexpr int ROUNDS = 100;
    struct Start {
        const char* what;
        bool shares;  // and so holds the nested lists
    };
    const Start starts[] = {{"a new context", false},
                            {"the last of two contexts that shared the nested lists", true}};

    GlWindow{};
    const machine::Resources before = machine::LiveResources();
    {
        GlWindow place({.x = 200, .context = false}), home;
        CompileHomeLists();
        for (const Start& start : starts) {
            SCOPED_TRACE(start.what);
            const GLuint named = start.shares ? NESTED : 0;
            int sharedWhileCurrent = 0, wrongNames = 0, wrongDistances = 0, passes = 0;
            for (int round = 0; round < ROUNDS; round++) {
                const HGLRC adopter = NewContext(place);
                if (start.shares) {
                    const HGLRC maker = NewContext(place);
                    ASSERT_TRUE(wglMakeCurrent(place.Dc(), maker));
                    CompileNestedLists();
                    ASSERT_TRUE(wglShareLists(maker, adopter));
                    home.MakeCurrent();
                    ASSERT_TRUE(wglDeleteContext(maker));
                }
                std::atomic<int> stage = 0;
                {
                    const Thread caller([&] {
                        if (!wglMakeCurrent(place.Dc(), adopter)) return (void)(stage = -1);
                        for (stage = 1;;) {
                            const bool last = stage == 2;
                            wrongNames += ListsNamed() != named;
                            wrongDistances += DistanceOfNested() != float(named);
                            passes++;
                            if (last) break;
                        }
                        EXPECT_EQ(glGetError(), GLenum(GL_NO_ERROR));
                        wglMakeCurrent(nullptr, nullptr);
                    });
                    while (stage == 0) Sleep(0);
                    ASSERT_EQ(stage, 1) << "the caller could not make its context current";
                    sharedWhileCurrent += wglShareLists(home.Context(), adopter);
                    stage = 2;
                }
                EXPECT_EQ(bool(wglShareLists(home.Context(), adopter)), !start.shares);
                ASSERT_TRUE(wglMakeCurrent(place.Dc(), adopter));
                EXPECT_EQ(ListsNamed(), start.shares ? NESTED : HOME_LISTS);
                home.MakeCurrent();
                ASSERT_TRUE(wglDeleteContext(adopter));
            }
            EXPECT_EQ(sharedWhileCurrent, 0);
            EXPECT_EQ(wrongNames, 0) << "of " << passes << " passes";
            EXPECT_EQ(wrongDistances, 0) << "of " << passes << " passes";
        }
    }
    EXPECT_EQ(machine::LiveResources(), before);
}

// A context uses the names it shares until it is deleted, whichever of the two adopted the other's,
// and also once the other is gone. Adopting the names that it already uses changes nothing, and a
// context with names of its own alone gives them up for the others'.
TEST(ShareLists, AContextKeepsTheNamesThatItShares) {
    constexpr GLuint HOME = 1, OWN = 5, OTHER = 6;
    struct Contexts {
        HGLRC home, adopter, other;
    };
    struct Case {
        const char* what;
        void (*before)(const Contexts&, const GlTarget& place);
        bool shares;
        GLuint kept, gone;  // names as the adopter sees them afterwards
    };
    // Each starts and ends with the home context current. The adopter has list OWN, the other
    // context list OTHER.
    const Case cases[] = {
        {"adopted another's names",
         [](const Contexts& c, const GlTarget&) { ASSERT_TRUE(wglShareLists(c.other, c.adopter)); },
         false, OTHER, HOME},
        {"had its names adopted",
         [](const Contexts& c, const GlTarget&) { ASSERT_TRUE(wglShareLists(c.adopter, c.other)); },
         false, OWN, HOME},
        {"outlived the context whose names it adopted",
         [](const Contexts& c, const GlTarget&) {
             ASSERT_TRUE(wglShareLists(c.other, c.adopter));
             ASSERT_TRUE(wglDeleteContext(c.other));
         },
         false, OTHER, HOME},
        {"already uses the home names",
         [](const Contexts& c, const GlTarget&) {
             ASSERT_TRUE(wglShareLists(c.home, c.adopter));
             ASSERT_TRUE(wglShareLists(c.home, c.home));
         },
         true, HOME, OWN},
        {"has names of its own alone", [](const Contexts&, const GlTarget&) {}, true, HOME, OWN},
    };

    GlWindow{};
    const machine::Resources before = machine::LiveResources();
    {
        GlWindow place({.x = 200, .context = false}), home;
        Compile(HOME, [] {});
        for (const Case& test : cases) {
            SCOPED_TRACE(test.what);
            const Contexts contexts = {home.Context(), NewContext(place), NewContext(place)};
            for (const auto& [context, name] :
                 {std::pair{contexts.adopter, OWN}, {contexts.other, OTHER}}) {
                ASSERT_TRUE(wglMakeCurrent(place.Dc(), context));
                Compile(name, [] {});
            }
            home.MakeCurrent();
            test.before(contexts, place);
            EXPECT_EQ(bool(wglShareLists(home.Context(), contexts.adopter)), test.shares);
            ASSERT_TRUE(wglMakeCurrent(place.Dc(), contexts.adopter));
            EXPECT_TRUE(glIsList(test.kept));
            EXPECT_FALSE(glIsList(test.gone));
            home.MakeCurrent();
            EXPECT_TRUE(glIsList(HOME));
            EXPECT_FALSE(glIsList(OWN));
            wglDeleteContext(contexts.other);  // unless it is gone already
            ASSERT_TRUE(wglDeleteContext(contexts.adopter));
        }
    }
    EXPECT_EQ(machine::LiveResources(), before);
}

}  // namespace
