// The rendering context: one zero-filled record, composed of each folder's state and of the slots
// through which the folders meet. Only the thread that it is current on touches it.
#pragma once

#include "chip/chip_state.h"
#include "core/api.h"
#include "core/buffers.h"
#include "core/context_procs.h"
#include "core/do_nothing.h"
#include "core/host.h"
#include "core/limits.h"
#include "core/os_interface.h"
#include "dlist/dlist_state.h"
#include "geometry/geometry_state.h"
#include "geometry/lighting_state.h"
#include "geometry/transform_state.h"
#include "pixel/pixel_state.h"
#include "pixel/texture_state.h"
#include "state/attrib_state.h"
#include "swrast/swrast_state.h"
#include "vertexgen/vertexgen_state.h"

namespace kestrel {

enum BeginMode : uint32_t { BEGIN_OUTSIDE, BEGIN_INSIDE, BEGIN_NEEDS_VALIDATION };

// GLContext::dirtyGroups: what the next validation must pick again.
enum : uint32_t {
    DIRTY_GENERAL = 0x1,
    DIRTY_LINE = 0x2,
    DIRTY_POLYGON = 0x4,
    DIRTY_POINT = 0x8,
    DIRTY_PIXEL = 0x10,
    DIRTY_LIGHTING = 0x20,
    DIRTY_STIPPLE = 0x40,
    DIRTY_DEPTH = 0x80,
    DIRTY_SCISSOR = 0x100,
    DIRTY_COLOR_ARRAY = 0x200,
    DIRTY_NORMAL_ARRAY = 0x400,
    DIRTY_TEXCOORD_ARRAY = 0x800,
    DIRTY_VERTEX_ARRAY = 0x1000,
    DIRTY_INDEX_ARRAY = 0x2000,
    DIRTY_EDGEFLAG_ARRAY = 0x4000,
    DIRTY_ARRAYS = 0x7E00,
    DIRTY_ALL = 0x1FFF,
};

// GLContext::dirtyTests: which test tables are stale.
enum : uint32_t {
    DIRTY_ALPHA_FUNC = 0x1,
    DIRTY_STENCIL_FUNC = 0x2,
    DIRTY_STENCIL_OP = 0x4,
    DIRTY_INDEX_FUNC = 0x8,
    DIRTY_ALL_TESTS = ~0u,
};

// GLContext::featureFlags: the state that is really in force, derived at every validation.
enum : uint32_t {
    FEATURE_RGBA = 0x1,
    FEATURE_SMOOTH = 0x2,
    FEATURE_DEPTH_TEST = 0x4,
    FEATURE_TEXTURE = 0x8,
    FEATURE_POLYGON_STIPPLE = 0x10,
    FEATURE_STENCIL_TEST = 0x20,
    FEATURE_DITHER = 0x40,
    FEATURE_LOGIC_OP = 0x80,
    FEATURE_BLEND = 0x100,
    FEATURE_ALPHA_TEST = 0x200,
    FEATURE_TWO_SIDED = 0x400,
    FEATURE_WRITE_MASK = 0x800,
    FEATURE_PIXEL_FOG = 0x1000,
    FEATURE_VERTEX_FOG = 0x2000,
    FEATURE_DEPTH_INTERPOLATION = 0x4000,
    FEATURE_LINE_STIPPLE = 0x8000,
    FEATURE_CULL_FACE = 0x10000,
    FEATURE_SMOOTH_POLYGON = 0x20000,  // smooth shading, not antialiasing
    FEATURE_OFFSET_POINT = 0x40000,
    FEATURE_OFFSET_LINE = 0x80000,
    FEATURE_OFFSET_FILL = 0x100000,
    FEATURE_INDEX_TEST = 0x200000,
    FEATURE_CLIPPED_FRONT = 0x400000,  // drawing into a front buffer that is not wholly visible
    FEATURE_TEXTURE_VALID = 0x2000000,
    FEATURE_MIPMAP = 0x4000000,

    FEATURE_FOG = FEATURE_PIXEL_FOG | FEATURE_VERTEX_FOG,
    FEATURE_OFFSET = FEATURE_OFFSET_POINT | FEATURE_OFFSET_LINE | FEATURE_OFFSET_FILL,
};

// The slots through which the driver's frame reaches a context.
struct FrameProcs {
    bool (*destroy)(GLContext&);
    bool (*loseCurrent)(GLContext&);
    bool (*makeCurrent)(GLContext&, uint32_t drawableFlags);
    bool (*shareLists)(GLContext& adopter, GLContext& source);
    void (*windowMoved)(GLContext&, int width, int height);
    ContextProc refreshBuffers;
    void (*surfaceChanged)(GLContext&, DrawableCore&, uint32_t buffers, int width, int height);
    uint8_t* (*surfaceAddress)(GLContext&, uint32_t buffer, int& pitch);
    void (*toggleDeviceFlag)(GLContext&, uint32_t flags, bool set);
    int (*swapInterval)(GLContext&, int interval, bool set);
};

struct GLContext : FrameProcs,
                   ContextProcs,
                   AttribStacks,
                   TransformState,
                   LightingState,
                   GeometryState,
                   VertexgenState,
                   SwrastState,
                   PixelState,
                   TextureState,
                   ListState,
                   ChipState {
    OsInterface os;
    Visual visual;
    AttribState state;

    BeginMode beginMode;
    GLenum renderMode;
    GLenum error;
    uint32_t dirtyGroups;
    uint32_t dirtyTests;

    // Derived at validation.
    uint32_t featureFlags;
    VertexNeeds vertexNeeds;
    TextureObject* validTexture;  // null unless texturing is in force
    // Whose palette an index texture is drawn with in RGBA: the valid texture itself, or this
    // context's shared palette while that is enabled. Chosen with `validTexture`.
    TextureObject* paletteOwner;
    // The valid texture's border colour in bytes. A context derives it, as everything else that it
    // samples by, for itself: it writes nothing into an object that another may be drawing with.
    Texel textureBorder;

    // The drawable that the context is bound to.
    DrawableCore* drawableCore;
    int drawableWidth, drawableHeight;
    bool yInverted;          // its rows are stored top-down
    int yDirection;          // the row step of one GL row up: -1 or +1
    bool viewportInClipBox;  // no primitive that survived clipping can leave the clip box
    uint32_t drawableSerial;
    ContextBuffer visibilityBuffer;

    // `executeTable` is how the driver re-enters commands: the live table, or the saved immediate
    // one while a list is being compiled.
    ProcTable* executeTable;
    ProcTable liveTable;
    ProcTable compileTable;
    ProcTable savedTable;

    const char* glStrings[4];  // from GL_VENDOR on
    int swapIntervalValue;
    bool everBound;
    void* rawBlock;
};

}  // namespace kestrel
