// Device contexts, bitmaps, brushes and regions, and the little drawing that GDI does here.
#include "win32/gdi.h"

#include <algorithm>
#include <map>
#include <set>
#include <utility>
#include <variant>

#include "board/display_driver.h"
#include "board/engine.h"
#include "board/video_memory.h"
#include "common/machine_state.h"
#include "win32/user.h"

using namespace machine;

namespace {

// Keeps the GDI objects in one map from handle to variant and implements the API calls on top of
// it. Calls look a handle up with Get, which also checks its kind, and new objects go through
// Create and Destroy so that the live count stays right. A device context with a bitmap is a
// memory DC and draws into the bitmap's Dib; one without draws on the screen, cut to the visible
// part of its window. The entry points take the machine lock before they touch the map.
struct Bitmap {
    std::unique_ptr<Dib> dib;  // null for the single pixel that a new memory DC holds
};

struct Brush {
    COLORREF color;
};

using Object = std::variant<DeviceContext, Bitmap, Brush, Region>;

struct Gdi {
    // Adds without counting, which is why the stock objects below do not show up among the live
    // GDI objects. Objects made for the program go through Create instead.
    HGDIOBJ Add(Object object) {
        return objects.emplace(NewHandle<HGDIOBJ>(), std::move(object)).first->first;
    }

    bool IsStock(HGDIOBJ handle) const {
        return handle == stockBitmap || handle == whiteBrush || handle == blackBrush;
    }

    // Must stay ahead of the stock handles, whose initialisers already insert into it.
    std::map<HGDIOBJ, Object> objects;
    // Handles are never removed from here, not even when their DC is destroyed; ExtEscape relies
    // on that.
    std::set<HDC> everIssuedDcs;
    const HGDIOBJ stockBitmap = Add(Bitmap{});
    const HGDIOBJ whiteBrush = Add(Brush{RGB(255, 255, 255)});
    const HGDIOBJ blackBrush = Add(Brush{RGB(0, 0, 0)});
};

// Null both for an unknown handle and for an object of another kind, since get_if passes a null
// pointer through.
template <class Kind>
Kind* Get(HGDIOBJ handle) {
    return std::get_if<Kind>(Find(The<Gdi>().objects, handle));
}

HGDIOBJ Create(Object object) {
    ++Live().gdiObjects;
    return The<Gdi>().Add(std::move(object));
}

HDC CreateDc(DeviceContext dc) {
    return *The<Gdi>().everIssuedDcs.insert(static_cast<HDC>(Create(dc))).first;
}

void Destroy(HGDIOBJ handle) {
    The<Gdi>().objects.erase(handle);
    --Live().gdiObjects;
}

// The first DC whose `field` has this value, or null.
template <class Value>
HDC FindDcWith(Value DeviceContext::*field, Value value) {
    for (const auto& [handle, object] : The<Gdi>().objects) {
        const auto* dc = std::get_if<DeviceContext>(&object);
        if (dc && dc->*field == value) return static_cast<HDC>(handle);
    }
    return nullptr;
}

// The part of the screen that a window's or the screen's DC reaches.
struct ScreenView {
    RECT rect;
    Region visible;
};

ScreenView ViewOf(const DeviceContext& dc) {
    // A DC without a live window counts as the screen's. DropWindowDcs therefore has to remove the
    // DCs of a window that goes away, or they would reach the whole screen.
    if (const Window* window = FindWindow(dc.window)) return {window->rect, VisibleRegion(*window)};
    return {ScreenBounds(), {ScreenBounds()}};
}

bool Paint(HDC handle, const Region& region, HBRUSH brushHandle) {
    const DeviceContext* dc = FindDc(handle);
    const Brush* brush = Get<Brush>(brushHandle);
    if (!dc || !brush) return false;
    if (dc->bitmap) {
        // The stock bitmap has no Dib, so painting into a fresh memory DC succeeds and leaves no
        // trace.
        if (Dib* dib = SelectedDib(*dc))
            for (const RECT& rect : region) dib->Fill(rect, brush->color);
        return true;
    }

    RunQueue();
    const auto [place, visible] = ViewOf(*dc);
    // The region is in the DC's coordinates, so it is cut to the window's size, moved to the
    // window's place and then cut to what is visible. For a window at (100, 50), the rectangle
    // (-10, 0, 20, 20) becomes (0, 0, 20, 20) and then (100, 50, 120, 70).
    for (const RECT& rect : Intersect(region, {0, 0, Width(place), Height(place)}))
        for (const RECT& part : Intersect(visible, Offset(rect, place.left, place.top)))
            FillPixels(Screen().rows, part, ScreenMasks().Pack(brush->color));
    return true;
}

HRGN CreateRegion(std::span<const RECT> rects) {
    MachineLock lock;
    if (ShouldFail(Call::OBJECT_CREATION)) return nullptr;
    Region region(rects.begin(), rects.end());
    // Empty rectangles are dropped, so a region may end up with none. It is still a valid object
    // with a handle.
    std::erase_if(region, IsEmpty);
    return static_cast<HRGN>(Create(std::move(region)));
}

}  // namespace

DeviceContext* machine::FindDc(HDC handle) { return Get<DeviceContext>(handle); }

Dib* machine::SelectedDib(const DeviceContext& dc) {
    const Bitmap* bitmap = Get<Bitmap>(dc.bitmap);
    return bitmap ? bitmap->dib.get() : nullptr;
}

// The window must not be null: the DCs of the screen carry a null window and would be destroyed as
// well.
void machine::DropWindowDcs(HWND window) {
    while (const HDC dc = FindDcWith(&DeviceContext::window, window)) Destroy(dc);
}

HDC WINAPI GetDC(HWND handle) {
    MachineLock lock;
    const Window* window = FindWindow(handle);
    if (handle && !window) return nullptr;
    // A window that owns its DC gets the same handle each time, created by the first call. Other
    // windows and the screen get a new DC with every call.
    if (window && window->ownsDc)
        if (const HDC own = FindDcWith(&DeviceContext::window, handle)) return own;
    return CreateDc({.window = handle});
}

int WINAPI ReleaseDC(HWND windowHandle, HDC handle) {
    MachineLock lock;
    const Window* window = FindWindow(windowHandle);
    if (!handle || (windowHandle && !window)) return 0;  // the DC went with its window
    const DeviceContext* dc = FindDc(handle);
    if (!dc || dc->bitmap) Stop("ReleaseDC of %p, which GetDC has not lent", handle);
    // An owned DC outlives its release and waits for the next GetDC, until DropWindowDcs removes
    // it.
    if (!window || !window->ownsDc) Destroy(handle);
    return 1;
}

HWND WINAPI WindowFromDC(HDC handle) {
    MachineLock lock;
    const DeviceContext* dc = FindDc(handle);
    return dc ? dc->window : nullptr;
}

HDC WINAPI CreateCompatibleDC(HDC) {
    MachineLock lock;
    if (ShouldFail(Call::OBJECT_CREATION)) return nullptr;
    // The stock bitmap marks the new DC as a memory DC from the start. SelectObject accepts
    // nothing but bitmaps, so the field never becomes null later.
    return CreateDc({.bitmap = The<Gdi>().stockBitmap});
}

BOOL WINAPI DeleteDC(HDC handle) {
    if (!handle) return FALSE;
    MachineLock lock;
    const DeviceContext* dc = FindDc(handle);
    if (!dc || !dc->bitmap) Stop("DeleteDC of %p, which is not a live memory DC", handle);
    // A bitmap still selected here is not destroyed with the DC; it becomes free to be selected
    // elsewhere or deleted.
    Destroy(handle);
    return TRUE;
}

int WINAPI GetDeviceCaps(HDC, int index) {
    const DisplayMode mode = CurrentDisplayMode();
    switch (index) {
        case HORZRES: return mode.width;
        case VERTRES: return mode.height;
        case BITSPIXEL: return mode.bitsPerPixel;
        default: return 0;
    }
}

HBITMAP WINAPI CreateDIBSection(HDC, const BITMAPINFO* info, UINT usage, void** bits,
                                HANDLE section, DWORD) {
    MachineLock lock;
    std::unique_ptr<Dib> dib;
    if (!ShouldFail(Call::OBJECT_CREATION) && usage == DIB_RGB_COLORS && !section)
        dib = Dib::Create(*info);
    // The address is read before the Dib moves into the map. It stays valid because the move
    // passes on ownership and leaves the pixels where they are. On failure the caller's pointer is
    // set to null.
    if (bits) *bits = dib ? dib->Describe().dsBm.bmBits : nullptr;
    return dib ? static_cast<HBITMAP>(Create(Bitmap{std::move(dib)})) : nullptr;
}

HBRUSH WINAPI CreateSolidBrush(COLORREF color) {
    MachineLock lock;
    return ShouldFail(Call::OBJECT_CREATION) ? nullptr : static_cast<HBRUSH>(Create(Brush{color}));
}

HRGN WINAPI CreateRectRgn(int left, int top, int right, int bottom) {
    const RECT rect{left, top, right, bottom};
    return CreateRegion({&rect, 1});
}

HRGN WINAPI ExtCreateRegion(const XFORM* transform, DWORD bytes, const RGNDATA* data) {
    constexpr DWORD HEADER_BYTES = sizeof(RGNDATAHEADER);
    if (transform || bytes < HEADER_BYTES) return nullptr;
    const auto* header = reinterpret_cast<const RGNDATAHEADER*>(data);
    // The count is compared by division, since multiplying it by the size of a RECT could
    // overflow. With 64 bytes in all, (64 - 32) / 16 allows two rectangles.
    if (header->dwSize != HEADER_BYTES || header->iType != RDH_RECTANGLES ||
        header->nCount > (bytes - HEADER_BYTES) / sizeof(RECT))
        return nullptr;
    return CreateRegion({reinterpret_cast<const RECT*>(header + 1), header->nCount});
}

HGDIOBJ WINAPI GetStockObject(int index) {
    MachineLock lock;
    const Gdi& gdi = The<Gdi>();
    return index == WHITE_BRUSH ? gdi.whiteBrush : index == BLACK_BRUSH ? gdi.blackBrush : nullptr;
}

HGDIOBJ WINAPI SelectObject(HDC handle, HGDIOBJ object) {
    MachineLock lock;
    DeviceContext* dc = FindDc(handle);
    if (!dc || !dc->bitmap || !Get<Bitmap>(object)) return nullptr;
    const HDC holder = FindDcWith(&DeviceContext::bitmap, object);
    // A bitmap can be in one DC at a time, though selecting it again into the same DC is fine. The
    // stock bitmap is exempt, as each new memory DC holds it.
    if (holder && holder != handle && !The<Gdi>().IsStock(object)) return nullptr;
    return std::exchange(dc->bitmap, object);
}

HGDIOBJ WINAPI GetCurrentObject(HDC handle, UINT type) {
    MachineLock lock;
    const DeviceContext* dc = FindDc(handle);
    return dc && type == OBJ_BITMAP ? dc->bitmap : nullptr;
}

DWORD WINAPI GetObjectType(HGDIOBJ object) {
    MachineLock lock;
    if (const auto* dc = Get<DeviceContext>(object)) return dc->bitmap ? OBJ_MEMDC : OBJ_DC;
    if (Get<Bitmap>(object)) return OBJ_BITMAP;
    if (Get<Brush>(object)) return OBJ_BRUSH;
    return Get<Region>(object) ? OBJ_REGION : 0;
}

int WINAPI GetObjectA(HANDLE object, int bytes, LPVOID description) {
    MachineLock lock;
    const Bitmap* bitmap = Get<Bitmap>(object);
    if (!bitmap || bytes < int(sizeof(BITMAP))) return 0;
    DIBSECTION section{};
    // Describes the stock bitmap: one monochrome pixel in a row of 2 bytes, without an address for
    // its bits.
    section.dsBm = {0, 1, 1, sizeof(WORD), 1, 1, nullptr};
    if (bitmap->dib) section = bitmap->dib->Describe();
    // A DIBSECTION begins with its BITMAP, so a caller with room for just that gets the leading
    // part. The return value tells how much was written.
    const bool whole = bitmap->dib && bytes >= int(sizeof section);
    const int written = whole ? sizeof section : sizeof section.dsBm;
    memcpy(description, &section, written);
    return written;
}

BOOL WINAPI DeleteObject(HGDIOBJ object) {
    if (!object) return FALSE;
    MachineLock lock;
    if (!Find(The<Gdi>().objects, object)) Stop("DeleteObject of %p, which is not alive", object);
    // Deleting a stock object reports success but keeps it. DCs, which have their own calls, and
    // bitmaps still selected into a DC are refused.
    if (The<Gdi>().IsStock(object)) return TRUE;
    if (Get<DeviceContext>(object) || FindDcWith(&DeviceContext::bitmap, object)) return FALSE;
    Destroy(object);
    return TRUE;
}

int WINAPI FillRect(HDC dc, const RECT* rect, HBRUSH brush) {
    MachineLock lock;
    return Paint(dc, {*rect}, brush);
}

BOOL WINAPI FillRgn(HDC dc, HRGN handle, HBRUSH brush) {
    MachineLock lock;
    const Region* region = Get<Region>(handle);
    return region && Paint(dc, *region, brush);
}

COLORREF WINAPI GetPixel(HDC handle, int x, int y) {
    MachineLock lock;
    const DeviceContext* dc = FindDc(handle);
    if (!dc) return CLR_INVALID;
    if (dc->bitmap) {
        const Dib* dib = SelectedDib(*dc);
        // The bounds are checked here because ColorAt does not check them. A DC with the stock
        // bitmap has no pixel to report.
        return dib && Contains(dib->Bounds(), POINT{x, y}) ? dib->ColorAt(x, y) : CLR_INVALID;
    }

    // Queued drawing has to reach the screen before it is read. Points in covered parts of the
    // window give CLR_INVALID.
    RunQueue();
    const auto [place, visible] = ViewOf(*dc);
    for (const RECT& rect : visible)
        if (Contains(Offset(rect, -place.left, -place.top), POINT{x, y}))
            return ScreenMasks().Unpack(Screen().rows.Load(place.left + x, place.top + y));
    return CLR_INVALID;
}

// Nothing is batched.
BOOL WINAPI GdiFlush() { return TRUE; }

// The DC only picks the display, so one that has been released since will do: programs commonly
// delete a context after giving up its DC.
int WINAPI ExtEscape(HDC dc, int escape, int inputBytes, LPCSTR input, int outputBytes,
                     LPSTR output) {
    MachineLock lock;
    if (escape != KESTREL_ESCAPE || !input || !The<Gdi>().everIssuedDcs.contains(dc)) return 0;
    return HandleEscape({input, size_t(inputBytes)}, {output, size_t(outputBytes)});
}
