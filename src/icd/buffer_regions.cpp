// GL_KTX_buffer_region: rectangles of a window's buffers, saved in off-screen surfaces.
//
// A region's surface is addressed in drawable coordinates, so it outlasts a move of the window.
// None of these commands records a GL error.
#include "chip/chip.h"
#include "core/protocol.h"
#include "icd/direct_draw.h"
#include "icd/drawable_buffers.h"

namespace kestrel {

struct BufferRegion {
    BufferRegion* next;
    int width, height;  // of the drawable, when the surface was made
    GLuint id;
    GLenum type;
    IDirectDrawSurface* surface;
};

namespace {

// What a failed creation returns, and the id of a region that has lost its surface.
constexpr GLuint NO_REGION = 0xFFFFFFFF;

constexpr int32_t AMPLE_VIDEO_MEMORY = 8 << 20;
// With the video memory unknown, displays from these widths on are taken to leave too little.
constexpr int WIDE_DISPLAY = 952;
constexpr int WIDE_DEEP_DISPLAY = 800;

DrawableBuffer& RegionBuffer(DrawableCore& core, GLenum type) {
    return type == GL_KTX_FRONT_REGION  ? core.front
           : type == GL_KTX_BACK_REGION ? core.back
                                        : core.depth;
}

// The link that points at the region; null if there is none.
BufferRegion** FindRegion(DrawableCore& core, GLuint id) {
    if (!core.link || id == NO_REGION) return nullptr;
    BufferRegion** link = &core.link->regions;
    while (*link && (*link)->id != id) link = &(*link)->next;
    return *link ? link : nullptr;
}

void RemoveRegion(DrawableCore& core, BufferRegion*& link) {
    BufferRegion* region = link;
    link = region->next;
    ReleaseInterface(region->surface);
    core.free(region);
}

// Gives the region a new surface like its buffer's.
bool CreateRegionSurface(DrawableCore& core, BufferRegion& region) {
    ReleaseInterface(region.surface);
    IDirectDrawSurface* model = BufferSurface(RegionBuffer(core, region.type));
    auto description = SizedRecord<DDSURFACEDESC>();
    if (!model || FAILED(model->GetSurfaceDesc(&description))) return false;
    description.dwFlags &= ~DDSD_PITCH;
    if (region.type == GL_KTX_FRONT_REGION) {
        description.ddsCaps.dwCaps = DDSCAPS_VIDEOMEMORY | DDSCAPS_OVERLAY;
        description.dwWidth = Max(core.width, 1);
        description.dwHeight = Max(core.height, 1);
    }
    if (FAILED(core.link->directDraw->CreateSurface(&description, &region.surface, nullptr)))
        region.surface = nullptr;
    region.width = core.width;
    region.height = core.height;
    return region.surface;
}

// A blit comes after what the chip was given, so it must have been given everything.
DrawableCore& PrepareForBlit(GLContext& ctx) {
    ctx.drawableCore->checkMoved(ctx, *ctx.drawableCore);
    ctx.flushCommands(ctx);
    return *ctx.drawableCore;
}

}  // namespace

void ReleaseBufferRegions(DrawableCore& core) {
    while (core.link->regions) RemoveRegion(core, core.link->regions);
}

GLuint APIENTRY glNewBufferRegion(GLenum type) {
    GLContext& ctx = *CurrentContext();
    DrawableCore& core = *ctx.drawableCore;
    if (type > GL_KTX_Z_REGION || !core.link) return NO_REGION;

    DriverMutexLock lock;
    if (BufferRegion* region = Allocate<BufferRegion>(ctx)) {
        region->id = ++core.link->lastRegionId;
        region->type = type;
        region->next = core.link->regions;
        core.link->regions = region;
        if (CreateRegionSurface(core, *region)) return region->id;
        RemoveRegion(core, core.link->regions);
    }
    SetBufferRegionsUnavailable(ctx);
    return NO_REGION;
}

void APIENTRY glDeleteBufferRegion(GLuint id) {
    DrawableCore& core = *CurrentContext()->drawableCore;
    DriverMutexLock lock;
    if (BufferRegion** link = FindRegion(core, id)) RemoveRegion(core, *link);
}

void APIENTRY glReadBufferRegion(GLuint id, GLint x, GLint y, GLsizei width, GLsizei height) {
    GLContext& ctx = *CurrentContext();
    DrawableCore& core = PrepareForBlit(ctx);
    DriverMutexLock lock;
    BufferRegion** link = FindRegion(core, id);
    if (!link || !surfacesUsable) return;
    BufferRegion& region = **link;
    const DrawableBuffer& buffer = RegionBuffer(core, region.type);
    IDirectDrawSurface* source = BufferSurface(buffer);
    if (!source) return;

    const bool fits = region.width == core.width && region.height == core.height;
    if ((!fits || region.surface->IsLost() != DD_OK) && !CreateRegionSurface(core, region)) {
        region.id = NO_REGION;
        return SetBufferRegionsUnavailable(ctx);
    }
    const Box box = Intersect(DrawableBox(core, {x, y, width, height}), BackedBox(buffer));
    if (box.empty()) return;
    RECT from = ToRect(SurfaceBox(buffer, box)), to = ToRect(box);
    region.surface->Blt(&to, source, &from, DDBLT_ASYNC, nullptr);
}

void APIENTRY glDrawBufferRegion(GLuint id, GLint x, GLint y, GLsizei width, GLsizei height,
                                 GLint xDest, GLint yDest) {
    DrawableCore& core = PrepareForBlit(*CurrentContext());
    DriverMutexLock lock;
    BufferRegion** link = FindRegion(core, id);
    if (!link) return;
    const BufferRegion& region = **link;
    DrawableBuffer& buffer = RegionBuffer(core, region.type);

    // Both rectangles lose the same rows and columns, or the blit would stretch.
    const Box source = DrawableBox(core, {x, y, width, height});
    const Box dest = DrawableBox(core, {xDest, yDest, width, height});
    const int dx = dest.x0 - source.x0, dy = dest.y1 - source.y1;
    const Box saved = Intersect(source, {0, 0, region.width, region.height});
    const Box box = Intersect(saved.moved(dx, dy), BackedBox(buffer));
    RECT from = ToRect(box.moved(-dx, -dy));
    BlitToBuffer(buffer, box, region.surface, &from, DDBLT_ASYNC, nullptr);
}

GLuint APIENTRY glBufferRegionEnabled() {
    GLContext& ctx = *CurrentContext();
    int32_t total, available;
    if (QueryVideoMemory(ctx, total, available)) {
        if (total >= AMPLE_VIDEO_MEMORY) return GL_TRUE;
    } else {
        const int width = GetDisplayWidth(ctx);
        if (width >= WIDE_DISPLAY || (width >= WIDE_DEEP_DISPLAY && GetDisplayDepth(ctx) > 16))
            return GL_FALSE;
    }
    return !ctx.bufferRegionsUnavailable && ctx.chipOptions & OPTION_BUFFER_REGIONS;
}

}  // namespace kestrel
