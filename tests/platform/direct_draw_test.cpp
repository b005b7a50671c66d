// Surfaces, clippers and the linear windows.
#include <cfenv>
#include <thread>

#include "platform/fixtures.h"
#include "support/gl_window.h"
#include "support/steering.h"

namespace test {
namespace {

using machine::Escape;
using DirectDraw = DirectDrawTest;

// Exercises surfaces through the DirectDraw interface and checks the results through mapped memory
// and the screen. Touch locks and unlocks a surface, and the tests go on using the address it
// gave, because what appears there depends on the surface table and not on the lock being held.
// The table is reached through the OPEN_CHANNEL escape, and two tests store entries into it
// themselves, pairing the store with WAIT_IDLE. The rest check clipping, copies, loss and
// restoring, memory limits and misuse.
constexpr uintptr_t WINDOW_BYTES = 1 << 24;

// The first reply word is the address of the shared area, so the result points at the live table:
// entries read through it later show what later locks and stores have put there.
uint32_t* SurfaceTable() {
    const Reply channel = SendEscape(Escape::OPEN_CHANNEL, {0, 0}, 3);
    return reinterpret_cast<machine::SharedArea*>(channel.words[0])->surfaceTable;
}

TEST_F(DirectDraw, EachKindOfSurfaceAppearsInItsOwnWindow) {
    const DDSURFACEDESC primary = Touch(Create(DDSCAPS_PRIMARYSURFACE));
    // The division drops the position inside a window and leaves the distance from the primary in
    // whole windows, so an address 0x01000400 above it gives 1.
    const auto windowOf = [&](IDirectDrawSurface* surface) {
        return (uintptr_t(Touch(surface).lpSurface) - uintptr_t(primary.lpSurface)) / WINDOW_BYTES;
    };
    EXPECT_EQ(primary.lPitch, 8192);
    EXPECT_EQ(windowOf(Create(DRAWABLE_CAPS, 96, 32)), 1u);
    EXPECT_EQ(windowOf(Create(TEXTURE_CAPS, 256, 1)), 2u);

    DDSURFACEDESC depth = Touch(Create(DRAWABLE_CAPS, 128, 32));
    depth.ddpfPixelFormat.dwFlags = DDPF_ZBUFFER;
    depth.ddpfPixelFormat.dwZBufferBitDepth = 16;
    EXPECT_EQ(windowOf(Create(depth)), 3u);
    // The shift drops the low 20 bits, which hold the offset, and keeps the upper 12.
    EXPECT_EQ(SurfaceTable()[3] >> 20, 0x802u) << "enabled, 16-bit, two tiles wide";

    // A texture is written at its offset in the aperture, which ends where window 0 starts.
    IDirectDrawSurface* texture = Create(TEXTURE_CAPS, 16, 1);
    Fill(texture, {0, 0, 16, 1}, 0x12345678);
    // Entry 2 is read only after this lock, because the 256-pixel texture above went through the
    // same window.
    Touch(texture);
    const auto* aperture = static_cast<uint8_t*>(primary.lpSurface) - machine::VIDEO_MEMORY_BYTES;
    // The low 20 bits count units of 32 bytes: a field of 0x40 means offset 64 * 32 = 2048.
    const uint32_t offset = (SurfaceTable()[2] & 0xFFFFF) * 32;
    EXPECT_EQ(offset % 2048, 0u);
    EXPECT_EQ(reinterpret_cast<const uint32_t*>(aperture + offset)[15], 0x12345678u);
}

TEST_F(DirectDraw, AStoreIntoTheTableSwitchesTheWindowBeforeOrAfterTheIdleWait) {
    // Volatile, because one address yields different surfaces as the table changes, and the
    // compiler must not reuse a value it has already read.
    volatile uint32_t* table = SurfaceTable();
    volatile uint32_t* window = nullptr;
    uint32_t entries[2];
    for (const DWORD i : {0, 1}) {
        IDirectDrawSurface* surface = Create(DRAWABLE_CAPS, 64, 16);
        Fill(surface, {0, 0, 64, 16}, 100 + i);
        window = static_cast<uint32_t*>(Touch(surface).lpSurface);
        // The lock has just described this surface in entry 1, so the entry can be stored again
        // later to bring the surface back. Both surfaces share the window address, and the second
        // is the one left showing.
        entries[i] = table[1];
    }
    EXPECT_EQ(*window, 101u);

    // Here the store comes before the wait; in the next two cases it comes after.
    table[1] = entries[0];
    SendEscape(Escape::WAIT_IDLE);
    EXPECT_EQ(*window, 100u);

    SendEscape(Escape::QUERY_WINDOW_AREA, {0}, 1);
    SendEscape(Escape::WAIT_IDLE);
    table[1] = entries[1];
    EXPECT_EQ(*window, 101u) << "after turning to another drawable";

    std::thread([&] {
        SendEscape(Escape::WAIT_IDLE);
        table[1] = entries[0];
        EXPECT_EQ(*window, 100u) << "on another thread";
    }).join();

    // Another thread's idle wait does not take the window from under a thread that is drawing.
    std::thread([] { SendEscape(Escape::WAIT_IDLE); }).join();
    EXPECT_EQ(*window, 100u);

    // The index counts 32-bit pixels, and a row of 8192 bytes holds 2048 of them. Rows 0 to 15
    // exist, so this is the first pixel of row 16.
    constexpr int BELOW_THE_LAST_ROW = 16 * 2048;
    EXPECT_DEATH(window[BELOW_THE_LAST_ROW] = 1, "");
}

TEST_F(DirectDraw, ThreadsThatTakeTurnsEachReachTheirOwnSurface) {
    constexpr int TURNS = 300;
    volatile uint32_t* table = SurfaceTable();
    const auto draw = [&](float step) {
        // The lock covers creation as well as the read of the entry. Without it the other thread
        // could lock its own surface in between and leave its entry in the table, and both threads
        // would change the fixture's list of surfaces at once.
        machine::TakeHardwareLock();
        auto* pixel = static_cast<volatile float*>(Touch(Create(DRAWABLE_CAPS, 64, 16)).lpSurface);
        const uint32_t entry = table[1];
        machine::ReleaseHardwareLock();
        std::fesetround(FE_UPWARD);
        for (int turn = 0; turn < TURNS; ++turn) {
            // This wait runs without the lock, so it can fall within the other thread's turn. The
            // one below, under the lock, comes before the store that selects this thread's
            // surface.
            SendEscape(Escape::WAIT_IDLE);
            machine::TakeHardwareLock();
            SendEscape(Escape::WAIT_IDLE);
            table[1] = entry;
            const float sum = *pixel + step;
            *pixel = sum;
            // The sum grows by one step a turn, so for -2 the third turn expects -6. That needs a
            // new surface to start at zero, and a write that landed in the other surface would
            // break both sums. The values are whole numbers that a float holds exactly, so
            // rounding upward does not alter them.
            EXPECT_EQ(sum, step * (turn + 1));
            machine::ReleaseHardwareLock();
            Sleep(0);
        }
        EXPECT_EQ(std::fegetround(), FE_UPWARD) << "a switch leaves the processor's state alone";
    };
    // Both threads are joined when the test body ends, before the fixture releases the surfaces
    // they draw on.
    const std::jthread first(draw, 1.0f), second(draw, -2.0f);
}

TEST_F(DirectDraw, AClipperKeepsBlitsInTheVisiblePartOfItsWindow) {
    machine::FillScreen(RGB(0, 0, 0));
    GlWindow window({.x = -10, .y = 5, .context = false});
    const CoverWindow cover({20, 20, 30, 40});
    IDirectDrawSurface* primary = Create(DDSCAPS_PRIMARYSURFACE);
    // Without a clipper, a rectangle that starts left of the surface is refused; with one, the
    // same call succeeds and is cut to the visible region.
    EXPECT_EQ(Fill(primary, {-50, 0, 100, 100}, 0xFF), DDERR_INVALIDRECT);

    IDirectDrawClipper* clipper = nullptr;
    directDraw->CreateClipper(0, &clipper, nullptr);
    clipper->SetHWnd(0, window.Handle());
    primary->SetClipper(clipper);
    EXPECT_EQ(Fill(primary, {-50, 0, 100, 100}, 0xFF), DD_OK);

    Image expected(100, 100);
    // Image counts rows from the bottom. The window spans rows 5 to 69 from the top, so its lowest
    // row is 100 - 69 = 31, and ten of its 64 columns lie left of the screen.
    expected.Fill(0, 31, 54, 64, BLUE);
    expected.Fill(20, 60, 10, 20, MAGENTA);
    EXPECT_EQ(Image::FromScreen({0, 0, 100, 100}), expected);

    DWORD bytes = 0;
    EXPECT_EQ(clipper->GetClipList(nullptr, nullptr, &bytes), DD_OK);
    // The cover lies inside the window, so the visible part splits into four rectangles: above,
    // left, right and below.
    EXPECT_EQ(bytes, sizeof(RGNDATAHEADER) + 4 * sizeof(RECT));
    // At x = -100 a window 64 wide ends at -36, so nothing is visible and the header stands alone.
    window.Move(-100, 0);
    clipper->GetClipList(nullptr, nullptr, &bytes);
    EXPECT_EQ(bytes, sizeof(RGNDATAHEADER));
}

TEST_F(DirectDraw, ATwinOfThePrimarySavesAndRestoresPixels) {
    IDirectDrawSurface* primary = Create(DDSCAPS_PRIMARYSURFACE);
    // The description that the lock filled in serves as the request, which gives the twin the
    // primary's format.
    IDirectDrawSurface* twin = Create(Touch(primary));
    RECT saved{4, 4, 12, 12}, elsewhere{20, 0, 28, 8};
    Fill(primary, saved, 0xFF0000);
    EXPECT_EQ(twin->Blt(&saved, primary, &saved, DDBLT_ASYNC, nullptr), DD_OK);
    // With the screen wiped, red can come back only from the twin.
    machine::FillScreen(RGB(0, 0, 0));
    EXPECT_EQ(primary->Blt(&elsewhere, twin, &saved, DDBLT_ASYNC, nullptr), DD_OK);
    EXPECT_EQ(Image::FromScreen(elsewhere).Count(RED), 64);
    // The larger area holds the same 64 pixels, so nothing was copied back to the saved place.
    EXPECT_EQ(Image::FromScreen({0, 0, 40, 40}).Count(RED), 64);
}

TEST_F(DirectDraw, LostSurfacesComeBackOnlyInTheirOwnModeAndWithoutAScreenSaver) {
    const SteeringGuard restore;
    IDirectDrawSurface* local = Create(DRAWABLE_CAPS, 64, 16);
    IDirectDrawSurface* system = Create(DDSCAPS_SYSTEMMEMORY, 64, 16);
    Fill(local, {0, 0, 64, 16}, 7);
    machine::LoseSurfaces();
    EXPECT_EQ(Fill(local, {0, 0, 1, 1}, 7), DDERR_SURFACELOST);
    EXPECT_EQ(system->IsLost(), DD_OK);
    EXPECT_EQ(local->Restore(), DD_OK);
    // Restoring gives the memory back but not the pixels, so the earlier fill must be gone.
    EXPECT_NE(*static_cast<uint32_t*>(Touch(local).lpSurface), 7u);

    machine::StartScreenSaver();
    EXPECT_NE(local->Restore(), DD_OK);
    // The desktop can be opened by name only while the screen saver runs, which this call and the
    // one after StopScreenSaver show.
    EXPECT_TRUE(CloseDesktop(OpenDesktopA("screen-saver", 0, FALSE, MAXIMUM_ALLOWED)));
    machine::StopScreenSaver();
    EXPECT_EQ(OpenDesktopA("screen-saver", 0, FALSE, MAXIMUM_ALLOWED), nullptr);
    EXPECT_EQ(local->Restore(), DD_OK);

    machine::ChangeDisplayMode({640, 480, 16});
    EXPECT_EQ(local->Restore(), DDERR_WRONGMODE);
    Release(local);
    // With the local surface released, just the new screen is taken: 640 * 480 * 2 = 614400 bytes.
    // The system memory surface, still alive, takes none.
    EXPECT_EQ(machine::FreeVideoMemory(), machine::VIDEO_MEMORY_BYTES - 640 * 480 * 2);
}

TEST_F(DirectDraw, MemoryRunsOutAndIsFreedAgain) {
    const SteeringGuard restore;
    const unsigned surfaces = machine::LiveResources().surfaces;
    for (const DWORD caps : {TEXTURE_CAPS, DWORD(DDSCAPS_VIDEOMEMORY | DDSCAPS_NONLOCALVIDMEM)}) {
        // A surface of 32 x 32 pixels at 4 bytes takes 4096 bytes, so 6000 hold one and not two.
        // The other kind of memory is set to zero so that it cannot supply the second.
        machine::SetFreeVideoMemory(caps == TEXTURE_CAPS ? 6000 : 0);
        machine::SetNonLocalMemory(caps == TEXTURE_CAPS ? 0 : 6000);
        IDirectDrawSurface* first = Create(caps, 32, 32);
        ASSERT_NE(first, nullptr);
        EXPECT_EQ(Create(caps, 32, 32), nullptr);
        EXPECT_EQ(result, DDERR_OUTOFVIDEOMEMORY);
        Release(first);
        EXPECT_NE(Create(caps, 32, 32), nullptr);
    }
    // Each round leaves its last surface alive for the fixture to release, hence two more than
    // before.
    EXPECT_EQ(machine::LiveResources().surfaces, surfaces + 2);
}

TEST_F(DirectDraw, MisuseStopsTheProgram) {
    IDirectDrawSurface* surface = Create(DRAWABLE_CAPS, 64, 16);
    EXPECT_DEATH(surface->Unlock(nullptr), "not locked");
    // Released through the fixture, which forgets the surface, so that its destructor does not
    // release it a second time.
    Release(surface);
    EXPECT_DEATH(surface->Release(), "has been released");
}

}  // namespace
}  // namespace test
