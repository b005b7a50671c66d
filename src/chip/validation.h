// The chip's picks: each runs the generic pick of its stage, then translates the state into
// registers or finds that the chip cannot draw it.
#pragma once

#include "core/context.h"

namespace kestrel {

// GLContext::fallbackReasons: which picks have sent drawing to software.
enum : uint32_t {
    FALLBACK_CHIP_DISABLED = 0x1,
    FALLBACK_DRAW_BUFFER = 0x2,
    FALLBACK_TEXTURE = 0x4,
    FALLBACK_BLEND = 0x8,
    FALLBACK_FOG = 0x10,
    FALLBACK_CULL_ALL = 0x20,
};

inline void SetFallback(GLContext& ctx, uint32_t reason, bool applies) {
    ctx.fallbackReasons = applies ? ctx.fallbackReasons | reason : ctx.fallbackReasons & ~reason;
    ctx.softwareFallback = ctx.fallbackReasons;
}

// Fills validateState and the pick slots that the back end owns.
void InstallChipPicks(GLContext& ctx);

void PickTextureProcsHw(GLContext& ctx);
void PickPrimitiveSetupProcs(GLContext& ctx);
void PickTriangleProcsHw(GLContext& ctx);
void PickPointProcsHw(GLContext& ctx);
void PickLineProcsHw(GLContext& ctx);
void UpdateStencilFunctionBits(GLContext& ctx);

}  // namespace kestrel
