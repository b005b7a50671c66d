// The software rasterizer's part in the life of a context.
#include "swrast/swrast.h"

#include "core/protocol.h"
#include "swrast/fragment.h"
#include "swrast/span.h"

namespace kestrel {

bool InitSwrastState(GLContext& ctx) {
    // Both pointers start at the front buffer, so that neither is null before a buffer is chosen.
    ctx.drawColorBuffer = ctx.readColorBuffer = &ctx.frontBuffer;
    // Each array has room for the longest span and is reused from span to span. False is returned
    // if either allocation fails.
    ctx.span.colorArray = Allocate<Color>(ctx, MAX_SPAN_LENGTH);
    ctx.span.destArray = Allocate<Color>(ctx, MAX_SPAN_LENGTH);
    return ctx.span.colorArray && ctx.span.destArray;
}

void FreeSwrastState(GLContext& ctx) {
    Free(ctx, ctx.span.colorArray);
    Free(ctx, ctx.span.destArray);
}

void InstallSwrastProcs(GLContext& ctx) {
    ctx.pickFragmentStore = PickFragmentStore;
    ctx.pickSpanStages = PickSpanStages;
}

}  // namespace kestrel
