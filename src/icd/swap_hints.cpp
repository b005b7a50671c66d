// GL_WIN_swap_hint: the rectangles that the next buffer swap may keep to.
#include "core/protocol.h"
#include "icd/drawable.h"

namespace kestrel {
namespace {

Box Enclose(const Box& a, const Box& b) {
    return {Min(a.x0, b.x0), Min(a.y0, b.y0), Max(a.x1, b.x1), Max(a.y1, b.y1)};
}

}  // namespace

void AddSwapHintRect(GLContext& ctx, DrawableCore& core, int x, int y, int width, int height) {
    const DriverMutexLock lock;  // the list is the drawable's
    const Box rect = Intersect(DrawableBox(core, {x, y, width, height}), WholeDrawable(core));
    if (rect.empty()) return;

    SwapHints& hints = core.swapHints;
    deviceProcs.fetchSwapHint(ctx, core);  // a swap empties the list
    hints.bounds = hints.count ? Enclose(hints.bounds, rect) : rect;
    if (hints.count == hints.capacity) {
        if (void* grown = core.realloc(hints.rects, 2 * hints.capacity * sizeof(Box))) {
            hints.rects = static_cast<Box*>(grown);
            hints.capacity *= 2;
        }
    }
    // Without room the bounds still cover the rectangle, and they are what the swap goes by.
    if (hints.count < hints.capacity) hints.rects[hints.count++] = rect;
    deviceProcs.publishSwapHint(ctx, core);
}

void APIENTRY glAddSwapHintRectWIN(GLint x, GLint y, GLsizei width, GLsizei height) {
    GLContext* ctx = ContextOutsidePrimitive();
    if (!ctx || !ctx->visual.doubleBuffered) return;
    ctx->drawableCore->addSwapHintRect(*ctx, *ctx->drawableCore, x, y, width, height);
}

}  // namespace kestrel
