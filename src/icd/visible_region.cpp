// Reads a window's visible region, and stores it as rectangles for the chip and a mask for the CPU.
#include "icd/visible_region.h"

#include <algorithm>
#include <cstring>

#include "icd/direct_draw.h"
#include "icd/drawable_buffers.h"

namespace kestrel {

// Brings the stored clip list of a drawable into line with what can be seen of its window.
// ReadClipList builds a VisibleRegion on the stack, whose constructor reads DirectDraw's list and
// cuts it to the drawable, and compares the result with the rectangles kept from the last read.
// Only a difference raises the serial, replaces the stored rectangles and, for a clipped window,
// repaints the mask.
bool IsWindowAt(const DrawableCore& core, int screenX, int screenY) {
    POINT origin = {};
    return core.screenX == screenX && core.screenY == screenY &&
           ClientToScreen(core.drawable->window, &origin) && origin.x == screenX &&
           origin.y == screenY;
}

VisibleRegion::VisibleRegion(DrawableCore& core) : core(core) {
    const Box backed = BackedBox(core.front);
    IDirectDrawClipper* clipper = CreateWindowClipper(core);
    const HRESULT result = clipper ? Read(*clipper) : DDERR_GENERIC;
    // Without a clip list the whole backed box stands in as one rectangle and takes the same way
    // through the loop as a real list.
    if (result == DDERR_NOCLIPLIST) {
        storage()[0] = SurfaceBox(core.front, backed);
        list->nCount = 1;
    } else if (FAILED(result)) {
        // The count is still 0 here, so a failed read leaves a region with no rectangles.
        return;
    }
    // Rectangles are packed in place: count never passes i, so no unread entry is overwritten.
    // With screenX 100, a span of 90 to 150 becomes -10 to 50 and is cut to begin no lower than
    // the backed box.
    for (DWORD i = 0; i < list->nCount; i++) {
        const Box rect = Intersect(storage()[i].moved(-core.screenX, -core.screenY), backed);
        if (!rect.empty()) storage()[count++] = rect;
    }
}

HRESULT VisibleRegion::Read(IDirectDrawClipper& clipper) {
    DWORD bytes = sizeof usual;
    const HRESULT result = clipper.GetClipList(nullptr, data(), &bytes);
    if (result != DDERR_REGIONTOOSMALL) return result;
    if (FAILED(clipper.GetClipList(nullptr, nullptr, &bytes))) return DDERR_GENERIC;
    if (!(block = core.alloc(bytes))) return DDERR_OUTOFMEMORY;
    // From here storage() and data() point into the block, so the second read and the loop after
    // it use the larger list.
    list = static_cast<RGNDATAHEADER*>(block);
    return clipper.GetClipList(nullptr, data(), &bytes);
}

bool VisibleRegion::PaintMask() const {
    const HDC dc = DibBufferDc(core.visibility);
    if (!dc) return false;
    const RECT whole = ToRect(WholeDrawable(core));
    FillRect(dc, &whole, static_cast<HBRUSH>(GetStockObject(BLACK_BRUSH)));
    const DWORD bytes = rects().size_bytes();
    *list = {sizeof *list, RDH_RECTANGLES, DWORD(count), bytes, whole};
    const HRGN region = ExtCreateRegion(nullptr, sizeof *list + bytes, data());
    if (!region) return false;
    FillRgn(dc, region, static_cast<HBRUSH>(GetStockObject(WHITE_BRUSH)));
    DeleteObject(region);
    // GDI may batch its drawing, and the CPU must not read the mask before it is done.
    GdiFlush();
    return true;
}

void ReadClipList(DrawableCore& core) {
    if (!core.link) return;
    Drawable& drawable = *core.drawable;
    const VisibleRegion region(core);
    const std::span<const Box> rects = region.rects();
    const int count = int(rects.size());
    // No rectangles at all also counts as clipped; rects[0] is read only when there is exactly
    // one.
    const bool clipped = count != 1 || rects[0] != WholeDrawable(core);
    if (drawable.clipSerial == drawable.serial && clipped == core.clipped &&
        std::ranges::equal(rects, std::span(core.clipRects, core.clipRectCount)))
        return;

    // After any other change too, since the mask may have been made anew.
    drawable.clipSerial = ++drawable.serial;
    if (count > drawable.clipCapacity) {
        core.free(core.clipRects);
        core.clipRects = static_cast<Box*>(core.alloc(rects.size_bytes()));
        drawable.clipCapacity = core.clipRects ? count : 0;
    }
    const bool stored = count <= drawable.clipCapacity && (!clipped || region.PaintMask());
    core.clipped = clipped || !stored;
    // If the rectangles or the mask could not be stored, the drawable counts as clipped with an
    // empty list, and the mask is zeroed below to agree.
    core.clipRectCount = stored ? count : 0;
    if (stored) std::ranges::copy(rects, core.clipRects);
    if (!stored && core.visibility.base) std::memset(core.visibility.base, 0, core.visibility.size);
}

}  // namespace kestrel
