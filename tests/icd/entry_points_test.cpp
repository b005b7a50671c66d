// The driver as the GL runtime sees it: handles, binding, procedure tables and extensions.
#include <gtest/gtest.h>

#include <array>
#include <climits>

#include "machine.h"
#include "support/gl_window.h"
#include "support/thread.h"

namespace {

struct Table {
    // The pointers follow the count directly, in the order of the include file. Each entry expands
    // to one member with the function's real type, from which ArgumentBytes later takes its
    // parameters.
    uint32_t count;
#define GL_ENTRY(Result, Name, parameters, arguments, InList) Result(APIENTRY* Name) parameters;
#include <GL/entry_points.inc>
};

}  // namespace

extern "C" {
// Declared here so that the tests can call the driver directly, with its own numeric ids, past the
// GL runtime.
ULONG APIENTRY DrvCreateContext(HDC);
ULONG APIENTRY DrvCreateLayerContext(HDC, int layer);
const void* APIENTRY DrvSetContext(HDC, ULONG id, void* setProcTable);
BOOL APIENTRY DrvReleaseContext(ULONG id);
BOOL APIENTRY DrvDeleteContext(ULONG id);
BOOL APIENTRY DrvShareLists(ULONG source, ULONG adopter);
PROC APIENTRY DrvGetProcAddress(LPCSTR name);
BOOL APIENTRY DrvValidateVersion(ULONG version);
}

namespace {

using namespace test;
using machine::Escape;

// Gives null when the binding is refused. Id 0 unbinds, yet still returns a table that can be
// called.
const Table* SetContext(HDC dc, ULONG id) {
    return static_cast<const Table*>(DrvSetContext(dc, id, nullptr));
}

// The runtime loads the driver when it first needs it.
class Driver : public testing::Test {
protected:
    Driver() { GlWindow(); }
};

template <class Result, class... Args>
constexpr int ArgumentBytes(Result(APIENTRY*)(Args...)) {
    // Each argument takes a whole number of 4-byte stack slots: a GLubyte counts as 4, a double as
    // 8. A function without parameters gives 0.
    return (0 + ... + int((sizeof(Args) + 3) & ~3));
}

struct CallResult {
    // Zero when the callee removed exactly its arguments, positive when it left some, negative
    // when it took too much.
    int bytesLeft;
    uint32_t eax;
};

// Pushes `bytes` of zeros and calls, without trusting the callee to remove them.
CallResult CallWithZeros(const void* procedure, int bytes) {
    CallResult result;
    // ESI keeps the old stack pointer, and EBX the value that ESP must have once the arguments are
    // gone. Both survive the call, because callees have to preserve them. If 12 bytes are pushed
    // and the callee removes 8, EBX - ESP is 4. Restoring ESP from ESI at the end makes even a
    // wrong callee harmless to the caller.
    asm volatile(
        "movl %%esp, %%esi\n"
        "subl %%ecx, %%esp\n"
        "andl $-16, %%esp\n"
        "leal (%%esp, %%ecx), %%ebx\n"
        "movl %%esp, %%edi\n"
        "xorl %%eax, %%eax\n"
        "rep stosb\n"
        "call *%%edx\n"
        "subl %%esp, %%ebx\n"
        "movl %%esi, %%esp\n"
        : "=&b"(result.bytesLeft), "=&a"(result.eax), "+d"(procedure), "+c"(bytes)
        :
        : "esi", "edi", "memory", "cc");
    return result;
}

TEST_F(Driver, TableIsInThePublishedOrder) {
    // Pointers are 4 bytes and the count takes the first place: Begin at offset 32 is slot 32 / 4
    // - 1 = 7.
    const auto slot = [](size_t offset) { return offset / 4 - 1; };
    EXPECT_EQ(slot(offsetof(Table, Begin)), 7u);
    EXPECT_EQ(slot(offsetof(Table, Scissor)), 176u);
    EXPECT_EQ(slot(offsetof(Table, Viewport)), 305u);
    EXPECT_EQ(slot(offsetof(Table, PushClientAttrib)), 335u);
    EXPECT_EQ(slot(offsetof(Table, NewBufferRegion)), 358u);
    EXPECT_EQ(slot(offsetof(Table, BufferRegionEnabled)), 362u);

    GlWindow window({.context = false});
    // The runtime is told of slots 0 to 335, which end with PushClientAttrib. The extensions lie
    // behind them, in the same table but outside the count.
    EXPECT_EQ(SetContext(window.Dc(), DrvCreateContext(window.Dc()))->count, 336u);
}

TEST_F(Driver, NoOpsAndCallThroughsReturnZeroAndBalanceTheStack) {
    GlWindow window({.context = false});
    ASSERT_TRUE(SetContext(window.Dc(), DrvCreateContext(window.Dc())));
    // Binding id 0 yields the table that is in force without a context; its entries are what gets
    // called below.
    const Table& table = *SetContext(window.Dc(), 0);

    const auto check = [](const char* name, const void* procedure, int bytes, bool returnsValue) {
        // A failed ASSERT leaves just this lambda, so a missing entry is not called and the others
        // are still checked.
        ASSERT_TRUE(procedure) << name;
        const CallResult result = CallWithZeros(procedure, bytes);
        EXPECT_EQ(result.bytesLeft, 0) << name;
        // A GLboolean is returned in AL alone, so the upper bytes of EAX may hold anything.
        EXPECT_TRUE(!returnsValue || uint8_t(result.eax) == 0) << name;
    };
// The include file is expanded again, this time into one check for each entry.
#define GL_ENTRY(Result, Name, parameters, arguments, InList)                          \
    check(#Name, reinterpret_cast<const void*>(table.Name), ArgumentBytes(table.Name), \
          !std::is_void_v<Result>);
// Extensions are checked twice: through the table and through the pointer that applications get by
// name.
#define GL_EXTENSION(Result, Name, parameters, arguments, InList, PointerType)      \
    GL_ENTRY(Result, Name, parameters, arguments, InList)                           \
    check("gl" #Name, reinterpret_cast<const void*>(DrvGetProcAddress("gl" #Name)), \
          ArgumentBytes(table.Name), !std::is_void_v<Result>);
#include <GL/entry_points.inc>
}

TEST_F(Driver, BindingAgainAfterIdZeroGivesAWorkingTable) {
    GlWindow window({.context = false});
    const ULONG id = DrvCreateContext(window.Dc());
    SetContext(window.Dc(), id);
    EXPECT_EQ(SetContext(window.Dc(), 0)->GetString(GL_VENDOR), nullptr);
    EXPECT_STREQ(reinterpret_cast<const char*>(SetContext(window.Dc(), id)->GetString(GL_VENDOR)),
                 "QZ");
}

TEST_F(Driver, BadArgumentsAreRefusedAndChangeNothing) {
    GlWindow window({.context = false});
    // The depth buffer gives this window another pixel format, to which the context must not be
    // bound.
    GlWindow otherFormat({.x = 200, .depthBits = 16, .context = false});
    const ULONG id = DrvCreateContext(window.Dc());
    const Table* table = SetContext(window.Dc(), id);
    const HDC noFormat = CreateCompatibleDC(nullptr);
    // A valid GDI handle, but of a brush instead of a device context.
    const HDC noDc = reinterpret_cast<HDC>(GetStockObject(BLACK_BRUSH));
    const machine::Resources before = machine::LiveResources();

    EXPECT_EQ(DrvCreateLayerContext(window.Dc(), 1), 0u);
    EXPECT_EQ(DrvCreateContext(noFormat), 0u);
    EXPECT_EQ(DrvCreateContext(noDc), 0u);
    for (const HDC dc : {otherFormat.Dc(), noFormat, noDc}) EXPECT_FALSE(SetContext(dc, id));
    EXPECT_FALSE(SetContext(window.Dc(), id + 1));
    // id + 1 has not been handed out yet, so it is as invalid as 0.
    for (const ULONG bad : {ULONG(0), id + 1}) {
        EXPECT_FALSE(DrvDeleteContext(bad));
        EXPECT_FALSE(DrvShareLists(bad, id));
        EXPECT_FALSE(DrvShareLists(id, bad));
    }
    EXPECT_TRUE(DrvValidateVersion(1));
    EXPECT_FALSE(DrvValidateVersion(2));

    EXPECT_EQ(machine::LiveResources(), before);
    // The table from before the refused calls is used on purpose: the first binding must still be
    // in force.
    table->LineWidth(3);
    GLint width = 0;
    table->GetIntegerv(GL_LINE_WIDTH, &width);
    EXPECT_EQ(width, 3);
    // The next id follows directly, so the refused creations used none up.
    EXPECT_EQ(DrvCreateContext(window.Dc()), id + 1);
}

TEST_F(Driver, AContextBelongsToOneThreadUntilAnotherIsBoundOverIt) {
    GlWindow window({.context = false});
    const HDC dc = window.Dc();
    const ULONG first = DrvCreateContext(dc), second = DrvCreateContext(dc);
    SetContext(dc, first);
    RunOnAnotherThread([&] {
        EXPECT_FALSE(SetContext(dc, first));
        EXPECT_FALSE(DrvDeleteContext(first));
    });

    // Binding the second context over the first sets the first one free for another thread.
    SetContext(dc, second);
    RunOnAnotherThread([&] {
        EXPECT_TRUE(SetContext(dc, first));
        // Released before the thread ends, so that the context is not left bound to it.
        EXPECT_TRUE(DrvReleaseContext(first));
    });

    // Deleting the thread's own context leaves it with none, rather than with a freed one.
    EXPECT_TRUE(DrvDeleteContext(second));
    // Extension functions are found while a context is current, so null shows that the thread has
    // none.
    EXPECT_EQ(DrvGetProcAddress("glDrawArraysEXT"), nullptr);
    EXPECT_TRUE(DrvReleaseContext(second));
}

TEST_F(Driver, ReleaseIsRefusedInsideAPrimitiveAndWhileSelecting) {
    GlWindow window({.context = false});
    const ULONG id = DrvCreateContext(window.Dc());
    const Table& gl = *SetContext(window.Dc(), id);
    gl.Begin(GL_POINTS);
    // The refusal must also leave the context bound, as the calls after it still go to it.
    EXPECT_FALSE(DrvReleaseContext(id));
    gl.End();

    GLuint hits[4];
    // GL requires the buffer to be set before selection mode is entered.
    gl.SelectBuffer(4, hits);
    gl.RenderMode(GL_SELECT);
    EXPECT_FALSE(DrvReleaseContext(id));
    gl.RenderMode(GL_RENDER);
    EXPECT_TRUE(DrvReleaseContext(id));
}

TEST_F(Driver, AContextThatWasNeverBoundOrNeverRegisteredLeavesNothing) {
    GlWindow window({.context = false});
    const machine::Resources before = machine::LiveResources();
    EXPECT_TRUE(DrvDeleteContext(DrvCreateContext(window.Dc())));
    EXPECT_EQ(machine::LiveResources(), before);

    // Creation fails at the registration, and has to give back what it had taken by then.
    machine::FailEscape(Escape::REGISTER_CONTEXT);
    EXPECT_EQ(DrvCreateContext(window.Dc()), 0u);
    EXPECT_EQ(machine::LiveResources(), before);
}

TEST(Extensions, AreFoundByExactNameWhileAContextIsCurrent) {
    GlWindow window;
    // Wrong case, a missing last letter and a core function: none of them names an extension
    // function.
    for (const char* name : {"gldrawarraysext", "glDrawArraysEX", "glDrawArrays", ""})
        EXPECT_EQ(wglGetProcAddress(name), nullptr) << name;

    // A negative interval is refused and changes nothing.
    const struct {
        int asked;
        BOOL accepted;
        int kept;
    } intervals[] = {{5, TRUE, 1}, {0, TRUE, 0}, {-1, FALSE, 0}, {1, TRUE, 1}, {INT_MIN, FALSE, 1}};
    // An interval above 1 is accepted but kept as 1. The refused values follow both a 0 and a 1,
    // so keeping the old interval can be told from resetting it.
    for (const auto& [asked, accepted, kept] : intervals) {
        // Success need not reset the last error, so a stale one is removed first.
        SetLastError(ERROR_SUCCESS);
        EXPECT_EQ(wglSwapIntervalEXT(asked), accepted) << asked;
        EXPECT_EQ(GetLastError(), DWORD(accepted ? ERROR_SUCCESS : ERROR_INVALID_DATA)) << asked;
        EXPECT_EQ(wglGetSwapIntervalEXT(), kept) << asked;
    }
    wglMakeCurrent(nullptr, nullptr);
    // Without a context there is no interval to set or to report.
    EXPECT_FALSE(wglSwapIntervalEXT(1));
    EXPECT_EQ(wglGetSwapIntervalEXT(), 0);
}

TEST(Extensions, OnePointerServesEveryThreadsOwnContext) {
    const auto lockedCount = [] {
        GLint count;
        glGetIntegerv(GL_ARRAY_ELEMENT_LOCK_COUNT_EXT, &count);
        return count;
    };
    GlWindow window;
    glLockArraysEXT(0, 3);
    RunOnAnotherThread([&] {
        GlBitmap bitmap;
        // The same entry point has to find the calling thread's context at each call, or this lock
        // would replace the count of 3 on the other thread.
        glLockArraysEXT(0, 5);
        EXPECT_EQ(lockedCount(), 5);
    });
    EXPECT_EQ(lockedCount(), 3);
}

TEST(Contexts, AThousandCyclesLeaveWhatTheFirstLeft) {
    const auto cycle = [] {
        GlWindow window({.width = 8, .height = 8, .doubleBuffer = true, .depthBits = 16});
        glNewList(1, GL_COMPILE);
        glClear(GL_COLOR_BUFFER_BIT);
        glEndList();
        RunOnAnotherThread([&] {
            GlBitmap bitmap({.width = 8, .height = 8, .depthBits = 16});
            // The bitmap's context adopts the lists of the window's context, which is current on
            // the other thread.
            ASSERT_TRUE(wglShareLists(window.Context(), bitmap.Context()));
            glClearColor(1, 0, 0, 1);
            // The list holds the clear but not its colour, so it uses the red of the context that
            // calls it: 8 * 8 = 64 pixels.
            glCallList(1);
            ASSERT_EQ(bitmap.Pixels().Count(RED), 64);
            ASSERT_TRUE(wglGetProcAddress("glLockArraysEXT"));
        });
    };
    // What is allocated once and kept belongs to the baseline, which is therefore taken after a
    // full cycle.
    cycle();
    const machine::Resources afterFirst = machine::LiveResources();
    // Stops at the first failure instead of repeating it a thousand times.
    for (int i = 0; i < 1000 && !testing::Test::HasFailure(); i++) cycle();
    EXPECT_EQ(machine::LiveResources(), afterFirst);
}

TEST(Contexts, OneTakesAtMostTwoMegabytes) {
    GlWindow window;
    // Measured while another context exists, so costs shared by the process are left out.
    const unsigned before = machine::LiveResources().blockBytes;
    const HGLRC context = wglCreateContext(window.Dc());
    ASSERT_TRUE(wglMakeCurrent(window.Dc(), context));
    // Drawing and reading bring in memory that is allocated on first use.
    glRectf(0, 0, 1, 1);
    window.Read();
    const unsigned bytes = machine::LiveResources().blockBytes - before;
    testing::Test::RecordProperty("bytes", bytes);
    EXPECT_LE(bytes, 2u << 20);
}

TEST(Contexts, OnlyABindToAnotherWindowResetsTheViewport) {
    const auto viewport = [] {
        std::array<GLint, 4> values;
        glGetIntegerv(GL_VIEWPORT, values.data());
        return values;
    };
    // Created without a context, so that it can later be bound to the other window's. The two have
    // the same format but different sizes.
    GlWindow other({.width = 20, .height = 30, .x = 200, .context = false});
    GlWindow window;
    EXPECT_EQ(viewport(), (std::array{0, 0, 64, 64}));
    glViewport(1, 2, 3, 4);
    wglMakeCurrent(nullptr, nullptr);
    // The same window again: the viewport set by the application has to survive.
    window.MakeCurrent();
    EXPECT_EQ(viewport(), (std::array{1, 2, 3, 4}));
    wglMakeCurrent(other.Dc(), window.Context());
    EXPECT_EQ(viewport(), (std::array{0, 0, 20, 30}));
}

TEST(Contexts, AListGoesOnCompilingAfterARebind) {
    GlWindow window;
    ClearTo(BLACK);
    glNewList(1, GL_COMPILE);
    wglMakeCurrent(nullptr, nullptr);
    window.MakeCurrent();
    glRectf(-1, -1, 1, 1);
    glEndList();
    // GL_COMPILE records without drawing, so white here would mean that the rebind had ended the
    // recording.
    EXPECT_EQ(window.Read().Count(WHITE), 0);
    glCallList(1);
    EXPECT_EQ(window.Read().Count(WHITE), 64 * 64);
}

}  // namespace
