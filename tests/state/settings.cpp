/*
 * Builds a list of OpenGL state values, each with its attribute groups, initial value, a second
 * value, and functions that set it and read it back. Five functions fill a Table in turn, choosing
 * the groups first and then adding the entries that belong to them. Nothing touches GL while the
 * list is built; setters and getters work on whatever context is current when they are called.
 * AllSettings builds the list once, and Snapshot reads every entry in the same order, so an index
 * means the same setting in both.
 */
#include "settings.h"

#include <algorithm>
#include <cmath>

namespace test {
namespace {

using V = const Values&;
using Setter = std::function<void(V)>;

// Marks buffer elements that a query left alone. It is exact in float and double alike, and no
// state may have this value, or Written would cut the result short.
constexpr float UNWRITTEN = -12345;

// Finds out how many values a query returns by looking for the first untouched element:
// GL_DEPTH_RANGE writes two, so two come back. A query that fails writes nothing and gives an
// empty list, on which at(0) throws. The buffer must hold at least one element more than the
// longest answer.
template <class T, class Query>
Values Written(Query query) {
    std::vector<T> buffer(20, UNWRITTEN);
    query(buffer.data());
    return {buffer.begin(), std::ranges::find(buffer, UNWRITTEN)};
}

std::vector<float> Floats(V values) { return {values.begin(), values.end()}; }

// Sets one argument of a command, and passes the others as they are.
template <class Command>
Setter Argument(std::vector<GLenum> names, size_t index, Command command) {
    // The other arguments are queried when the setter runs, not when the table is built, so they
    // keep what the context holds then. For index 1 of glStencilFunc and the value 200, the
    // arguments become the present function, 200 and the present mask.
    return [=](V value) {
        Values arguments;
        for (const GLenum name : names) {
            GLdouble present = 0;
            glGetDoublev(name, &present);
            arguments.push_back(arguments.size() == index ? value[0] : present);
        }
        command(arguments);
    };
}

class Table {
public:
    std::vector<Setting> settings;
    // These and `allowedInPrimitive` are copied into each entry added afterwards, until they are
    // assigned again, so the order of assignments and additions matters.
    GLbitfield group = 0, clientGroup = 0;
    bool allowedInPrimitive = false;

    void Add(std::string name, Values initial, Values other, Setter set,
             std::function<Values()> get) {
        settings.push_back(
            {name, group, initial, other, set, get, clientGroup, allowedInPrimitive});
    }

    void State(GLenum pname, Values initial, Values other, Setter set) {
        Add(Hex(pname), initial, other, set, [=] { return Get(pname); });
    }

    // For commands with a single argument. The value is converted to the command's own type, so it
    // has to be representable there.
    template <class T>
    void State(GLenum pname, double initial, double other, void(APIENTRY* command)(T)) {
        State(pname, {initial}, {other}, [=](V v) { command(T(v[0])); });
    }

    // For a command that takes the name of the query as its first argument.
    void Named(GLenum pname, Values initial, Values other,
               void(APIENTRY* command)(GLenum, const GLfloat*)) {
        State(pname, initial, other, [=](V v) { command(pname, Floats(v).data()); });
    }

    template <class T>
    void Named(GLenum pname, double initial, double other, void(APIENTRY* command)(GLenum, T)) {
        State(pname, {initial}, {other}, [=](V v) { command(pname, T(v[0])); });
    }

    // A command with a query of its own for each argument.
    template <class Command>
    void Arguments(std::vector<GLenum> names, Values initial, Values other, Command command) {
        // Makes one setting per argument, so that each can change while its neighbours stay. The
        // three lists must run parallel to the command's arguments.
        for (size_t i = 0; i < names.size(); ++i)
            State(names[i], {initial[i]}, {other[i]}, Argument(names, i, command));
    }

    // For state kept per light, face, coordinate or target, which needs a getter of its own. The
    // name joins both enums, such as 0x4000 0x1200 for the ambient colour of light 0.
    void Object(void(APIENTRY* set)(GLenum, GLenum, const GLfloat*),
                void(APIENTRY* get)(GLenum, GLenum, GLfloat*), GLenum which, GLenum pname,
                Values initial, Values other) {
        Add(
            Hex(which) + " " + Hex(pname), initial, other,
            [=](V v) { set(which, pname, Floats(v).data()); },
            [=] { return Written<float>([=](float* out) { get(which, pname, out); }); });
    }

    // Adds `count` consecutive enums from each first one. Dithering alone starts enabled, so its
    // second value is off where the others' is on.
    void Capabilities(std::vector<GLenum> firsts, GLenum count = 1) {
        for (const GLenum first : firsts) {
            for (GLenum cap = first; cap < first + count; ++cap) {
                const double on = cap == GL_DITHER;
                Add(
                    Hex(cap), {on, on}, {1 - on, 1 - on},
                    [=](V v) { v[0] ? glEnable(cap) : glDisable(cap); },
                    [=] {
                        // Both ways of asking must agree, hence two equal values in each entry.
                        return Values{double(glIsEnabled(cap)), Get(cap).at(0)};
                    });
                // Server capabilities are also saved by the enable group, besides their own.
                // Client arrays are not, and `clientGroup` tells them apart.
                if (!clientGroup) settings.back().groups |= GL_ENABLE_BIT;
            }
        }
    }

private:
    static std::string Hex(GLenum value) {
        char text[16];
        snprintf(text, sizeof text, "0x%04X", value);
        return text;
    }
};

// Four different fractions that float holds exactly, so swapped components show and rounding plays
// no part.
const Values TINT = {0.25, 0.5, 0.75, 0.125}, CLEAR = {0, 0, 0, 0};
const Values OPAQUE_BLACK = {0, 0, 0, 1}, ONES = {1, 1, 1, 1};

void AddVertexState(Table& t) {
    t.group = GL_CURRENT_BIT;
    t.State(GL_CURRENT_RASTER_POSITION_VALID, {1}, {0}, [](V v) {
        // With identity matrices, x = 1 lies far outside w = 1e-9, so the position is clipped and
        // becomes invalid.
        if (!v[0]) return glRasterPos4f(1, 0, 0, 1e-9f);
        // An enabled clip plane might reject the origin too, so all six are switched off for the
        // moment. The pop brings them back but leaves the raster position, which belongs to
        // another group.
        glPushAttrib(GL_TRANSFORM_BIT);
        for (int i = 0; i < 6; ++i) glDisable(GL_CLIP_PLANE0 + i);
        glRasterPos2f(0, 0);
        glPopAttrib();
    });
    // GL accepts the commands of the next five entries between glBegin and glEnd.
    t.allowedInPrimitive = true;
    t.State(GL_CURRENT_INDEX, 1, 7.5, glIndexd);
    t.State(GL_CURRENT_NORMAL, {0, 0, 1}, {0.5, -1, 0}, [](V v) { glNormal3dv(v.data()); });
    t.State(GL_CURRENT_TEXTURE_COORDS, OPAQUE_BLACK, TINT, [](V v) { glTexCoord4dv(v.data()); });
    t.State(GL_CURRENT_COLOR, ONES, TINT, [](V v) { glColor4dv(v.data()); });
    t.State(GL_EDGE_FLAG, 1, 0, glEdgeFlag);
    t.allowedInPrimitive = false;

    t.group = GL_TRANSFORM_BIT;
    t.State(GL_MATRIX_MODE, GL_MODELVIEW, GL_TEXTURE, glMatrixMode);
    t.Capabilities({GL_NORMALIZE});
    t.Capabilities({GL_CLIP_PLANE0}, 6);
    // GL transforms a plane by the inverse modelview matrix when it is set and returns it in eye
    // coordinates, so the values read back as given only under an identity matrix. The enum as
    // fourth coefficient makes the six planes differ.
    for (GLenum plane = GL_CLIP_PLANE0; plane <= GL_CLIP_PLANE5; ++plane) {
        t.Add(
            "clip plane", CLEAR, {1, 2, 3, double(plane)},
            [=](V v) { glClipPlane(plane, v.data()); },
            [=] { return Written<double>([=](double* out) { glGetClipPlane(plane, out); }); });
    }
    for (const GLenum name : {GL_CULL_VERTEX_EYE_POSITION_SGI, GL_CULL_VERTEX_OBJECT_POSITION_SGI})
        t.State(name, {0, 0, 1, 0}, TINT, [=](Values v) { glCullParameterdvSGI(name, v.data()); });

    t.group = GL_VIEWPORT_BIT;
    // A viewport starts with the size of the window its context is first bound to, so the initial
    // value holds for a 48 by 32 target. The scissor box below starts the same way.
    t.State(GL_VIEWPORT, {0, 0, 48, 32}, {-1, 2, 30, 40},
            [](V v) { glViewport(v[0], v[1], v[2], v[3]); });
    t.State(GL_DEPTH_RANGE, {0, 1}, {0.75, 0.25}, [](V v) { glDepthRange(v[0], v[1]); });

    t.group = GL_EVAL_BIT;
    t.Capabilities({GL_AUTO_NORMAL});
    t.Capabilities({GL_MAP1_COLOR_4, GL_MAP2_COLOR_4}, 9);
    // Puts the segment counts before the domain, while glMapGrid2d wants each count before its own
    // range. Hence the shuffled indices: {5, 6, 2, 3, -4, 7} is sent as 5, 2, 3, 6, -4, 7.
    const auto grid = [](GLenum segments, GLenum domain) {
        Values values = Get(segments);
        for (const double value : Get(domain)) values.push_back(value);
        return values;
    };
    t.Add(
        "grid 1", {1, 0, 1}, {5, 2, 3}, [](V v) { glMapGrid1d(v[0], v[1], v[2]); },
        [=] { return grid(GL_MAP1_GRID_SEGMENTS, GL_MAP1_GRID_DOMAIN); });
    t.Add(
        "grid 2", {1, 1, 0, 1, 0, 1}, {5, 6, 2, 3, -4, 7},
        [](V v) { glMapGrid2d(v[0], v[2], v[3], v[1], v[4], v[5]); },
        [=] { return grid(GL_MAP2_GRID_SEGMENTS, GL_MAP2_GRID_DOMAIN); });

    t.group = GL_LIST_BIT;
    t.State(GL_LIST_BASE, 0, 77, glListBase);

    // With no group here, Capabilities leaves this one in the enable group alone.
    t.group = 0;
    t.Capabilities({GL_CULL_VERTEX_SGI});
}

void AddLightingState(Table& t) {
    t.group = GL_LIGHTING_BIT;
    t.Capabilities({GL_LIGHTING, GL_INDEX_MATERIAL_SGI});
    t.Capabilities({GL_LIGHT0}, 8);
    t.State(GL_SHADE_MODEL, GL_SMOOTH, GL_FLAT, glShadeModel);
    t.Arguments({GL_COLOR_MATERIAL_FACE, GL_COLOR_MATERIAL_PARAMETER},
                {GL_FRONT_AND_BACK, GL_AMBIENT_AND_DIFFUSE}, {GL_BACK, GL_EMISSION},
                [](V v) { glColorMaterial(v[0], v[1]); });
    t.State(GL_INDEX_MATERIAL_FACE_SGI, {GL_FRONT_AND_BACK}, {GL_FRONT},
            [](V v) { glIndexMaterialSGI(v[0], GL_INDEX_OFFSET); });
    t.Named(GL_LIGHT_MODEL_AMBIENT, {0.2, 0.2, 0.2, 1}, {2, -1, 0.5, 0}, glLightModelfv);
    t.Named(GL_LIGHT_MODEL_LOCAL_VIEWER, 0, 1, glLightModeli);
    t.Named(GL_LIGHT_MODEL_TWO_SIDE, 0, 1, glLightModelf);

    // The first and the last light stand for all eight. Light 0 alone starts with white diffuse
    // and specular colours.
    for (const GLenum light : {GL_LIGHT0, GL_LIGHT7}) {
        const auto add = [&](GLenum pname, Values initial, Values other) {
            t.Object(glLightfv, glGetLightfv, light, pname, initial, other);
        };
        add(GL_AMBIENT, OPAQUE_BLACK, TINT);
        add(GL_DIFFUSE, light == GL_LIGHT0 ? ONES : OPAQUE_BLACK, {-1, 2, 0, 0.5});
        add(GL_SPECULAR, light == GL_LIGHT0 ? ONES : OPAQUE_BLACK, TINT);
        // Position and spot direction are transformed by the modelview matrix when set, so they
        // too need an identity matrix to read back unchanged.
        add(GL_POSITION, {0, 0, 1, 0}, {1, 2, 3, 4});
        add(GL_SPOT_DIRECTION, {0, 0, -1}, {1, 2, 3});
        add(GL_SPOT_EXPONENT, {0}, {128});
        add(GL_SPOT_CUTOFF, {180}, {90});
        add(GL_CONSTANT_ATTENUATION, {1}, {0});
        add(GL_LINEAR_ATTENUATION, {0}, {2});
        add(GL_QUADRATIC_ATTENUATION, {0}, {3});
    }

    t.allowedInPrimitive = true;
    for (const GLenum face : {GL_FRONT, GL_BACK}) {
        const auto add = [&](GLenum pname, Values initial, Values other) {
            t.Object(glMaterialfv, glGetMaterialfv, face, pname, initial, other);
        };
        add(GL_AMBIENT, {0.2, 0.2, 0.2, 1}, TINT);
        add(GL_DIFFUSE, {0.8, 0.8, 0.8, 1}, TINT);
        add(GL_SPECULAR, OPAQUE_BLACK, TINT);
        add(GL_EMISSION, OPAQUE_BLACK, TINT);
        add(GL_SHININESS, {0}, {128});
        add(GL_COLOR_INDEXES, {0, 1, 1}, {1, 2, 3});
        add(GL_INDEX_SHIFT, {0}, {2});
        add(GL_INDEX_OFFSET, {0}, {5});
    }
    t.allowedInPrimitive = false;

    t.group = GL_FOG_BIT;
    t.Capabilities({GL_FOG});
    t.Named(GL_FOG_MODE, GL_EXP, GL_LINEAR, glFogi);
    t.Named(GL_FOG_DENSITY, 1, 0, glFogf);
    // Goes through the integer command, so both values have to be whole numbers; the float command
    // of the next entry can take 4.5.
    t.Named(GL_FOG_START, 0, -3, glFogi);
    t.Named(GL_FOG_END, 1, 4.5, glFogf);
    t.Named(GL_FOG_INDEX, 0, 9, glFogf);
    t.Named(GL_FOG_COLOR, CLEAR, TINT, glFogfv);
}

void AddRasterizationState(Table& t) {
    t.group = GL_POINT_BIT;
    t.Capabilities({GL_POINT_SMOOTH});
    t.State(GL_POINT_SIZE, 1, 20.25, glPointSize);

    t.group = GL_LINE_BIT;
    t.Capabilities({GL_LINE_SMOOTH, GL_LINE_STIPPLE});
    t.State(GL_LINE_WIDTH, 1, 0.25, glLineWidth);
    // 256 is the largest repeat factor that glLineStipple keeps; more would be clamped and read
    // back differently.
    t.Arguments({GL_LINE_STIPPLE_REPEAT, GL_LINE_STIPPLE_PATTERN}, {1, 0xFFFF}, {256, 0x8421},
                [](V v) { glLineStipple(v[0], v[1]); });

    t.group = GL_POLYGON_BIT;
    t.Capabilities({GL_POLYGON_SMOOTH, GL_CULL_FACE, GL_POLYGON_OFFSET_POINT,
                    GL_POLYGON_OFFSET_LINE, GL_POLYGON_OFFSET_FILL});
    t.State(GL_CULL_FACE_MODE, GL_BACK, GL_FRONT_AND_BACK, glCullFace);
    t.State(GL_FRONT_FACE, GL_CCW, GL_CW, glFrontFace);
    t.State(GL_POLYGON_MODE, {GL_FILL, GL_FILL}, {GL_LINE, GL_POINT}, [](V v) {
        glPolygonMode(GL_FRONT, v[0]);
        glPolygonMode(GL_BACK, v[1]);
    });
    t.Arguments({GL_POLYGON_OFFSET_FACTOR, GL_POLYGON_OFFSET_UNITS}, {0, 0}, {-2, 3},
                [](V v) { glPolygonOffset(v[0], v[1]); });
    // This switch is entered under two groups, and Capabilities adds the enable group as a third.
    t.group = GL_POLYGON_BIT | GL_POLYGON_STIPPLE_BIT;
    t.Capabilities({GL_POLYGON_STIPPLE});

    t.group = GL_HINT_BIT;
    for (const GLenum hint :
         {GL_PERSPECTIVE_CORRECTION_HINT, GL_POINT_SMOOTH_HINT, GL_LINE_SMOOTH_HINT,
          GL_POLYGON_SMOOTH_HINT, GL_FOG_HINT, GL_CLIP_VOLUME_CLIPPING_HINT_EXT})
        t.Named(hint, GL_DONT_CARE, GL_NICEST, glHint);

    t.group = GL_TEXTURE_BIT;
    t.Capabilities({GL_TEXTURE_1D, GL_TEXTURE_2D, GL_SHARED_TEXTURE_PALETTE_EXT});
    t.Capabilities({GL_TEXTURE_GEN_S}, 4);
    t.Object(glTexEnvfv, glGetTexEnvfv, GL_TEXTURE_ENV, GL_TEXTURE_ENV_MODE, {GL_MODULATE},
             {GL_BLEND});
    t.Object(glTexEnvfv, glGetTexEnvfv, GL_TEXTURE_ENV, GL_TEXTURE_ENV_COLOR, CLEAR, TINT);
    for (GLenum coord = GL_S; coord <= GL_Q; ++coord) {
        // S starts as {1, 0, 0, 0}, T as {0, 1, 0, 0}, and R and Q as zeros.
        const Values plane = {double(coord == GL_S), double(coord == GL_T), 0, 0};
        t.Object(glTexGenfv, glGetTexGenfv, coord, GL_TEXTURE_GEN_MODE, {GL_EYE_LINEAR},
                 {GL_OBJECT_LINEAR});
        t.Object(glTexGenfv, glGetTexGenfv, coord, GL_OBJECT_PLANE, plane, TINT);
        t.Object(glTexGenfv, glGetTexGenfv, coord, GL_EYE_PLANE, plane, ONES);
    }
    for (const GLenum target : {GL_TEXTURE_1D, GL_TEXTURE_2D}) {
        const auto add = [&](GLenum pname, Values initial, Values other) {
            t.Object(glTexParameterfv, glGetTexParameterfv, target, pname, initial, other);
        };
        add(GL_TEXTURE_MIN_FILTER, {GL_NEAREST_MIPMAP_LINEAR}, {GL_LINEAR});
        add(GL_TEXTURE_MAG_FILTER, {GL_LINEAR}, {GL_NEAREST});
        add(GL_TEXTURE_WRAP_S, {GL_REPEAT}, {GL_CLAMP});
        add(GL_TEXTURE_WRAP_T, {GL_REPEAT}, {GL_CLAMP});
        add(GL_TEXTURE_BORDER_COLOR, CLEAR, TINT);
        add(GL_TEXTURE_PRIORITY, {1}, {0.5});
    }
}

void AddFragmentState(Table& t) {
    t.group = GL_SCISSOR_BIT;
    t.Capabilities({GL_SCISSOR_TEST});
    // The scissor box is not cut to the window, so a width of 7000 reads back whole. A viewport
    // would be clamped to the implementation's limit.
    t.State(GL_SCISSOR_BOX, {0, 0, 48, 32}, {-5, 6, 7000, 8},
            [](V v) { glScissor(v[0], v[1], v[2], v[3]); });

    t.group = GL_STENCIL_BUFFER_BIT;
    t.Capabilities({GL_STENCIL_TEST});
    // GL clamps the reference to what the stencil buffer can hold, so 200 needs all eight bits.
    t.Arguments({GL_STENCIL_FUNC, GL_STENCIL_REF, GL_STENCIL_VALUE_MASK}, {GL_ALWAYS, 0, 255},
                {GL_LESS, 200, 15}, [](V v) { glStencilFunc(v[0], v[1], v[2]); });
    t.Arguments({GL_STENCIL_FAIL, GL_STENCIL_PASS_DEPTH_FAIL, GL_STENCIL_PASS_DEPTH_PASS},
                {GL_KEEP, GL_KEEP, GL_KEEP}, {GL_INCR_WRAP_EXT, GL_INVERT, GL_DECR},
                [](V v) { glStencilOp(v[0], v[1], v[2]); });
    t.State(GL_STENCIL_WRITEMASK, 255, 60, glStencilMask);
    t.State(GL_STENCIL_CLEAR_VALUE, 0, 130, glClearStencil);

    t.group = GL_DEPTH_BUFFER_BIT;
    t.Capabilities({GL_DEPTH_TEST});
    t.State(GL_DEPTH_FUNC, GL_LESS, GL_GEQUAL, glDepthFunc);
    t.State(GL_DEPTH_WRITEMASK, 1, 0, glDepthMask);
    t.State(GL_DEPTH_CLEAR_VALUE, 1, 0.25, glClearDepth);

    t.group = GL_ACCUM_BUFFER_BIT;
    t.State(GL_ACCUM_CLEAR_VALUE, CLEAR, {-1, 0.5, 1, -0.25},
            [](V v) { glClearAccum(v[0], v[1], v[2], v[3]); });

    t.group = GL_COLOR_BUFFER_BIT;
    t.Capabilities({GL_ALPHA_TEST, GL_BLEND, GL_DITHER, GL_INDEX_LOGIC_OP, GL_COLOR_LOGIC_OP,
                    GL_INDEX_TEST_SGI});
    t.Arguments({GL_ALPHA_TEST_FUNC, GL_ALPHA_TEST_REF}, {GL_ALWAYS, 0}, {GL_NEVER, 0.5},
                [](V v) { glAlphaFunc(v[0], v[1]); });
    t.Arguments({GL_INDEX_TEST_FUNC_SGI, GL_INDEX_TEST_REF_SGI}, {GL_ALWAYS, 0}, {GL_EQUAL, 17},
                [](V v) { glIndexFuncSGI(v[0], v[1]); });
    // The factors are set one at a time, so each has to be legal beside either value of the other.
    t.Arguments({GL_BLEND_SRC, GL_BLEND_DST}, {GL_ONE, GL_ZERO},
                {GL_SRC_ALPHA_SATURATE, GL_SRC_COLOR}, [](V v) { glBlendFunc(v[0], v[1]); });
    t.State(GL_LOGIC_OP_MODE, GL_COPY, GL_SET, glLogicOp);
    // GL_BACK is the initial buffer of a double-buffered context only; the same goes for
    // GL_READ_BUFFER below.
    t.State(GL_DRAW_BUFFER, GL_BACK, GL_LEFT, glDrawBuffer);
    t.State(GL_INDEX_WRITEMASK, 255, 9, glIndexMask);
    t.State(GL_INDEX_CLEAR_VALUE, 0, 3.25, glClearIndex);
    t.State(GL_COLOR_WRITEMASK, ONES, {0, 1, 1, 0},
            [](V v) { glColorMask(v[0], v[1], v[2], v[3]); });
    t.State(GL_COLOR_CLEAR_VALUE, CLEAR, TINT, [](V v) { glClearColor(v[0], v[1], v[2], v[3]); });

    t.group = GL_PIXEL_MODE_BIT;
    t.State(GL_READ_BUFFER, GL_BACK, GL_FRONT, glReadBuffer);
    t.Arguments({GL_ZOOM_X, GL_ZOOM_Y}, {1, 1}, {-2, 0.5}, [](V v) { glPixelZoom(v[0], v[1]); });
    for (const GLenum name :
         {GL_RED_SCALE, GL_GREEN_SCALE, GL_BLUE_SCALE, GL_ALPHA_SCALE, GL_DEPTH_SCALE})
        t.Named(name, 1, -0.5, glPixelTransferf);
    for (const GLenum name :
         {GL_RED_BIAS, GL_GREEN_BIAS, GL_BLUE_BIAS, GL_ALPHA_BIAS, GL_DEPTH_BIAS, GL_INDEX_SHIFT,
          GL_INDEX_OFFSET, GL_MAP_COLOR, GL_MAP_STENCIL})
        t.Named(name, 0, 1, glPixelTransferi);
}

void AddClientState(Table& t) {
    // A server group left over from the function before would wrongly mark the client state.
    t.group = 0;
    t.clientGroup = GL_CLIENT_PIXEL_STORE_BIT;
    // The six enums of each family are consecutive, with the alignment last. That one starts at 4
    // and takes only 1, 2, 4 or 8, so it cannot share the loop's 0 and 1.
    for (const GLenum first : {GL_PACK_SWAP_BYTES, GL_UNPACK_SWAP_BYTES}) {
        for (GLenum i = 0; i < 5; ++i) t.Named(first + i, 0, 1, glPixelStorei);
        t.Named(first + 5, 4, 8, glPixelStorei);
    }

    t.clientGroup = GL_CLIENT_VERTEX_ARRAY_BIT;
    t.Capabilities({GL_VERTEX_ARRAY}, 6);
    // The pointer comes last, after the values of `names`.
    const auto array = [&](GLenum pointerName, std::vector<GLenum> names, Values initial,
                           Values other, auto command) {
        initial.push_back(0);
        // The enum serves as a made-up address, different for each array. It is only stored and
        // read back, so nothing may draw from these arrays while it is set.
        other.push_back(pointerName);
        t.Add(
            "array", initial, other,
            [=](V v) { command(v, reinterpret_cast<void*>(uintptr_t(v.back()))); },
            [=] {
                // The setter and getter hold copies of `names` and `command`, since they run after
                // this function has returned.
                Values values;
                for (const GLenum name : names) values.push_back(Get(name).at(0));
                // Starts as an address that is not null, so a query that writes nothing cannot
                // pass for the initial null pointer.
                void* pointer = &values;
                glGetPointerv(pointerName, &pointer);
                values.push_back(reinterpret_cast<uintptr_t>(pointer));
                return values;
            });
    };
    // Type, stride and count differ from array to array in the second values, so state that lands
    // in the wrong array shows.
    array(GL_VERTEX_ARRAY_POINTER,
          {GL_VERTEX_ARRAY_SIZE, GL_VERTEX_ARRAY_TYPE, GL_VERTEX_ARRAY_STRIDE,
           GL_VERTEX_ARRAY_COUNT_EXT},
          {4, GL_FLOAT, 0, 0}, {2, GL_SHORT, 8, 5},
          [](V v, void* p) { glVertexPointerEXT(v[0], v[1], v[2], v[3], p); });
    array(
        GL_COLOR_ARRAY_POINTER,
        {GL_COLOR_ARRAY_SIZE, GL_COLOR_ARRAY_TYPE, GL_COLOR_ARRAY_STRIDE, GL_COLOR_ARRAY_COUNT_EXT},
        {4, GL_FLOAT, 0, 0}, {3, GL_BYTE, 12, 6},
        [](V v, void* p) { glColorPointerEXT(v[0], v[1], v[2], v[3], p); });
    array(GL_TEXTURE_COORD_ARRAY_POINTER,
          {GL_TEXTURE_COORD_ARRAY_SIZE, GL_TEXTURE_COORD_ARRAY_TYPE, GL_TEXTURE_COORD_ARRAY_STRIDE,
           GL_TEXTURE_COORD_ARRAY_COUNT_EXT},
          {4, GL_FLOAT, 0, 0}, {1, GL_INT, 16, 7},
          [](V v, void* p) { glTexCoordPointerEXT(v[0], v[1], v[2], v[3], p); });
    array(GL_NORMAL_ARRAY_POINTER,
          {GL_NORMAL_ARRAY_TYPE, GL_NORMAL_ARRAY_STRIDE, GL_NORMAL_ARRAY_COUNT_EXT},
          {GL_FLOAT, 0, 0}, {GL_DOUBLE, 32, 8},
          [](V v, void* p) { glNormalPointerEXT(v[0], v[1], v[2], p); });
    array(GL_INDEX_ARRAY_POINTER,
          {GL_INDEX_ARRAY_TYPE, GL_INDEX_ARRAY_STRIDE, GL_INDEX_ARRAY_COUNT_EXT}, {GL_FLOAT, 0, 0},
          {GL_UNSIGNED_BYTE, 3, 9}, [](V v, void* p) { glIndexPointerEXT(v[0], v[1], v[2], p); });
    array(GL_EDGE_FLAG_ARRAY_POINTER, {GL_EDGE_FLAG_ARRAY_STRIDE, GL_EDGE_FLAG_ARRAY_COUNT_EXT},
          {0, 0}, {2, 10},
          [](V v, void* p) { glEdgeFlagPointerEXT(v[0], v[1], static_cast<GLboolean*>(p)); });
}

}  // namespace

const std::vector<Setting>& AllSettings() {
    // Built on the first call and shared from then on, so references to its entries stay valid and
    // the order never changes.
    static const std::vector<Setting> settings = [] {
        Table table;
        AddVertexState(table);
        AddLightingState(table);
        AddRasterizationState(table);
        AddFragmentState(table);
        AddClientState(table);
        return table.settings;
    }();
    return settings;
}

// Needs a current context. Two snapshots can be compared element by element, as both follow the
// order of AllSettings.
std::vector<Values> Snapshot() {
    std::vector<Values> values;
    for (const Setting& setting : AllSettings()) values.push_back(setting.get());
    return values;
}

// glGetDoublev converts integers, enums and booleans as well, so one type serves all settings;
// enums survive exactly.
Values Get(GLenum pname) {
    return Written<double>([=](double* out) { glGetDoublev(pname, out); });
}

// Lists of different length are never near. The tolerance absorbs the trip through float, where
// 0.2 comes back off by about 3e-9; being absolute, it suits small values and whole numbers.
bool Near(const Values& left, const Values& right) {
    return std::ranges::equal(left, right,
                              [](double a, double b) { return std::abs(a - b) < 1e-5; });
}

}  // namespace test
