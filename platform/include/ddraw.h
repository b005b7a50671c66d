// The part of DirectDraw that the simulated machine offers: the first versions of its interfaces.
// Every method keeps its real place in the table, used or not, because kestrel.dll calls by place.
#pragma once

#include <windows.h>

#define DD_OK S_OK
// The error codes have the top bit set, so they are negative as a 32-bit HRESULT and FAILED()
// recognises them.
#define DDERR_UNSUPPORTED ((HRESULT)0x80004001)
#define DDERR_GENERIC ((HRESULT)0x80004005)
#define DDERR_OUTOFMEMORY ((HRESULT)0x8007000E)
#define DDERR_INVALIDPARAMS ((HRESULT)0x80070057)
// From here on the upper half is 0x8876, DirectDraw's own range, and the low half is the error's
// number: 0x91 is 145.
#define DDERR_INVALIDPIXELFORMAT ((HRESULT)0x88760091)
#define DDERR_INVALIDRECT ((HRESULT)0x88760096)
#define DDERR_NOCLIPLIST ((HRESULT)0x887600CD)
#define DDERR_NOCOOPERATIVELEVELSET ((HRESULT)0x887600D4)
#define DDERR_OUTOFVIDEOMEMORY ((HRESULT)0x8876017C)
#define DDERR_SURFACEBUSY ((HRESULT)0x887601AE)
// The surface object still exists but its memory is gone; Restore gives it memory again, not its
// old pixels.
#define DDERR_SURFACELOST ((HRESULT)0x887601C2)
// The answer to a Lock or Blt that would have to wait for the chip and was not given its WAIT
// flag.
#define DDERR_WASSTILLDRAWING ((HRESULT)0x8876021C)
#define DDERR_REGIONTOOSMALL ((HRESULT)0x88760236)
#define DDERR_NOCLIPPERATTACHED ((HRESULT)0x88760238)
#define DDERR_WRONGMODE ((HRESULT)0x8876024B)
#define DDERR_NONONLOCALVIDMEM ((HRESULT)0x88760276)

#define DDSCL_NORMAL 0x8L

// These go into DDSURFACEDESC::dwFlags and say which of its fields hold a value; a field without
// its flag must not be relied on.
#define DDSD_CAPS 0x1L
#define DDSD_HEIGHT 0x2L
#define DDSD_WIDTH 0x4L
#define DDSD_PITCH 0x8L
#define DDSD_ZBUFFERBITDEPTH 0x40L
#define DDSD_PIXELFORMAT 0x1000L

#define DDSCAPS_OFFSCREENPLAIN 0x40L
#define DDSCAPS_OVERLAY 0x80L
#define DDSCAPS_PRIMARYSURFACE 0x200L
#define DDSCAPS_SYSTEMMEMORY 0x800L
#define DDSCAPS_TEXTURE 0x1000L
#define DDSCAPS_VIDEOMEMORY 0x4000L
#define DDSCAPS_VISIBLE 0x8000L
#define DDSCAPS_ZBUFFER 0x20000L
// The two kinds of video memory refine DDSCAPS_VIDEOMEMORY and are used along with it.
#define DDSCAPS_LOCALVIDMEM 0x10000000L
#define DDSCAPS_NONLOCALVIDMEM 0x20000000L

#define DDCAPS2_NONLOCALVIDMEM 0x200L

// These go into DDPIXELFORMAT::dwFlags and decide which names of its unions apply.
#define DDPF_ALPHAPIXELS 0x1L
#define DDPF_PALETTEINDEXED8 0x20L
#define DDPF_RGB 0x40L
#define DDPF_ZBUFFER 0x400L

// Zero, so it cannot be tested with &; it is simply the default.
#define DDLOCK_SURFACEMEMORYPTR 0x0L
#define DDLOCK_WAIT 0x1L
#define DDLOCK_NOSYSLOCK 0x800L

#define DDBLT_ASYNC 0x200L
// Takes its value from DDBLTFX::dwFillColor, and DDBLT_DEPTHFILL from dwFillDepth, which is the
// same storage.
#define DDBLT_COLORFILL 0x400L
#define DDBLT_WAIT 0x1000000L
#define DDBLT_DEPTHFILL 0x2000000L

// These also declare the interfaces, so that their methods can name each other's types before the
// definitions below.
typedef struct IDirectDraw* LPDIRECTDRAW;
typedef struct IDirectDrawSurface* LPDIRECTDRAWSURFACE;
typedef struct IDirectDrawClipper* LPDIRECTDRAWCLIPPER;

typedef struct _DDSCAPS {
    DWORD dwCaps;
} DDSCAPS, *LPDDSCAPS;

typedef struct _DDCOLORKEY {
    DWORD dwColorSpaceLowValue, dwColorSpaceHighValue;
} DDCOLORKEY;

// With DDPF_RGB the unions hold the bit count and colour masks, with DDPF_ZBUFFER the depth and
// stencil sizes and masks. A 5-6-5 colour format has a count of 16 and the masks 0xF800, 0x07E0
// and 0x001F.
typedef struct _DDPIXELFORMAT {
    DWORD dwSize, dwFlags, dwFourCC;
    union {
        DWORD dwRGBBitCount, dwZBufferBitDepth;
    };
    union {
        DWORD dwRBitMask, dwStencilBitDepth;
    };
    union {
        DWORD dwGBitMask, dwZBitMask;
    };
    union {
        DWORD dwBBitMask, dwStencilBitMask;
    };
    DWORD dwRGBAlphaBitMask;
} DDPIXELFORMAT, *LPDDPIXELFORMAT;

typedef struct _DDSURFACEDESC {
    DWORD dwSize, dwFlags, dwHeight, dwWidth;
    // Bytes from one row to the next, which can be more than the width times the pixel size.
    LONG lPitch;
    DWORD dwBackBufferCount, dwZBufferBitDepth, dwAlphaBitDepth, dwReserved;
    LPVOID lpSurface;
    DDCOLORKEY ddckCKDestOverlay, ddckCKDestBlt, ddckCKSrcOverlay, ddckCKSrcBlt;
    DDPIXELFORMAT ddpfPixelFormat;
    DDSCAPS ddsCaps;
} DDSURFACEDESC, *LPDDSURFACEDESC;

typedef struct _DDBLTFX {
    DWORD dwSize;
    // Keeps the fill value in its place: 4 + 19 * 4 puts it at byte 80.
    DWORD unusedEffects[19];
    union {
        DWORD dwFillColor, dwFillDepth;
    };
    DDCOLORKEY ddckDestColorkey, ddckSrcColorkey;
} DDBLTFX, *LPDDBLTFX;

typedef struct _DDCAPS {
    DWORD dwSize, dwCaps, dwCaps2;
    // Twelve unnamed words keep dwVidMemTotal at byte 60; the 78 words after dwVidMemFree bring
    // the whole to 380.
    DWORD unusedDrawingCaps[12];
    DWORD dwVidMemTotal, dwVidMemFree;
    DWORD unusedOtherCaps[78];
} DDCAPS, *LPDDCAPS;

// These are the sizes with 4-byte longs and pointers, so a 64-bit build or a field added or
// dropped stops here instead of shifting what the other side reads.
static_assert(sizeof(DDSURFACEDESC) == 108 && sizeof(DDBLTFX) == 100 && sizeof(DDCAPS) == 380);

// A method that the machine does not offer: it holds its place, and stops the program if called.
#define DD_UNUSED_METHOD(name) \
    virtual void WINAPI name() { Unused(#name); }

// Fills places 0 to 2 of each table, so a derived interface's own methods start at 3. A virtual
// destructor would take places too and move everything after it.
struct IUnknown {
    DD_UNUSED_METHOD(QueryInterface)
    virtual ULONG WINAPI AddRef() = 0;
    virtual ULONG WINAPI Release() = 0;

protected:
    // Must not return: a placeholder declares no parameters, so under __stdcall it would leave the
    // caller's arguments on the stack.
    [[noreturn]] static void Unused(const char* method);
};

struct IDirectDrawClipper : IUnknown {
    // Callers usually ask twice: with a null list to learn the size in bytes, then with a buffer
    // of that size. The list can grow in between, which is what DDERR_REGIONTOOSMALL reports.
    virtual HRESULT WINAPI GetClipList(LPRECT within, LPRGNDATA list, LPDWORD bytes) = 0;
    DD_UNUSED_METHOD(GetHWnd)
    DD_UNUSED_METHOD(Initialize)
    DD_UNUSED_METHOD(IsClipListChanged)
    DD_UNUSED_METHOD(SetClipList)
    virtual HRESULT WINAPI SetHWnd(DWORD flags, HWND window) = 0;
};

struct IDirectDrawSurface : IUnknown {
    DD_UNUSED_METHOD(AddAttachedSurface)
    DD_UNUSED_METHOD(AddOverlayDirtyRect)
    virtual HRESULT WINAPI Blt(LPRECT to, LPDIRECTDRAWSURFACE source, LPRECT from, DWORD flags,
                               LPDDBLTFX effects) = 0;
    DD_UNUSED_METHOD(BltBatch)
    DD_UNUSED_METHOD(BltFast)
    DD_UNUSED_METHOD(DeleteAttachedSurface)
    DD_UNUSED_METHOD(EnumAttachedSurfaces)
    DD_UNUSED_METHOD(EnumOverlayZOrders)
    DD_UNUSED_METHOD(Flip)
    DD_UNUSED_METHOD(GetAttachedSurface)
    DD_UNUSED_METHOD(GetBltStatus)
    DD_UNUSED_METHOD(GetCaps)
    DD_UNUSED_METHOD(GetClipper)
    DD_UNUSED_METHOD(GetColorKey)
    DD_UNUSED_METHOD(GetDC)
    DD_UNUSED_METHOD(GetFlipStatus)
    DD_UNUSED_METHOD(GetOverlayPosition)
    DD_UNUSED_METHOD(GetPalette)
    virtual HRESULT WINAPI GetPixelFormat(LPDDPIXELFORMAT format) = 0;
    virtual HRESULT WINAPI GetSurfaceDesc(LPDDSURFACEDESC description) = 0;
    DD_UNUSED_METHOD(Initialize)
    virtual HRESULT WINAPI IsLost() = 0;
    // A null rect means the whole surface. The pixels' address and pitch come back in the
    // description and hold until Unlock.
    virtual HRESULT WINAPI Lock(LPRECT rect, LPDDSURFACEDESC description, DWORD flags,
                                HANDLE event) = 0;
    DD_UNUSED_METHOD(ReleaseDC)
    virtual HRESULT WINAPI Restore() = 0;
    virtual HRESULT WINAPI SetClipper(LPDIRECTDRAWCLIPPER clipper) = 0;
    DD_UNUSED_METHOD(SetColorKey)
    DD_UNUSED_METHOD(SetOverlayPosition)
    DD_UNUSED_METHOD(SetPalette)
    virtual HRESULT WINAPI Unlock(LPVOID pixels) = 0;
    DD_UNUSED_METHOD(UpdateOverlay)
    DD_UNUSED_METHOD(UpdateOverlayDisplay)
    DD_UNUSED_METHOD(UpdateOverlayZOrder)
};

// CreateClipper stands at place 4 and CreateSurface at 6; the unused methods between them are what
// keeps it so.
struct IDirectDraw : IUnknown {
    DD_UNUSED_METHOD(Compact)
    virtual HRESULT WINAPI CreateClipper(DWORD flags, LPDIRECTDRAWCLIPPER* clipper,
                                         IUnknown* outer) = 0;
    DD_UNUSED_METHOD(CreatePalette)
    virtual HRESULT WINAPI CreateSurface(LPDDSURFACEDESC description, LPDIRECTDRAWSURFACE* surface,
                                         IUnknown* outer) = 0;
    DD_UNUSED_METHOD(DuplicateSurface)
    DD_UNUSED_METHOD(EnumDisplayModes)
    DD_UNUSED_METHOD(EnumSurfaces)
    DD_UNUSED_METHOD(FlipToGDISurface)
    virtual HRESULT WINAPI GetCaps(LPDDCAPS driver, LPDDCAPS emulation) = 0;
    virtual HRESULT WINAPI GetDisplayMode(LPDDSURFACEDESC description) = 0;
    DD_UNUSED_METHOD(GetFourCCCodes)
    DD_UNUSED_METHOD(GetGDISurface)
    DD_UNUSED_METHOD(GetMonitorFrequency)
    DD_UNUSED_METHOD(GetScanLine)
    DD_UNUSED_METHOD(GetVerticalBlankStatus)
    DD_UNUSED_METHOD(Initialize)
    DD_UNUSED_METHOD(RestoreDisplayMode)
    virtual HRESULT WINAPI SetCooperativeLevel(HWND window, DWORD flags) = 0;
    DD_UNUSED_METHOD(SetDisplayMode)
    DD_UNUSED_METHOD(WaitForVerticalBlank)
};

#undef DD_UNUSED_METHOD

// C linkage keeps the name free of C++ mangling, so it can be found by its plain name.
extern "C" HRESULT WINAPI DirectDrawCreate(GUID* device, LPDIRECTDRAW* directDraw, IUnknown* outer);
