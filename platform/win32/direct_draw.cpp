// DirectDraw: its object, surfaces and clippers.
#include <ddraw.h>

#include <algorithm>
#include <deque>
#include <utility>

#include "board/engine.h"
#include "board/video_memory.h"
#include "common/machine_state.h"
#include "win32/display.h"
#include "win32/user.h"

using namespace machine;

namespace {

// Objects are never freed, so that a call after the last release can be caught.
template <class Object, class... Arguments>
Object* Make(Arguments&&... arguments) {
    // A deque does not move its elements when it grows at the end, so the interface pointers
    // handed out stay valid. The callers hold the machine lock, which guards the shared deque.
    return &The<std::deque<Object>>().emplace_back(std::forward<Arguments>(arguments)...);
}

// Reference counting for the objects below. An object starts with one reference, which belongs to
// whoever created it, and is counted in the LiveCount member of Live() until its last Release.
// Derived classes give up what they hold in Dispose, because their destructors do not run then.
template <class Interface, unsigned Resources::*LiveCount>
class Counted : public Interface {
public:
    Counted() { ++(Live().*LiveCount); }

    ULONG WINAPI AddRef() override {
        const auto lock = Enter("AddRef");
        return ++references_;
    }

    ULONG WINAPI Release() override {
        const auto lock = Enter("Release");
        // Dispose runs with the lock held and the count already at zero, so a method of this same
        // object that calls Enter would stop the program if called from there.
        if (--references_ == 0) {
            Dispose();
            --(Live().*LiveCount);
        }
        return references_;
    }

    // Every method starts with this.
    [[nodiscard]] MachineLock Enter(const char* method) const {
        // The lock is taken before references_ is read and is handed to the caller, who must keep
        // it in a variable for the whole method. Methods call one another's Enter while holding
        // it, as Blt does with its source, so one thread must be able to take it repeatedly.
        MachineLock lock;
        if (references_ == 0) Stop("%s on a DirectDraw object that has been released", method);
        return lock;
    }

private:
    virtual void Dispose() {}

    ULONG references_ = 1;
};

class Clipper final : public Counted<IDirectDrawClipper, &Resources::directDrawObjects> {
public:
    // In screen coordinates.
    std::optional<Region> ClipList() const {
        // Nothing is returned if there is no such window, for instance because it has been
        // destroyed since SetHWnd. That differs from an empty region, which means that the window
        // exists but no part of it shows.
        const Window* window = FindWindow(window_);
        return window ? std::optional(VisibleRegion(*window)) : std::nullopt;
    }

    HRESULT WINAPI GetClipList(LPRECT within, LPRGNDATA list, LPDWORD bytes) override {
        const auto lock = Enter("GetClipList");
        std::optional<Region> region = ClipList();
        if (!region) return DDERR_NOCLIPLIST;
        if (within) region = Intersect(*region, *within);

        // The bounds start from the first rectangle rather than from zeros, which would stretch
        // them to the screen's origin.
        RGNDATAHEADER header{sizeof header, RDH_RECTANGLES, region->size(),
                             region->size() * sizeof(RECT),
                             region->empty() ? RECT{} : region->front()};
        // The caller's capacity is read and replaced by the size needed in one step, so a call
        // without a list, or with too small a one, still learns the size. Three rectangles need 32
        // + 3 * 16 = 80 bytes.
        const DWORD capacity = std::exchange(*bytes, sizeof header + header.nRgnSize);
        if (!list) return DD_OK;
        if (capacity < *bytes) return DDERR_REGIONTOOSMALL;

        RECT& bounds = header.rcBound;
        for (const RECT& rect : *region) {
            bounds = {std::min(bounds.left, rect.left), std::min(bounds.top, rect.top),
                      std::max(bounds.right, rect.right), std::max(bounds.bottom, rect.bottom)};
        }
        auto* listHeader = reinterpret_cast<RGNDATAHEADER*>(list);
        *listHeader = header;
        std::ranges::copy(*region, reinterpret_cast<RECT*>(listHeader + 1));
        return DD_OK;
    }

    HRESULT WINAPI SetHWnd(DWORD, HWND window) override {
        const auto lock = Enter("SetHWnd");
        // A null window is accepted and detaches the clipper, after which ClipList has nothing to
        // report.
        if (window && !FindWindow(window)) return DDERR_INVALIDPARAMS;
        window_ = window;
        return DD_OK;
    }

private:
    HWND window_ = nullptr;
};

// Describes the current mode. It serves for the primary surface, for GetDisplayMode and as the
// starting point for off-screen surfaces, which replace the size and perhaps the format. The
// capabilities are left at zero for the caller to set.
DDSURFACEDESC DescribeScreen() {
    const DisplayMode mode = CurrentDisplayMode();
    DDSURFACEDESC description{};
    description.dwSize = sizeof description;
    description.dwFlags = DDSD_WIDTH | DDSD_HEIGHT | DDSD_PITCH | DDSD_PIXELFORMAT;
    description.dwWidth = mode.width;
    description.dwHeight = mode.height;
    description.lPitch = Screen().videoPitch;

    DDPIXELFORMAT& format = description.ddpfPixelFormat;
    format.dwSize = sizeof format;
    format.dwFlags = DDPF_RGB;
    format.dwRGBBitCount = mode.bitsPerPixel;
    format.dwRBitMask = ScreenMasks().red;
    format.dwGBitMask = ScreenMasks().green;
    format.dwBBitMask = ScreenMasks().blue;
    return description;
}

class Surface final : public Counted<IDirectDrawSurface, &Resources::surfaces> {
public:
    // Without storage of its own, it is the primary surface.
    Surface(const DDSURFACEDESC& description, std::unique_ptr<Storage> storage)
        : description_(description), ownStorage_(std::move(storage)), history_(Display()) {
        // The storage decides the pitch, so the screen's pitch that DescribeScreen filled in is
        // replaced for surfaces with storage of their own. Memory() can be used here because
        // ownStorage_ is already initialised.
        description_.dwFlags |= DDSD_CAPS;
        description_.lPitch = Memory().rows.pitch;
    }

    HRESULT WINAPI Blt(LPRECT to, LPDIRECTDRAWSURFACE sourceInterface, LPRECT from, DWORD flags,
                       LPDDBLTFX effects) override {
        const auto lock = Enter("Blt");
        // Queued drawing is finished first, so that it cannot land on top of this blit or be
        // missing from its source.
        RunQueue();
        if (Lost()) return DDERR_SURFACELOST;
        const RECT target = to ? *to : Bounds();
        // Without a clipper the target must lie wholly within the surface. With one it may stick
        // out, and the clip list cuts it down.
        if (IsEmpty(target) || (!clipper_ && !Contains(Bounds(), target))) return DDERR_INVALIDRECT;
        // The clip list is fetched anew for each blit, so a window that has moved or been covered
        // is taken into account.
        const std::optional<Region> allowed = clipper_ ? clipper_->ClipList() : Region{Bounds()};
        if (!allowed) return DDERR_NOCLIPLIST;
        const Region parts = Intersect(*allowed, target);

        if (flags & (DDBLT_COLORFILL | DDBLT_DEPTHFILL)) {
            if (!effects || effects->dwSize != sizeof *effects) return DDERR_INVALIDPARAMS;
            // The depth fill shares this path because DDBLTFX keeps the fill depth and the fill
            // colour in one union. The value is written as a raw pixel, without conversion.
            for (const RECT& part : parts) FillPixels(Memory().rows, part, effects->dwFillColor);
            return DD_OK;
        }
        if (!sourceInterface) return DDERR_INVALIDPARAMS;
        return CopyFrom(*static_cast<Surface*>(sourceInterface), from, target, parts);
    }

    HRESULT WINAPI GetPixelFormat(LPDDPIXELFORMAT format) override {
        const auto lock = Enter("GetPixelFormat");
        if (format->dwSize != sizeof *format) return DDERR_INVALIDPARAMS;
        *format = description_.ddpfPixelFormat;
        return DD_OK;
    }

    HRESULT WINAPI GetSurfaceDesc(LPDDSURFACEDESC description) override {
        const auto lock = Enter("GetSurfaceDesc");
        if (description->dwSize != sizeof *description) return DDERR_INVALIDPARAMS;
        *description = description_;
        return DD_OK;
    }

    HRESULT WINAPI IsLost() override {
        const auto lock = Enter("IsLost");
        return Lost() ? DDERR_SURFACELOST : DD_OK;
    }

    HRESULT WINAPI Lock(LPRECT rect, LPDDSURFACEDESC description, DWORD, HANDLE) override {
        const auto lock = Enter("Lock");
        if (description->dwSize != sizeof *description) return DDERR_INVALIDPARAMS;
        if (rect && (IsEmpty(*rect) || !Contains(Bounds(), *rect))) return DDERR_INVALIDRECT;
        // The simulated failure is tested before the loss, so it is reported even for a lost
        // surface.
        if (ShouldFail(Call::SURFACE_LOCK)) return DDERR_GENERIC;
        if (Lost()) return DDERR_SURFACELOST;

        // The processor is about to touch the pixels directly, so drawing that is still queued has
        // to be done by now.
        RunQueue();
        PixelRows rows = Memory().rows;
        // Storage with a window is reached through the window's address, not its own, once
        // ShowInWindow has mapped it there. The pitch stays the same. The lpSurface below is then
        // computed from whichever address applies.
        if (const auto window = Memory().window) {
            ShowInWindow(Memory());
            rows.pixels = WindowAddress(*window);
        }
        *description = description_;
        description->lpSurface = rect ? rows.At(rect->left, rect->top) : rows.pixels;
        // Locks are counted and not exclusive: two calls to Lock need two calls to Unlock. Live()
        // keeps the total over all surfaces.
        ++locks_;
        ++Live().surfaceLocks;
        return DD_OK;
    }

    HRESULT WINAPI Unlock(LPVOID) override {
        const auto lock = Enter("Unlock");
        // Unlock does not ask whether the surface is lost, so a lock taken before a loss can still
        // be given back.
        if (locks_ == 0) Stop("Unlock of a surface that is not locked");
        --locks_;
        --Live().surfaceLocks;
        return DD_OK;
    }

    HRESULT WINAPI Restore() override {
        const auto lock = Enter("Restore");
        if (!Lost()) return DD_OK;
        // A surface from before a change of mode can never be restored, since history_ keeps the
        // old count; it has to be created again. After a plain loss, taking over the current
        // history is enough, but the pixels do not come back.
        if (history_.modeChanges != Display().modeChanges) return DDERR_WRONGMODE;
        if (Display().screenSaverRuns) return DDERR_SURFACELOST;
        history_ = Display();
        return DD_OK;
    }

    HRESULT WINAPI SetClipper(LPDIRECTDRAWCLIPPER clipper) override {
        const auto lock = Enter("SetClipper");
        if (!clipper && !clipper_) return DDERR_NOCLIPPERATTACHED;
        // The new clipper gains its reference before the old one loses its own. If both are the
        // same object with a single reference, the other order would dispose of it in between.
        if (clipper) clipper->AddRef();
        if (clipper_) clipper_->Release();
        clipper_ = static_cast<Clipper*>(clipper);
        return DD_OK;
    }

private:
    const Storage& Memory() const { return ownStorage_ ? *ownStorage_ : Screen(); }
    RECT Bounds() const { return {0, 0, LONG(description_.dwWidth), LONG(description_.dwHeight)}; }

    // System memory is never lost. Other memory is lost once the loss count differs from the one
    // in history_, and also for as long as the screen saver runs, even if the surface was created
    // during that time.
    bool Lost() const {
        return Memory().pool != Pool::SYSTEM &&
               (history_.losses != Display().losses || Display().screenSaverRuns);
    }

    // The blitter neither stretches nor converts.
    HRESULT CopyFrom(const Surface& source, const RECT* from, const RECT& target,
                     const Region& parts) const {
        // Entering the source stops the program if it has been released. The caller already holds
        // the lock through the target.
        const auto lock = source.Enter("Blt");
        if (source.Lost()) return DDERR_SURFACELOST;
        const RECT origin = from ? *from : source.Bounds();
        if (IsEmpty(origin) || !Contains(source.Bounds(), origin)) return DDERR_INVALIDRECT;
        // The sum is taken in 64 bits so that extreme coordinates cannot overflow. Only the size
        // of a pixel is compared, so two different 16-bit formats are copied bit for bit.
        if (int64_t(target.left) + Width(origin) != target.right ||
            int64_t(target.top) + Height(origin) != target.bottom ||
            source.Memory().rows.bytesPerPixel != Memory().rows.bytesPerPixel)
            return DDERR_UNSUPPORTED;
        for (const RECT& part : parts) {
            // The last argument leads from target to source coordinates. With the origin at (0, 0)
            // and the target at (100, 50) it is (-100, -50), so target pixel (110, 60) reads
            // source pixel (10, 10).
            CopyPixels(Memory().rows, part, source.Memory().rows,
                       {origin.left - target.left, origin.top - target.top});
        }
        return DD_OK;
    }

    void Dispose() override {
        // The queue may still hold drawing for this memory, so it runs before the storage goes.
        // Locks still outstanding are taken off the total, since no Unlock can follow.
        RunQueue();
        if (clipper_) clipper_->Release();
        Live().surfaceLocks -= locks_;
        ownStorage_.reset();
    }

    DDSURFACEDESC description_;
    std::unique_ptr<Storage> ownStorage_;
    DisplayHistory history_;  // as of its creation or last restoration
    Clipper* clipper_ = nullptr;
    unsigned locks_ = 0;
};

// 0 for a format that the board does not have. 24 bits of depth are stored in 32.
int BytesPerPixel(const DDPIXELFORMAT& format) {
    // For depth formats this is the depth, as both counts share a union in DDPIXELFORMAT. A count
    // of zero also ends up as 0 bytes, which callers reject.
    const DWORD bits = format.dwRGBBitCount;
    if (bits % 8 != 0 || bits > 32) return 0;
    return bits == 24 && (format.dwFlags & DDPF_ZBUFFER) ? 4 : bits / 8;
}

Pool PoolFor(DWORD caps) {
    if (caps & DDSCAPS_SYSTEMMEMORY) return Pool::SYSTEM;
    return caps & DDSCAPS_NONLOCALVIDMEM ? Pool::NON_LOCAL : Pool::LOCAL;
}

// The board takes the overlay capability as the request for a surface that the chip can draw on.
std::optional<LinearWindow> WindowFor(DWORD caps, const DDPIXELFORMAT& format) {
    // Only local video memory with 2 or 4 bytes a pixel gets a window; 8-bit and packed 24-bit
    // surfaces have none.
    const int bytes = BytesPerPixel(format);
    if (PoolFor(caps) != Pool::LOCAL || (bytes != 2 && bytes != 4)) return {};
    if (!(caps & DDSCAPS_OVERLAY)) return TEXTURE_WINDOW;
    return format.dwFlags & DDPF_ZBUFFER ? DEPTH_WINDOW : COLOR_WINDOW;
}

HRESULT CreateOffScreenSurface(const DDSURFACEDESC& wanted, LPDIRECTDRAWSURFACE* surface) {
    constexpr DWORD LARGEST_SIDE = 1 << 16;
    if (!(wanted.dwFlags & DDSD_WIDTH) || !(wanted.dwFlags & DDSD_HEIGHT) ||
        std::min(wanted.dwWidth, wanted.dwHeight) == 0 ||
        std::max(wanted.dwWidth, wanted.dwHeight) > LARGEST_SIDE)
        return DDERR_INVALIDPARAMS;

    DDSURFACEDESC description = DescribeScreen();
    description.dwWidth = wanted.dwWidth;
    description.dwHeight = wanted.dwHeight;
    // The flags that mark the primary are dropped, so a copy of the primary's description yields
    // an ordinary surface.
    const DWORD caps = description.ddsCaps.dwCaps =
        wanted.ddsCaps.dwCaps & ~(DDSCAPS_PRIMARYSURFACE | DDSCAPS_VISIBLE);
    DDPIXELFORMAT& format = description.ddpfPixelFormat;
    if (wanted.dwFlags & DDSD_PIXELFORMAT) format = wanted.ddpfPixelFormat;
    if (format.dwSize != sizeof format || BytesPerPixel(format) == 0)
        return DDERR_INVALIDPIXELFORMAT;

    const Pool pool = PoolFor(caps);
    if (pool == Pool::NON_LOCAL && !HasNonLocalMemory()) return DDERR_NONONLOCALVIDMEM;
    auto storage = AllocateStorage(pool, WindowFor(caps, format), wanted.dwWidth, wanted.dwHeight,
                                   BytesPerPixel(format));
    if (!storage) return pool == Pool::SYSTEM ? DDERR_OUTOFMEMORY : DDERR_OUTOFVIDEOMEMORY;
    *surface = Make<Surface>(description, std::move(storage));
    return DD_OK;
}

class DirectDraw final : public Counted<IDirectDraw, &Resources::directDrawObjects> {
public:
    HRESULT WINAPI CreateClipper(DWORD, LPDIRECTDRAWCLIPPER* clipper, IUnknown*) override {
        const auto lock = Enter("CreateClipper");
        *clipper = ShouldFail(Call::OBJECT_CREATION) ? nullptr : Make<Clipper>();
        return *clipper ? DD_OK : DDERR_OUTOFMEMORY;
    }

    HRESULT WINAPI CreateSurface(LPDDSURFACEDESC wanted, LPDIRECTDRAWSURFACE* surface,
                                 IUnknown*) override {
        const auto lock = Enter("CreateSurface");
        *surface = nullptr;
        // This and the null result come before the other checks: a program that skipped
        // SetCooperativeLevel is stopped, and any error returned below leaves the caller with a
        // null surface.
        if (!cooperates_) Stop("CreateSurface before SetCooperativeLevel");
        if (wanted->dwSize != sizeof *wanted || !(wanted->dwFlags & DDSD_CAPS))
            return DDERR_INVALIDPARAMS;
        if (ShouldFail(Call::SURFACE_CREATION)) return DDERR_OUTOFVIDEOMEMORY;

        // The primary's own description, which has a size, asks for an off-screen twin of it.
        if (!(wanted->ddsCaps.dwCaps & DDSCAPS_PRIMARYSURFACE) || (wanted->dwFlags & DDSD_WIDTH))
            return CreateOffScreenSurface(*wanted, surface);

        DDSURFACEDESC description = DescribeScreen();
        description.ddsCaps.dwCaps = DDSCAPS_PRIMARYSURFACE | DDSCAPS_VISIBLE | DDSCAPS_VIDEOMEMORY;
        *surface = Make<Surface>(description, nullptr);
        // Undoes the suspension that ChangeDisplayMode starts: after a change of mode, submissions
        // resume once a new primary surface exists.
        SuspendSubmissions(false);
        return DD_OK;
    }

    HRESULT WINAPI GetCaps(LPDDCAPS driver, LPDDCAPS emulation) override {
        const auto lock = Enter("GetCaps");
        for (DDCAPS* caps : {driver, emulation}) {
            if (!caps) continue;
            // Either pointer may be null. The emulation's capabilities are reported as all zero;
            // just the driver's are filled in below.
            if (caps->dwSize != sizeof *caps) return DDERR_INVALIDPARAMS;
            *caps = {};
            caps->dwSize = sizeof *caps;
        }
        if (driver) {
            driver->dwCaps2 = HasNonLocalMemory() ? DDCAPS2_NONLOCALVIDMEM : 0;
            driver->dwVidMemTotal = TotalVideoMemory();
            driver->dwVidMemFree = FreeVideoMemory();
        }
        return DD_OK;
    }

    HRESULT WINAPI GetDisplayMode(LPDDSURFACEDESC description) override {
        const auto lock = Enter("GetDisplayMode");
        if (description->dwSize != sizeof *description) return DDERR_INVALIDPARAMS;
        *description = DescribeScreen();
        return DD_OK;
    }

    HRESULT WINAPI SetCooperativeLevel(HWND, DWORD flags) override {
        const auto lock = Enter("SetCooperativeLevel");
        if (flags != DDSCL_NORMAL) return DDERR_UNSUPPORTED;
        cooperates_ = true;
        return DD_OK;
    }

private:
    bool cooperates_ = false;
};

}  // namespace

void IUnknown::Unused(const char* method) { Stop("DirectDraw's %s is not simulated", method); }

HRESULT WINAPI DirectDrawCreate(GUID*, LPDIRECTDRAW* directDraw, IUnknown*) {
    MachineLock lock;
    *directDraw = ShouldFail(Call::OBJECT_CREATION) ? nullptr : Make<DirectDraw>();
    return *directDraw ? DD_OK : DDERR_OUTOFMEMORY;
}
