// What befalls the display as a whole: changes of mode, the screen saver, the loss of video memory.
#pragma once

namespace machine {

struct DisplayHistory {
    unsigned losses = 0;  // of the contents of video memory
    unsigned modeChanges = 0;
    bool screenSaverRuns = false;
};

// Needs the machine lock.
const DisplayHistory& Display();

// What DefWindowProcA does with SC_SCREENSAVE: starts the screen saver unless it runs.
void RunScreenSaver();

}  // namespace machine
