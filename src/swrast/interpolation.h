// From vertices to the values of spans and fragments.
//
// The rasterizer's coordinates are drawable coordinates plus 0.5: the centre of pixel p is p + 1.
#pragma once

#include "core/protocol.h"

namespace kestrel {

// Aliased points and lines may have any width; one beyond this would look no different.
inline constexpr int MAX_ALIASED_WIDTH = 1 << 24;

// A vertex in the rasterizer's coordinates, with colours in buffer units and fixed-point depth.
// What the state does not use is 0.
struct RasterVertex {
    double x, y;
    double value[INTERP_COUNT];
};

// False for a vertex that lies absurdly far from any window, whose primitive is then dropped. This
// keeps all pixel arithmetic within 32 bits. The colour is that of `colorSource`.
bool PrepareVertex(const GLContext& ctx, const Vertex& v, const Vertex& colorSource,
                   RasterVertex& out);

// Fills the span's values from the planes, for a first pixel at that distance from their origin.
void StartSpan(GLContext& ctx, double dx, double dy, int length);

// A fragment with the given values, textured and fogged.
Fragment MakeFragment(GLContext& ctx, int x, int y, const double (&value)[INTERP_COUNT]);

// Until the end of the scope, the vertex uses `color` mixed with the fog colour by its own factor.
class FoggedColor {
public:
    FoggedColor(GLContext& ctx, Vertex& v, const Color& color)
        : fogged(color), inUse(v.color, &fogged) {
        ctx.blendFog(ctx, fogged, color, v.fog);
    }

private:
    Color fogged;
    ScopedValue<Color*> inUse;
};

}  // namespace kestrel
