// Textures in video memory. The contexts of a process share one ResidentTextureTable.
#pragma once

#include "core/spin_lock.h"
#include "pixel/texture_object.h"

namespace kestrel {

// Guards the table, the video memory and upload states of its objects, and what an upload remakes
// in another context's hands: the tiled copies of the levels and the chip's copy of a palette.
// Neither the driver mutex nor the hardware lock is waited for under it, so it may be taken under
// both. The procedures below take it themselves.
class TextureTableLock : SpinLockGuard {
public:
    TextureTableLock();
};

// Enters a new object in the table, and takes one out for good, with its video memory.
void RegisterTextureObject(TextureObject& object);
void UnregisterTextureObject(TextureObject& object);

// The system copy has changed: the next context to draw with the object uploads it again.
void MarkTexelsChanged(TextureObject& object);
void MarkPaletteChanged(TextureObject& object);

// TextureObject::makeResident and makePaletteResident, for a complete texture and in this order.
// What they make resident stays so until the context asks for another texture, however short of
// memory the other contexts are.
bool MakeTextureResident(GLContext& ctx, TextureObject& object);
bool MakePaletteResident(GLContext& ctx, TextureObject& object);

}  // namespace kestrel
