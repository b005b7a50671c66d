// A window's visible region: as rectangles for the chip, and as a 1-bit mask for the CPU.
#include <cstring>

#include "icd/direct_draw.h"
#include "icd/drawable_buffers.h"

namespace kestrel {
namespace {

// Windows seldom have more rectangles than this, so reading the list seldom allocates.
constexpr int USUAL_RECT_COUNT = 32;

// The list in the drawable's coordinates, in DirectDraw's own form.
class VisibleRegion {
public:
    // Leaves count at 0 unless the clipper gives a list or reports that there is none; in the
    // latter case the whole backed box stands in as one rectangle.
    explicit VisibleRegion(DrawableCore& core) : core(core) {
        if (!core.drawable->window) return;
        const Box backed = BackedBox(core.front);
        IDirectDrawClipper* clipper = CreateWindowClipper(core);
        const HRESULT result = clipper ? Read(*clipper) : DDERR_GENERIC;
        if (result == DDERR_NOCLIPLIST) {
            rects()[0] = SurfaceBox(core.front, backed);
            list->nCount = 1;
        } else if (FAILED(result)) {
            return;
        }
        // Compacts in place: count never passes i, so no unread rectangle is overwritten. If the
        // second of three is empty, the third moves to slot 1 and count ends at 2.
        for (DWORD i = 0; i < list->nCount; i++) {
            const Box rect = Intersect(rects()[i].moved(-core.screenX, -core.screenY), backed);
            if (!rect.empty()) rects()[count++] = rect;
        }
    }
    VisibleRegion(const VisibleRegion&) = delete;
    ~VisibleRegion() { core.free(block); }

    // The rectangles follow the header directly, both in the built-in room and in an allocated
    // block.
    Box* rects() const { return reinterpret_cast<Box*>(list + 1); }

    bool PaintMask() const {
        const HDC dc = DibBufferDc(core.visibility);
        if (!dc) return false;
        const RECT whole = ToRect(WholeDrawable(core));
        FillRect(dc, &whole, static_cast<HBRUSH>(GetStockObject(BLACK_BRUSH)));
        // The constructor has moved and dropped rectangles since the header was filled in, so it
        // is written again to match before the region is made from it.
        const DWORD bytes = count * sizeof(RECT);
        *list = {sizeof *list, RDH_RECTANGLES, DWORD(count), bytes, whole};
        const HRGN region = ExtCreateRegion(nullptr, sizeof *list + bytes, data());
        if (!region) return false;
        FillRgn(dc, region, static_cast<HBRUSH>(GetStockObject(WHITE_BRUSH)));
        DeleteObject(region);
        // GDI may hold drawing back in a batch, and the CPU reads the mask's bits directly, so the
        // fills must be finished first.
        GdiFlush();
        return true;
    }

    // 0 also when the list could not be read: drawing nothing harms no other window.
    int count = 0;

private:
    static_assert(sizeof(Box) == sizeof(RECT));

    RGNDATA* data() const { return reinterpret_cast<RGNDATA*>(list); }

    // Tries the built-in room first. If that is too small, it asks for the size, allocates and
    // reads again; a list that has grown in between makes the last call fail, which the
    // constructor treats as unreadable.
    HRESULT Read(IDirectDrawClipper& clipper) {
        DWORD bytes = sizeof usual;
        const HRESULT result = clipper.GetClipList(nullptr, data(), &bytes);
        if (result != DDERR_REGIONTOOSMALL) return result;
        if (FAILED(clipper.GetClipList(nullptr, nullptr, &bytes))) return DDERR_GENERIC;
        if (!(block = core.alloc(bytes))) return DDERR_OUTOFMEMORY;
        list = static_cast<RGNDATAHEADER*>(block);
        return clipper.GetClipList(nullptr, data(), &bytes);
    }

    DrawableCore& core;
    struct {
        RGNDATAHEADER header;
        Box rects[USUAL_RECT_COUNT];
    } usual;
    // Points into the object itself until a block is needed, so a copy would refer to the wrong
    // object.
    RGNDATAHEADER* list = &usual.header;
    void* block = nullptr;
};

// Compares in order, so the same rectangles in another order count as a change.
bool IsStored(const DrawableCore& core, const VisibleRegion& region, bool clipped) {
    if (clipped != core.clipped || region.count != core.clipRectCount) return false;
    for (int i = 0; i < region.count; i++)
        if (region.rects()[i] != core.clipRects[i]) return false;
    return true;
}

}  // namespace

void ReadClipList(DrawableCore& core) {
    if (!core.link) return;
    Drawable& drawable = *core.drawable;
    const VisibleRegion region(core);
    // Only a single rectangle that covers the whole drawable counts as unclipped; an empty list is
    // clipped.
    const bool clipped = region.count != 1 || region.rects()[0] != WholeDrawable(core);
    if (drawable.clipSerial == drawable.serial && IsStored(core, region, clipped)) return;

    // After any other change too, since the mask may have been made anew.
    drawable.clipSerial = ++drawable.serial;
    const size_t bytes = region.count * sizeof(Box);
    // The array only grows. Its old contents are about to be replaced, so it is freed before the
    // new one is allocated; a failed allocation leaves a capacity of 0.
    if (region.count > drawable.clipCapacity) {
        core.free(core.clipRects);
        core.clipRects = static_cast<Box*>(core.alloc(bytes));
        drawable.clipCapacity = core.clipRects ? region.count : 0;
    }
    // An unclipped window needs no mask, so painting is tried only for a clipped one whose
    // rectangles fit.
    const bool stored = region.count <= drawable.clipCapacity && (!clipped || region.PaintMask());
    // On failure the window is marked clipped with no rectangles, and the mask is cleared below,
    // so chip and CPU agree that nothing is visible.
    core.clipped = clipped || !stored;
    core.clipRectCount = stored ? region.count : 0;
    if (core.clipRectCount) std::memcpy(core.clipRects, region.rects(), bytes);
    if (!stored && core.visibility.base) std::memset(core.visibility.base, 0, core.visibility.size);
}

}  // namespace kestrel
