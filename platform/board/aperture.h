// The board as the processor sees it: video memory, and above it four linear windows.
//
// Window 0 always shows the screen. Windows 1 and 3 show the colour and the depth surface that
// their entries in the surface table name. Window 2 only lends its address to textures.
//
// The GL driver switches a window with a plain store into the table, which nothing here can hear.
// So a window is closed whenever such a store may follow, and the fault of the next access opens it
// on what the table names by then. With one thread and one drawable that never happens; under a
// debugger, pass these faults on ("handle SIGSEGV nostop").
//
// All of this needs the machine lock.
#pragma once

#include <cstdint>

#include "board/escapes.h"

namespace machine {

struct Storage;

enum LinearWindow { SCREEN_WINDOW, COLOR_WINDOW, TEXTURE_WINDOW, DEPTH_WINDOW, LINEAR_WINDOWS };

inline constexpr unsigned LINEAR_WINDOW_BYTES = 1 << 24;
inline constexpr int LINEAR_WINDOW_PIXELS = 2048;  // each way

constexpr int LinearWindowPitch(int bytesPerPixel) {
    return LINEAR_WINDOW_PIXELS * (bytesPerPixel > 2 ? 4 : 2);
}

// Where offset 0 of video memory lies.
uint8_t* ApertureBase();
uint8_t* WindowAddress(LinearWindow window);
SharedArea& DriverSharedArea();

// Enters the surface in the table and shows it in its window.
void ShowInWindow(const Storage& storage);
void WithdrawFromWindow(const Storage& storage);

// The calling thread may be about to use the windows, or just have switched them.
void PrepareWindowsForThread();
// A thread turns to another drawable.
void ForgetWindowUsers();

}  // namespace machine
