// The procedure slots through which the driver's folders reach each other. State-dependent choices
// are made once, at validation, and kept here; an absent stage holds DoNothing.
#pragma once

#include <GL/gl.h>

#include <cstdint>

#include "core/host.h"
#include "core/vertex.h"

namespace kestrel {

struct Bitmap;
struct ColorBuffer;
struct CompileArena;
struct Matrix;
struct MatrixStackEntry;
struct SpanInfo;
struct SpanState;
struct Texel;
struct TextureLevel;
struct TextureObject;
enum TexelChannels : uint8_t;

// How the valid texture is read in software. `magnify` and `minify` filter at s and t in [0, 1];
// the samplers read one level at u and v in its texels.
struct TextureSamplers {
    void (*magnify)(const GLContext&, Texel& out, float lambda, float s, float t);
    void (*minify)(const GLContext&, Texel& out, float lambda, float s, float t);
    void (*sampleNearest)(const GLContext&, const TextureLevel&, float u, float v, Texel& out);
    void (*sampleLinear)(const GLContext&, const TextureLevel&, float u, float v, Texel& out);
    float lodThreshold;  // the scale above which a fragment is minified
};

struct Fragment {
    int32_t x, y;  // drawable coordinates
    uint32_t z;    // 0 to DepthBuffer::maxDepth
    Color color;   // buffer units
};

// Which colour buffers lockSurfaces makes addressable. DRAW is both while drawing into both.
enum class SurfaceSelection { DRAW, READ, DRAW_AND_READ };

using ContextProc = void (*)(GLContext&);
using PointProc = void (*)(GLContext&, Vertex&);
using LineProc = void (*)(GLContext&, Vertex& a, Vertex& b);
using TriangleProc = void (*)(GLContext&, Vertex& a, Vertex& b, Vertex& c);
using VertexProc = void (*)(GLContext&, Vertex&);
using ClipAndProjectProc = uint32_t (*)(GLContext&, Vertex&);  // returns the clip code
using CompleteVertexProc = uint32_t (*)(GLContext&, Vertex&, uint32_t needs);
using LightVertexProc = void (*)(GLContext&, Face, Vertex&);
using InterpolateProc = void (*)(Vertex& out, const Vertex& a, const Vertex& b, float t);
using SpanStage = bool (*)(GLContext&);
using StoreFragmentProc = void (*)(ColorBuffer&, const Fragment&);
using TextureFragmentProc = void (*)(GLContext&, Color&, float s, float t, float rho2);
using BlendProc = void (*)(GLContext&, const Color& source, const Color& dest, Color& out);
using ReadSpanProc = void (*)(GLContext&, SpanInfo&, void* out);
using RenderSpanProc = void (*)(GLContext&, SpanInfo&, const void* span);
using StoreTextureProc = void (*)(GLContext&, SpanInfo&, TextureObject&, int level);
using DrawArraysProc = void (*)(GLenum mode, GLint first, GLsizei count);

// Fills `count` records from index `destination` on, from the source elements at `first` on.
using VertexRoutine = void(KESTREL_FASTCALL*)(GLContext&, int destination, int first, int count);

inline constexpr int MAX_SPAN_STAGES = 15;
inline constexpr int MAX_LINE_STAGES = 16;

struct ContextProcs {
    // The chip back end.
    ContextProc closeStripPacket;
    ContextProc closeFanPacket;
    ContextProc closeListPacket;
    ContextProc flushCommands;
    ContextProc finishCommands;
    ContextProc waitIdle;
    ContextProc validateState;
    bool (*lockHardware)(GLContext&);
    bool (*unlockHardware)(GLContext&);
    ContextProc claimHardware;
    ContextProc emitSurfaceSetup;
    ContextProc applyWindowBias;
    // Taken through the guards of core/locks.h.
    bool (*lockDrawBuffers)(GLContext&);
    ContextProc unlockDrawBuffers;
    bool (*lockBuffers)(GLContext&, uint32_t mask);
    void (*unlockBuffers)(GLContext&, uint32_t mask);
    void (*lockSurfaces)(GLContext&, uint32_t mask, SurfaceSelection);
    ContextProc unlockSurfaces;

    // The steps of validation.
    ContextProc pickBlendProcs;
    ContextProc pickColorMaterial;
    ContextProc pickTextureProcs;
    ContextProc pickTexGenProcs;
    ContextProc pickFogProcs;
    ContextProc pickMatrixProcs;
    ContextProc pickPointProcs;
    ContextProc pickLineProcs;
    ContextProc pickTriangleProcs;
    ContextProc pickBitmapProc;
    ContextProc pickPixelProcs;
    ContextProc pickClipProcs;
    ContextProc pickClipInterpolators;
    ContextProc pickDrawBufferProcs;
    ContextProc pickFragmentStore;
    ContextProc pickSpanStages;
    ContextProc pickVertexProcs;
    ContextProc pickArrayLineProcs;
    ContextProc pickDepthProcs;
    ContextProc pickAllProcs;

    // Matrices and the window.
    void (*pickMatrixTransforms)(GLContext&, Matrix&);
    void (*pickInverseTransforms)(GLContext&, Matrix&);
    void (*matrixChanged)(GLContext&, Matrix& composite);
    void (*updateCullEye)(GLContext&, MatrixStackEntry&);
    void (*copyMatrix)(Matrix& to, const Matrix& from);
    void (*invertMatrix)(Matrix& to, const Matrix& from);
    void (*loadIdentity)(Matrix&);
    void (*multiplyMatrix)(Matrix& result, const Matrix& a, const Matrix& b);
    ContextProc pushMatrix;
    ContextProc popMatrix;
    ContextProc loadMatrix;
    void(KESTREL_FASTCALL* updateInverse)(GLContext&,
                                          MatrixStackEntry&);  // generated code calls it
    Vec3 (*normalizeVector)(const Vec3&);
    ContextProc drawableResized;
    ContextProc drawableChanged;
    ContextProc updateClipBox;

    // Vertices.
    ClipAndProjectProc clipAndProject[3];  // by coordinates - 2
    CompleteVertexProc completeVertex[4];  // by size code
    void (*evalMap1)(GLContext&, float u);
    void (*evalMap2)(GLContext&, float u, float v);
    VertexProc generateTexCoords;
    VertexProc generateRasterTexCoords;
    ContextProc currentColorChanged;
    LightVertexProc lightVertex;
    LightVertexProc lightRasterVertex;
    void (*colorMaterialMode)(GLContext&, Face);
    ContextProc completeBufferedVertices;
    float (*computeVertexFog)(GLContext&, const Vertex&);
    void (*rasterPos2)(GLContext&, const float* coordinates);
    void (*rasterPos3)(GLContext&, const float* coordinates);
    void (*rasterPos4)(GLContext&, const float* coordinates);
    void (*drawRect)(GLContext&, float x1, float y1, float x2, float y2);
    const DrawArraysProc* drawArraysByMask;

    // Primitives.
    TriangleProc renderTriangle;
    TriangleProc fillTriangle;
    TriangleProc unfoggedFillTriangle;
    void (*clipTriangle)(GLContext&, Vertex& a, Vertex& b, Vertex& c, uint32_t codes);
    InterpolateProc polygonClipInterpolate;
    LineProc renderLine;
    LineProc unfoggedRenderLine;
    ContextProc beginCachedLineStrip;
    InterpolateProc lineClipInterpolate;
    PointProc renderPoint;
    PointProc unfoggedRenderPoint;

    // Software spans and lines.
    SpanStage spanStages[MAX_SPAN_STAGES];
    SpanStage spanStagesMasked[MAX_SPAN_STAGES];
    int spanStageSplit;
    int spanStageCount;
    ContextProc renderSpan;
    SpanStage lineStages[MAX_LINE_STAGES];
    SpanStage lineStagesMasked[MAX_LINE_STAGES];
    int lineStageClipIndex;
    int lineStageSplit;
    int lineStageCount;
    ContextProc renderLineSpan;
    ContextProc lineSpanRunners[4];
    ContextProc updateStipple;

    // Fragments.
    bool (*depthCompare)(uint32_t value, void* address);
    // The level-of-detail term at a vertex: the texture's scale there, times q squared.
    float (*lineTextureLod)(GLContext&, float s, float t, float q);
    float (*triangleTextureLod)(GLContext&, const SpanState&, float s, float t, float q);
    TextureFragmentProc textureFragment;
    TextureFragmentProc textureRasterFragment;
    // What this context's environment, colour mode, palette and screen make of the valid texture:
    // contexts that share the object may differ in all of them.
    void (*textureEnvFunction)(GLContext&, Color&, const Texel&);
    TexelChannels mixedTexelChannels;
    TextureSamplers textureSamplers;
    void (*fogColor)(GLContext&, Fragment&, float eyeDistance);
    void (*blendFog)(GLContext&, Color& out, const Color& color, float factor);
    void (*blendFragment)(GLContext&, ColorBuffer&, const Fragment&, Color& out);
    BlendProc blendCombine;
    BlendProc blendSourceFactor;
    BlendProc blendDestFactor;
    void (*blendAdd)(const Color& weighted, Color& out);
    StoreFragmentProc storeFragment;
    StoreFragmentProc storeFragmentColor;
    StoreFragmentProc storePixelFragment;

    // Pixel rectangles. `tight` says that the image is a packed copy, to which no store mode
    // applies.
    void (*bitmap)(GLContext&, const Bitmap&, const GLubyte* clientBits);
    void (*rasterBitmap)(GLContext&, const Bitmap&, const GLubyte* packedBits);
    void (*drawPixels)(GLContext&, int width, int height, GLenum format, GLenum type,
                       const void* pixels, bool tight);
    void (*copyPixels)(GLContext&, int x, int y, int width, int height, GLenum format);
    void (*readPixels)(GLContext&, int x, int y, int width, int height, GLenum format, GLenum type,
                       void* pixels);
    ReadSpanProc readIndexSpan, readIndexSpanZoomed;
    ReadSpanProc readRgbaSpan, readRgbaSpanZoomed;
    ReadSpanProc readDepthSpan, readDepthSpanZoomed;
    ReadSpanProc readStencilSpan, readStencilSpanZoomed;
    RenderSpanProc renderIndexSpan, renderIndexSpanZoomed;
    RenderSpanProc renderRgbaSpan, renderRgbaSpanZoomed;
    RenderSpanProc renderDepthSpan, renderDepthSpanZoomed;
    RenderSpanProc renderStencilSpan, renderStencilSpanZoomed;
    // These three return false, having recorded GL_OUT_OF_MEMORY, when they could not convert.
    bool (*convertImage)(GLContext&, SpanInfo&, bool applyTransfer);
    bool (*fetchTexImage)(GLContext&, TextureObject&, SpanInfo&, bool applyTransfer);
    bool (*copyFramebufferToImage)(GLContext&, TextureObject&, SpanInfo&);

    // Textures and their palettes.
    StoreTextureProc storeTextureLevel;
    StoreTextureProc storeTextureSubImage;
    StoreTextureProc storeCompressedLevel;
    StoreTextureProc storeCompressedSubImage;
    void (*colorTable)(GLContext&, GLenum target, GLenum internalFormat, int width, GLenum format,
                       GLenum type, const void* table, bool tight);
    void (*colorSubTable)(GLContext&, GLenum target, int start, int count, GLenum format,
                          GLenum type, const void* data, bool tight);

    // The arena of the display list under construction.
    CompileArena* (*createListArena)(GLContext&);
    void (*destroyListArena)(CompileArena*);
    void* (*listArenaAlloc)(CompileArena&, size_t bytes);
    void (*resetListArena)(CompileArena&);
};

}  // namespace kestrel
