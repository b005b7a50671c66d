/*
 * Holds one DirectDraw object and one primary surface for the process, counted by the links that
 * use them. CreateDirectDrawLink takes a reference to the object and ReleaseDirectDrawLink gives
 * it back; the last one back drops the surface and then the object. The primary surface comes
 * later, when LockPrimaryAddress first asks for it, and its address stays cached until the surface
 * is lost or released.
 */
#include "icd/direct_draw.h"

#include "chip/chip.h"

namespace kestrel {
namespace {

// Changed under the driver mutex; the primary surface, while it has users, under a DrawableLock.
struct {
    IDirectDraw* object;
    int users;
    IDirectDrawSurface* primary;
    uint8_t* primaryAddress;
    int primaryPitch;
} shared;

bool CreatePrimary() {
    auto description = SizedRecord<DDSURFACEDESC>();
    description.dwFlags = DDSD_CAPS;
    description.ddsCaps.dwCaps = DDSCAPS_PRIMARYSURFACE;
    IDirectDrawSurface* primary = nullptr;
    if (FAILED(shared.object->CreateSurface(&description, &primary, nullptr))) return false;
    shared.primary = primary;
    return true;
}

// The address is cleared with the surface, because LockPrimaryAddress locks a new surface only
// while the cached address is null.
void ReleasePrimary() {
    ReleaseInterface(shared.primary);
    shared.primaryAddress = nullptr;
}

// False while the surface stays lost.
bool RestorePrimary() {
    if (shared.primary && shared.primary->IsLost() != DD_OK) {
        // Forgotten before the restore, so that LockPrimaryAddress learns the address anew even if
        // the surface comes back elsewhere.
        shared.primaryAddress = nullptr;
        const HRESULT result = shared.primary->Restore();
        // A surface made for another display mode can never be restored, so that one error leads
        // on to a fresh surface. After other failures the old one is kept for the next try.
        if (result != DDERR_WRONGMODE) return SUCCEEDED(result);
        ReleasePrimary();
    }
    return shared.primary || CreatePrimary();
}

}  // namespace

IDirectDraw* AcquireDirectDraw() {
    if (!shared.object) {
        if (FAILED(DirectDrawCreate(nullptr, &shared.object, nullptr)))
            return shared.object = nullptr;
        if (FAILED(shared.object->SetCooperativeLevel(nullptr, DDSCL_NORMAL))) {
            ReleaseInterface(shared.object);
            return nullptr;
        }
    }
    // Counted only on success, so a caller that got null has nothing to release.
    shared.users++;
    return shared.object;
}

void ReleaseDirectDraw() {
    if (--shared.users > 0) return;
    ReleasePrimary();
    ReleaseInterface(shared.object);
}

bool CreateDirectDrawLink(DrawableCore& core) {
    if (core.link) return true;
    auto* link = static_cast<DirectDrawLink*>(core.allocArray(1, sizeof(DirectDrawLink)));
    // The reference is taken only once the link has memory, so the failure path never has one to
    // give back.
    if (link && (link->directDraw = AcquireDirectDraw()))
        core.link = link;
    else
        core.free(link);
    return core.link;
}

void ReleaseDirectDrawLink(DrawableCore& core) {
    if (!core.link) return;
    // The regions and the clipper go first, since the reference released next may be the last one
    // on the DirectDraw object.
    ReleaseBufferRegions(core);
    ReleaseInterface(core.link->clipper);
    ReleaseDirectDraw();
    core.free(core.link);
    core.link = nullptr;
}

IDirectDrawClipper* CreateWindowClipper(DrawableCore& core) {
    IDirectDrawClipper*& clipper = core.link->clipper;
    if (!core.drawable->window) return nullptr;
    if (clipper) return clipper;
    if (FAILED(core.link->directDraw->CreateClipper(0, &clipper, nullptr)))
        return clipper = nullptr;
    // The clipper is a reference to the link's field, so a failure here also nulls the field, and
    // the next call tries again.
    if (FAILED(clipper->SetHWnd(0, core.drawable->window))) ReleaseInterface(clipper);
    return clipper;
}

IDirectDrawSurface* PrimarySurface() { return shared.primary; }

uint8_t* GetPrimaryAddress() { return shared.primaryAddress; }

bool LockPrimaryAddress(Drawable& drawable) {
    if (RestorePrimary() && !shared.primaryAddress) {
        auto description = SizedRecord<DDSURFACEDESC>();
        if (SUCCEEDED(shared.primary->Lock(nullptr, &description, DDLOCK_WAIT, nullptr))) {
            shared.primaryAddress = static_cast<uint8_t*>(description.lpSurface);
            shared.primaryPitch = description.lPitch;
            shared.primary->Unlock(nullptr);
        }
    }
    drawable.core.primaryPitch = shared.primaryPitch;
    if (shared.primaryAddress) return true;

    // A screen saver's own window may be shown while DirectDraw is out of reach.
    if (drawable.flags & DEVICE_SCREEN_SAVER) {
        // From here on AreSurfacesLost reports no loss, so CheckDrawableMoved does not try to
        // bring surfaces back.
        surfacesUsable = false;
        shared.primaryAddress = QueryFrameBufferAddress(*CurrentContext());
        drawable.core.primaryPitch = LINEAR_WINDOW_PIXELS * drawable.core.front.bytesPerPixel;
    }
    return shared.primaryAddress;
}

DisplayMode QueryDisplayMode(IDirectDraw& directDraw) {
    auto description = SizedRecord<DDSURFACEDESC>();
    // The zero depth of a failed query makes SetDisplayMode mark the mode as unsupported.
    if (FAILED(directDraw.GetDisplayMode(&description))) return {};
    return {int(description.dwWidth), int(description.dwHeight),
            int(description.ddpfPixelFormat.dwRGBBitCount)};
}

}  // namespace kestrel
