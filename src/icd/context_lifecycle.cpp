#include "icd/context_lifecycle.h"

#include "chip/chip.h"
#include "core/protocol.h"
#include "dlist/dlist.h"
#include "geometry/geometry.h"
#include "geometry/transform.h"
#include "icd/context_buffers.h"
#include "icd/context_handle.h"
#include "icd/direct_draw.h"
#include "icd/drawable.h"
#include "icd/drawable_buffers.h"
#include "icd/os_services.h"
#include "icd/proc_tables.h"
#include "pixel/pixel.h"
#include "pixel/texture.h"
#include "state/state.h"
#include "swrast/swrast.h"
#include "vertexgen/vertexgen.h"

namespace kestrel {
namespace {

constexpr int CONTEXT_ALIGNMENT = 32;

constexpr const char* GL_STRINGS[] = {
    "QZ",
    "Kestrel",
    "1.1 813.0002",
    "GL_EXT_abgr GL_EXT_bgra GL_EXT_clip_volume_hint GL_EXT_compiled_vertex_array "
    "GL_EXT_packed_pixels GL_EXT_stencil_wrap GL_EXT_vertex_array GL_KTX_buffer_region GL_QZ_qztc "
    "GL_SGI_cull_vertex GL_SGI_index_array_formats GL_SGI_index_func GL_SGI_index_material "
    "GL_SGI_index_texture GL_WIN_swap_hint ",
};

// What has to wait for the first bind, because it depends on the drawable's buffers.
void SetUpFirstBind(GLContext& ctx) {
    ctx.drawableChanged = RevalidateDrawable;
    ctx.drawableResized = RevalidateDrawableSize;
    InstallStateProcs(ctx);
    InstallTransformProcs(ctx);
    InstallGeometryProcs(ctx);
    InstallSwrastProcs(ctx);
    InstallPixelProcs(ctx);
    InstallTextureProcs(ctx);
    SetDefaultState(ctx);
    RescaleStateColors(ctx);
    for (int i = 0; const char* text : GL_STRINGS) ctx.glStrings[i++] = text;
}

bool MakeContextCurrent(GLContext& ctx, uint32_t drawableFlags) {
    const bool first = !ctx.everBound;
    SetThreadContext(&ctx);
    InstallImmediateTable(ctx);
    ctx.chipOptions = (ctx.chipOptions & ~DRAWABLE_FLAGS) | drawableFlags;
    deviceProcs.setFrameBufferBase(ctx, GetPrimaryAddress());
    OpenDriverChannel(ctx);

    if (first) SetupContextBuffers(ctx);
    AttachDrawableBuffers(ctx);
    InstallChipProcs(ctx);
    if (first) SetUpFirstBind(ctx);
    ctx.everBound = true;

    // The drawable may have changed in any way while no context of this thread was watching it.
    ctx.drawableChanged(ctx);
    ctx.drawableCore->checkMoved(ctx, *ctx.drawableCore);
    if (first || HasDrawableChanged(*ctx.os.handle)) {
        ctx.liveTable.Viewport(0, 0, ctx.drawableWidth, ctx.drawableHeight);
        ctx.liveTable.Scissor(0, 0, ctx.drawableWidth, ctx.drawableHeight);
    }
    MarkDirty(ctx, DIRTY_ALL);
    if (first) Validate(ctx);

    InstallCompileTable(ctx);
    MarkChipRegistersDirty(ctx);
    return true;
}

bool LoseCurrentContext(GLContext& ctx) {
    if (ctx.renderMode != GL_RENDER || ctx.beginMode == BEGIN_INSIDE) return false;
    LeaveDrawable(ctx);
    return true;
}

// Copes with a context that was never bound, or only half made.
bool DestroyGLContext(GLContext& ctx) {
    FreeContextBuffers(ctx);
    FreeContextState(ctx);
    DetachFromChip(ctx);
    FreeBlock(ctx.rawBlock);
    return true;
}

// A context that shares names keeps them until it is deleted. The thread on which a context is
// current looks its names up without a lock, so its names stay as they are meanwhile.
bool ShareContextLists(GLContext& adopter, GLContext& source) {
    if (adopter.listNameSpace == source.listNameSpace) return true;
    if (adopter.os.handle->heldByAnotherThread() || SharesDisplayLists(adopter)) return false;
    ShareDisplayLists(adopter, source);
    ShareTextureNames(adopter, source);
    return true;
}

// The display driver swaps the buffers, so the interval is only kept.
int SwapInterval(GLContext& ctx, int interval, bool set) {
    if (set) ctx.swapIntervalValue = interval;
    return ctx.swapIntervalValue;
}

constexpr FrameProcs FRAME_PROCS = {
    .destroy = DestroyGLContext,
    .loseCurrent = LoseCurrentContext,
    .makeCurrent = MakeContextCurrent,
    .shareLists = ShareContextLists,
    .windowMoved = HandleWindowMoved,
    .refreshBuffers = RefreshColorBuffers,
    .surfaceChanged = HandleSurfaceChanged,
    .surfaceAddress = LookupSurfaceAddress,
    .toggleDeviceFlag = SetDeviceFlags,
    .swapInterval = SwapInterval,
};

bool AttachProcessToDevice() {
    IsMmxAvailable();  // settled here, before there can be a second thread in the driver
    return true;
}

bool DetachProcessFromDevice() { return true; }

}  // namespace

GLContext* CreateGLContext(const OsInterface& os, const Visual& visual) {
    void* block = os.allocArray(nullptr, 1, sizeof(GLContext) + CONTEXT_ALIGNMENT - 1);
    if (!block) return nullptr;
    GLContext& ctx = *AlignUp<GLContext>(block, CONTEXT_ALIGNMENT);
    static_cast<FrameProcs&>(ctx) = FRAME_PROCS;
    ctx.rawBlock = block;
    ctx.os = os;
    ctx.visual = visual;
    ctx.chipOptions = ReadDriverOptions();
    ctx.chipPathEnabled = true;
    ctx.swapIntervalValue = 1;
    ctx.flushCommands = ctx.waitIdle = DoNothing;  // until there is something to draw on
    if (!os.handle) return &ctx;

    if (InitContextState(ctx) && AttachToChip(ctx)) return &ctx;
    DestroyGLContext(ctx);
    return nullptr;
}

// What was drawn goes to the chip now: the next context on the drawable, or the next swap, expects
// to find it there.
void LeaveDrawable(GLContext& ctx) {
    ctx.finishCommands(ctx);
    DetachDrawableBuffers(ctx);
}

constinit const DeviceProcs deviceProcs = {
    .videoMemoryBuffers = BUFFER_BACK | BUFFER_DEPTH | BUFFER_STENCIL,
    .chooseTextureFormat = ChooseTextureStorageFormat,
    .processAttach = AttachProcessToDevice,
    .processDetach = DetachProcessFromDevice,
    .threadAttach = nullptr,
    .threadDetach = ReleaseEndingThreadContext,
    .invalidatePixelFormats = DoNothing,
    .setupTextureDevice = InitTextureDevice,
    .createContext = CreateGLContext,
    .queryDriver = QueryDriverState,
    .setupWindowBuffers = SetupWindowBuffers,
    .setupMemoryDcBuffers = SetupMemoryDcBuffers,
    .releaseBuffers = ReleaseDrawableBuffers,
    .drawableHook = DoNothing,
    .invalidateState = InvalidateDeviceState,
    .createDirectDrawLink = CreateDirectDrawLink,
    .releaseDirectDrawLink = ReleaseDirectDrawLink,
    .drawableResized = DoNothing,
    .setFrameBufferBase = SetFrameBufferBase,
    .publishSwapHint = PublishSwapHint,
    .fetchSwapHint = FetchSwapHint,
};

}  // namespace kestrel
