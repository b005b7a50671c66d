// What the other folders may ask of the software rasterizer.
#pragma once

#include "core/context.h"

namespace kestrel {

// At creation and destruction.
bool InitSwrastState(GLContext& ctx);
void FreeSwrastState(GLContext& ctx);

// At the first bind: its own slots, and pickFragmentStore and pickSpanStages.
void InstallSwrastProcs(GLContext& ctx);

// At the first bind, and again after a change of display depth; from the context's visual.
void InitRgbColorBuffer(ColorBuffer& buffer, GLContext& ctx);
void InitIndexColorBuffer(ColorBuffer& buffer, GLContext& ctx);
void InitDepthBuffer16(DepthBuffer& buffer, GLContext& ctx);
void InitDepthBuffer32(DepthBuffer& buffer, GLContext& ctx);  // 24 bits of depth in each word
void InitStencilBuffer(StencilBuffer& buffer, GLContext& ctx);
void InitAccumBuffer(AccumBuffer& buffer, GLContext& ctx);

// Steps of validation that other picks call.
void PickPointProcs(GLContext& ctx);
void PickLineProcs(GLContext& ctx);
void PickTriangleProcs(GLContext& ctx);
void PickTextureSampling(GLContext& ctx);
// False when the texture in force is sampled alike at every scale, and needs no level of detail.
bool SamplesByScale(const GLContext& ctx);
// Whether a fragment's alpha can change a pixel: through the alpha test, blending, or a buffer that
// stores it. Where it cannot, the span and texture stages may leave it out.
bool ReadsAlpha(const GLContext& ctx);
void PickBlendProcs(GLContext& ctx);
void PickDepthCompare(GLContext& ctx);
void BuildAlphaTestTable(GLContext& ctx);
void BuildIndexTestTable(GLContext& ctx);
void BuildStencilTables(GLContext& ctx);

void DiscardTriangle(GLContext& ctx, Vertex& a, Vertex& b, Vertex& c);

// `rowGap` is the bytes between the end of one row and the start of the next.
void FillRect32(GLContext& ctx, void* destination, int width, int height, int rowGap,
                uint32_t value);
void FillRect16(GLContext& ctx, void* destination, int width, int height, int rowGap,
                uint16_t value);
void FillRect8(GLContext& ctx, void* destination, int width, int height, int rowGap, uint8_t value);

// By (y & 3) * 4 + (x & 3).
inline constexpr uint8_t DitherMatrix4x4[16] = {0, 8,  2, 10, 12, 4, 14, 6,
                                                3, 11, 1, 9,  15, 7, 13, 5};

// The procedure for TextureLevel::fetchTexel.
TexelFetchProc ChooseTexelFetch(TexelLayout layout, bool hasBorder);

}  // namespace kestrel
