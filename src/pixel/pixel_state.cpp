// The pixel state: its defaults, the commands that set it, and what validation derives from it.
//
// None of it reaches the chip, so its commands leave the command buffer alone.
#include <cfloat>

#include "core/protocol.h"
#include "pixel/rectangles.h"
#include "pixel/span_pipeline.h"
#include "pixel/span_stages.h"

namespace kestrel {
namespace {

// Enough for the widest texture with its border, so that only odd operations allocate.
constexpr int INITIAL_SPAN_PIXELS = MAX_TEXTURE_SIZE + 2;

constexpr int DEFAULT_ALIGNMENT = 4;
constexpr int MAX_ALIGNMENT = 8;

// ---- Maps

void ResetPixelMap(GLContext& ctx, PixelMap& map) {
    // An entry pointer that refers to the map's own defaultEntry must not be freed. For the same
    // reason a PixelMap cannot simply be copied: the copy would point into the original.
    if (map.entries != &map.defaultEntry) Free(ctx, map.entries);
    map.entries = &map.defaultEntry;
    map.size = 1;
}

int32_t MapIndexFrom(GLfloat value) { return RoundHalfAway(value); }
int32_t MapIndexFrom(GLuint value) { return int32_t(value); }
int32_t MapIndexFrom(GLushort value) { return value; }

// Floats are clamped, while integers are scaled by their type's full range, so an unsigned short
// of 13107 loads as 0.2 and needs no clamp.
float MapColorFrom(GLfloat value) { return ClampToRange(value, 1); }
float MapColorFrom(GLuint value) { return UnsignedToUnit(value); }
float MapColorFrom(GLushort value) { return value * (1.0f / UINT16_MAX); }

// Shared body of the three glPixelMap commands. The overloads above convert each value for its
// type while loading, so the stored table no longer depends on which command supplied it.
template <class Value>
void LoadPixelMap(GLenum name, GLsizei size, const Value* values) {
    GLContext* ctx = ContextOutsidePrimitive();
    if (!ctx) return;
    if (name < GL_PIXEL_MAP_I_TO_I || name > GL_PIXEL_MAP_A_TO_A)
        return RecordError(GL_INVALID_ENUM);
    // The first six names are looked up by an index, and their sizes must be powers of two. Zero
    // has no bit set, so it fails for them but passes for the four colour maps.
    const bool byIndex = name <= GL_PIXEL_MAP_I_TO_A;
    if (size < 0 || size > MAX_PIXEL_MAP_SIZE || (byIndex && !std::has_single_bit(unsigned(size))))
        return RecordError(GL_INVALID_VALUE);

    // The new table is allocated and filled before the old one is released, so that running out of
    // memory leaves the current map as it was.
    auto* entries = Allocate<PixelMap::Entry>(*ctx, size);
    if (size && !entries) return RecordError(GL_OUT_OF_MEMORY);
    for (int i = 0; i < size; i++) {
        // The union member written here follows from the map's name alone: integers for I_TO_I and
        // S_TO_S, floats for the other eight. Readers must choose the member by the same rule.
        if (name <= GL_PIXEL_MAP_S_TO_S)
            entries[i].index = MapIndexFrom(values[i]);
        else
            entries[i].color = MapColorFrom(values[i]);
    }
    PixelMap& map = PixelMapOf(*ctx, name);
    ResetPixelMap(*ctx, map);
    // With a size of zero the map stays as the reset left it, with its single default entry.
    if (size) {
        map.size = size;
        map.entries = entries;
    }
    MarkDirty(*ctx, DIRTY_PIXEL);
}

// ---- Store modes, transfer and zoom

// The pack names follow the unpack names' order.
bool IsPackName(GLenum name) { return name >= GL_PACK_SWAP_BYTES && name <= GL_PACK_ALIGNMENT; }

// Lets one switch serve both directions: GL_PACK_ROW_LENGTH, 0x0D02, becomes 0x0CF2,
// GL_UNPACK_ROW_LENGTH. Other names pass through unchanged, so an unknown one still reaches the
// switch and is refused there.
GLenum AsUnpackName(GLenum name) {
    return IsPackName(name) ? name - GL_PACK_SWAP_BYTES + GL_UNPACK_SWAP_BYTES : name;
}

GLenum SetStoreMode(PixelStoreModes& modes, GLenum unpackName, GLint value) {
    // A refused value leaves the field untouched, and the error goes back to the caller to be
    // recorded.
    const auto setIf = [value](bool valid, int32_t& field) -> GLenum {
        if (!valid) return GL_INVALID_VALUE;
        field = value;
        return GL_NO_ERROR;
    };
    switch (unpackName) {
        case GL_UNPACK_SWAP_BYTES: modes.swapBytes = value; return GL_NO_ERROR;
        case GL_UNPACK_LSB_FIRST: modes.lsbFirst = value; return GL_NO_ERROR;
        case GL_UNPACK_ROW_LENGTH: return setIf(value >= 0, modes.rowLength);
        case GL_UNPACK_SKIP_ROWS: return setIf(value >= 0, modes.skipRows);
        case GL_UNPACK_SKIP_PIXELS: return setIf(value >= 0, modes.skipPixels);
        // Accepts 1, 2, 4 and 8. Zero has no bit set, and a negative value becomes a huge unsigned
        // number that exceeds the maximum.
        case GL_UNPACK_ALIGNMENT:
            return setIf(unsigned(value) <= MAX_ALIGNMENT && std::has_single_bit(unsigned(value)),
                         modes.alignment);
        default: return GL_INVALID_ENUM;
    }
}

// To a whole number of windowYEpsilon. A factor too large for that rounding is only kept finite.
float SnapZoom(float factor) {
    constexpr float UNIT = GLContext::windowYEpsilon;
    // NaN is the one value that differs from itself. It must go before the range test below, since
    // both of that test's comparisons would be false for it and it would reach the integer
    // conversion.
    if (factor != factor) return 0;
    // The half takes the sign of the factor, so that a mirrored image snaps to the same size as an
    // upright one.
    const float units = RoundToFloat(factor / UNIT + (factor > 0 ? 0.5f : -0.5f));
    // Catches infinities too, including one that the division itself produced from a large factor.
    if (units <= -ROUNDING_LIMIT || units >= ROUNDING_LIMIT)
        return Clamp(factor, -FLT_MAX, FLT_MAX);
    return float(RoundToInt(units)) * UNIT;
}

// ---- Validation

bool ChangesColors(const PixelModeAttribs& modes) {
    for (int channel = RED; channel < CHANNEL_COUNT; channel++)
        if (modes.scale[channel] != 1 || modes.bias[channel] != 0) return true;
    return modes.mapColor;
}

// Installed as ctx.pickPixelProcs. It recomputes everything here from the current modes, which is
// why the commands below need only store their values and mark DIRTY_PIXEL.
void PickPixelProcs(GLContext& ctx) {
    const PixelModeAttribs& modes = ctx.state.pixel;
    if (modes.readBuffer == GL_FRONT) ctx.readColorBuffer = &ctx.frontBuffer;
    if (modes.readBuffer == GL_BACK) ctx.readColorBuffer = &ctx.backBuffer;
    PickPixelFragmentStore(ctx);

    PixelLookups& lookups = ctx.pixelLookups;
    const bool movesIndices = modes.indexShift || modes.indexOffset;
    // In an RGBA visual, indices have to become colours through the maps, so the index transfer
    // counts as active there even with no shift, offset or mapping set.
    lookups.indexTransfer = modes.mapColor || ctx.visual.rgba || movesIndices;
    lookups.stencilTransfer = modes.mapStencil || movesIndices;
    lookups.depthTransfer = modes.depthScale != 1 || modes.depthBias != 0;
    lookups.colorTransfer = ChangesColors(modes);
    // These tables have the transfer baked in and must be rebuilt on their next use. The plain
    // byte table holds no transfer and is kept.
    lookups.byteRgba.valid = lookups.byteIndex.valid = lookups.indexRgba.valid = false;
    lookups.defaultColor = TransferDefaultColor(ctx);
}

}  // namespace

bool InitPixelState(GLContext& ctx) { return GrowSpanBuffers(ctx, INITIAL_SPAN_PIXELS); }

void FreePixelMaps(GLContext& ctx) {
    for (PixelMap& map : ctx.pixelMaps) ResetPixelMap(ctx, map);
    // All the span arrays live in one block, so this single call releases the runs and the row
    // order as well. Clearing the struct then drops the stale pointers and sets the capacity to
    // zero.
    Free(ctx, ctx.spanBuffers.spans[0]);
    ctx.spanBuffers = {};
}

// The GL entry points reach the pixel code through these slots: glDrawPixels, for one, ends in
// ctx.drawPixels.
void InstallPixelProcs(GLContext& ctx) {
    ctx.pickPixelProcs = PickPixelProcs;
    ctx.pickBitmapProc = PickBitmapProc;
    ctx.updateStipple = UpdatePolygonStippleWords;
    ctx.bitmap = BitmapImpl;
    ctx.drawPixels = DrawPixelsImpl;
    ctx.readPixels = ReadPixelsImpl;
    ctx.copyPixels = CopyPixelsImpl;
    ctx.convertImage = ConvertImage;
    ctx.fetchTexImage = FetchTexImage;
    ctx.copyFramebufferToImage = CopyFramebufferToImage;
    InstallReadSpanProcs(ctx);
    InstallRenderSpanProcs(ctx);
}

// The visual must be known by now, because the read buffer and the byte tables are derived from
// it.
void SetPixelStateDefaults(GLContext& ctx) {
    PixelModeAttribs& modes = ctx.state.pixel;
    // Zero is the right default for the biases, shifts, offsets and flags; the scales and zooms
    // must be set to one afterwards.
    modes = {};
    modes.scale = {1, 1, 1, 1};
    modes.depthScale = modes.zoomX = modes.zoomY = 1;
    modes.readBuffer = modes.requestedReadBuffer = ctx.visual.doubleBuffered ? GL_BACK : GL_FRONT;

    ctx.packModes = {};
    ctx.packModes.alignment = DEFAULT_ALIGNMENT;
    ctx.unpackModes = ctx.packModes;
    for (PixelMap& map : ctx.pixelMaps) ResetPixelMap(ctx, map);
    // The product is formed in double and rounded once to float, so 255 gives exactly 1.
    for (int i = 0; i < BYTE_VALUES; i++) ctx.byteToUnit[i] = float(i * (1.0 / UINT8_MAX));
    BuildPixelByteTables(ctx);
}

void BuildPixelByteTables(GLContext& ctx) {
    PixelLookups& lookups = ctx.pixelLookups;
    Color perByte;
    for (int channel = RED; channel < CHANNEL_COUNT; channel++) {
        const float max = ChannelMaxima(ctx)[channel];
        lookups.inverseChannelMax[channel] = 1.0 / max;
        perByte[channel] = RoundToFloat(max * INVERSE_COLOR_SCALE);
    }
    // Tabulates a byte's value without transfer. An RGBA entry is the byte times a step per
    // channel, while an index is cut to the buffer's bits: with a mask of 15, byte 53 becomes 5.
    for (int i = 0; i < BYTE_VALUES; i++)
        lookups.plainBytes.entries[i] =
            ctx.visual.rgba ? perByte * float(i) : Color{float(i & IndexMask(ctx)), 0, 0, 0};
    lookups.byteRgba.valid = lookups.indexRgba.valid = lookups.pixel16.valid = false;
}

void APIENTRY glPixelStorei(GLenum pname, GLint param) {
    GLContext* ctx = ContextOutsidePrimitive();
    if (!ctx) return;
    // A name that is neither pack nor unpack selects the unpack modes here, harmlessly, as
    // SetStoreMode then rejects it without writing.
    PixelStoreModes& modes = IsPackName(pname) ? ctx->packModes : ctx->unpackModes;
    if (const GLenum error = SetStoreMode(modes, AsUnpackName(pname), param))
        return RecordError(error);
    MarkDirty(*ctx, DIRTY_PIXEL);
}

void APIENTRY glPixelStoref(GLenum pname, GLfloat param) {
    const GLenum name = AsUnpackName(pname);
    // Flags are tested against zero before any rounding: 0.3 must switch a flag on, yet would
    // round to 0.
    const bool boolean = name == GL_UNPACK_SWAP_BYTES || name == GL_UNPACK_LSB_FIRST;
    glPixelStorei(pname, boolean ? param != 0 : RoundHalfAway(param));
}

void APIENTRY glPixelTransferf(GLenum pname, GLfloat param) {
    GLContext* ctx = ContextOutsidePrimitive();
    if (!ctx) return;
    PixelModeAttribs& modes = ctx->state.pixel;
    switch (pname) {
        case GL_MAP_COLOR: modes.mapColor = param != 0; break;
        case GL_MAP_STENCIL: modes.mapStencil = param != 0; break;
        case GL_INDEX_SHIFT: modes.indexShift = RoundHalfAway(param); break;
        case GL_INDEX_OFFSET: modes.indexOffset = RoundHalfAway(param); break;
        case GL_RED_SCALE: modes.scale.r = param; break;
        case GL_GREEN_SCALE: modes.scale.g = param; break;
        case GL_BLUE_SCALE: modes.scale.b = param; break;
        case GL_ALPHA_SCALE: modes.scale.a = param; break;
        case GL_DEPTH_SCALE: modes.depthScale = param; break;
        case GL_RED_BIAS: modes.bias.r = param; break;
        case GL_GREEN_BIAS: modes.bias.g = param; break;
        case GL_BLUE_BIAS: modes.bias.b = param; break;
        case GL_ALPHA_BIAS: modes.bias.a = param; break;
        case GL_DEPTH_BIAS: modes.depthBias = param; break;
        // Returns before the state is marked dirty, since nothing has changed.
        default: return RecordError(GL_INVALID_ENUM);
    }
    MarkDirty(*ctx, DIRTY_PIXEL);
}

void APIENTRY glPixelTransferi(GLenum pname, GLint param) { glPixelTransferf(pname, float(param)); }

void APIENTRY glPixelZoom(GLfloat xfactor, GLfloat yfactor) {
    GLContext* ctx = ContextOutsidePrimitive();
    if (!ctx) return;
    ctx->state.pixel.zoomX = SnapZoom(xfactor);
    ctx->state.pixel.zoomY = SnapZoom(yfactor);
    MarkDirty(*ctx, DIRTY_PIXEL);
}

void APIENTRY glPixelMapfv(GLenum map, GLsizei mapsize, const GLfloat* values) {
    LoadPixelMap(map, mapsize, values);
}

void APIENTRY glPixelMapuiv(GLenum map, GLsizei mapsize, const GLuint* values) {
    LoadPixelMap(map, mapsize, values);
}

void APIENTRY glPixelMapusv(GLenum map, GLsizei mapsize, const GLushort* values) {
    LoadPixelMap(map, mapsize, values);
}

void APIENTRY glReadBuffer(GLenum mode) {
    GLContext* ctx = ContextOutsidePrimitive();
    if (!ctx) return;
    GLenum buffer = mode;
    bool exists = false;
    switch (mode) {
        case GL_FRONT_LEFT:
        case GL_FRONT:
        case GL_LEFT:
            buffer = GL_FRONT;
            exists = true;
            break;
        case GL_BACK_LEFT:
        case GL_BACK:
            buffer = GL_BACK;
            exists = ctx->visual.doubleBuffered;
            break;
        // These are valid names for buffers that no visual here has, so `exists` stays false and
        // the error is GL_INVALID_OPERATION, not GL_INVALID_ENUM.
        case GL_FRONT_RIGHT:
        case GL_BACK_RIGHT:
        case GL_RIGHT: break;
        case GL_AUX0:
        case GL_AUX1:
        case GL_AUX2:
        case GL_AUX3: exists = int(mode - GL_AUX0) < ctx->visual.auxBufferCount; break;
        default: return RecordError(GL_INVALID_ENUM);
    }
    if (!exists) return RecordError(GL_INVALID_OPERATION);
    // The left-buffer synonyms are folded into GL_FRONT or GL_BACK, the two names that
    // PickPixelProcs compares with; the name as the caller gave it is kept beside it.
    ctx->state.pixel.readBuffer = buffer;
    ctx->state.pixel.requestedReadBuffer = mode;
    MarkDirty(*ctx, DIRTY_PIXEL);
}

}  // namespace kestrel
