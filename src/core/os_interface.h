// What the driver's frame hands to the GL core: a pixel format and the system's services.
#pragma once

#include <cstddef>
#include <cstdint>

struct HDC__;
struct HWND__;

namespace kestrel {

struct ContextHandle;
struct DrawableCore;
struct GLContext;

// Arrays are in the order red, green, blue, alpha.
struct Visual {
    bool rgba;
    bool colorIndex;
    bool doubleBuffered;
    bool stereo;
    bool hasAccum;
    bool hasDepth;
    bool hasStencil;
    int channelBits[4];
    uint32_t channelMask[4];
    int indexBits;
    int colorBits;
    int accumBits[4];
    int depthBits;
    int stencilBits;
    int auxBufferCount;
    bool memoryDc;  // set only in a drawable's copy
};

// Blocks come zero-filled and 8-byte aligned; null means no memory, or a size of 0. Any context may
// free a block that another allocated.
struct OsInterface {
    void* (*alloc)(GLContext*, size_t bytes);
    void* (*allocArray)(GLContext*, size_t count, size_t size);
    void* (*realloc)(GLContext*, void* block, size_t bytes);  // on failure `block` stays valid
    void (*free)(GLContext*, void* block);
    void (*warning)();
    void (*fatalError)();
    DrawableCore* (*currentDrawable)(GLContext&);
    int (*drawableSize)(GLContext&, int& width, int& height);
    ContextHandle* handle;
    HDC__* (*handleDc)(ContextHandle*);
    HWND__* (*handleWindow)(ContextHandle*);
};

}  // namespace kestrel
