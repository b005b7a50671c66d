// The stages that the span picker builds its chains from. A chooser gives null where its family has
// no member, because no stage is needed.
#pragma once

#include "pixel/pixel_formats.h"

namespace kestrel {

// ---- Arithmetic that the stages share

// To [0, max], by the bit patterns: a NaN goes to the end that its sign names.
constexpr float ClampToRange(float value, float max) {
    return SignBit(value) ? 0 : FloatFromBits(Min(FloatBits(value), FloatBits(max)));
}

inline void ClampToUnit(const float* from, float* to, int count) {
    for (int i = 0; i < count; i++) to[i] = ClampToRange(from[i], 1);
}

// RoundToInt is exact below this magnitude.
inline constexpr float ROUNDING_LIMIT = 1 << 22;

// The low 32 bits of an index or stencil value of any size.
inline uint32_t TruncateIndex(float value) {
    constexpr float LIMIT = int64_t(1) << 62;
    const float magnitude = FloatFromBits(FloatBits(value) & FLOAT_MAGNITUDE);
    if (magnitude < ROUNDING_LIMIT) return uint32_t(int32_t(value));
    return magnitude < LIMIT ? uint32_t(int64_t(value)) : 0;
}

inline uint32_t RoundIndex(float value) {
    const bool small = (FloatBits(value) & FLOAT_MAGNITUDE) < FloatBits(ROUNDING_LIMIT);
    return small ? uint32_t(RoundToInt(value)) : TruncateIndex(value);
}

inline const Color& ChannelMaxima(const GLContext& ctx) { return ctx.frontBuffer.channelMaxFloat; }
inline uint32_t IndexMask(const GLContext& ctx) { return ctx.frontBuffer.channelMax[0]; }

inline PixelMap& PixelMapOf(GLContext& ctx, GLenum map) {
    return ctx.pixelMaps[map - GL_PIXEL_MAP_I_TO_I];
}

// ---- From memory

// Brings the pixels that the zoom keeps together, into alignment and into the processor's byte
// order.
SpanProc ChooseGatherStage(const ImageSide& source, bool shrink);
SpanProc ChooseUnpackStage(const ImageSide& source, bool shrink);
void ClampUnpackedSpan(GLContext& ctx, const SpanInfo& info, const void* in, void* out);
SpanProc ChooseExpandStage(GLenum format, bool scaled);
void ClearAlphaSpan(GLContext& ctx, const SpanInfo& info, const void* in, void* out);

// ---- Pixel transfer. Colours come out expanded, clamped and in buffer units.

SpanProc ChooseColorTransferStage(GLenum format);
// From a type in memory to the depth buffer's levels (TYPE_DEPTH_LEVELS), or from those to a type
// or to themselves.
SpanProc ChooseDepthTransferStage(GLenum from, GLenum to);
void TransferStencilSpan(GLContext& ctx, const SpanInfo& info, const void* in, void* out);
// Gives colours unless the destination's format is GL_COLOR_INDEX.
void TransferIndexSpan(GLContext& ctx, const SpanInfo& info, const void* in, void* out);

// What the channels that a format lacks become: (0, 0, 0, 1), transferred.
Color TransferDefaultColor(GLContext& ctx);

void BuildByteRgbaLookup(GLContext& ctx, PixelLookups& lookups);
void BuildByteIndexLookup(GLContext& ctx, PixelLookups& lookups);
void BuildIndexRgbaLookup(GLContext& ctx, PixelLookups& lookups);

// ---- To memory

void NormalizeRgbaSpan(GLContext& ctx, const SpanInfo& info, const void* in, void* out);
// With `sumLuminance`, a luminance is the sum of red, green and blue instead of red alone.
SpanProc ChooseReduceStage(GLenum format, bool scaled, bool sumLuminance);
void ClampFloatSpan(GLContext& ctx, const SpanInfo& info, const void* in, void* out);
void ClampSignedSpan(GLContext& ctx, const SpanInfo& info, const void* in, void* out);
SpanProc ChoosePackStage(const ImageSide& dest);
SpanProc ChooseRealignDestStage(const ImageSide& dest);
void CopySpan(GLContext& ctx, const SpanInfo& info, const void* in, void* out);
// The one stage that does a whole conversion from unsigned bytes, where there is one.
SpanProc ChooseByteConverter(GLenum sourceFormat, const ImageSide& dest);

// ---- The frame buffer

void InstallReadSpanProcs(GLContext& ctx);
void InstallRenderSpanProcs(GLContext& ctx);

// Read procedures that yield finished elements, for reading without transfer.
ReadSpanProc ChooseDepthReader(GLenum type);
ReadSpanProc ChooseByteReader(const GLContext& ctx, GLenum format);

// A render procedure that takes unsigned elements as the client has them, with its lookup made
// ready; null when the image or the transfer state needs the general road.
RenderSpanProc ChooseElementRenderer(GLContext& ctx, const ImageSide& source, bool zoomed);

}  // namespace kestrel
