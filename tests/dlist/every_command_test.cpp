// Every recordable command, with good and with bad arguments, does from a list what it does
// directly.
#include <set>

#include "dlist/observation.h"

namespace {

using namespace test;

constexpr int SIZE = 8;
// HELPER_LIST fits in one byte, so HELPER_NAMES reads as 0 * 65536 + 0 * 256 + 20 under
// GL_3_BYTES.
constexpr GLuint LIST = 1, HELPER_LIST = 20, TEXTURE = 5;

// Scatters the values so that neighbours differ: the multipliers run 0, 7, 14, 21, 5 and so on,
// and repeat after 23 elements. The largest is 22, and first + 22 * step must fit T. For BYTES
// that is 9 + 242 = 251, for SHORTS 300 + 46442 = 46742.
template <class T, size_t Count>
constexpr std::array<T, Count> Ramp(double first, double step) {
    std::array<T, Count> values{};
    for (size_t i = 0; i < Count; i++) values[i] = T(first + step * double(i * 7 % 23));
    return values;
}

constexpr auto FLOATS = Ramp<float, 128>(0.125, 0.03125);
constexpr auto DOUBLES = Ramp<double, 128>(0.25, 0.03125);
constexpr auto INTS = Ramp<GLint, 16>(1 << 24, 1 << 25);
constexpr auto UINTS = Ramp<GLuint, 16>(3, 5);
constexpr auto SHORTS = Ramp<GLushort, 512>(300, 2111);
constexpr auto BYTES = Ramp<GLubyte, 1024>(9, 11);
// Four points inside the 8 by 8 picture. They serve as control points of both evaluator maps and
// as the vertex array, so element 2 is (2, 6, 0).
constexpr GLfloat POINTS[] = {1, 1, 0, 7, 2, 0, 2, 6, 0, 6, 7, 0};
constexpr GLubyte HELPER_NAMES[] = {0, 0, HELPER_LIST};

// These are globals because the lambdas in the case macros capture nothing, and because GL keeps
// the pointers to both buffers after they are set. Each Stage replaces the region.
GLuint region;
GLuint hits[64];
float tokens[64];

// The name is that of the command without its gl prefix. HasACase matches it against the table of
// entry points, so it has to be spelled exactly as there.
struct Case {
    std::string name;
    Commands commands;
    GLenum renderMode = GL_RENDER;
};

// The name and the call come from the same token, so they cannot drift apart.
#define CALL(Name, ...)                      \
    Case {                                   \
#Name, [] { gl##Name(__VA_ARGS__); } \
    }
// For cases that need more than one plain call. The name is given by hand here, and commas in the
// body are fine because they pass through the variadic part.
#define STEPS(Name, ...)           \
    Case {                         \
#Name, [] { __VA_ARGS__; } \
    }
#define IN_MODE(mode, Name, ...)         \
    Case {                               \
#Name, [] { __VA_ARGS__; }, mode \
    }

void AsPoint(const Commands& commands) { Primitive(GL_POINTS, commands); }

// The coordinate commands get their arguments from their signatures.
template <class T>
constexpr T VALUES[] = {T(std::is_same_v<T, GLboolean> ? 0 : 3), T(5), T(1), T(2)};

// Scalar parameters take successive values, so a command with three gets 3, 5 and 1. Pointer
// parameters each get an address two elements further on, so a rectangle given by two pointers
// gets the corners (3, 5) and (1, 2). For GLboolean the first value is 0, which differs from the
// default edge flag. There are four values, so no scalar command here may have more parameters
// than that.
template <class... T>
void CallWithValues(void(APIENTRY* command)(T...)) {
    [&]<size_t... I>(std::index_sequence<I...>) {
        if constexpr ((std::is_pointer_v<T> && ...))
            command(VALUES<std::remove_cvref_t<std::remove_pointer_t<T>>> + 2 * I...);
        else
            command(VALUES<T>[I]...);
    }
    (std::index_sequence_for<T...>());
}

std::vector<Case> CoordinateCases() {
    std::vector<Case> cases;
    const auto add = [&](const std::string& name, auto command) {
        const Commands call = [command] { CallWithValues(command); };
        // Vertices and evaluated coordinates need an open primitive to have an effect. The others
        // run outside one.
        const bool drawn = name.starts_with("Vertex") || name.starts_with("EvalCoord");
        cases.push_back({name, drawn ? Commands([call] { AsPoint(call); }) : call});
    };
// The last column of each table entry is itself the name of a macro. SCALAR and VECTOR entries
// turn into calls of add, and the other kinds expand to nothing. Their cases are written by hand
// below, except for the DIRECT ones.
#define DIRECT(Name)
#define PLAIN(Name)
#define CUSTOM(Name)
#define EXPANDED(Name)
#define SCALAR(Name) add(#Name, gl##Name);
#define VECTOR SCALAR
#define GL_ENTRY(Result, Name, parameters, arguments, InList) InList(Name)
#include <GL/entry_points.inc>
    return cases;
}

std::vector<Case> StateCases() {
    // The arguments must change something on a fresh Stage, or CheckCases reports that the case
    // shows nothing. The pops rely on the pushes that Stage makes. The map strides leave gaps
    // between points, so a recorder has to step through them correctly: Map2f reads as far as 17 +
    // 12 + 2 = 31 of its 128 floats. In PrioritizeTextures name 99 is no texture and is skipped,
    // so TEXTURE gets the second value, 0.34375.
    return {
        CALL(CallList, HELPER_LIST), CALL(CallLists, 1, GL_3_BYTES, HELPER_NAMES),
            CALL(ListBase, 77), CALL(ClipPlane, GL_CLIP_PLANE1, DOUBLES.data()),
            CALL(ColorMaterial, GL_BACK, GL_EMISSION), CALL(CullFace, GL_FRONT),
            CALL(Fogf, GL_FOG_START, 0.25f), CALL(Fogfv, GL_FOG_COLOR, FLOATS.data()),
            CALL(Fogi, GL_FOG_MODE, GL_LINEAR), CALL(Fogiv, GL_FOG_COLOR, INTS.data()),
            CALL(FrontFace, GL_CW), CALL(Hint, GL_FOG_HINT, GL_NICEST),
            CALL(Lightf, GL_LIGHT1, GL_SPOT_CUTOFF, 30),
            CALL(Lightfv, GL_LIGHT1, GL_SPOT_DIRECTION, FLOATS.data()),
            CALL(Lighti, GL_LIGHT1, GL_SPOT_EXPONENT, 3),
            CALL(Lightiv, GL_LIGHT1, GL_DIFFUSE, INTS.data()),
            CALL(LightModelf, GL_LIGHT_MODEL_TWO_SIDE, 1),
            CALL(LightModelfv, GL_LIGHT_MODEL_AMBIENT, FLOATS.data()),
            CALL(LightModeli, GL_LIGHT_MODEL_LOCAL_VIEWER, 1),
            CALL(LightModeliv, GL_LIGHT_MODEL_AMBIENT, INTS.data()), CALL(LineStipple, 3, 0x1234),
            CALL(LineWidth, 3), CALL(Materialf, GL_BACK, GL_SHININESS, 12.5f),
            CALL(Materialfv, GL_FRONT_AND_BACK, GL_AMBIENT_AND_DIFFUSE, FLOATS.data()),
            CALL(Materialfv, GL_FRONT, GL_COLOR_INDEXES, FLOATS.data()),
            CALL(Materiali, GL_FRONT, GL_SHININESS, 7),
            CALL(Materialiv, GL_FRONT, GL_EMISSION, INTS.data()),
            CALL(Materialiv, GL_BACK, GL_COLOR_INDEXES, INTS.data()), CALL(PointSize, 2),
            CALL(PolygonMode, GL_BACK, GL_LINE), CALL(Scissor, 1, 2, 3, 4),
            CALL(ShadeModel, GL_FLAT),
            CALL(TexParameterf, GL_TEXTURE_2D, GL_TEXTURE_PRIORITY, 0.5f),
            CALL(TexParameterfv, GL_TEXTURE_1D, GL_TEXTURE_BORDER_COLOR, FLOATS.data()),
            CALL(TexParameteri, GL_TEXTURE_2D, GL_TEXTURE_WRAP_S, GL_CLAMP),
            CALL(TexParameteriv, GL_TEXTURE_2D, GL_TEXTURE_BORDER_COLOR, INTS.data()),
            CALL(TexEnvf, GL_TEXTURE_ENV, GL_TEXTURE_ENV_MODE, GL_DECAL),
            CALL(TexEnvfv, GL_TEXTURE_ENV, GL_TEXTURE_ENV_COLOR, FLOATS.data()),
            CALL(TexEnvi, GL_TEXTURE_ENV, GL_TEXTURE_ENV_MODE, GL_BLEND),
            CALL(TexEnviv, GL_TEXTURE_ENV, GL_TEXTURE_ENV_COLOR, INTS.data()),
            CALL(TexGend, GL_T, GL_TEXTURE_GEN_MODE, GL_SPHERE_MAP),
            CALL(TexGendv, GL_T, GL_EYE_PLANE, DOUBLES.data()),
            CALL(TexGenf, GL_T, GL_TEXTURE_GEN_MODE, GL_OBJECT_LINEAR),
            CALL(TexGenfv, GL_T, GL_OBJECT_PLANE, FLOATS.data()),
            CALL(TexGeni, GL_T, GL_TEXTURE_GEN_MODE, GL_SPHERE_MAP),
            CALL(TexGeniv, GL_T, GL_OBJECT_PLANE, INTS.data()), CALL(DrawBuffer, GL_NONE),
            CALL(ClearAccum, 0.1f, 0.2f, 0.3f, 0.4f), CALL(ClearIndex, 3),
            CALL(ClearColor, 0.1f, 0.2f, 0.3f, 0.4f), CALL(ClearStencil, 9), CALL(ClearDepth, 0.3),
            CALL(StencilMask, 0x35), CALL(ColorMask, GL_TRUE, GL_FALSE, GL_FALSE, GL_TRUE),
            CALL(DepthMask, GL_FALSE), CALL(IndexMask, 0x15), CALL(Disable, GL_MAP1_VERTEX_3),
            CALL(Enable, GL_FOG), CALL(PopAttrib), CALL(PushAttrib, GL_FOG_BIT),
            CALL(Map1d, GL_MAP1_VERTEX_3, 1, 2, 5, 4, DOUBLES.data()),
            CALL(Map1f, GL_MAP1_VERTEX_3, 3, 2, 4, 3, FLOATS.data()),
            CALL(Map2d, GL_MAP2_VERTEX_3, 1, 2, 4, 3, 3, 5, 13, 2, DOUBLES.data()),
            CALL(Map2f, GL_MAP2_VERTEX_3, 1, 2, 17, 2, 3, 5, 4, 4, FLOATS.data()),
            CALL(MapGrid1d, 3, 4, 5), CALL(MapGrid1f, 3, 4, 5), CALL(MapGrid2d, 3, 4, 5, 6, 7, 8),
            CALL(MapGrid2f, 3, 4, 5, 6, 7, 8), CALL(AlphaFunc, GL_LESS, 0.5f),
            CALL(BlendFunc, GL_SRC_ALPHA, GL_ONE), CALL(LogicOp, GL_XOR),
            CALL(StencilFunc, GL_LESS, 3, 7), CALL(StencilOp, GL_INCR, GL_DECR, GL_INVERT),
            CALL(DepthFunc, GL_GREATER), CALL(PixelZoom, 2, 3),
            CALL(PixelTransferf, GL_RED_SCALE, 0.5f), CALL(PixelTransferi, GL_INDEX_SHIFT, 2),
            CALL(PixelMapfv, GL_PIXEL_MAP_R_TO_R, 5, FLOATS.data()),
            CALL(PixelMapuiv, GL_PIXEL_MAP_I_TO_I, 4, UINTS.data()),
            CALL(PixelMapusv, GL_PIXEL_MAP_R_TO_R, 3, SHORTS.data()), CALL(ReadBuffer, GL_FRONT),
            CALL(DepthRange, 0.25, 0.5), CALL(Frustum, 1, 2, 3, 4, 5, 6), CALL(LoadIdentity),
            CALL(LoadMatrixf, FLOATS.data()), CALL(LoadMatrixd, DOUBLES.data()),
            CALL(MatrixMode, GL_TEXTURE), CALL(MultMatrixf, FLOATS.data()),
            CALL(MultMatrixd, DOUBLES.data()), CALL(Ortho, 1, 2, 3, 5, 7, 10), CALL(PopMatrix),
            CALL(PushMatrix), CALL(Rotated, 10, 1, 2, 3), CALL(Rotatef, 10, 1, 2, 3),
            CALL(Scaled, 2, 3, 4), CALL(Scalef, 2, 3, 4), CALL(Translated, 2, 3, 4),
            CALL(Translatef, 2, 3, 4), CALL(Viewport, 1, 2, 3, 4),
            CALL(BindTexture, GL_TEXTURE_2D, TEXTURE + 1), CALL(PolygonOffset, 2, 3),
            STEPS(PrioritizeTextures, const GLuint names[] = {99, TEXTURE};
                  glPrioritizeTextures(2, names, FLOATS.data())),
            CALL(IndexFuncSGI, GL_LESS, 3), CALL(IndexMaterialSGI, GL_BACK, GL_INDEX_OFFSET),
    };
}

std::vector<Case> DrawingCases() {
    constexpr GLenum UBYTE = GL_UNSIGNED_BYTE;
    // The index array of DrawElements lives in the lambda and is gone once it returns, so a list
    // has to copy what the pointer refers to when it is compiled. Images must likewise be unpacked
    // with the pixel store settings in force at compile time, which Stage sets to unusual values.
    // The empty bitmap draws nothing and moves the raster position by (2, 1). The name commands
    // run in selection mode, since they are ignored elsewhere.
    return {
        STEPS(Begin, Primitive(GL_LINES, [] { glVertex2i(0, 0), glVertex2i(7, 5); })),
            CALL(Clear, GL_COLOR_BUFFER_BIT),
            STEPS(Accum, glAccum(GL_LOAD, 0.5f), glAccum(GL_RETURN, 0.5f)),
            CALL(EvalMesh1, GL_LINE, 0, 1), CALL(EvalMesh2, GL_FILL, 0, 1, -1, 2),
            STEPS(EvalPoint1, AsPoint([] { glEvalPoint1(3); })),
            STEPS(EvalPoint2, AsPoint([] { glEvalPoint2(3, 5); })),
            STEPS(ArrayElement, AsPoint([] { glArrayElement(2); })),
            STEPS(ArrayElementEXT, AsPoint([] { glArrayElementEXT(1); })),
            CALL(DrawArrays, GL_TRIANGLES, 1, 3), CALL(DrawArraysEXT, GL_TRIANGLE_STRIP, 0, 4),
            STEPS(DrawElements, const GLubyte indices[] = {3, 0, 1};
                  glDrawElements(GL_TRIANGLES, 3, UBYTE, indices)),
            CALL(Bitmap, 5, 3, 1, 0, 2, 1, BYTES.data()), CALL(Bitmap, 0, 0, 0, 0, 2, 1, nullptr),
            CALL(PolygonStipple, BYTES.data()), CALL(DrawPixels, 3, 3, GL_RGB, UBYTE, BYTES.data()),
            CALL(DrawPixels, 3, 2, GL_RGBA, GL_UNSIGNED_SHORT_4_4_4_4_EXT, SHORTS.data()),
            CALL(DrawPixels, 3, 2, GL_DEPTH_COMPONENT, GL_UNSIGNED_SHORT, SHORTS.data()),
            CALL(DrawPixels, 5, 2, GL_STENCIL_INDEX, GL_BITMAP, BYTES.data()),
            CALL(CopyPixels, 4, 3, 3, 2, GL_COLOR),
            CALL(TexImage1D, GL_TEXTURE_1D, 1, GL_RGB, 4, 1, GL_RGB, UBYTE, BYTES.data()),
            CALL(TexImage2D, GL_TEXTURE_2D, 1, GL_RGBA, 2, 4, 0, GL_RGB, UBYTE, BYTES.data()),
            CALL(TexImage2D, GL_TEXTURE_2D, 0, GL_RGBA, 2, 4, 0, GL_RGB, UBYTE, nullptr),
            CALL(TexImage2D, GL_TEXTURE_2D, -1, GL_RGB_QZTC, 8, 4, 0, GL_RGB_QZTC, UBYTE,
                 BYTES.data()),
            CALL(TexSubImage1D, GL_TEXTURE_1D, 0, 1, 3, GL_RGB, UBYTE, BYTES.data() + 5),
            CALL(TexSubImage2D, GL_TEXTURE_2D, 0, 1, 2, 3, 2, GL_RED, UBYTE, BYTES.data()),
            CALL(CopyTexImage1D, GL_TEXTURE_1D, 1, GL_RGB, 3, 4, 2, 0),
            CALL(CopyTexImage2D, GL_TEXTURE_2D, 1, GL_RGB, 3, 1, 2, 4, 0),
            CALL(CopyTexSubImage1D, GL_TEXTURE_1D, 0, 1, 3, 4, 2),
            CALL(CopyTexSubImage2D, GL_TEXTURE_2D, 0, 1, 2, 3, 4, 2, 1),
            CALL(ColorTableEXT, GL_TEXTURE_1D, GL_RGB, 2, GL_RGB, UBYTE, BYTES.data()),
            CALL(ColorSubTableEXT, GL_TEXTURE_2D, 1, 3, GL_RGB, UBYTE, BYTES.data() + 7),
            CALL(CopyColorTableEXT, GL_TEXTURE_2D, GL_RGB, 2, 3, 4),
            STEPS(ReadBufferRegion, glReadBufferRegion(region, 1, 2, 5, 4),
                  glDrawBufferRegion(region, 1, 2, 5, 4, 0, 0)),
            CALL(DrawBufferRegion, region, 1, 2, 5, 4, 3, 0),
            IN_MODE(GL_SELECT, InitNames, glInitNames()),
            IN_MODE(GL_SELECT, LoadName, glLoadName(8)), IN_MODE(GL_SELECT, PopName, glPopName()),
            IN_MODE(GL_SELECT, PushName, glPushName(8)),
            IN_MODE(GL_FEEDBACK, PassThrough, glPassThrough(8)),
            IN_MODE(GL_FEEDBACK, DrawPixels, glDrawPixels(1, 1, GL_RGB, UBYTE, BYTES.data())),
    };
}

std::vector<Case> ErrorCases() {
    // BAD stands for an enum that none of the commands accepts.
    constexpr GLenum BAD = 0x7777, UBYTE = GL_UNSIGNED_BYTE;
    // Each case breaks one rule: shininess 129 exceeds 128, a width of 3 is no power of two, and a
    // subtable of 2 entries from 3 runs past the 4 that Stage defines. The last two call commands
    // inside a primitive where they are not allowed. A list must raise these errors when it runs,
    // not when it is compiled.
    return {
        CALL(End),
        CALL(Begin, GL_POLYGON + 1),
        CALL(CallLists, -1, GL_BYTE, BYTES.data()),
        CALL(CallLists, 1, GL_DOUBLE, BYTES.data()),
        CALL(Enable, BAD),
        CALL(LineWidth, -1),
        CALL(Fogfv, BAD, FLOATS.data()),
        CALL(Lightf, GL_LIGHT0, GL_AMBIENT, 1),
        CALL(Lightfv, BAD, GL_AMBIENT, FLOATS.data()),
        CALL(Materialf, GL_FRONT, GL_SHININESS, 129),
        CALL(Materialf, GL_FRONT, GL_DIFFUSE, 1),
        CALL(Materialfv, BAD, GL_DIFFUSE, FLOATS.data()),
        CALL(TexGend, GL_S, GL_EYE_PLANE, 1),
        CALL(Map1f, GL_MAP2_VERTEX_3, 0, 1, 3, 2, FLOATS.data()),
        CALL(Map1d, GL_MAP1_VERTEX_3, 0, 1, 2, 2, DOUBLES.data()),
        CALL(Map2f, GL_MAP2_VERTEX_3, 0, 1, 3, 2, 1, 1, 6, 2, FLOATS.data()),
        CALL(PixelMapfv, GL_PIXEL_MAP_R_TO_R, -1, FLOATS.data()),
        CALL(PixelMapusv, GL_PIXEL_MAP_I_TO_R, 3, SHORTS.data()),
        CALL(PrioritizeTextures, -1, UINTS.data(), FLOATS.data()),
        CALL(Bitmap, -1, 1, 0, 0, 1, 1, BYTES.data()),
        CALL(DrawPixels, 1, -1, GL_RGB, UBYTE, BYTES.data()),
        CALL(DrawPixels, 1, 1, BAD, UBYTE, BYTES.data()),
        CALL(DrawPixels, 1, 1, GL_RGB, GL_BITMAP, BYTES.data()),
        CALL(TexImage2D, GL_TEXTURE_2D, 0, GL_RGB, 3, 2, 0, GL_RGB, UBYTE, BYTES.data()),
        CALL(TexImage1D, GL_TEXTURE_1D, 0, GL_RGB, 2, 0, GL_STENCIL_INDEX, UBYTE, BYTES.data()),
        CALL(TexSubImage2D, GL_TEXTURE_2D, 0, 3, 3, 2, 2, GL_RGB, UBYTE, BYTES.data()),
        CALL(ColorTableEXT, GL_TEXTURE_2D, BAD, 2, GL_RGB, UBYTE, BYTES.data()),
        CALL(ColorTableEXT, GL_TEXTURE_2D, GL_RGB, 1 << 20, GL_RGB, UBYTE, BYTES.data()),
        CALL(ColorSubTableEXT, GL_TEXTURE_2D, 3, 2, GL_RGB, UBYTE, BYTES.data()),
        STEPS(ListBase, AsPoint([] { glListBase(3); })),
        STEPS(Bitmap, AsPoint([] { glBitmap(1, 1, 0, 0, 1, 1, BYTES.data()); })),
    };
}

// A fresh context in which each of the commands has something to change.
class Stage {
public:
    explicit Stage(GLenum renderMode) : renderMode_(renderMode) {
        glMatrixMode(GL_PROJECTION);
        // One unit is one pixel, so coordinates in the cases can be read as pixel positions.
        glOrtho(0, SIZE, 0, SIZE, -4, 4);
        glMatrixMode(GL_MODELVIEW);
        // New buffers have undefined contents. They are cleared, and the colour buffer is filled
        // by the image below, so that pixels from different stages can be compared.
        glClear(GL_DEPTH_BUFFER_BIT | GL_STENCIL_BUFFER_BIT | GL_ACCUM_BUFFER_BIT);
        glRasterPos2i(0, 0);
        glDrawPixels(SIZE, SIZE, GL_RGB, GL_UNSIGNED_BYTE, BYTES.data());
        // The region saves the picture before any case draws, so DrawBufferRegion has known pixels
        // to bring back.
        region = glNewBufferRegion(GL_KTX_BACK_REGION);
        glReadBufferRegion(region, 0, 0, SIZE, SIZE);
        // Gives PopMatrix a matrix to return to, and the translation makes the return visible. The
        // attribute push below does the same job for PopAttrib.
        glPushMatrix();
        glTranslatef(0.25f, 0.25f, 0);
        glRasterPos2i(1, 2);
        glPushAttrib(GL_FOG_BIT);
        glEnable(GL_DEPTH_TEST);
        glDepthFunc(GL_LEQUAL);

        glBindTexture(GL_TEXTURE_2D, TEXTURE);
        glTexImage1D(GL_TEXTURE_1D, 0, GL_RGB, 4, 0, GL_RGB, GL_FLOAT, FLOATS.data());
        glTexImage2D(GL_TEXTURE_2D, 0, GL_RGB, 4, 4, 0, GL_RGB, GL_FLOAT, FLOATS.data());
        glColorTableEXT(GL_TEXTURE_2D, GL_RGB, 4, GL_RGB, GL_FLOAT, FLOATS.data());
        // Both maps cover 0 to 8, so the values 3 and 5 used for coordinates fall inside. With
        // order 2 the curve is a straight line, and u = 3 gives (3.25, 1.375).
        glMap1f(GL_MAP1_VERTEX_3, 0, 8, 3, 2, POINTS);
        glMap2f(GL_MAP2_VERTEX_3, 0, 8, 3, 2, 0, 8, 6, 2, POINTS);
        glMapGrid1f(2, 0, 4);
        // Grid point (3, 5) lies at u = 1 + 3 * 1.5 = 5.5 and v = 2 + 5 = 7, still within the map.
        glMapGrid2f(2, 1, 4, 3, 2, 5);
        glEnable(GL_MAP1_VERTEX_3);
        glEnable(GL_MAP2_VERTEX_3);
        glInterleavedArrays(GL_V3F, 0, POINTS);
        Compile(HELPER_LIST, [] { glTranslatef(1, 2, 3); });

        // These follow the texture and picture uploads above, which need the default layout. From
        // here on, the images in the cases skip a pixel, use rows of 6 and swap the bytes of wider
        // types.
        glPixelStorei(GL_UNPACK_SKIP_PIXELS, 1);
        glPixelStorei(GL_UNPACK_ROW_LENGTH, 6);
        glPixelStorei(GL_UNPACK_SWAP_BYTES, GL_TRUE);
        // Both buffers must be set before the mode is entered, since GL refuses to enter selection
        // or feedback without one and to change it while in the mode.
        glSelectBuffer(std::size(hits), hits);
        glFeedbackBuffer(std::size(tokens), GL_2D, tokens);
        EnterRenderMode();
        // An error left over from the setup would otherwise show up in the first observation and
        // pass for the effect of a case.
        EXPECT_EQ(glGetError(), GLenum(GL_NO_ERROR));
    }
    // The body runs before the members are destroyed, so the context that owns the region still
    // exists.
    ~Stage() { glDeleteBufferRegion(region); }

    Observation Observe() {
        Observation seen;
        // The error is taken first, so that it belongs to the commands under test and not to the
        // calls made for observing.
        seen.AddError();
        if (renderMode_ != GL_RENDER) {
            // The whole array is compared, so remains of an earlier stage have to go. The
            // rectangle lies in view and forces a hit record with the names now on the stack.
            std::ranges::fill(hits, 0);
            glRecti(1, 1, 2, 2);
            // GL delivers the results on leaving the mode. In feedback mode the return value is
            // the number of values written, which bounds the tokens compared.
            const int count = glRenderMode(GL_RENDER);
            seen.Add("hits", 0, {hits, std::end(hits)});
            if (renderMode_ == GL_FEEDBACK) seen.Add("tokens", 0, {tokens, tokens + count});
            // Returns to the mode for the next run. Leaving selection emptied the name stack, so a
            // name is pushed again.
            EnterRenderMode();
        }
        seen.AddAllState();
        for (const GLenum format : {GL_RGBA, GL_DEPTH_COMPONENT, GL_STENCIL_INDEX})
            seen.AddPixels(window_, format);
        return seen;
    }

private:
    void EnterRenderMode() {
        glRenderMode(renderMode_);
        // LoadName and PopName need a name on the stack. In the other modes GL ignores the push.
        glPushName(4);
    }

    GlWindow window_{{.width = SIZE,
                      .height = SIZE,
                      .doubleBuffer = true,
                      .depthBits = 24,
                      .stencilBits = 8,
                      .accumBits = 64}};
    GLenum renderMode_;
};

// Follows the command under test, to show that the stream goes on at the right place.
void Sentinel() { glLightf(GL_LIGHT7, GL_SPOT_EXPONENT, 7); }

// Runs each case directly first and takes that as the standard for the list. A slice takes every
// slices-th case: slice 1 of 3 checks cases 1, 4, 7 and so on. Each way of running gets a new
// Stage, so nothing carries over from one to the next.
void CheckCases(const std::vector<Case>& cases, size_t slice = 0, size_t slices = 1) {
    for (size_t i = slice; i < cases.size(); i += slices) {
        const Case& tested = cases[i];
        SCOPED_TRACE(tested.name + ", case " + std::to_string(i));
        const Commands commands = [&] { tested.commands(), Sentinel(); };
        Observation before, once, twice;
        {
            Stage stage(tested.renderMode);
            // The sentinel's effect is already in the first observation, so a difference after the
            // commands comes from the tested command alone.
            Sentinel();
            before = stage.Observe();
            commands();
            once = stage.Observe();
            // The second run shows effects that add up, such as a translation applied twice, and
            // errors that appear just once the stack is empty.
            commands();
            twice = stage.Observe();
            EXPECT_FALSE(once.Matches(before)) << "the case shows nothing";
        }
        {
            Stage stage(tested.renderMode);
            // Executing while compiling must leave the same state, pixels and error as the direct
            // run.
            Compile(LIST, commands, GL_COMPILE_AND_EXECUTE);
            EXPECT_TRUE(stage.Observe().Matches(once)) << "compiled and executed";
        }
        Stage stage(tested.renderMode);
        Sentinel();
        Compile(LIST, commands);
        // Compiling alone must change nothing, and that includes raising no error.
        EXPECT_TRUE(stage.Observe().Matches(before)) << "compiled";
        for (const Observation* expected : {&once, &twice}) {
            // Clears the sentinel's value, so that the 7 can return only if the list really
            // reaches its last command. A wrong length recorded for the tested command would show
            // here.
            glLightf(GL_LIGHT7, GL_SPOT_EXPONENT, 0);
            glCallList(LIST);
            EXPECT_TRUE(stage.Observe().Matches(*expected)) << "called";
        }
    }
}

// The sliced tests run once for each remainder, 0 to 2, which together cover all their cases.
constexpr size_t SLICES = 3;
class EveryCommand : public testing::TestWithParam<size_t> {};
INSTANTIATE_TEST_SUITE_P(Third, EveryCommand, testing::Range<size_t>(0, SLICES));

TEST_P(EveryCommand, OfCoordinatesReplaysAsCalled) {
    CheckCases(CoordinateCases(), GetParam(), SLICES);
}
TEST_P(EveryCommand, OfStateReplaysAsCalled) { CheckCases(StateCases(), GetParam(), SLICES); }
TEST(EveryDrawingCommand, ReplaysAsCalled) { CheckCases(DrawingCases()); }
TEST(EveryBadCommand, RaisesItsErrorAtEachRun) { CheckCases(ErrorCases()); }

TEST(EveryRecordableCommand, HasACase) {
    // A set, because several commands have more than one case.
    std::set<std::string> covered;
    for (const auto cases : {CoordinateCases, StateCases, DrawingCases, ErrorCases})
        for (const Case& tested : cases()) covered.insert(tested.name);
    const auto check = [&](const std::string& name, const std::string& inList) {
        // Works in both directions: a recordable command without a case fails, and so does a case
        // for a command that the table marks as DIRECT.
        EXPECT_EQ(covered.contains(name), inList != "DIRECT") << name;
    };
// The table is read a second time, now as a series of checks. The # operator takes the last column
// as written, so the macros of the same names defined above do not replace it.
#define GL_ENTRY(Result, Name, parameters, arguments, InList) check(#Name, #InList);
#include <GL/entry_points.inc>
}

}  // namespace
