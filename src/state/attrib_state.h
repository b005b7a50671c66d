// The GL state that the attribute stacks save, grouped as glPushAttrib groups it.
#pragma once

#include <GL/gl.h>

#include "core/limits.h"
#include "core/vertex.h"

namespace kestrel {

// AttribState::enables
enum : uint32_t {
    ENABLE_ALPHA_TEST = 0x1,
    ENABLE_BLEND = 0x2,
    ENABLE_INDEX_LOGIC_OP = 0x4,
    ENABLE_DITHER = 0x8,
    ENABLE_DEPTH_TEST = 0x10,
    ENABLE_FOG = 0x20,
    ENABLE_LIGHTING = 0x40,
    ENABLE_COLOR_MATERIAL = 0x80,
    ENABLE_LINE_STIPPLE = 0x100,
    ENABLE_LINE_SMOOTH = 0x200,
    ENABLE_POINT_SMOOTH = 0x400,
    ENABLE_POLYGON_SMOOTH = 0x800,
    ENABLE_CULL_FACE = 0x1000,
    ENABLE_POLYGON_STIPPLE = 0x2000,
    ENABLE_SCISSOR_TEST = 0x4000,
    ENABLE_STENCIL_TEST = 0x8000,
    ENABLE_NORMALIZE = 0x10000,
    ENABLE_AUTO_NORMAL = 0x20000,
    ENABLE_OFFSET_POINT = 0x40000,
    ENABLE_OFFSET_LINE = 0x80000,
    ENABLE_OFFSET_FILL = 0x100000,
    ENABLE_COLOR_LOGIC_OP = 0x200000,
    ENABLE_INDEX_MATERIAL = 0x400000,
    ENABLE_INDEX_TEST = 0x800000,
    ENABLE_CULL_VERTEX = 0x1000000,
};

// AttribState::textureEnables
enum : uint32_t {
    ENABLE_TEXTURE_1D = 0x1,
    ENABLE_TEXTURE_2D = 0x2,
    ENABLE_TEXGEN_S = 0x4,
    ENABLE_TEXGEN_T = 0x8,
    ENABLE_TEXGEN_R = 0x10,
    ENABLE_TEXGEN_Q = 0x20,
    ENABLE_SHARED_PALETTE = 0x40,
    ENABLE_TEXGEN_ANY = ENABLE_TEXGEN_S | ENABLE_TEXGEN_T | ENABLE_TEXGEN_R | ENABLE_TEXGEN_Q,
};

// Where drawing reads a colour in the colour scale, the colour as it was given (or as GL clamps it)
// is kept beside it for the queries and for get-then-set cycles, which must change nothing.

struct CurrentAttribs {
    Vertex rasterVertex;  // its window coordinates are plain drawable coordinates, without bias
    Color rasterColor;    // as queries give it: unlit, the current colour clamped
    bool rasterValid;
    GLboolean edgeFlag;
    Color color;  // as given
    float index;
    Color scaledColor;  // clamped and in the colour scale; kept by currentColorChanged, or in its
                        // place by the byte colour commands
    uint32_t packedColor;
    Vec3 normal;
    TexCoord texCoord;
};

// A point size or a line width.
struct PrimitiveWidth {
    float requested;
    float smooth;  // within the supported range and stepped
    int aliased;
};

struct PointAttribs {
    PrimitiveWidth size;
};

struct LineAttribs {
    PrimitiveWidth width;
    uint16_t stipplePattern;
    int16_t stippleRepeat;
};

struct PolygonAttribs {
    GLenum mode[2];  // by Face
    GLenum cullFace;
    GLenum frontFace;
    float offsetFactor;
    float offsetUnits;
};

struct PolygonStippleAttribs {
    uint8_t rows[32][4];
};

struct PixelModeAttribs {
    Color scale, bias;
    float depthScale, depthBias;
    float zoomX, zoomY;
    int32_t indexShift, indexOffset;
    bool mapColor, mapStencil;
    GLenum readBuffer;  // GL_FRONT or GL_BACK
    GLenum requestedReadBuffer;
};

struct MaterialParams {
    Color ambient, diffuse, specular;
    Color emission;  // colour scale
    Color givenEmission;
    float shininess;
    float ambientIndex, specularIndex, diffuseIndex;
    float indexOffset, indexShift;
};

// The cutoff of a light that shines in every direction.
inline constexpr float NO_SPOT_CUTOFF = 180;

struct LightParams {
    Color ambient, diffuse, specular;  // colour scale
    Color givenAmbient, givenDiffuse, givenSpecular;
    Vec4 position;  // as given
    Vec4 eyePosition;
    Vec4 spotDirection;     // as given
    Vec3 eyeSpotDirection;  // unit length
    float spotExponent;
    float spotCutoff;
    float constantAttenuation, linearAttenuation, quadraticAttenuation;
};

struct LightingAttribs {
    GLenum colorMaterialFace, colorMaterialParam;
    GLenum indexMaterialFace, indexMaterialParam;
    GLenum shadeModel;
    Color modelAmbient;  // colour scale
    Color givenModelAmbient;
    bool localViewer;
    bool twoSide;
    MaterialParams material[2];  // by Face
    LightParams lights[MAX_LIGHTS];
};

struct FogAttribs {
    GLenum mode;
    Color color;       // colour scale
    Color givenColor;  // clamped
    float density, start, end;
    float linearScale;  // 1 / (end - start), or 0
    float index;
};

struct DepthAttribs {
    GLenum func;
    bool writeMask;
    double clearValue;
};

struct AccumAttribs {
    Color clearValue;
};

struct StencilAttribs {
    GLenum func;
    uint16_t clearValue, reference, valueMask, writeMask;
    GLenum fail, depthFail, depthPass;

    bool operator==(const StencilAttribs&) const = default;
};

struct DepthRange {
    double zNear, zFar;
};

struct ViewportAttribs {
    WindowRect rect;
    DepthRange depthRange;
};

struct TransformAttribs {
    GLenum matrixMode;
    Vec4 clipPlanes[MAX_CLIP_PLANES];  // eye space
    Vec4 cullEyePosition, cullObjectPosition;
    bool cullUseObject;  // the object position was given last
};

struct ColorBufferAttribs {
    GLenum alphaFunc;
    float alphaReference;
    GLenum blendSource, blendDest;
    GLenum indexFunc;
    float indexReference;
    GLenum logicOp;
    Color clearColor;
    float clearIndex;
    uint32_t indexMask;
    bool colorMask[4];
    GLenum drawBuffer;  // GL_NONE, GL_FRONT, GL_BACK or GL_FRONT_AND_BACK
    GLenum requestedDrawBuffer;
};

struct HintAttribs {
    GLenum perspective, pointSmooth, lineSmooth, polygonSmooth, fog, clipVolume;
};

struct MapGrid {
    float start, end;
    int32_t count;
};

struct EvalAttribs {
    MapGrid grid1, grid2U, grid2V;
};

struct ListAttribs {
    GLuint listBase;
};

struct TexGenCoord {
    GLenum mode;
    Vec4 eyePlane;  // eye space
    Vec4 objectPlane;
};

struct TextureParams {
    GLenum wrapS, wrapT, minFilter, magFilter;
    Color borderColor;  // 0 to 1
};

// The working copy of what belongs to the object bound to a target.
struct TextureTargetState {
    TextureParams params;
    GLuint name;
    float priority;  // what a push saw; any context may change the object's since
};

struct TextureEnv {
    GLenum mode;
    Color color;       // colour scale, so that it outlasts a change of display depth
    Color givenColor;  // clamped
};

enum TextureTarget {
    TARGET_1D,
    TARGET_2D,
    TARGET_PROXY_1D,
    TARGET_PROXY_2D,
    TARGET_SHARED_PALETTE,
    TARGET_COUNT
};

struct TextureAttribs {
    TexGenCoord gen[4];  // s, t, r, q
    TextureTargetState targets[TARGET_COUNT];
    TextureEnv env;
};

struct ScissorAttribs {
    WindowRect scissorBox;
};

struct AttribState {
    CurrentAttribs current;
    PointAttribs point;
    LineAttribs line;
    PolygonAttribs polygon;
    PolygonStippleAttribs polygonStipple;
    PixelModeAttribs pixel;
    LightingAttribs lighting;
    FogAttribs fog;
    DepthAttribs depth;
    AccumAttribs accum;
    StencilAttribs stencil;
    ViewportAttribs viewport;
    TransformAttribs transform;

    uint32_t enables;
    uint32_t textureEnables;
    uint32_t lightEnables;      // bit i is GL_LIGHTi
    uint32_t clipPlaneEnables;  // bit i is GL_CLIP_PLANEi
    uint32_t map1Enables;       // bit i is GL_MAP1_COLOR_4 + i
    uint32_t map2Enables;

    ColorBufferAttribs color;
    HintAttribs hints;
    EvalAttribs eval;
    ListAttribs list;
    TextureAttribs texture;
    ScissorAttribs scissor;
};

struct AttribStackEntry;
struct ClientAttribStackEntry;

// An entry is allocated at the first push of its level and kept for reuse.
template <class Entry, int Depth>
struct EntryStack {
    Entry* entries[Depth];
    int depth;
};

struct AttribStacks {
    EntryStack<AttribStackEntry, MAX_ATTRIB_STACK_DEPTH> attribStack;
    EntryStack<ClientAttribStackEntry, MAX_CLIENT_ATTRIB_STACK_DEPTH> clientAttribStack;
};

}  // namespace kestrel
