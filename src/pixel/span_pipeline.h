// Building the chain of stages for a pixel operation, and running rows through it.
#pragma once

#include "pixel/span_info.h"

namespace kestrel {

// Says too which sides lie in memory and which in the frame buffer.
enum class PixelOp { DRAW, READ, COPY, FRAME_BUFFER_TO_MEMORY, MEMORY_TO_MEMORY };

struct PixelOpRequest {
    PixelOp operation;
    bool applyTransfer;

    bool fromMemory() const {
        return operation == PixelOp::DRAW || operation == PixelOp::MEMORY_TO_MEMORY;
    }
    bool toMemory() const { return operation != PixelOp::DRAW && operation != PixelOp::COPY; }
};

// Fills in the info's chain, and its read and render procedures where the operation has them.
void PickSpanProcs(GLContext& ctx, SpanInfo& info, const PixelOpRequest& request);

// Makes each array of the context's span buffers hold `entries`; their contents are lost.
bool GrowSpanBuffers(GLContext& ctx, int entries);
// The same for a command, which records GL_OUT_OF_MEMORY.
bool ReserveSpanBuffers(GLContext& ctx, int entries);

// Runs one span through the chain and gives where the result lies: in `result` when that is not
// null and there is a stage. `in` may be `second`, but not `first`.
const void* RunChain(GLContext& ctx, const SpanInfo& info, const void* in, void* first,
                     void* second, void* result = nullptr);

// Reads the clipped rectangle into memory, inside a SurfaceAccess. False, having recorded
// GL_OUT_OF_MEMORY, when the rows do not fit.
bool ReadRows(GLContext& ctx, SpanInfo& info, PixelOp operation);

bool ConvertImage(GLContext& ctx, SpanInfo& info, bool applyTransfer);
bool FetchTexImage(GLContext& ctx, TextureObject& object, SpanInfo& info, bool applyTransfer);
bool CopyFramebufferToImage(GLContext& ctx, TextureObject& object, SpanInfo& info);

}  // namespace kestrel
