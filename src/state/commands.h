// What the state commands share with each other, with the attribute stacks and with display lists.
#pragma once

#include "core/protocol.h"

namespace kestrel {

constexpr bool InRange(GLenum value, GLenum first, GLenum last) {
    return value >= first && value <= last;
}

constexpr bool IsFaceSelector(GLenum face) {
    return face == GL_FRONT || face == GL_BACK || face == GL_FRONT_AND_BACK;
}

// BeginStateChange for a command that refuses bad arguments without submitting the queued commands.
inline GLContext* BeginCheckedChange(bool argumentsValid, GLenum error = GL_INVALID_ENUM) {
    if (argumentsValid) return BeginStateChange();
    if (ContextOutsidePrimitive()) RecordError(error);
    return nullptr;
}

inline uint32_t FullIndexMask(const GLContext& ctx) { return ctx.frontBuffer.channelMax[0]; }
inline uint16_t FullStencilMask(const GLContext& ctx) {
    return uint16_t((1u << ctx.visual.stencilBits) - 1);
}

// The rasterizer's copy of the fog colour.
inline void UpdateFogColor(GLContext& ctx) {
    ctx.fogColorScaled = ctx.state.fog.color * ctx.colorToBuffer;
}

// After a change to whether, or how, the current colour feeds lighting.
inline void UpdateColorMaterial(GLContext& ctx) {
    ctx.pickColorMaterial(ctx);
    ctx.currentColorChanged(ctx);
}

// How many values a parameter takes; -1 when the command has no such parameter.
int FogfvValueCount(GLenum pname);
int LightfvValueCount(GLenum pname);
int LightModelfvValueCount(GLenum pname);
int MaterialfvValueCount(GLenum pname);

// The error that glMaterial would raise, or GL_NO_ERROR. `value` is the first of its values.
GLenum CheckMaterialArgs(GLenum face, GLenum pname, float value);

// Stores a checked parameter and returns the MATERIAL_ bits of what changed. The caller passes them
// on to MaterialChanged.
uint32_t SetMaterialParamf(MaterialParams& material, GLenum pname, const GLfloat* values);
uint32_t SetMaterialParami(MaterialParams& material, GLenum pname, const GLint* values);
void MaterialChanged(GLContext& ctx, uint32_t frontChanges, uint32_t backChanges);

// False when `cap` is no capability.
bool QueryCapability(GLContext& ctx, GLenum cap, bool& enabled);

void FreeAttribStacks(GLContext& ctx);

}  // namespace kestrel
