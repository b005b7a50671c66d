// Joins the segments of an antialiased line strip that continue one straight run.
#include "geometry/line_walk.h"

namespace kestrel {
namespace {

// Collects the segments of a smooth line strip into runs that are nearly straight and of one
// colour, and draws each run as a single segment from `start` to `end`. WalkSmoothLineStrip feeds
// it the vertices, breaks it at clipped segments, and carries an unfinished run from one batch to
// the next through the context's pendingRun.
class StraightRun {
public:
    StraightRun(GLContext& ctx, Vertex& start) : ctx(ctx), start(&start), end(&start) {}

    // Draws the run so far when `next` does not continue it.
    void Add(Vertex& next) {
        CompleteFront(ctx, *end);
        CompleteFront(ctx, next);
        // RestartAt also clears the direction, so the new run, from the old end to `next`, takes
        // its own direction below.
        if (Directed() && !Continues(next)) RestartAt(*end);
        end = &next;
        if (Directed()) return;
        dx = next.window.x - start->window.x;
        dy = next.window.y - start->window.y;
    }

    void RestartAt(Vertex& v) {
        Draw();
        start = end = &v;
        dx = dy = 0;
    }

    void Resume(PendingLineRun& pending) {
        // `end` stays at the first vertex of the batch, where the constructor put it, so the
        // resumed run already reaches that far.
        start = &pending.start;
        dx = pending.dx;
        dy = pending.dy;
    }

    void Suspend(PendingLineRun& pending) const {
        pending.open = start != end;
        CopyVertex(pending.start, *start);
        pending.dx = dx;
        pending.dy = dy;
    }

    void Draw() {
        if (start != end) RenderSegment(ctx, *start, *end);
    }

private:
    static constexpr float HALF_PIXEL = 0.5f;

    float Extent() const { return Max(std::fabs(dx), std::fabs(dy)); }

    // The direction is fixed once the run is long enough to have one.
    bool Directed() const { return !(Extent() < HALF_PIXEL); }

    // The sign tests stop a run from doubling back. The last test limits the drift from the run's
    // direction to half a pixel along the minor axis: with dx = 10 and dy = 0, a vertex 20 across
    // and 0.4 up gives 4 <= 5 and continues, while 0.6 up gives 6 and does not.
    bool Continues(const Vertex& next) const {
        const Vec3 &to = next.window, &from = start->window;
        return SignBit(to.x - end->window.x) == SignBit(dx) &&
               SignBit(to.y - end->window.y) == SignBit(dy) &&
               next.packedColor == end->packedColor &&
               std::fabs((to.x - from.x) * dy - (to.y - from.y) * dx) <= HALF_PIXEL * Extent();
    }

    GLContext& ctx;
    Vertex *start, *end;
    float dx = 0, dy = 0;
};

}  // namespace

void WalkSmoothLineStrip(GLContext& ctx, Vertex* v, int count, BatchPart part) {
    if (!part.continued) ctx.stippleStarted = false;
    StraightRun run(ctx, v[0]);
    if (part.continued && ctx.pendingRun.open) run.Resume(ctx.pendingRun);
    // Cleared once taken over, so that a run drawn to its end in this batch is not resumed by a
    // later one.
    ctx.pendingRun.open = false;
    for (int i = 1; i < count; i++) {
        if ((v[i - 1].flags | v[i].flags) & CLIP_CODE_MASK) {
            // Draws the run up to v[i - 1] before the clipped segment, which keeps the strip's
            // order, and starts afresh behind it.
            run.RestartAt(v[i]);
            ClipArrayLine(ctx, v[i - 1], v[i]);
        } else {
            run.Add(v[i]);
        }
    }
    if (part.last)
        run.Draw();
    else
        run.Suspend(ctx.pendingRun);
}

}  // namespace kestrel
