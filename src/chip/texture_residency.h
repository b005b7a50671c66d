// Textures in video memory. The contexts of a process share one ResidentTextureTable, and these
// procedures take its lock themselves.
#pragma once

#include "pixel/texture_object.h"

namespace kestrel {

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
