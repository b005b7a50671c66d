// The display driver: it answers the GL driver's escapes and presents back buffers.
// All of this needs the machine lock.
#pragma once

#include <span>

#include "board/escapes.h"
#include "common/pixels.h"

namespace machine {

// A request that breaks the protocol stops the program.
EscapeAnswer HandleEscape(std::span<const char> input, std::span<char> output);

// Copies the back buffer that the window's area describes to the `visible` part of the screen.
// False if it describes none that exists.
bool Present(HWND window, const RECT& screenRect, const Region& visible);

// No window has a back buffer until its context describes one again.
void ForgetBackBuffers();

}  // namespace machine
