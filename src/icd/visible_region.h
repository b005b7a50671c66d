// What can be seen of a window at this moment, as opposed to the clip list stored in its drawable.
#pragma once

#include <ddraw.h>

#include <span>

#include "core/buffers.h"

namespace kestrel {

// Asks the window system whether the client area is still at this place, as the drawable says.
bool IsWindowAt(const DrawableCore& core, int screenX, int screenY);

// Rectangles in the drawable's coordinates, in DirectDraw's own form. Under the hardware lock.
class VisibleRegion {
public:
    explicit VisibleRegion(DrawableCore& core);
    VisibleRegion(const VisibleRegion&) = delete;
    ~VisibleRegion() { core.free(block); }

    // None also when the list could not be read: drawing nothing harms no other window.
    std::span<const Box> rects() const { return {storage(), count}; }

    // Into the drawable's visibility buffer.
    bool PaintMask() const;

private:
    // Windows seldom have more rectangles than this, so reading the list seldom allocates.
    static constexpr int USUAL_RECT_COUNT = 32;
    static_assert(sizeof(Box) == sizeof(RECT));

    Box* storage() const { return reinterpret_cast<Box*>(list + 1); }
    RGNDATA* data() const { return reinterpret_cast<RGNDATA*>(list); }
    HRESULT Read(IDirectDrawClipper& clipper);

    DrawableCore& core;
    struct {
        RGNDATAHEADER header;
        Box rects[USUAL_RECT_COUNT];
    } usual;
    RGNDATAHEADER* list = &usual.header;
    void* block = nullptr;
    size_t count = 0;
};

}  // namespace kestrel
