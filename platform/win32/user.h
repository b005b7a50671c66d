// Windows and their order on the screen. They have no frame and no children, and there is no
// message queue: a message is a call of the window procedure, on the thread that caused it.
#pragma once

#include <optional>
#include <string>

#include "common/pixels.h"

namespace machine {

struct Window {
    HWND handle = nullptr;
    std::string className;
    WNDPROC procedure = nullptr;
    RECT rect{};  // on the screen, or beyond it
    DWORD style = 0;
    LONG userData = 0;
    int pixelFormat = 0;
    bool ownsDc = false;
    // Another program's window paints itself in this colour; ours are never painted for them.
    std::optional<COLORREF> coverColor;
};

// These need the machine lock.
Window* FindWindow(HWND handle);
RECT ScreenBounds();
// In screen coordinates.
Region VisibleRegion(const Window& window);
void PaintCovers();

// Sends to every window, and says to how many. Not under the machine lock.
size_t Broadcast(UINT message, WPARAM wParam, LPARAM lParam);

}  // namespace machine
