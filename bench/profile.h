// Where a scenario's instructions go, procedure by procedure. The counter gives the executed
// instructions of each translated block; a block is laid at the door of the procedure whose code it
// starts in, found through the symbols of the bench (the host build and the machine) and, for
// kestrel.dll, of its unstripped twin, placed where the GL runtime mapped the DLL. Code that lies
// in no image is the driver's generated code; code in a system library is named for the library.
#pragma once

#include <span>
#include <string>

#include "children.h"
#include "scenarios.h"

namespace bench {

// In a child that has run its frames: the lines that place its code, ahead of the counter's.
void PrintCodeMap();

// `symbols` is the unstripped twin of the DLL that a build names.
void PrintProfile(int scenario, int frames, std::span<const Build> builds,
                  const std::string& symbols);

}  // namespace bench
