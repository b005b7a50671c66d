/*
 * Gives a context its own view of a drawable's buffer by copying size, address and pitch out of
 * it. The copy does not follow the source, so it is taken anew on attaching and resizing, and
 * callers must refresh it after a lock.
 */
#include "core/buffers.h"

#include "core/do_nothing.h"

namespace kestrel {

void InitContextBuffer(ContextBuffer& buffer, GLContext& ctx) {
    buffer.ctx = &ctx;
    buffer.bytesPerPixel = 1;
    buffer.attach = AttachContextBuffer;
    buffer.detach = DetachContextBuffer;
    buffer.allocate = AllocateContextBuffer;
    buffer.free = DoNothing;  // the storage is the drawable's
}

void AttachContextBuffer(ContextBuffer& buffer, DrawableBuffer& source, GLContext& ctx) {
    buffer.ctx = &ctx;
    buffer.drawableBuffer = &source;
    buffer.originX = buffer.originY = 0;
    RefreshContextBuffer(buffer);
}

// Only the links are cleared; size and pitch keep their old values.
void DetachContextBuffer(ContextBuffer& buffer) {
    buffer.drawableBuffer = nullptr;
    buffer.base = nullptr;
}

Storage AllocateContextBuffer(ContextBuffer& buffer, int width, int height) {
    const Storage storage = buffer.drawableBuffer->resize(*buffer.drawableBuffer, width, height);
    // Resizing can move the storage, so the view is refreshed whatever result is returned.
    RefreshContextBuffer(buffer);
    return storage;
}

void RefreshContextBuffer(ContextBuffer& buffer) {
    const DrawableBuffer& source = *buffer.drawableBuffer;
    buffer.width = source.width;
    buffer.height = source.height;
    buffer.bits = source.bits;
    buffer.base = source.base;
    buffer.bytesPerPixel = source.bytesPerPixel;
    buffer.log2BytesPerPixel = FloorLog2(source.bytesPerPixel);
    buffer.pitch = source.pitch;
    // Needs a nonzero pixel size: at 2 bytes, a pitch of 4096 gives 2048 pixels.
    buffer.pitchInPixels = source.pitch / source.bytesPerPixel;
}

}  // namespace kestrel
