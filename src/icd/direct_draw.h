// The process's DirectDraw object and primary surface, and each window's link to them.
#pragma once

#include <ddraw.h>

#include "icd/drawable.h"

namespace kestrel {

struct BufferRegion;

struct DirectDrawLink {
    GLuint lastRegionId;
    IDirectDraw* directDraw;
    IDirectDrawClipper* clipper;  // bound to the window
    BufferRegion* regions;        // newest first
};

bool CreateDirectDrawLink(DrawableCore& core);
void ReleaseDirectDrawLink(DrawableCore& core);
void ReleaseBufferRegions(DrawableCore& core);

// The window's clipper, made on first use; null when it cannot be.
IDirectDrawClipper* CreateWindowClipper(DrawableCore& core);

// Null until LockPrimaryAddress has succeeded.
IDirectDrawSurface* PrimarySurface();
uint8_t* GetPrimaryAddress();

// Makes or restores the primary surface as needed, and learns its address and the CPU's pitch.
bool LockPrimaryAddress(Drawable& drawable);

// All zero when DirectDraw does not say.
DisplayMode QueryDisplayMode(IDirectDraw& directDraw);

// A DirectDraw record with only its size filled in.
template <class Record>
Record SizedRecord() {
    Record record = {};
    record.dwSize = sizeof record;
    return record;
}

inline RECT ToRect(const Box& box) { return {box.x0, box.y0, box.x1, box.y1}; }

template <class Interface>
void ReleaseInterface(Interface*& object) {
    if (object) object->Release();
    object = nullptr;
}

}  // namespace kestrel
