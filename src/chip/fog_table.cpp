// Building and sending the fog table.
#include "chip/fog_table.h"

#include <cmath>
#include <cstring>

#include "chip/register_shadow.h"
#include "geometry/geometry.h"

namespace kestrel {
namespace {

constexpr float LAST_DEPTH = 63.0f / 64;  // the table's depths end here

// The most, out of 255, by which the fog may change where the table has no entries to follow it.
constexpr int MAX_FOG_STEP = 32;

// Elements of a column-major projection matrix: the rows that give clip z and w.
enum {
    Z_FROM_X = 2,
    W_FROM_X,
    Z_FROM_Y = 6,
    W_FROM_Y,
    Z_FROM_Z = 10,
    W_FROM_Z,
    Z_OFFSET = 14,
    W_OFFSET
};

FogTableInputs CurrentInputs(const GLContext& ctx) {
    const FogAttribs& fog = ctx.state.fog;
    const WindowTransform& window = ctx.windowTransform;
    FogTableInputs inputs{fog.mode,      fog.density,    fog.start, fog.end,
                          window.zScale, window.zCenter, {}};
    std::memcpy(inputs.projection, ctx.projectionStack.top->matrix.m, sizeof inputs.projection);
    return inputs;
}

float WindowDepthAt(const FogTableInputs& in, float distance) {
    const float* m = in.projection;
    const float z = (m[Z_OFFSET] - m[Z_FROM_Z] * distance) / (m[W_OFFSET] - m[W_FROM_Z] * distance);
    return z * in.depthScale + in.depthCenter;
}

int FogAtDeviceDepth(const GLContext& ctx, float z) {
    const float* m = ctx.fogTableInputs.projection;
    const float eyeZ = (m[Z_OFFSET] - z * m[W_OFFSET]) / (z * m[W_FROM_Z] - m[Z_FROM_Z]);
    return RoundToInt(RoundToFloat(Clamp(FogFactor(ctx, eyeZ), 0.0f, 1.0f) * COLOR_SCALE));
}

// Linear fog spends its entries from about where it starts: from window depth 1 - 2^-scale on.
unsigned DepthScale(const FogTableInputs& in) {
    if (in.mode != GL_LINEAR) return 0;
    const float remaining = 1 - std::fabs(WindowDepthAt(in, in.start));
    const float largest = reg::FogControl::depthScale.maximum();
    return RoundToInt(remaining > 0 ? Clamp(-std::log2(remaining), 0.0f, largest) : largest);
}

}  // namespace

bool IsFogTableStale(const GLContext& ctx) {
    if (!(ctx.featureFlags & FEATURE_PIXEL_FOG)) return false;
    const FogTableInputs current = CurrentInputs(ctx);
    return std::memcmp(&current, &ctx.fogTableInputs, sizeof current) != 0;
}

void BuildFogTable(GLContext& ctx) {
    const FogTableInputs& in = ctx.fogTableInputs = CurrentInputs(ctx);
    const unsigned scale = DepthScale(in);
    const float firstDepth = 1 - 1.0f / float(1 << scale);
    // An unscaled table ends on the last depth, a scaled one a step short of it.
    const unsigned steps = scale ? reg::FOG_TABLE_ENTRIES : reg::FOG_TABLE_ENTRIES - 1;
    const float step = (LAST_DEPTH - firstDepth) / float(steps);

    // The steps are followed from the near plane, through the entries, to the far plane.
    int previous = FogAtDeviceDepth(ctx, in.depthScale < 0 ? 1 : -1);
    int largestStep = 0;
    const auto follow = [&](int fog) {
        largestStep = Max(largestStep, std::abs(fog - previous));
        return previous = fog;
    };
    for (unsigned i = 0; i < reg::FOG_TABLE_ENTRIES; ++i) {
        const float z = (firstDepth + float(i) * step - in.depthCenter) / in.depthScale;
        ctx.shadow.Set(reg::FogTableEntry(i), follow(FogAtDeviceDepth(ctx, Clamp(z, -1.0f, 1.0f))));
    }
    follow(FogAtDeviceDepth(ctx, in.depthScale < 0 ? -1 : 1));
    ctx.shadow.Set(reg::FogControl::depthScale, scale);

    const float* m = in.projection;
    const bool depthGivesDistance =
        m[Z_FROM_X] == 0 && m[W_FROM_X] == 0 && m[Z_FROM_Y] == 0 && m[W_FROM_Y] == 0;
    ctx.fogTableFits = depthGivesDistance && largestStep <= MAX_FOG_STEP;
}

void EmitFogTable(GLContext& ctx) { EmitStateBlock(ctx, reg::FOG_TABLE, reg::FOG_CONTROL - 1); }

}  // namespace kestrel
