// The strip is still in object coordinates, so the size of a pixel is guessed: all the strips that
// the process has captured are taken to fill the drawable together.
#include "dlist/line_strip.h"

#include <cmath>
#include <span>

#include "icd/icd.h"

namespace kestrel {
namespace {

constexpr float WIDE_LINE = 2;
constexpr float INITIAL_MINIMUM = 1.0e6f;

// Of x, y and z; under the driver mutex.
struct Extent {
    float minimum = INITIAL_MINIMUM;
    float maximum = 0;
};
constinit Extent stripExtents[3];

// Returns the longest side.
float WidenStripExtents(std::span<const Vertex> vertices) {
    const DriverMutexLock lock;
    float longest = 0;
    for (int axis = 0; axis < 3; axis++) {
        Extent& extent = stripExtents[axis];
        for (const Vertex& v : vertices) {
            if (!std::isfinite(v.object[axis])) continue;
            extent = {Min(extent.minimum, v.object[axis]), Max(extent.maximum, v.object[axis])};
        }
        longest = Max(longest, extent.maximum - extent.minimum);
    }
    return longest;
}

Vec3 Step(const Vertex& from, const Vertex& to) {
    return {to.object.x - from.object.x, to.object.y - from.object.y, to.object.z - from.object.z};
}

bool SameSigns(const Vec3& a, const Vec3& b) {
    return SignBit(a.x) == SignBit(b.x) && SignBit(a.y) == SignBit(b.y) &&
           SignBit(a.z) == SignBit(b.z);
}

bool SameColor(const GLContext& ctx, const Vertex& a, const Vertex& b) {
    return ctx.visual.rgba ? a.packedColor == b.packedColor : a.frontColor.r == b.frontColor.r;
}

// A straight run from a kept vertex, in the direction of its first segment.
class StraightRun {
public:
    StraightRun(const Vertex& anchor, const Vertex& next, float pixelSize)
        : anchor(&anchor), direction(Step(anchor, next)) {
        const float reach = Max(std::abs(direction.x), std::abs(direction.y)) * pixelSize;
        tolerance = reach * reach;
    }

    bool Continues(const Vertex& from, const Vertex& to) const {
        const Vec3 a = Step(*anchor, to), &b = direction;
        const Vec3 cross = {a.y * b.z - a.z * b.y, a.z * b.x - a.x * b.z, a.x * b.y - a.y * b.x};
        return SameSigns(Step(from, to), direction) && Dot(cross, cross) <= tolerance;
    }

private:
    const Vertex* anchor;
    Vec3 direction;
    float tolerance;
};

}  // namespace

void SimplifyLineStrip(GLContext& ctx, Vertex* room) {
    VertexBuffer& buffer = ctx.vertexBuffer;
    const std::span<const Vertex> strip(buffer.records, buffer.count);
    const int pixels = Max(Max(ctx.drawColorBuffer->width, ctx.drawColorBuffer->height), 1);
    const float pixelSize = WidenStripExtents(strip.subspan(1)) / float(pixels);
    if (ctx.state.line.width.requested >= WIDE_LINE) return;

    int kept = 0;
    CopyVertex(room[kept++], strip.front());
    StraightRun run(strip[0], strip[1], pixelSize);
    for (size_t i = 1; i + 1 < strip.size(); i++) {
        const Vertex &v = strip[i], &next = strip[i + 1];
        if (SameColor(ctx, v, next) && run.Continues(v, next)) continue;
        CopyVertex(room[kept++], v);
        run = StraightRun(v, next, pixelSize);
    }
    CopyVertex(room[kept++], strip.back());
    buffer.records = room;
    buffer.count = kept;
}

}  // namespace kestrel
