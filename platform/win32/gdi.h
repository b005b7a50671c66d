// Device contexts, for the rest of the machine. All of this needs the machine lock.
#pragma once

#include "win32/dib.h"

namespace machine {

struct DeviceContext {
    HWND window = nullptr;     // null for the screen and for a memory DC
    HGDIOBJ bitmap = nullptr;  // not null for a memory DC, and only for that
    int pixelFormat = 0;       // of a memory DC; a window has its own
};

DeviceContext* FindDc(HDC handle);
// Null unless a DIB section is selected.
Dib* SelectedDib(const DeviceContext& dc);
void DropWindowDcs(HWND window);

}  // namespace machine
