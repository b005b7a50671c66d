/*
 * Keeps the context handles in a doubly linked list behind a fixed head, and creates contexts from
 * their pixel formats. The searches by id, window and DC share one walk that starts after a given
 * handle, so the head itself is never a result. The head's own context serves a thread that has no
 * other, and must exist before such a thread asks for one.
 */
#include "icd/context_handle.h"

#include "icd/os_services.h"

namespace kestrel {

ContextHandle listHeadHandle;

namespace {

// Five bits at shift 11 give 31 << 11, or 0xF800. Shifting a 32-bit value by 32 or more is
// undefined, so such a width or shift yields an empty mask.
uint32_t ChannelMask(unsigned bits, unsigned shift) {
    return bits < 32 && shift < 32 ? ((1u << bits) - 1) << shift : 0;
}

Visual DescribeVisual(const PIXELFORMATDESCRIPTOR& format) {
    // Index and colour depth are both taken from cColorBits; SetColorChannelLayout likewise keeps
    // the two equal.
    return {
        .rgba = format.iPixelType == PFD_TYPE_RGBA,
        .colorIndex = format.iPixelType == PFD_TYPE_COLORINDEX,
        .doubleBuffered = (format.dwFlags & PFD_DOUBLEBUFFER) != 0,
        .stereo = (format.dwFlags & PFD_STEREO) != 0,
        .hasAccum = format.cAccumBits != 0,
        .hasDepth = format.cDepthBits != 0,
        .hasStencil = format.cStencilBits != 0,
        .channelBits = {format.cRedBits, format.cGreenBits, format.cBlueBits, format.cAlphaBits},
        .channelMask = {ChannelMask(format.cRedBits, format.cRedShift),
                        ChannelMask(format.cGreenBits, format.cGreenShift),
                        ChannelMask(format.cBlueBits, format.cBlueShift),
                        ChannelMask(format.cAlphaBits, format.cAlphaShift)},
        .indexBits = format.cColorBits,
        .colorBits = format.cColorBits,
        .accumBits = {format.cAccumRedBits, format.cAccumGreenBits, format.cAccumBlueBits,
                      format.cAccumAlphaBits},
        .depthBits = format.cDepthBits,
        .stencilBits = format.cStencilBits,
        .auxBufferCount = 0,
        .memoryDc = false,
    };
}

template <class Test>
ContextHandle* FindHandleAfter(ContextHandle& start, Test test) {
    ContextHandle* handle = start.next;
    while (handle && !test(*handle)) handle = handle->next;
    return handle;
}

}  // namespace

// New handles go directly behind the head, so a walk meets the newest first.
void InsertContextHandle(ContextHandle& handle) {
    handle.prev = &listHeadHandle;
    handle.next = listHeadHandle.next;
    if (handle.next) handle.next->prev = &handle;
    listHeadHandle.next = &handle;
}

// The head guarantees a predecessor, so prev needs no test, but the handle must be in the list.
// Its own links are left as they were.
void UnlinkContextHandle(ContextHandle& handle) {
    handle.prev->next = handle.next;
    if (handle.next) handle.next->prev = handle.prev;
}

ContextHandle* FindContextHandle(ULONG id) {
    return FindHandleAfter(listHeadHandle, [=](auto& handle) { return handle.id == id; });
}

// Start with null and pass each result back in to visit all handles of a window; null marks the
// end.
ContextHandle* NextHandleForWindow(HWND window, ContextHandle* after) {
    return FindHandleAfter(after ? *after : listHeadHandle,
                           [=](auto& handle) { return handle.window == window; });
}

bool IsDcInUse(HDC dc) {
    return FindHandleAfter(listHeadHandle, [=](auto& handle) { return handle.dc == dc; });
}

// The descriptor must be filled in beforehand. A failed creation leaves a null context in the
// handle and returns false.
bool CreateContextForHandle(ContextHandle& handle) {
    handle.visual = DescribeVisual(handle.descriptor);
    handle.context = deviceProcs.createContext(OsInterfaceFor(&handle), handle.visual);
    return handle.context;
}

// Needs a handle whose context was created, as the pointer is followed without a test.
void PrepareMakeCurrent(ContextHandle& handle) { deviceProcs.queryDriver(*handle.context); }

GLContext& EnsureThreadContext() {
    if (!CurrentContext()) BindNoContextToThread();
    return *CurrentContext();
}

void BindNoContextToThread() { SetThreadContext(listHeadHandle.context); }

}  // namespace kestrel
