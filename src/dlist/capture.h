// Capturing a list's primitives at its first run, and drawing them from their blocks afterwards.
#pragma once

#include "dlist/display_list.h"

namespace kestrel {

// The values of DisplayList::execute, before and after the capture, and for a list whose
// vertices found no room.
void ExecuteListFirstRun(GLContext& ctx, DisplayList& list);
void ExecuteCachedList(GLContext& ctx, DisplayList& list);
void ExecutePlainList(GLContext& ctx, DisplayList& list);

// The executors of a captured primitive in the capture stream. Its mode is in its block.
const uint8_t* CaptureBegin(const uint8_t* data);
const uint8_t* EndCapturedPrimitive(const uint8_t* data);

// The work of a glVertex between them. `given` holds the families of attributes that the primitive
// has given before it; it takes the others from whatever is current at each run.
void CaptureVertex(const Vec4& object, int coordinates, ListFlags given);

// And in the cached stream.
const uint8_t* BeginCachedPrimitive(const uint8_t* data);
const uint8_t* BeginCachedLineStrip(const uint8_t* data);
const uint8_t* EndCachedPrimitive(const uint8_t* data);

// Opens a primitive with the captured vertices of the block at the cursor.
void SetupLineBatch(GLContext& ctx);

}  // namespace kestrel
