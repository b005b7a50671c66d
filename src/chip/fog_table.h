// The table from which the chip looks fog up by window depth.
#pragma once

#include "core/context.h"

namespace kestrel {

// Whether the table was built for other fog parameters, another projection or another depth range.
bool IsFogTableStale(const GLContext& ctx);

// Fills the shadow's table and depth scale, and sets GLContext::fogTableFits.
void BuildFogTable(GLContext& ctx);

inline bool UsesFogTable(const ChipRegisterShadow& shadow) {
    return shadow.Get(reg::FogControl::enable) && !shadow.Get(reg::FogControl::perVertex);
}

inline bool UsesVertexFog(const ChipRegisterShadow& shadow) {
    return shadow.Get(reg::FogControl::perVertex);
}

void EmitFogTable(GLContext& ctx);

// Before a primitive, with no packet open: sends the table if the chip needs it and lacks it.
inline void FlushFogTable(GLContext& ctx) {
    if (UsesFogTable(ctx.shadow) && ctx.shadow.dirty & CHIP_DIRTY_FOG_TABLE) [[unlikely]]
        EmitFogTable(ctx);
}

}  // namespace kestrel
