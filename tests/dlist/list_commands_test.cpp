// Beginning, ending, naming, calling and sharing lists, also when memory runs out.
#include <cmath>
#include <map>

#include "dlist/observation.h"
#include "machine.h"

namespace {

using namespace test;

// Expands to two statements, so it needs braces wherever one is expected. glGetError returns a
// recorded error and clears it, so one left over from earlier commands would be blamed on this
// one.
#define EXPECT_GL_ERROR(command, code) \
    command;                           \
    EXPECT_EQ(glGetError(), GLenum(code)) << #command

int Integer(GLenum name) {
    GLint value;
    glGetIntegerv(name, &value);
    return value;
}

// The tests' lists report by moving the modelview matrix along x.
void CompileStep(GLuint name, float step) {
    Compile(name, [=] { glTranslatef(step, 0, 0); });
}

// Starts from the identity, so the result is the sum of the steps that the commands run. The
// modelview matrix must be the current one, as glLoadIdentity resets whichever matrix is.
float DistanceOf(const Commands& commands) {
    glLoadIdentity();
    commands();
    float matrix[16];
    glGetFloatv(GL_MODELVIEW_MATRIX, matrix);
    // Matrices come column by column, which puts the x of the translation at element 12.
    return matrix[12];
}

float DistanceOf(GLuint list) {
    return DistanceOf([=] { glCallList(list); });
}

class Lists : public testing::Test {
protected:
    GlWindow window;
};

TEST_F(Lists, BadBeginningsAndEndsAreRefused) {
    EXPECT_GL_ERROR(glNewList(0, GL_COMPILE), GL_INVALID_VALUE);
    EXPECT_GL_ERROR(glNewList(0, 0), GL_INVALID_ENUM);
    EXPECT_GL_ERROR(glEndList(), GL_INVALID_OPERATION);
    EXPECT_GL_ERROR(Primitive(GL_POINTS, [] { glNewList(1, GL_COMPILE); }), GL_INVALID_OPERATION);

    glNewList(1, GL_COMPILE_AND_EXECUTE);
    EXPECT_GL_ERROR(glNewList(2, GL_COMPILE), GL_INVALID_OPERATION);
    // Executing while compiling makes the glBegin real, so the list can't end inside it and stays
    // open for the glEndList below.
    EXPECT_GL_ERROR(Primitive(GL_POINTS, glEndList), GL_INVALID_OPERATION);
    EXPECT_EQ(Integer(GL_LIST_INDEX), 1);
    EXPECT_EQ(Integer(GL_LIST_MODE), GL_COMPILE_AND_EXECUTE);
    EXPECT_GL_ERROR(glEndList(), GL_NO_ERROR);
    EXPECT_EQ(Integer(GL_LIST_INDEX), 0);

    EXPECT_GL_ERROR(glCallList(0), GL_INVALID_VALUE);
    // Compiled, the call raises nothing until the list runs, and then the error is GL_INVALID_ENUM
    // instead of the GL_INVALID_VALUE of a direct call.
    EXPECT_GL_ERROR(Compile(1, [] { glCallList(0); }), GL_NO_ERROR);
    EXPECT_GL_ERROR(glCallList(1), GL_INVALID_ENUM);
    EXPECT_GL_ERROR(glCallLists(0, GL_DOUBLE, nullptr), GL_INVALID_ENUM);
    Compile(1, [] { glCallLists(0, GL_DOUBLE, nullptr); });
    EXPECT_GL_ERROR(glCallList(1), GL_NO_ERROR);
}

TEST_F(Lists, NamesAreReservedDefinedAndGivenUp) {
    EXPECT_EQ(glGenLists(0), 0u);
    EXPECT_GL_ERROR(EXPECT_EQ(glGenLists(-1), 0u), GL_INVALID_VALUE);
    const GLuint first = glGenLists(3);
    EXPECT_TRUE(glIsList(first + 2));
    EXPECT_FALSE(glIsList(first + 3));
    CompileStep(first, 1);
    Compile(first + 3, [] {});
    EXPECT_TRUE(glIsList(first + 3));
    for (const GLuint empty : {first + 1, first + 3, 999u}) EXPECT_EQ(DistanceOf(empty), 0);

    // The old list stays in force until the new one ends.
    const auto callOld = [=] { glCallList(first); };
    EXPECT_EQ(DistanceOf([&] { Compile(first, callOld, GL_COMPILE_AND_EXECUTE); }), 1);
    // The list just ended calls its own name, so it is replaced before anything measures it.
    CompileStep(first, 2);
    EXPECT_GL_ERROR(glDeleteLists(first, -1), GL_INVALID_VALUE);
    glDeleteLists(first, 0);
    EXPECT_EQ(DistanceOf(first), 2);
    glDeleteLists(first, 100);
    EXPECT_FALSE(glIsList(first));
    EXPECT_EQ(DistanceOf(first), 0);
}

TEST_F(Lists, AnArrayOfNamesUsesTheBaseInForceWhenItRuns) {
    std::vector<GLubyte> names;
    // Each pair of bytes is one name, high byte first: {1, 2} is 258 and the last, {1, 3}, is 259.
    // With the base at 1000 that makes 599 steps of 1 and one of 1000, or 1599.
    for (int i = 0; i < 600; i++) names.insert(names.end(), {1, GLubyte(i < 599 ? 2 : 3)});
    CompileStep(1000 + 258, 1);
    CompileStep(1000 + 259, 1000);
    const Commands callAll = [&] { glCallLists(600, GL_2_BYTES, names.data()); };
    // Compiled while the base is still 0, so reaching lists 1258 and 1259 later proves that the
    // base is added at run time.
    Compile(1, callAll);
    glListBase(1000);
    EXPECT_EQ(DistanceOf(callAll), 1599);
    // The list must hold its own copy of the names; read from here, they would all mean 1000,
    // which has no list.
    names.assign(names.size(), 0);
    EXPECT_EQ(DistanceOf(1), 1599);

    // A list that moves the base does so for the next array, however long this one is.
    Compile(1000 + 258, [] { glTranslatef(1, 0, 0), glListBase(0); });
    // The first call of list 1258 sets the base to 0, yet the remaining names still count from
    // 1000.
    EXPECT_EQ(DistanceOf(1), 1599);
    EXPECT_EQ(DistanceOf(1), 0);
}

// Floats name lists by their nearest integer, ties to even, wherever it lies among the offsets
// of the 32-bit types; beyond them, and for a NaN, they name none.
TEST_F(Lists, FloatsNameTheListsOfTheirNearestIntegers) {
    constexpr GLuint NONE = 0, TRAP = 5;  // what the refused ones would wrap to
    // A name is the base plus the rounded element, modulo 2^32: -1.5 rounds to -2 and with base 10
    // gives 8, while 4294967040 + 300 gives 44. Among the refused, 4294967296 would wrap to 0 and
    // so land on TRAP.
    const struct {
        float element;
        GLuint base, name;
    } cases[] = {
        {2.5f, 0, 2},
        {3.5f, 0, 4},
        {-1.5f, 10, 8},
        {4194304.0f, 0, 4194304},  // 2^22
        {4194304.5f, 0, 4194304},
        {4194305.5f, 0, 4194306},
        {-4194305.5f, 4194310, 4},
        {8388609.0f, 0, 8388609},
        {16777216.0f, 0, 16777216},
        {16777218.0f, 0, 16777218},
        {-16777216.0f, 16777217, 1},
        {2147483648.0f, 0, 2147483648u},
        {-2147483648.0f, 2147483650u, 2},
        {4294967040.0f, 0, 4294967040u},
        {4294967040.0f, 300, 44},
        {4294967296.0f, TRAP, NONE},
        {-2147483904.0f, 2147483904u + TRAP, NONE},
        {INFINITY, TRAP, NONE},
        {-INFINITY, TRAP, NONE},
        {NAN, TRAP, NONE},
    };
    std::map<GLuint, float> steps = {{TRAP, 1000}};
    // The size of the map serves as the step, so each list moves a distance of its own, from 1 up
    // and far below TRAP's 1000. A name that comes up twice, such as 4194304, keeps its first
    // step.
    for (const auto& c : cases)
        if (c.name != NONE) steps.emplace(c.name, float(steps.size()));
    for (const auto& [name, step] : steps) CompileStep(name, step);
    for (const auto& c : cases) {
        SCOPED_TRACE(c.element);
        glListBase(c.base);
        EXPECT_EQ(DistanceOf([&] { glCallLists(1, GL_FLOAT, &c.element); }),
                  c.name == NONE ? 0 : steps.at(c.name));
    }
    EXPECT_EQ(glGetError(), GLenum(GL_NO_ERROR));
}

TEST_F(Lists, NestingStopsSilentlyAtItsLimitAndRecovers) {
    const GLuint self[] = {2, 2};
    // Each run asks for two more, so skipping just the calls beyond a limit of 64 would still
    // leave nearly 2^64 runs. The distance equals the limit because reaching it abandons the whole
    // outermost call.
    Compile(1, [] { glTranslatef(1, 0, 0), glCallList(1), glCallList(1); });
    Compile(2, [&] { glCallLists(2, GL_UNSIGNED_INT, self); });
    CompileStep(3, 1000);
    EXPECT_EQ(DistanceOf(1), Integer(GL_MAX_LIST_NESTING));
    // List 1 gives 64, list 2 nothing and list 3 its 1000, so each outermost call starts afresh
    // after an abandoned one.
    const Commands all = [] { glCallList(1), glCallList(2), glCallList(3); };
    EXPECT_EQ(DistanceOf(all), 1064);
    EXPECT_EQ(DistanceOf([&] { Compile(4, all, GL_COMPILE_AND_EXECUTE); }), 1064);
    EXPECT_EQ(DistanceOf(3), 1000);
    // The first error recorded is kept until it is read, so GL_INVALID_ENUM here also means that
    // hitting the limit recorded none.
    EXPECT_GL_ERROR(glBegin(GL_POLYGON + 1), GL_INVALID_ENUM);
}

TEST_F(Lists, CompilingGoesOnAfterACapturedCallAndARebind) {
    Compile(1, [] { Primitive(GL_POINTS, [] { glVertex2i(0, 0); }); });
    const Commands commands = [&] {
        glEnable(GL_LIGHTING);
        glCallList(1);
        glTranslatef(1, 0, 0);
        // The open list must survive its context being unbound: the step of 2 after the rebind has
        // to reach it, giving 1 + 2 both now and when list 2 runs.
        wglMakeCurrent(nullptr, nullptr);
        window.MakeCurrent();
        glTranslatef(2, 0, 0);
    };
    EXPECT_EQ(DistanceOf([&] { Compile(2, commands, GL_COMPILE_AND_EXECUTE); }), 3);
    EXPECT_EQ(DistanceOf(2), 3);
}

TEST_F(Lists, ClientStateProxiesAndMisfitTypesActAtOnce) {
    PixelOrtho(window);
    const GLshort corners[] = {0, 0, 8, 0, 8, 8, 0, 8};
    const Rgba colors[] = {RED, RED, RED, RED};
    glVertexPointer(2, GL_SHORT, 0, corners);
    glColorPointer(4, GL_UNSIGNED_BYTE, 0, colors);
    glEnableClientState(GL_VERTEX_ARRAY);
    Compile(1, [&] {
        glTexImage2D(GL_PROXY_TEXTURE_2D, 0, GL_RGB, 8, 8, 0, GL_RGB, GL_FLOAT, nullptr);
        // The packed type has four components and GL_RGB three. This is refused during compilation
        // and not recorded, so calling the list later raises no error.
        EXPECT_GL_ERROR(glDrawPixels(1, 1, GL_RGB, GL_UNSIGNED_INT_8_8_8_8_EXT, colors),
                        GL_INVALID_OPERATION);
    });
    GLint width = 0;
    glGetTexLevelParameteriv(GL_PROXY_TEXTURE_2D, 0, GL_TEXTURE_WIDTH, &width);
    EXPECT_EQ(width, 8);
    EXPECT_GL_ERROR(glCallList(1), GL_NO_ERROR);

    glDrawArrays(GL_QUADS, 0, 4);
    // Takes effect while compiling, so the next square gets the array's colors: 8 by 8 red pixels.
    // It isn't recorded as well, since the call further down leaves the array disabled.
    Compile(1, [] { glEnable(GL_COLOR_ARRAY); });
    glDrawArrays(GL_QUADS, 0, 4);
    EXPECT_EQ(window.Read().Count(RED), 64);
    glDisableClientState(GL_COLOR_ARRAY);
    glCallList(1);
    EXPECT_FALSE(glIsEnabled(GL_COLOR_ARRAY));
}

TEST_F(Lists, ImagesAreKeptAsTheyWereHoweverLarge) {
    constexpr int SIDE = 300;  // more than a chunk of the arena
    PixelOrtho(window);
    Image image(SIDE, SIDE, BLUE);
    image.Fill(SIDE - 3, SIDE - 2, 3, 2, GREEN);
    Compile(1, [&] {
        glRasterPos2i(0, 0);
        // An empty bitmap moves the raster position to (-290, -290) and keeps it valid, which
        // glRasterPos would not do outside the view. The window then shows the top right 10 by 10
        // pixels of the image, 6 green and 94 blue.
        glBitmap(0, 0, 0, 0, 10 - SIDE, 10 - SIDE, nullptr);
        glDrawPixels(SIDE, SIDE, GL_RGBA, GL_UNSIGNED_BYTE, image.Data());
        glRecti(20, 20, 22, 22);
    });
    // Neither these pixels nor the new unpacking state may reach the list, which took its copy
    // while compiling.
    image.Fill(0, 0, SIDE, SIDE, RED);
    glPixelStorei(GL_UNPACK_SKIP_ROWS, 1);
    ClearTo(BLACK);
    glCallList(1);
    const Image drawn = window.Read();
    EXPECT_EQ(drawn.Count(BLUE), 94);
    EXPECT_EQ(drawn.Count(GREEN), 6);
    EXPECT_EQ(drawn.Count(WHITE), 4);
}

TEST_F(Lists, AnImageForAMissingBufferIsRefusedWhenItRuns) {
    const GLubyte value = 1;
    const Commands draw = [&] { glDrawPixels(1, 1, GL_STENCIL_INDEX, GL_UNSIGNED_BYTE, &value); };
    EXPECT_GL_ERROR(Compile(1, draw), GL_NO_ERROR);
    EXPECT_GL_ERROR(glCallList(1), GL_INVALID_OPERATION);
}

TEST_F(Lists, ByteCountsThatOverflowGetOutOfMemory) {
    const GLuint few[4] = {};
    const auto* floats = reinterpret_cast<const float*>(few);
    // The counts below make sizes that reach 2^32 bytes and would wrap to a few bytes or none:
    // 0x40000001 elements of 4 bytes give 4, 0x55555556 of 3 give 2, and 0x20000001 pairs of name
    // and priority give 8. glDrawPixels and glBitmap come to exactly 2^32.
    constexpr GLsizei WRAPS = 0x40000001;
    glNewList(1, GL_COMPILE);
    EXPECT_GL_ERROR(glCallLists(WRAPS, GL_INT, few), GL_OUT_OF_MEMORY);
    EXPECT_GL_ERROR(glCallLists(0x55555556, GL_3_BYTES, few), GL_OUT_OF_MEMORY);
    EXPECT_GL_ERROR(glPixelMapuiv(GL_PIXEL_MAP_R_TO_R, WRAPS, few), GL_OUT_OF_MEMORY);
    EXPECT_GL_ERROR(glPrioritizeTextures(0x20000001, few, floats), GL_OUT_OF_MEMORY);
    EXPECT_GL_ERROR(glDrawPixels(1 << 16, 1 << 14, GL_RGBA, GL_BYTE, few), GL_OUT_OF_MEMORY);
    EXPECT_GL_ERROR(glBitmap(1 << 19, 1 << 16, 0, 0, 0, 0, reinterpret_cast<const GLubyte*>(few)),
                    GL_OUT_OF_MEMORY);
    EXPECT_GL_ERROR(glTexSubImage1D(GL_TEXTURE_1D, 0, 0, WRAPS, GL_RED, GL_FLOAT, few),
                    GL_OUT_OF_MEMORY);
    EXPECT_GL_ERROR(glColorSubTableEXT(GL_TEXTURE_2D, 0, WRAPS, GL_RED, GL_FLOAT, few),
                    GL_OUT_OF_MEMORY);
    glTranslatef(1, 0, 0);
    glEndList();
    EXPECT_GL_ERROR(EXPECT_EQ(DistanceOf(1), 1), GL_NO_ERROR);
}

// Holds every kind of thing that a list allocates or refers to.
void RichCommands() {
    glMaterialf(GL_FRONT_AND_BACK, GL_SHININESS, 17);
    Primitive(GL_POINTS, [] {});
    Primitive(GL_LINE_STRIP, [] { glVertex2i(0, 0), glVertex2i(9, 9); });
    Primitive(GL_QUADS,
              [] { glVertex2i(0, 0), glVertex2i(4, 0), glVertex2i(4, 4), glVertex2i(0, 4); });
    glTranslatef(2, 0, 0);
}

// Fails the first allocation of `risky`, then the second, and so on until it needs no more. Each
// round has a context of its own, which must leave nothing behind.
void FailEachAllocation(const Commands& prepare, const Commands& risky,
                        const std::function<void(bool failed)>& check) {
    // Made and destroyed at once, so that whatever the first window sets up for good is already in
    // the count.
    GlWindow{};
    const machine::Resources before = machine::LiveResources();
    unsigned nth = 0;
    for (bool failed = true; failed;) {
        // The increment inside the trace drives the loop, so the rounds count from 1.
        SCOPED_TRACE(++nth);
        {
            GlWindow window({.width = 16, .height = 16});
            PixelOrtho(window);
            prepare();
            const unsigned injected = machine::FailuresInjected();
            // Armed after prepare(), whose allocations must succeed. If `risky` needs three,
            // rounds 1 to 3 fail and round 4, with nothing injected, is the last.
            machine::Fail(machine::Call::ALLOCATION, nth);
            risky();
            machine::StopFailing();
            failed = machine::FailuresInjected() != injected;
            check(failed);
        }
        EXPECT_EQ(machine::LiveResources(), before);
    }
    EXPECT_GT(nth, 2u);
}

TEST(ListMemory, AFailedEndKeepsTheOldList) {
    int kept = 0;
    FailEachAllocation([] { CompileStep(1, 1), glNewList(1, GL_COMPILE), RichCommands(); },
                       glEndList,
                       [&](bool) {
                           // A failed allocation need not refuse the end, so the error decides
                           // which list is expected. Either way no list is left open.
                           const bool refused = glGetError() == GL_OUT_OF_MEMORY;
                           kept += refused;
                           EXPECT_EQ(Integer(GL_LIST_INDEX), 0);
                           EXPECT_EQ(DistanceOf(1), refused ? 1 : 2);
                       });
    EXPECT_GE(kept, 4);
}

TEST(ListMemory, CompilingSurvivesEveryFailure) {
    FailEachAllocation([] {}, [] { Compile(1, RichCommands); },
                       [](bool failed) {
                           const GLenum error = glGetError();
                           EXPECT_TRUE(!error || (failed && error == GL_OUT_OF_MEMORY));
                           const float distance = DistanceOf(1);
                           EXPECT_TRUE(distance == 2 || (error && !glIsList(1)));
                           // When compiling reported nothing, running may not either. A lost
                           // glBegin would show here, as its glEnd raises GL_INVALID_OPERATION.
                           EXPECT_TRUE(error || !glGetError())
                               << "a glBegin was dropped in silence";
                       });
}

unsigned AllocationsOf(const Commands& commands) {
    const unsigned before = machine::CallCount(machine::Call::ALLOCATION);
    commands();
    return machine::CallCount(machine::Call::ALLOCATION) - before;
}

// Without room for its vertices a list draws from its commands, and asks for the room no more.
TEST(ListMemory, AFailedCaptureDrawsAllTheSameWithoutError) {
    std::vector<float> expected, drawn;
    FailEachAllocation(
        [&] {
            // Push and pop keep the final step of 2 out of the matrix that the list is drawn with.
            expected = Feedback([] { glPushMatrix(), RichCommands(), glPopMatrix(); });
            Compile(1, RichCommands);
        },
        [&] { drawn = Feedback([] { glCallList(1); }); },
        [&](bool) {
            EXPECT_EQ(drawn, expected);
            EXPECT_EQ(glGetError(), GLenum(GL_NO_ERROR));
            // Whether the capture failed or not, later runs don't attempt it. Each run leaves the
            // matrix moved by 2, hence the glLoadIdentity.
            for (int run = 0; run < 2; run++)
                EXPECT_EQ(AllocationsOf([&] {
                              EXPECT_EQ(Feedback([] { glLoadIdentity(), glCallList(1); }),
                                        expected);
                          }),
                          0u);
        });
}

TEST(ListMemory, AFailedCaptureIsTriedAgainWhenTheListIsDefinedAgain) {
    GlWindow window;
    const Commands call = [] { glCallList(1); };
    Compile(1, RichCommands);
    machine::Fail(machine::Call::ALLOCATION, 1, machine::ALWAYS);
    glCallList(1);
    machine::StopFailing();
    EXPECT_EQ(glGetError(), GLenum(GL_NO_ERROR));
    // Memory is back by now, but this definition of the list has given up on its capture.
    EXPECT_EQ(AllocationsOf(call), 0u);

    Compile(1, RichCommands);
    EXPECT_GT(AllocationsOf(call), 0u);  // the capture
    EXPECT_EQ(AllocationsOf(call), 0u);
    EXPECT_EQ(DistanceOf(1), 2);
}

TEST(ListSharing, ListsAndTexturesOutliveTheirMakerButNotTheLastContext) {
    GlWindow{};
    const machine::Resources before = machine::LiveResources();
    {
        GlWindow adopter({.x = 200});
        CompileStep(7, 7);
        {
            GlWindow maker;
            glBindTexture(GL_TEXTURE_2D, 3);
            glTexImage2D(GL_TEXTURE_2D, 0, GL_RGB, 1, 1, 0, GL_RGBA, GL_UNSIGNED_BYTE, &GREEN);
            Compile(1, [] { glBindTexture(GL_TEXTURE_2D, 3), RichCommands(); });
            glCallList(1);
            CompileStep(2, 2);
            ASSERT_TRUE(wglShareLists(maker.Context(), maker.Context()));
            ASSERT_TRUE(wglShareLists(maker.Context(), adopter.Context()));

            // Both contexts now use the maker's lists: the adopter's own list 7 is gone, and what
            // it deletes or defines here shows up in the maker.
            adopter.MakeCurrent();
            EXPECT_FALSE(glIsList(7));
            glDeleteLists(2, 1);
            CompileStep(4, 4);
            maker.MakeCurrent();
            EXPECT_EQ(DistanceOf(2), 0);
            EXPECT_EQ(DistanceOf(4), 4);
            // The maker is destroyed with this list open, and the final count checks that its
            // memory goes too.
            glNewList(5, GL_COMPILE);  // and never ended
            RichCommands();
        }
        adopter.MakeCurrent();
        PixelOrtho(adopter);
        ClearTo(BLACK);
        glEnable(GL_TEXTURE_2D);
        EXPECT_EQ(DistanceOf(1), 2);
        // This pixel lies in the quad of RichCommands, so green takes both the list and the
        // maker's texture to have survived.
        EXPECT_EQ(adopter.ReadPixel(3, 0), GREEN);
        EXPECT_EQ(glGetError(), GLenum(GL_NO_ERROR));
    }
    EXPECT_EQ(machine::LiveResources(), before);
}

}  // namespace
