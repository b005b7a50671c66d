// What the GL core may ask of the driver's frame.
#pragma once

#include <atomic>

#include "core/context.h"

struct IDirectDraw;

namespace kestrel {

extern std::atomic<int> attachedThreadCount;

// False while a screen saver owns the display or a surface is lost: command buffers are then
// dropped and surface locks fail.
extern std::atomic<bool> surfacesUsable;

// The process-wide driver mutex. It is recursive, and is never waited for under the hardware lock.
class DriverMutexLock {
public:
    DriverMutexLock();
    DriverMutexLock(const DriverMutexLock&) = delete;
    ~DriverMutexLock();
};

// Tells the GL runtime when the destination is the live table of the thread's context.
void CopyProcTable(const ProcTable& source, ProcTable& destination);

// The process's one DirectDraw object, counted; null when it cannot be had. Under the driver mutex.
IDirectDraw* AcquireDirectDraw();
void ReleaseDirectDraw();

// The device layer, as the frame and the core reach it.
struct DeviceProcs {
    uint32_t videoMemoryBuffers;
    const struct TextureStorageFormat* (*chooseTextureFormat)(GLenum requested, GLenum& baseFormat);
    bool (*processAttach)();
    bool (*processDetach)();
    bool (*threadAttach)();
    bool (*threadDetach)();
    void (*invalidatePixelFormats)();
    bool (*setupTextureDevice)(GLContext&);
    GLContext* (*createContext)(const OsInterface&, const Visual&);
    bool (*queryDriver)(GLContext&);
    void (*setupWindowBuffers)(DrawableCore&);
    void (*setupMemoryDcBuffers)(DrawableCore&);
    void (*releaseBuffers)(DrawableCore&);
    void (*drawableHook)(DrawableCore&);
    void (*invalidateState)(GLContext&);
    bool (*createDirectDrawLink)(DrawableCore&);
    void (*releaseDirectDrawLink)(DrawableCore&);
    void (*drawableResized)(DrawableCore&);
    void (*setFrameBufferBase)(GLContext&, uint8_t* address);
    void (*publishSwapHint)(GLContext&, DrawableCore&);
    void (*fetchSwapHint)(GLContext&, DrawableCore&);
};
extern const DeviceProcs deviceProcs;

// Whether a window's surfaces are lost, or were made for another display mode.
bool AreSurfacesLost(DrawableCore& core);

// Works out GLContext::viewportInClipBox after the viewport or the clip box changed.
void CheckWindowOnScreen(GLContext& ctx);

}  // namespace kestrel
