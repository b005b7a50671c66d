// How tests steer and watch the simulated machine. Programs need none of this: the machine starts
// by itself. Everything here may be called from any thread.
#pragma once

#include <windows.h>

#include <cstdint>
#include <map>
#include <ostream>
#include <span>
#include <string>
#include <string_view>
#include <vector>

#include "board/escapes.h"

namespace machine {

// ---- Faults

// The calls that can be made to fail.
enum class Call {
    ALLOCATION,        // GlobalAlloc and VirtualAlloc
    ESCAPE,            // ExtEscape, whatever the sub-code
    SURFACE_CREATION,  // IDirectDraw::CreateSurface, with DDERR_OUTOFVIDEOMEMORY
    SURFACE_LOCK,      // IDirectDrawSurface::Lock, with DDERR_GENERIC
    OBJECT_CREATION,   // memory DCs, DIB sections, regions, brushes, DirectDraw objects, clippers
};

inline constexpr unsigned ALWAYS = ~0u;

// Fails `times` calls in a row, from the `nth` from now on (1 is the next).
void Fail(Call call, unsigned nth = 1, unsigned times = 1);
void FailEscape(Escape subCode, unsigned nth = 1, unsigned times = 1);
// The next requests for a command buffer are answered "busy".
void AnswerBusy(unsigned times);
// The next submissions are taken, but answered "allocate a new buffer".
void AnswerNewBuffer(unsigned times);
// Withdraws all of the above.
void StopFailing();
// Whether any of the above is still to come.
bool FaultsPending();

// These count from the start of the program, failed calls included.
unsigned CallCount(Call call);
unsigned EscapeCount(Escape subCode);
unsigned FailuresInjected();

// ---- What is alive

struct Resources {
    unsigned blocks;  // of GlobalAlloc and VirtualAlloc
    unsigned blockBytes;
    unsigned surfaces;
    unsigned surfaceLocks;
    unsigned directDrawObjects;  // clippers included
    unsigned gdiObjects;         // DCs not yet released or deleted, bitmaps, regions, brushes
    unsigned handles;            // mutexes, threads, registry keys, desktops
    unsigned channels;
    unsigned registrations;
    unsigned driverHandles;
    unsigned commandBuffers;

    bool operator==(const Resources&) const = default;
};

Resources LiveResources();
std::ostream& operator<<(std::ostream& out, const Resources& resources);

// ---- Video memory

inline constexpr unsigned VIDEO_MEMORY_BYTES = 32 << 20;

// Shrinks (or grows again) the board's memory so that `bytes` are free beside the live surfaces.
void SetFreeVideoMemory(unsigned bytes);
unsigned FreeVideoMemory();
// The board's memory with the live surfaces: VIDEO_MEMORY_BYTES until it is shrunk.
unsigned VideoMemoryBytes();
// The board has no non-local memory until it is given some.
void SetNonLocalMemory(unsigned bytes);
unsigned NonLocalMemoryBytes();
// Every video-memory surface, the primary too, is lost with its pixels, and so is the chip's state.
void LoseSurfaces();

// ---- The display

struct DisplayMode {
    int width;
    int height;
    int bitsPerPixel;  // 8, 16, 24 or 32

    bool operator==(const DisplayMode&) const = default;
};

DisplayMode CurrentDisplayMode();
// Loses the surfaces, blanks the screen and sends every window WM_DISPLAYCHANGE, unless the mode is
// the current one.
void ChangeDisplayMode(DisplayMode mode);

// Sends every window SC_SCREENSAVE. The saver starts as soon as one of them passes it on to
// DefWindowProcA, or at once without a window, and loses the surfaces, which cannot be restored
// until it stops. A program refuses the saver by keeping the command from DefWindowProcA.
void StartScreenSaver();
// Stops the saver if it runs, and sends every window WM_NCPAINT.
void StopScreenSaver();
bool ScreenSaverRuns();

// Lays another program's window over a rectangle of the screen and paints it, without moving the
// focus (SetFocus does that). MoveWindow moves it, DestroyWindow takes it away.
inline constexpr COLORREF COVER_COLOR = RGB(255, 0, 255);
HWND Cover(const RECT& screenRect, COLORREF color = COVER_COLOR);
// Every window that has not been destroyed, covers included, the topmost first.
std::vector<HWND> AllWindows();

// Paints the screen regardless of windows, so that stray drawing shows.
void FillScreen(COLORREF color);
// Lets the chip finish, then gives 0xAARRGGBB pixels, top row first; 0 for those off the screen.
// Alpha is as stored on a 32-bit display, else 255.
std::vector<uint32_t> ReadScreen(const RECT& screenRect);

// ---- The chip

// Another process takes the hardware lock, leaves the chip's registers scrambled and its own id as
// the owner, and lets go. Waits while the lock is held.
void UseChipFromAnotherProcess();
// The same in two steps, for seeing that the driver waits.
void TakeHardwareLock();
void ReleaseHardwareLock();
HardwareLock ReadHardwareLock();

using CommandWords = std::vector<uint32_t>;

// Starts keeping a copy of each submitted buffer, and forgets those kept so far.
void RecordCommands();
// The buffers submitted since recording began or since the last call; recording goes on.
std::vector<CommandWords> TakeCommandBuffers();
CommandWords TakeCommandWords();  // the same, end to end
// While set, buffers are accepted (and recorded) but never reach the chip. KESTREL_CHIP sets it
// at the start.
void DiscardCommands(bool discard);
bool DiscardsCommands();
// The size of the buffers lent from now on, whatever size is asked for; 0 lends what is asked.
void SetCommandBufferWords(unsigned words);
unsigned CommandBufferWords();

// ---- The driver

// Where the DLL that KESTREL_DRIVER names lies, once the GL runtime has loaded it: a profiler maps
// addresses back to the DLL's symbols through it. Empty before, and when the driver is linked in.
std::span<const uint8_t> DriverImage();

// ---- The registry

// Sets a string value of HKEY_CURRENT_CONFIG\Display\Settings, which exists once it has one.
void SetRegistryValue(std::string_view name, std::string_view text, bool terminated = true);
void ClearRegistry();
// By name, each value with its terminating zero if it has one.
std::map<std::string, std::string> RegistryValues();

}  // namespace machine
