// The two ways to fill a triangle, and the set-up that they share.
#pragma once

#include "swrast/interpolation.h"

namespace kestrel {

void RasterTriangle(GLContext& ctx, Vertex& a, Vertex& b, Vertex& c);
void RasterSmoothTriangle(GLContext& ctx, Vertex& a, Vertex& b, Vertex& c);

class RasterCorners {
public:
    // Sorts the corners by y. False when the triangle cannot be drawn.
    bool prepare(const GLContext& ctx, const Vertex& a, const Vertex& b, const Vertex& c);

    // Twice the signed area: positive when the edge from top to bottom is the left one.
    double area() const {
        return (middle->y - bottom->y) * (top->x - bottom->x) -
               (top->y - bottom->y) * (middle->x - bottom->x);
    }

    RasterVertex *top, *middle, *bottom;

private:
    RasterVertex corners[3];
};

// Fills the span state's planes for a triangle whose area is not 0.
void SetupTrianglePlanes(GLContext& ctx, const RasterCorners& triangle);

// Draws the pixels from `left` up to `right` of a row of the clip box, as far as they lie in the
// drawable.
void DrawTriangleRow(GLContext& ctx, int y, int left, int right);

}  // namespace kestrel
