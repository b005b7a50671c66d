// The kernel, the registry, windows, GDI and the dispatch of gl* calls.
#include <gtest/gtest.h>

#include <thread>

#include "machine.h"
#include "runtime/dispatch.h"
#include "support/gl_window.h"
#include "support/steering.h"

namespace test {
namespace {

using machine::Call;

// Checks the simulated Windows calls one area at a time: memory, mutexes, the registry, window
// messages, pixel formats, drawing into bitmaps and the routing of gl* calls. Results are compared
// with exact values, and the heap and window tests also check that the machine's resource counts
// come back down. Tests that change the display mode or the registry hold a SteeringGuard, which
// puts the settings back at the end.
TEST(Heap, CountsBlocksAndFailsTheChosenAllocations) {
    const machine::Resources before = machine::LiveResources();
    // Both kinds of allocation share one count: the first succeeds, the second and third fail, and
    // the fourth succeeds again.
    machine::Fail(Call::ALLOCATION, 2, 2);
    void* block = GlobalAlloc(GPTR, 10);
    EXPECT_EQ(GlobalAlloc(GPTR, 10), nullptr);
    EXPECT_EQ(VirtualAlloc(nullptr, 100, MEM_COMMIT, PAGE_EXECUTE_READWRITE), nullptr);
    void* code = VirtualAlloc(nullptr, 100, MEM_COMMIT, PAGE_EXECUTE_READWRITE);
    // The two live blocks add up as requested, 10 + 100, without rounding up to pages; the failed
    // requests add nothing.
    EXPECT_EQ(machine::LiveResources().blockBytes, before.blockBytes + 110);

    constexpr uint8_t RETURN_42[] = {0xB8, 42, 0, 0, 0, 0xC3};
    memcpy(code, RETURN_42, sizeof RETURN_42);
    // Calling the copied bytes shows that the block really is executable.
    EXPECT_EQ(reinterpret_cast<int (*)()>(code)(), 42);

    GlobalFree(block);
    VirtualFree(code, 0, MEM_RELEASE);
    EXPECT_EQ(machine::LiveResources(), before);
    EXPECT_DEATH(GlobalFree(block), "not a live block");
}

TEST(Mutex, NestsOnOneThreadAndExcludesOthers) {
    // The second argument makes this thread the owner at once, so the wait below is a second hold
    // and two releases are needed before another thread can get in.
    const HANDLE mutex = CreateMutexA(nullptr, TRUE, nullptr);
    const auto otherThreadGetsIt = [&] {
        bool got = false;
        std::thread([&] {
            // A timeout of 1 ms lets the attempt fail instead of blocking for ever. On success the
            // thread releases the mutex again, so nobody holds it at the end.
            got = WaitForSingleObject(mutex, 1) == WAIT_OBJECT_0 && ReleaseMutex(mutex);
        }).join();
        return got;
    };
    EXPECT_EQ(WaitForSingleObject(mutex, INFINITE), WAIT_OBJECT_0);
    ReleaseMutex(mutex);
    EXPECT_FALSE(otherThreadGetsIt());
    ReleaseMutex(mutex);
    EXPECT_TRUE(otherThreadGetsIt());
    EXPECT_DEATH(ReleaseMutex(mutex), "does not hold");
}

TEST(Registry, GivesExactlyTheStoredBytesIfTheyFit) {
    const SteeringGuard restore;
    machine::ClearRegistry();
    HKEY key;
    const auto open = [&] {
        return RegOpenKeyExA(HKEY_CURRENT_CONFIG, "Display\\Settings", 0, KEY_READ, &key);
    };
    EXPECT_EQ(open(), ERROR_FILE_NOT_FOUND);
    // Stored without a terminating zero, so the value is exactly two bytes.
    machine::SetRegistryValue("Bare", "ON", false);
    machine::SetRegistryValue("Long", "1234");
    ASSERT_EQ(open(), ERROR_SUCCESS);

    BYTE data[] = "xxx";
    DWORD bytes = sizeof data;
    EXPECT_EQ(RegQueryValueExA(key, "bare", nullptr, nullptr, data, &bytes), ERROR_SUCCESS);
    // The array starts as three x's and a zero. Two bytes are overwritten, and the third x
    // survives because no terminator was added. Asking for "bare" also shows that case does not
    // matter.
    EXPECT_STREQ(reinterpret_cast<char*>(data), "ONx");
    // Set again, because the query replaces it with the size of the value. "1234" with its zero
    // needs five bytes and the array has four.
    bytes = sizeof data;
    EXPECT_EQ(RegQueryValueExA(key, "Long", nullptr, nullptr, data, &bytes), ERROR_MORE_DATA);
}

// Global, because a window procedure is a plain function and cannot capture a local.
std::vector<UINT> heard;

LRESULT CALLBACK Listen(HWND, UINT message, WPARAM, LPARAM) {
    heard.push_back(message);
    return 0;
}

TEST(Windows, HearOfEverythingThatBefallsThem) {
    const SteeringGuard restore;
    {
        GlWindow window({.context = false});
        // Installed after the window exists, so the messages of its creation are not heard.
        SetWindowLongA(window.Handle(), GWL_WNDPROC, reinterpret_cast<LONG>(Listen));
        window.Move(1, 2);
        { GlWindow other({.context = false}); }
        machine::ChangeDisplayMode({640, 480, 16});
        machine::StartScreenSaver();
        machine::StopScreenSaver();
    }
    // In order: the move, the focus lost to the other window and regained, the new display mode,
    // the two messages around the screen saver, and the three of the window's own end.
    EXPECT_EQ(heard, (std::vector<UINT>{WM_WINDOWPOSCHANGED, WM_KILLFOCUS, WM_SETFOCUS,
                                        WM_DISPLAYCHANGE, WM_SYSCOMMAND, WM_NCPAINT, WM_KILLFOCUS,
                                        WM_DESTROY, WM_NCDESTROY}));
    EXPECT_EQ(machine::LiveResources().gdiObjects, 0u);
}

PIXELFORMATDESCRIPTOR FormatOf(const GlTarget& target) {
    PIXELFORMATDESCRIPTOR format{};
    DescribePixelFormat(target.Dc(), GetPixelFormat(target.Dc()), sizeof format, &format);
    return format;
}

TEST(PixelFormats, FitTheWishesAndTheDevice) {
    const SteeringGuard restore;
    // A wish is rounded up to a depth on offer, so 1 becomes 16, while 32 is cut to the largest,
    // 24. No wish gives no depth buffer.
    for (const auto& [wanted, given] : {std::pair(0, 0), {1, 16}, {16, 16}, {24, 24}, {32, 24}})
        EXPECT_EQ(FormatOf(GlWindow({.depthBits = wanted, .context = false})).cDepthBits, given);

    const GlWindow window(
        {.doubleBuffer = true, .stencilBits = 1, .accumBits = 1, .alphaBits = 1, .context = false});
    // Asking for a single bit of each is enough to get the full sizes.
    const PIXELFORMATDESCRIPTOR full = FormatOf(window);
    EXPECT_TRUE(full.dwFlags & PFD_DOUBLEBUFFER);
    EXPECT_EQ(std::tuple(full.cStencilBits, full.cAccumBits, full.cAlphaBits, full.cAlphaShift),
              std::tuple(8, 64, 8, 24));
    // The window already has a format, and it cannot be set a second time.
    EXPECT_FALSE(SetPixelFormat(window.Dc(), 1, &full));

    machine::ChangeDisplayMode({640, 480, 16});
    // The window's format follows the new 16-bit screen, while a bitmap keeps the layout of its
    // own depth.
    EXPECT_EQ(FormatOf(window).cGreenBits, 6);
    EXPECT_EQ(FormatOf(GlBitmap({.context = false})).cRedShift, 16);
    EXPECT_EQ(FormatOf(GlBitmap({.colorBits = 8, .context = false})).iPixelType,
              PFD_TYPE_COLORINDEX);
}

TEST(Gdi, FillsBitmapsOfEveryDepthAndOrientation) {
    for (const auto& [bits, white] : {std::pair(8, 0xFFu), {16, 0xFFFFu}, {32, 0xFFFFFFu}}) {
        for (const bool topDown : {false, true}) {
            const GlBitmap bitmap(
                {.width = 7, .height = 5, .colorBits = bits, .topDown = topDown, .context = false});
            // Starts three columns left of the bitmap, so columns 0 to 3 of the top two rows
            // remain. Image counts from the bottom, which makes the lower of these row 5 - 2 = 3.
            const RECT rect{-3, 0, 4, 2};
            FillRect(bitmap.Dc(), &rect, static_cast<HBRUSH>(GetStockObject(WHITE_BRUSH)));
            Image expected(7, 5);
            expected.Fill(0, 3, 4, 2, WHITE);
            EXPECT_EQ(bitmap.Pixels(), expected);
            EXPECT_EQ(bitmap.Raw(3, 4), white);
            // The first byte in memory belongs to the top row, which is filled, or in a bottom-up
            // bitmap to the bottom row, which is not.
            EXPECT_EQ(bitmap.Bits()[0], topDown ? 0xFF : 0);
        }
    }
}

TEST(Gdi, PaintsARegionIntoAOneBitMaskFromTheHighBitDown) {
    const struct {
        // The negative height puts the top row first in memory. A row of 32 one-bit pixels takes 4
        // bytes, so the bitmap has 8.
        BITMAPINFOHEADER header{sizeof header, 32, -2, 1, 1, BI_RGB, 0, 0, 0, 0, 0};
        RGBQUAD colors[2]{{0, 0, 0, 0}, {1, 1, 1, 0}};
    } info;
    uint8_t* bits = nullptr;
    const HDC dc = CreateCompatibleDC(nullptr);
    const HBITMAP mask =
        CreateDIBSection(dc, reinterpret_cast<const BITMAPINFO*>(&info), DIB_RGB_COLORS,
                         reinterpret_cast<void**>(&bits), nullptr, 0);
    SelectObject(dc, mask);
    const struct {
        RGNDATAHEADER header{sizeof header, RDH_RECTANGLES, 2, 0, {}};
        // Columns 3 to 17 of row 0 give 0x1F, 0xFF, 0xC0, with the leftmost pixel in the high bit.
        // Columns 9 and 10 of row 1 give 0x60 in its second byte; the rows below are cut off.
        RECT rects[2]{{3, 0, 18, 1}, {9, 1, 11, 5}};
    } data;
    const HRGN region =
        ExtCreateRegion(nullptr, sizeof data, reinterpret_cast<const RGNDATA*>(&data));
    FillRgn(dc, region, static_cast<HBRUSH>(GetStockObject(WHITE_BRUSH)));
    EXPECT_EQ(std::vector(bits, bits + 8),
              (std::vector<uint8_t>{0x1F, 0xFF, 0xC0, 0, 0, 0x60, 0, 0}));
    DeleteObject(region);
    // The device context goes before the bitmap, which is still selected into it.
    DeleteDC(dc);
    DeleteObject(mask);
}

TEST(Dispatch, GoesThroughTheThreadsLiveTable) {
    // With no table set for the thread, the call does nothing and returns 0.
    EXPECT_EQ(glGenLists(1), 0u);
    machine::DispatchTable table{};
    table.GenLists = [](GLsizei range) APIENTRY { return GLuint(range + 1); };
    machine::DispatchThrough(&table);
    EXPECT_EQ(glGenLists(4), 5u);
    // The entry is replaced in place, and the next call uses it without another DispatchThrough: 4
    // * 2 = 8 instead of 4 + 1 = 5.
    table.GenLists = [](GLsizei range) APIENTRY { return GLuint(range * 2); };
    EXPECT_EQ(glGenLists(4), 8u);
    std::thread([] { EXPECT_EQ(glGenLists(4), 0u); }).join();

    // Static, so that a lambda without captures, which a table entry requires, can write to it.
    static GLbitfield pushed;
    table.PushClientAttrib = [](GLbitfield mask) APIENTRY { pushed = mask; };
    glPushClientAttrib(3);
    EXPECT_EQ(pushed, 3u) << "the last entry";
    // The table is a local variable, so the thread must let go of it before the test returns.
    machine::DispatchThrough(nullptr);
}

}  // namespace
}  // namespace test
