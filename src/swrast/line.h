// What the set-up of software lines and their stages share.
#pragma once

#include "core/context.h"

namespace kestrel {

// Fills the line stages, their runners and renderLineSpan.
void PickLineStages(GLContext& ctx);

inline constexpr int STIPPLE_BITS = 16;

// Pixels since the stipple pattern last began.
inline int StipplePosition(const GLContext& ctx) {
    return ctx.line.stippleBit * ctx.state.line.stippleRepeat + ctx.line.stippleRepeat;
}

inline void SetStipplePosition(GLContext& ctx, int position) {
    const int factor = ctx.state.line.stippleRepeat;
    ctx.line.stippleBit = position / factor % STIPPLE_BITS;
    ctx.line.stippleRepeat = position % factor;
}

// How far a pixel's centre lies along an antialiased line from its start, and across it.
struct LineDistance {
    double along, across;
};

inline LineDistance ProjectOntoLine(const LineState& line, double dx, double dy) {
    return {dx * line.unitX + dy * line.unitY, dy * line.unitX - dx * line.unitY};
}

inline LineDistance DistanceOf(const LineState& line, const LineWalker& pixel) {
    return ProjectOntoLine(line, pixel.x - line.startX, pixel.y - line.startY);
}

// The walker `count` passes further across the line.
inline LineWalker MovedAcross(const LineState& line, LineWalker pixel, int count) {
    (line.yMajor ? pixel.x : pixel.y) += count;
    return pixel;
}

}  // namespace kestrel
