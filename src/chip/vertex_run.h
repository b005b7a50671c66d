// Vertex-run packets: their words, how they are split and closed, and their replay for a window
// that is only partly visible.
#pragma once

#include <bit>

#include "chip/command_buffer.h"
#include "chip/register_shadow.h"
#include "core/context.h"

namespace kestrel {

enum : uint32_t {
    VERTEX_RUN = 0x80000000,
    RUN_CONTINUED = 0x1000000,
    RUN_STRIP = 0x2000000,
    RUN_FAN = 0x4000000,
};

inline constexpr unsigned MAX_PACKET_VERTICES = 255;
inline constexpr unsigned MAX_WORDS_PER_VERTEX = 10;

// A vertex is x, y, z, w, colour, fog, s and t, less the words that its format leaves out.
struct VertexFormat {
    bool z, w, fog, st;

    constexpr uint32_t code() const {
        constexpr uint32_t NO_Z = 0x01, NO_W = 0x02, NO_FOG = 0x08, NO_ST = 0x30, UNUSED = 0xC0;
        return UNUSED | (z ? 0 : NO_Z) | (w ? 0 : NO_W) | (fog ? 0 : NO_FOG) | (st ? 0 : NO_ST);
    }
    constexpr unsigned words() const { return 3 + z + w + fog + 2 * st; }
};

constexpr unsigned WordsOfFormat(uint32_t code) {
    return MAX_WORDS_PER_VERTEX - std::popcount(code);
}

struct ChipVertex {
    float x, y, z, w;
    uint32_t color, fog;
    float s, t;
};

template <VertexFormat Format>
uint32_t* WriteVertex(uint32_t* out, const ChipVertex& v) {
    *out++ = FloatBits(v.x);
    *out++ = FloatBits(v.y);
    if constexpr (Format.z) *out++ = FloatBits(v.z);
    if constexpr (Format.w) *out++ = FloatBits(v.w);
    *out++ = v.color;
    if constexpr (Format.fog) *out++ = v.fog;
    if constexpr (Format.st) {
        *out++ = FloatBits(v.s);
        *out++ = FloatBits(v.t);
    }
    return out;
}

// From the product as a float: the x87 may hold it wider.
inline uint32_t FogWord(const Vertex& v) {
    return uint32_t(RoundToInt(RoundToFloat(v.fog * COLOR_SCALE))) << 24;
}

// Opens a packet with room for its first triangle.
void OpenPacket(GLContext& ctx, uint32_t formatCode, unsigned wordsPerVertex);
void RenewPacket(GLContext& ctx);

// Whether the open packet can take `words` more.
inline bool HasVertexRunSpace(const CommandBuffer& buffer, unsigned words) {
    return unsigned(buffer.packetLimit - buffer.primitiveWritePointer) >= words;
}

// Sees to it that the open packet can take `words` more, by going on in another if need be.
inline void ReserveVertexRunSpace(GLContext& ctx, unsigned words) {
    if (!HasVertexRunSpace(ctx.commandBuffer, words)) [[unlikely]]
        RenewPacket(ctx);
}

// The closers. All are harmless with no packet open, and end the strip or fan.
void CloseListPacket(GLContext& ctx);
void CloseStripPacket(GLContext& ctx);
void CloseFanPacket(GLContext& ctx);
void CloseListPacketReplay(GLContext& ctx);
void CloseStripPacketReplay(GLContext& ctx);
void CloseFanPacketReplay(GLContext& ctx);
void ResetPrimitivePacket(GLContext& ctx);

// Calls `emit`, which writes `words` words, behind the scissor of each visible part of the drawing
// box.
template <class Emit>
void ForEachClipRect(GLContext& ctx, unsigned words, Emit emit) {
    const DrawableCore& core = *ctx.drawableCore;
    const Box box = DrawingBox(ctx);
    for (int i = 0; i < core.clipRectCount; ++i) {
        const Box visible = Intersect(box, core.clipRects[i]);
        if (visible.empty()) continue;
        MakeRoom(ctx, SCISSOR_BLOCK_WORDS + words);
        SetChipScissor(ctx, visible);
        EmitStateBlock(ctx, reg::SCISSOR_MIN, reg::SCISSOR_MAX);
        emit();
    }
}

}  // namespace kestrel
