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

}  // namespace machine
