// GL defines the array commands as calls of glArrayElement, those as the immediate commands, and a
// list replays what it compiled. So every road by which the same vertices arrive must give the
// same fragments, whatever x87 control word the program keeps: a second pass over them under
// GL_EQUAL (a depth pre-pass, multipass lighting, decals) meets every pixel of the first.
//
// The immediate roads may also mix the vertex forms in one batch (glVertex2, 3 and 4 with w = 1,
// scalars and v forms), and the cull-vertex test may remove vertices. Still left out: colour-index
// mode, more than one light, spot lights and attenuation, the other texture generation modes,
// texture matrices and environments, stipples and antialiasing, more than one clip plane, the
// GL_FASTEST clip hint, index types other than GL_UNSIGNED_INT, strides other than the elements'
// own, glInterleavedArrays, evaluators, glRect, selection, and the raster position.
#include <gtest/gtest.h>

#include <algorithm>
#include <bit>
#include <cmath>
#include <cstring>
#include <iomanip>
#include <random>
#include <sstream>
#include <string>
#include <vector>

#include "support/float_mode.h"
#include "support/gl_window.h"

namespace test {
namespace {

constexpr int FIRST = 2;  // elements before it are not drawn
constexpr int SCENES = 100;

enum Road {
    ARRAYS,  // the one that the others are measured against
    VECTORS,
    SCALARS,
    MATERIAL,  // the vectors with a glMaterial that changes nothing before each vertex
    ARRAY_ELEMENT,
    ELEMENTS,
    LOCKED,
    LIST_FIRST,
    LIST_REPLAY,
    ROADS
};
constexpr const char* ROAD_NAMES[ROADS] = {
    "glDrawArrays",    "glVertex*v",     "glVertex* scalars", "glMaterial inside glBegin",
    "glArrayElement",  "glDrawElements", "locked range",      "list, first call",
    "list, its replay"};

// The state that a second pass may change without changing its fragments.
enum Variation {
    SAME_STATE,
    LIGHTING_TOGGLED,
    COLOR_MATERIAL_TOGGLED,
    TEXTURE_OFF,
    FOG_OFF,
    FLAT_SHADING,
    VARIATIONS
};
constexpr const char* VARIATION_NAMES[VARIATIONS] = {
    "",          ", lighting toggled", ", colour material toggled", ", texture off",
    ", fog off", ", flat shading"};

// Besides, the fragment operations that a second pass may change, on either rasterizer: they decide
// what becomes of a fragment, never which fragments there are. Logic operations, colour masks and
// stencil operations are changed only where the scene is drawn in software already, as the chip
// has none of them.
enum FragmentChange {
    SAME_OPERATIONS,
    ALPHA_TEST_PASSING,
    DITHER_TOGGLED,
    SCISSOR_WHOLE,
    LOGIC_OP_CLEAR,
    COLOR_MASK_RGB,
    STENCIL_INCREMENTED,
    FRAGMENT_CHANGES
};
constexpr const char* FRAGMENT_CHANGE_NAMES[FRAGMENT_CHANGES] = {"",
                                                                 ", passing alpha test",
                                                                 ", dither toggled",
                                                                 ", scissor round the window",
                                                                 ", logic operation GL_CLEAR",
                                                                 ", colour mask without alpha",
                                                                 ", stencil incremented"};

struct SecondPass {
    Variation state;
    FragmentChange fragments;
};

// Each attribute in the type it is handed over in, one element after another.
struct Attribute {
    GLenum type = 0;  // 0 when the array is not used
    int size = 0;
    std::vector<uint8_t> bytes;

    int Stride() const {
        const int width = type == GL_DOUBLE                               ? 8
                          : type == GL_SHORT || type == GL_UNSIGNED_SHORT ? 2
                          : type == GL_BYTE || type == GL_UNSIGNED_BYTE   ? 1
                                                                          : 4;
        return width * size;
    }
    const void* At(int i) const { return bytes.data() + i * Stride(); }
    template <class T>
    void Append(T value) {
        const auto* from = reinterpret_cast<const uint8_t*>(&value);
        bytes.insert(bytes.end(), from, from + sizeof(T));
    }
    void AppendAs(double value) {
        switch (type) {
            case GL_BYTE: return Append(GLbyte(value));
            case GL_UNSIGNED_BYTE: return Append(GLubyte(value));
            case GL_SHORT: return Append(GLshort(value));
            case GL_UNSIGNED_SHORT: return Append(GLushort(value));
            case GL_INT: return Append(GLint(value));
            case GL_UNSIGNED_INT: return Append(GLuint(value));
            case GL_FLOAT: return Append(GLfloat(value));
            default: return Append(GLdouble(value));
        }
    }
};

// How the immediate roads give one vertex, where a scene mixes the forms: by 2, 3 or 4
// coordinates (the missing ones are z = 0 and w = 1 in the arrays), and by the v form or not.
struct VertexForm {
    int size;
    bool vector;
};

struct Scene {
    unsigned seed;
    int size;  // of the window, in pixels a side
    std::string description;
    GLenum mode;
    int count;
    Attribute position, color, normal, texCoord;
    std::vector<GLboolean> edges;
    std::vector<GLuint> indices;
    std::vector<VertexForm> forms;  // empty where every vertex takes the arrays' form
    bool cullVertex;
    GLenum cullName;
    GLfloat cullEye[4];
    bool perspective, lighting, localLight, twoSided, normalize, texture, fog, clipPlane, cull;
    bool software, flat, pointsLarge, linesWide, colorMaterial, offset, viewport, texGen;
    GLenum frontMode, backMode, cullFace, fogMode;
    float angle, axis[3], clipEquation[4], offsetUnits;
};

class SceneMaker {
public:
    // Int colours and normals only where `ints` allows them; mixed vertex forms and the
    // cull-vertex test only where `formsAndCulling` does.
    SceneMaker(unsigned seed, int size, bool ints, bool formsAndCulling)
        : random_(seed),
          wide_(~seed),
          forms_(seed ^ FORMS_STREAM),
          ints_(ints),
          formsAndCulling_(formsAndCulling),
          lastX_(size / 2),
          lastY_(size / 2) {}

    Scene Make(unsigned seed, int size) {
        Scene s{};
        s.seed = seed;
        s.size = size;
        s.mode = OneOf({GL_POINTS, GL_LINES, GL_LINE_LOOP, GL_LINE_STRIP, GL_TRIANGLES,
                        GL_TRIANGLE_STRIP, GL_TRIANGLE_FAN, GL_QUADS, GL_QUAD_STRIP, GL_POLYGON});
        s.count = 4 + Below(s.mode == GL_POLYGON ? 6 : 24);
        s.perspective = Below(4) != 0;
        const bool diagonal = !s.perspective && Below(2);  // lines of exactly 45 degrees
        s.position.size = OneOf({2, 3, 3, 4});
        s.position.type = OneOf({GL_SHORT, GL_INT, GL_FLOAT, GL_FLOAT, GL_DOUBLE});
        s.color.type = OneOf({0, GL_UNSIGNED_BYTE, GL_FLOAT, GL_SHORT, GL_UNSIGNED_SHORT});
        s.color.size = OneOf({3, 4});
        s.lighting = Below(2);
        s.normal.type = s.lighting ? OneOf({0, GL_BYTE, GL_FLOAT}) : 0;
        s.normal.size = 3;
        // Int components, from a generator of their own, so that the other scenes stay as they
        // were.
        if (ints_ && s.color.type && wide_() % 4 == 0)
            s.color.type = wide_() % 2 ? GL_INT : GL_UNSIGNED_INT;
        if (ints_ && s.normal.type && wide_() % 3 == 0) s.normal.type = GL_INT;
        s.localLight = Below(3) == 0;
        s.twoSided = Below(4) == 0;
        s.normalize = Below(3) == 0;
        s.texture = Below(2);
        s.texCoord.type = s.texture ? GL_FLOAT : 0;
        s.texCoord.size = 2;
        s.fog = Below(3) == 0;
        s.fogMode = OneOf({GL_LINEAR, GL_EXP});
        s.clipPlane = Below(4) == 0;
        s.cull = Below(3) == 0;
        s.cullFace = OneOf({GL_FRONT, GL_BACK});
        s.frontMode = OneOf({GL_FILL, GL_FILL, GL_LINE, GL_POINT});
        s.backMode = OneOf({GL_FILL, GL_LINE, GL_POINT});
        s.software = Below(4) == 0;
        s.flat = Below(4) == 0;
        s.pointsLarge = Below(4) == 0;
        s.linesWide = Below(4) == 0;
        s.colorMaterial = s.lighting && Below(3) == 0;
        s.offset = Below(4) == 0;
        s.offsetUnits = Between(-8, 8);  // each 1/256 of the depth range
        s.viewport = Below(3) == 0;
        s.texGen = s.texture && Below(4) == 0;
        s.angle = Between(0, 360);
        for (float& a : s.axis) a = Between(-1, 1);
        for (float& e : s.clipEquation) e = Between(-1, 1);
        // Vertex forms and culling, from a generator of their own too.
        const bool mixed = formsAndCulling_ && forms_() % 3 == 0;
        s.cullVertex = formsAndCulling_ && forms_() % 4 == 0;
        s.cullName =
            forms_() % 2 ? GL_CULL_VERTEX_EYE_POSITION_SGI : GL_CULL_VERTEX_OBJECT_POSITION_SGI;
        for (float& e : s.cullEye) e = float(int(forms_() % 801) - 400) / 100;
        s.cullEye[3] = forms_() % 2;  // a point or a direction

        // Integer types count in sixteenths; the modelview scales them back.
        const bool integer = s.position.type == GL_SHORT || s.position.type == GL_INT;
        for (int i = 0; i < FIRST + s.count; i++) {
            const VertexForm form = {int(2 + forms_() % 3), forms_() % 2 != 0};
            if (mixed) s.forms.push_back(form);
            double place[4] = {Between(-2, 2), Between(-2, 2), Between(-2, 2), 1};
            if (!s.perspective) {
                place[0] = Between(-size / 4, size * 5 / 4), place[1] = Between(-4, size + 4);
                if (diagonal && i % 2) {
                    const double step = int(Between(-12, 12));
                    place[0] = lastX_ + step, place[1] = lastY_ + (Below(2) ? step : -step);
                }
                place[2] = Between(-1, 1);
                lastX_ = place[0], lastY_ = place[1];
            }
            if (integer) {
                for (int k = 0; k < 3; k++) place[k] = std::round(place[k] * 16);
            } else if (diagonal) {
                for (int k = 0; k < 2; k++) place[k] = std::round(place[k]) + 0.5;
            }
            if (s.position.size == 4) {
                place[3] = integer ? 1 + Below(2) : Between(0.5, 2);
                if (mixed && form.size < 4) place[3] = 1;
                for (int k = 0; k < 3; k++) place[k] *= place[3];
            }
            if (s.position.size == 2 || (mixed && form.size == 2)) place[2] = 0;
            for (int k = 0; k < s.position.size; k++) s.position.AppendAs(place[k]);
            for (int k = 0; k < s.color.size && s.color.type; k++)
                s.color.AppendAs(s.color.type == GL_FLOAT            ? Between(-0.1, 1.1)
                                 : s.color.type == GL_SHORT          ? Between(-32768, 32767)
                                 : s.color.type == GL_UNSIGNED_SHORT ? Below(65536)
                                 : IsInt(s.color.type)               ? Wide(s.color.type, Below(1))
                                                                     : Below(256));
            for (int k = 0; k < 3 && s.normal.type; k++)
                s.normal.AppendAs(s.normal.type == GL_FLOAT ? Between(-1, 1)
                                  : IsInt(s.normal.type)    ? Wide(GL_INT, Between(-127, 127))
                                                            : Between(-127, 127));
            for (int k = 0; k < 2 && s.texCoord.type; k++) s.texCoord.AppendAs(Between(-1, 2));
            s.edges.push_back(Below(4) != 0);
        }
        for (int i = 0; i < s.count; i++) s.indices.push_back(FIRST + i);

        std::ostringstream text;
        text << "scene " << seed << ": mode " << s.mode << ", " << s.count << " vertices of size "
             << s.position.size << " type 0x" << std::hex << s.position.type << ", colour 0x"
             << s.color.type << std::dec << "/" << s.color.size << ", normal 0x" << std::hex
             << s.normal.type << std::dec << (s.perspective ? ", frustum" : ", ortho")
             << (diagonal ? " 45 degrees" : "") << (s.lighting ? ", lit" : "")
             << (s.lighting && s.localLight ? " local" : "")
             << (s.lighting && s.twoSided ? " two-sided" : "") << (s.normalize ? ", normalize" : "")
             << (s.texture ? ", textured" : "") << (s.fog ? ", fog" : "")
             << (s.clipPlane ? ", clip plane" : "") << (s.cull ? ", culled" : "")
             << ", polygon modes 0x" << std::hex << s.frontMode << "/0x" << s.backMode << std::dec
             << (s.software ? ", software" : "") << (s.flat ? ", flat" : "")
             << (s.pointsLarge ? ", large points" : "") << (s.linesWide ? ", wide lines" : "")
             << (s.colorMaterial ? ", colour material" : "")
             << (s.viewport ? ", inner viewport" : "") << (s.texGen ? ", texgen" : "")
             << (mixed ? ", mixed vertex forms" : "");
        if (s.cullVertex)
            text << ", cull vertex by the "
                 << (s.cullName == GL_CULL_VERTEX_EYE_POSITION_SGI ? "eye" : "object")
                 << (s.cullEye[3] ? " point" : " direction");
        if (s.offset) text << ", offset by " << s.offsetUnits;
        s.description = text.str();
        return s;
    }

    // Without texturing, points and lines go from software to the chip, which draws them otherwise.
    // With the scissor test on, the chip no longer cuts wide points and lines at the viewport, as
    // the README says.
    SecondPass PickSecondPass(const Scene& s) {
        const Variation variation = Variation(Below(VARIATIONS));
        const FragmentChange change = FragmentChange(Below(FRAGMENT_CHANGES));
        const bool wideOnChip = !s.software && s.viewport && (s.pointsLarge || s.linesWide);
        const bool softwareOnly = change >= LOGIC_OP_CLEAR;
        return {variation == TEXTURE_OFF && !s.software ? SAME_STATE : variation,
                (softwareOnly && !s.software) || (change == SCISSOR_WHOLE && wideOnChip)
                    ? SAME_OPERATIONS
                    : change};
    }

private:
    unsigned Below(unsigned limit) { return random_() % limit; }
    static bool IsInt(GLenum type) { return type == GL_INT || type == GL_UNSIGNED_INT; }
    // An int of the type near the middle between two colour levels, where the last bit of its
    // float decides the level; `unused` is the draw that the narrower type would have taken.
    double Wide(GLenum type, double /*unused*/) {
        const double unit = (wide_() % 255 + 0.5) / 255 * UINT32_MAX + int(wide_() % 1025) - 512;
        if (type == GL_UNSIGNED_INT) return std::clamp(std::round(unit), 0.0, double(UINT32_MAX));
        const double c = std::floor((unit - 1) / 2);  // (2c + 1) / (2^32 - 1) near the middle
        return wide_() % 2 ? c : -1 - c;
    }
    double Between(double low, double high) { return low + (high - low) * Below(10007) / 10007; }
    template <class T>
    T OneOf(std::initializer_list<T> values) {
        return values.begin()[Below(values.size())];
    }

    static constexpr unsigned FORMS_STREAM = 0x5A17C0DE;

    std::mt19937 random_, wide_, forms_;
    bool ints_, formsAndCulling_;
    double lastX_, lastY_;
};

// The glVertex commands of one type.
template <class T, auto Vectors2, auto Vectors3, auto Vectors4, auto Two, auto Three, auto Four>
struct VertexCommands {
    static void Call(int size, const void* from, bool vectors) {
        const T* p = static_cast<const T*>(from);
        if (vectors) return (size == 2 ? Vectors2 : size == 3 ? Vectors3 : Vectors4)(p);
        if (size == 2) return Two(p[0], p[1]);
        if (size == 3) return Three(p[0], p[1], p[2]);
        Four(p[0], p[1], p[2], p[3]);
    }
};
using ShortVertex = VertexCommands<GLshort, glVertex2sv, glVertex3sv, glVertex4sv, glVertex2s,
                                   glVertex3s, glVertex4s>;
using IntVertex = VertexCommands<GLint, glVertex2iv, glVertex3iv, glVertex4iv, glVertex2i,
                                 glVertex3i, glVertex4i>;
using FloatVertex = VertexCommands<GLfloat, glVertex2fv, glVertex3fv, glVertex4fv, glVertex2f,
                                   glVertex3f, glVertex4f>;
using DoubleVertex = VertexCommands<GLdouble, glVertex2dv, glVertex3dv, glVertex4dv, glVertex2d,
                                    glVertex3d, glVertex4d>;

// The glColor commands of one type.
template <class T, auto Vectors3, auto Vectors4, auto Three, auto Four>
struct ColorCommands {
    static void Call(int size, const void* from, bool vectors) {
        const T* c = static_cast<const T*>(from);
        if (vectors) return (size == 3 ? Vectors3 : Vectors4)(c);
        size == 3 ? Three(c[0], c[1], c[2]) : Four(c[0], c[1], c[2], c[3]);
    }
};
using ByteColor = ColorCommands<GLubyte, glColor3ubv, glColor4ubv, glColor3ub, glColor4ub>;
using ShortColor = ColorCommands<GLshort, glColor3sv, glColor4sv, glColor3s, glColor4s>;
using UnsignedShortColor =
    ColorCommands<GLushort, glColor3usv, glColor4usv, glColor3us, glColor4us>;
using IntColor = ColorCommands<GLint, glColor3iv, glColor4iv, glColor3i, glColor4i>;
using UnsignedIntColor = ColorCommands<GLuint, glColor3uiv, glColor4uiv, glColor3ui, glColor4ui>;
using FloatColor = ColorCommands<GLfloat, glColor3fv, glColor4fv, glColor3f, glColor4f>;

void Color(const Attribute& color, int i, bool vectors) {
    const auto call = color.type == GL_UNSIGNED_BYTE    ? ByteColor::Call
                      : color.type == GL_SHORT          ? ShortColor::Call
                      : color.type == GL_UNSIGNED_SHORT ? UnsignedShortColor::Call
                      : color.type == GL_INT            ? IntColor::Call
                      : color.type == GL_UNSIGNED_INT   ? UnsignedIntColor::Call
                                                        : FloatColor::Call;
    call(color.size, color.At(i), vectors);
}

void Normal(const Attribute& normal, int i, bool vectors) {
    if (normal.type == GL_BYTE) {
        const auto* n = static_cast<const GLbyte*>(normal.At(i));
        return vectors ? glNormal3bv(n) : glNormal3b(n[0], n[1], n[2]);
    }
    if (normal.type == GL_INT) {
        const auto* n = static_cast<const GLint*>(normal.At(i));
        return vectors ? glNormal3iv(n) : glNormal3i(n[0], n[1], n[2]);
    }
    const auto* n = static_cast<const GLfloat*>(normal.At(i));
    vectors ? glNormal3fv(n) : glNormal3f(n[0], n[1], n[2]);
}

constexpr GLfloat EMISSION[] = {0.1f, 0.05f, 0.2f, 1};

// The vertex's components in their type, with z = 0 and w = 1 where the arrays have none.
std::vector<uint8_t> PaddedPosition(const Scene& s, int i) {
    Attribute padded{s.position.type, 4, {}};
    const auto* from = static_cast<const uint8_t*>(s.position.At(i));
    padded.bytes.assign(from, from + s.position.Stride());
    if (s.position.size < 3) padded.AppendAs(0);
    if (s.position.size < 4) padded.AppendAs(1);
    return padded.bytes;
}

void Position(const Scene& s, int i, bool vectors) {
    const auto call = s.position.type == GL_SHORT   ? ShortVertex::Call
                      : s.position.type == GL_INT   ? IntVertex::Call
                      : s.position.type == GL_FLOAT ? FloatVertex::Call
                                                    : DoubleVertex::Call;
    if (s.forms.empty()) return call(s.position.size, s.position.At(i), vectors);
    const VertexForm form = s.forms[i];
    call(form.size, PaddedPosition(s, i).data(), vectors && form.vector);
}

void DrawImmediate(const Scene& s, Road road) {
    const bool vectors = road != SCALARS;
    glBegin(s.mode);
    for (int i = FIRST; i < FIRST + s.count; i++) {
        if (s.color.type) Color(s.color, i, vectors);
        if (s.normal.type) Normal(s.normal, i, vectors);
        if (s.texCoord.type) {
            const auto* t = static_cast<const GLfloat*>(s.texCoord.At(i));
            vectors ? glTexCoord2fv(t) : glTexCoord2f(t[0], t[1]);
        }
        vectors ? glEdgeFlagv(&s.edges[i]) : glEdgeFlag(s.edges[i]);
        if (road == MATERIAL) glMaterialfv(GL_FRONT_AND_BACK, GL_EMISSION, EMISSION);
        Position(s, i, vectors);
    }
    glEnd();
}

void BindArrays(const Scene& s) {
    glVertexPointer(s.position.size, s.position.type, 0, s.position.bytes.data());
    glEnableClientState(GL_VERTEX_ARRAY);
    glEdgeFlagPointer(0, s.edges.data());
    glEnableClientState(GL_EDGE_FLAG_ARRAY);
    if (s.color.type) {
        glColorPointer(s.color.size, s.color.type, 0, s.color.bytes.data());
        glEnableClientState(GL_COLOR_ARRAY);
    }
    if (s.normal.type) {
        glNormalPointer(s.normal.type, 0, s.normal.bytes.data());
        glEnableClientState(GL_NORMAL_ARRAY);
    }
    if (s.texCoord.type) {
        glTexCoordPointer(2, s.texCoord.type, 0, s.texCoord.bytes.data());
        glEnableClientState(GL_TEXTURE_COORD_ARRAY);
    }
}

void UnbindArrays() {
    for (GLenum array : {GL_VERTEX_ARRAY, GL_EDGE_FLAG_ARRAY, GL_COLOR_ARRAY, GL_NORMAL_ARRAY,
                         GL_TEXTURE_COORD_ARRAY})
        glDisableClientState(array);
}

constexpr GLuint LIST = 7;

// Draws the scene once by `road`. A list is compiled for its first call and kept for its replay.
void Draw(const Scene& s, Road road) {
    switch (road) {
        case VECTORS:
        case SCALARS:
        case MATERIAL: return DrawImmediate(s, road);
        case LIST_FIRST:
            glNewList(LIST, GL_COMPILE);
            DrawImmediate(s, VECTORS);
            glEndList();
            [[fallthrough]];
        case LIST_REPLAY: return glCallList(LIST);
        default: break;
    }
    BindArrays(s);
    if (road == ARRAYS) glDrawArrays(s.mode, FIRST, s.count);
    if (road == ARRAY_ELEMENT) {
        glBegin(s.mode);
        for (int i = FIRST; i < FIRST + s.count; i++) glArrayElement(i);
        glEnd();
    }
    if (road == LOCKED) glLockArraysEXT(0, FIRST + s.count);
    if (road == ELEMENTS || road == LOCKED)
        glDrawElements(s.mode, s.count, GL_UNSIGNED_INT, s.indices.data());
    if (road == LOCKED) glUnlockArraysEXT();
    UnbindArrays();
}

void SetState(const Scene& s) {
    // An odd size, so that the viewport's last column and row lie inside the window.
    if (s.viewport) glViewport(3, 2, s.size - 7, s.size - 5);
    glMatrixMode(GL_PROJECTION);
    glLoadIdentity();
    if (s.perspective)
        glFrustum(-0.5, 0.5, -0.5, 0.5, 1, 8);
    else
        glOrtho(0, s.size, 0, s.size, -1, 1);
    glMatrixMode(GL_MODELVIEW);
    glLoadIdentity();
    const bool integer = s.position.type == GL_SHORT || s.position.type == GL_INT;
    if (s.perspective) {
        glTranslatef(0, 0, -4);
        glRotatef(s.angle, s.axis[0], s.axis[1], s.axis[2]);
    }
    if (integer) glScalef(1.0f / 16, 1.0f / 16, 1.0f / 16);
    if (s.clipPlane) {
        const GLdouble equation[4] = {s.clipEquation[0], s.clipEquation[1], s.clipEquation[2],
                                      s.clipEquation[3] * (s.perspective ? 1 : s.size / 2)};
        glClipPlane(GL_CLIP_PLANE0, equation);
        glEnable(GL_CLIP_PLANE0);
    }
    glDepthRange(0.0625, 0.9375);  // no fragment at the cleared depth, whatever its offset
    glEnable(GL_DEPTH_TEST);
    glDepthFunc(GL_LESS);
    glShadeModel(s.flat ? GL_FLAT : GL_SMOOTH);
    glPolygonMode(GL_FRONT, s.frontMode);
    glPolygonMode(GL_BACK, s.backMode);
    if (s.cull) glEnable(GL_CULL_FACE);
    glCullFace(s.cullFace);
    glPointSize(s.pointsLarge ? 3 : 1);
    glLineWidth(s.linesWide ? 2 : 1);
    if (s.software) {  // the chip has no stencil test
        glEnable(GL_STENCIL_TEST);
        glStencilFunc(GL_ALWAYS, 0, 0);
    }
    glColor4f(0.8f, 0.6f, 0.3f, 1);
    glNormal3f(0.3f, 0.4f, 0.866f);
    glTexCoord2f(0.3f, 0.7f);
    if (s.lighting) {
        glEnable(GL_LIGHTING);
        glEnable(GL_LIGHT0);
        const GLfloat place[] = {0.4f, 0.5f, s.perspective ? 1.0f : 0.7f, s.localLight ? 1.0f : 0};
        glLightfv(GL_LIGHT0, GL_POSITION, place);
        glLightModeli(GL_LIGHT_MODEL_TWO_SIDE, s.twoSided);
        const GLfloat specular[] = {0.7f, 0.7f, 0.7f, 1};
        glMaterialfv(GL_FRONT_AND_BACK, GL_SPECULAR, specular);
        glMaterialf(GL_FRONT_AND_BACK, GL_SHININESS, 20);
        glMaterialfv(GL_FRONT_AND_BACK, GL_EMISSION, EMISSION);
    }
    if (s.colorMaterial) glEnable(GL_COLOR_MATERIAL);
    if (s.cullVertex) {
        GLfloat eye[4];
        std::copy(std::begin(s.cullEye), std::end(s.cullEye), eye);
        glCullParameterfvSGI(s.cullName, eye);
        glEnable(GL_CULL_VERTEX_SGI);
    }
    if (s.normalize) glEnable(GL_NORMALIZE);
    if (s.offset) {
        for (GLenum mode :
             {GL_POLYGON_OFFSET_FILL, GL_POLYGON_OFFSET_LINE, GL_POLYGON_OFFSET_POINT})
            glEnable(mode);
        glPolygonOffset(0.5f, s.offsetUnits);
    }
    if (s.texture) {
        constexpr int TEXELS = 4;
        Image texture(TEXELS, TEXELS, WHITE);
        for (int y = 0; y < TEXELS; y++)
            for (int x = 0; x < TEXELS; x++)
                if ((x + y) % 2) texture.At(x, y) = {40, 160, 90};
        glTexImage2D(GL_TEXTURE_2D, 0, GL_RGB, TEXELS, TEXELS, 0, GL_RGBA, GL_UNSIGNED_BYTE,
                     texture.Data());
        glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_MIN_FILTER, GL_NEAREST);
        glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_MAG_FILTER, s.flat ? GL_NEAREST : GL_LINEAR);
        glEnable(GL_TEXTURE_2D);
    }
    if (s.texGen) {
        const GLfloat plane[] = {0.3f, -0.2f, 0.1f, 0.5f};
        glTexGeni(GL_S, GL_TEXTURE_GEN_MODE, GL_EYE_LINEAR);
        glTexGenfv(GL_S, GL_EYE_PLANE, plane);
        glEnable(GL_TEXTURE_GEN_S);
    }
    if (s.fog) {
        glEnable(GL_FOG);
        glFogi(GL_FOG_MODE, s.fogMode);
        glFogf(GL_FOG_START, 2);
        glFogf(GL_FOG_END, 7);
        glFogf(GL_FOG_DENSITY, 0.3f);
        const GLfloat color[] = {0.2f, 0.3f, 0.9f, 1};
        glFogfv(GL_FOG_COLOR, color);
    }
}

void Vary(SecondPass pass, const Scene& s) {
    const Variation variation = pass.state;
    if (variation == LIGHTING_TOGGLED) (s.lighting ? glDisable : glEnable)(GL_LIGHTING);
    if (variation == COLOR_MATERIAL_TOGGLED)
        (s.colorMaterial ? glDisable : glEnable)(GL_COLOR_MATERIAL);
    if (variation == TEXTURE_OFF) glDisable(GL_TEXTURE_2D);
    if (variation == FOG_OFF) glDisable(GL_FOG);
    if (variation == FLAT_SHADING) glShadeModel(GL_FLAT);
    switch (pass.fragments) {
        case ALPHA_TEST_PASSING:
            glEnable(GL_ALPHA_TEST);
            glAlphaFunc(GL_GEQUAL, 0);
            break;
        case DITHER_TOGGLED: (glIsEnabled(GL_DITHER) ? glDisable : glEnable)(GL_DITHER); break;
        case SCISSOR_WHOLE:
            glEnable(GL_SCISSOR_TEST);
            glScissor(0, 0, s.size, s.size);
            break;
        case LOGIC_OP_CLEAR:  // black, as the blending would give
            glEnable(GL_COLOR_LOGIC_OP);
            glLogicOp(GL_CLEAR);
            break;
        case COLOR_MASK_RGB: glColorMask(GL_TRUE, GL_TRUE, GL_TRUE, GL_FALSE); break;
        case STENCIL_INCREMENTED: glStencilOp(GL_INCR, GL_INCR, GL_INCR); break;
        default: break;
    }
}

std::vector<GLfloat> Feedback(const Scene& s, Road road, uint16_t word) {
    std::vector<GLfloat> buffer(1 << 14);
    glFeedbackBuffer(buffer.size(), GL_4D_COLOR_TEXTURE, buffer.data());
    glRenderMode(GL_FEEDBACK);
    GLint values = 0;
    EXPECT_TRUE(RunsUnder(word, [&] {
        Draw(s, road);
        values = glRenderMode(GL_RENDER);
    }));
    buffer.resize(values < 0 ? 0 : values);
    return buffer;
}

struct Differences {
    int colors = 0, depths = 0, largestColor = 0;
    int missed = 0, extra = 0;  // of the second pass under GL_EQUAL
    bool feedback = false;
    int first = -1;  // the first pixel whose colour or depth differs
    Rgba expectedColor, color;
    uint32_t expectedDepth = 0, depth = 0;

    int feedbackValues = 0, feedbackAt = -1;  // how many, and the first that differs
    float feedbackValue = 0, expectedFeedbackValue = 0;

    bool Any() const { return colors || depths || missed || extra || feedback; }

    void CompareFeedback(const std::vector<GLfloat>& got, const std::vector<GLfloat>& expected) {
        feedbackValues = got.size();
        feedback = got.size() != expected.size();
        for (size_t i = 0; i < got.size() && i < expected.size() && !feedback; i++) {
            if (std::bit_cast<uint32_t>(got[i]) == std::bit_cast<uint32_t>(expected[i])) continue;
            feedback = true;
            feedbackAt = i, feedbackValue = got[i], expectedFeedbackValue = expected[i];
        }
    }

    void CountBuffers(const Buffers& got, const Buffers& expected) {
        colors = CountDifferences(got.color, expected.color);
        largestColor = MaxDifference(got.color, expected.color);
        for (size_t i = 0; i < got.depth.size(); i++) {
            const bool other = got.color.Pixels()[i] != expected.color.Pixels()[i];
            depths += got.depth[i] != expected.depth[i];
            if (first >= 0 || !(other || got.depth[i] != expected.depth[i])) continue;
            first = int(i);
            expectedColor = expected.color.Pixels()[i], color = got.color.Pixels()[i];
            expectedDepth = expected.depth[i], depth = got.depth[i];
        }
    }
};

std::ostream& operator<<(std::ostream& out, const Differences& d) {
    out << d.colors << " colours (up to " << d.largestColor << " levels), " << d.depths
        << " depths, " << d.missed << " pixels missed and " << d.extra
        << " drawn anew under GL_EQUAL";
    if (d.feedback)
        out << ", other feedback: " << d.feedbackValues << " values, the first other one at "
            << d.feedbackAt << ": " << std::setprecision(9) << d.feedbackValue << " for "
            << d.expectedFeedbackValue;
    if (d.first >= 0)
        out << "; first at pixel " << d.first << ": colour " << d.color << " for "
            << d.expectedColor << ", depth 0x" << std::hex << d.depth << " for 0x"
            << d.expectedDepth << std::dec;
    return out;
}

class SameRoads : public testing::TestWithParam<uint16_t> {
protected:
    SameRoads() { glGetError(); }

    // The buffers after the scene is drawn by `road` alone under `word`.
    Buffers DrawAlone(const Scene& s, Road road, uint16_t word) {
        glClear(GL_COLOR_BUFFER_BIT | GL_DEPTH_BUFFER_BIT);
        EXPECT_TRUE(RunsUnder(word, [&] { Draw(s, road); }));
        return ReadBuffers(s.size);
    }

    // The scene by glDrawArrays under the usual word, and over it by `road` under the word of the
    // test, under GL_EQUAL, blending to black.
    void CountMisses(const Scene& s, Road road, SecondPass pass, const Buffers& first,
                     Differences& d) {
        glClear(GL_COLOR_BUFFER_BIT | GL_DEPTH_BUFFER_BIT);
        EXPECT_TRUE(RunsUnder(USUAL_WORD, [&] { Draw(s, ARRAYS); }));
        {
            const EqualDepthPass equal;
            Vary(pass, s);
            EXPECT_TRUE(RunsUnder(GetParam(), [&] { Draw(s, road); }));
        }
        const Image second = Image::ReadPixels(0, 0, s.size, s.size);
        for (int i = 0; i < s.size * s.size; i++) {
            const bool drawn = first.depth[i] != CLEARED_DEPTH;
            const bool met = second.Pixels()[i] != WHITE;
            d.missed += drawn && !met;
            d.extra += !drawn && met;
        }
    }

    void Compare(const Scene& s, SecondPass pass) {
        SetState(s);
        // Every road under every word is measured against glDrawArrays under the usual word.
        const Buffers expected = DrawAlone(s, ARRAYS, USUAL_WORD);
        const std::vector<GLfloat> fed = Feedback(s, ARRAYS, USUAL_WORD);
        for (int road = ARRAYS; road < ROADS; road++) {
            // A list's first call thins a line strip out, as the README says.
            if (road == LIST_FIRST && s.mode == GL_LINE_STRIP && !s.linesWide) continue;
            Differences d;
            // A replay follows a first call in render mode.
            const auto prepare = [&] {
                if (road == LIST_REPLAY) Draw(s, LIST_FIRST);
            };
            prepare();
            const Buffers got = DrawAlone(s, Road(road), GetParam());
            d.CountBuffers(got, expected);
            prepare();
            CountMisses(s, Road(road), pass, expected, d);
            prepare();
            const std::vector<GLfloat> other = Feedback(s, Road(road), GetParam());
            d.CompareFeedback(other, fed);
            EXPECT_FALSE(d.Any()) << "control word 0x" << std::hex << GetParam() << std::dec << ", "
                                  << s.description << VARIATION_NAMES[pass.state]
                                  << FRAGMENT_CHANGE_NAMES[pass.fragments] << ", "
                                  << ROAD_NAMES[road] << ": " << d;
        }
        EXPECT_EQ(glGetError(), GLenum(GL_NO_ERROR)) << s.description;
    }

    // The rare scenes keep the state that they were found with.
    void CompareScene(unsigned seed, int size, bool newer = true) {
        GlWindow window({.width = size, .height = size, .depthBits = 24, .stencilBits = 8});
        SceneMaker maker(seed, size, newer, newer);
        const Scene scene = maker.Make(seed, size);
        Compare(scene, maker.PickSecondPass(scene));
    }
};

TEST_P(SameRoads, DrawTheSameFragments) {
    for (unsigned seed = 1; seed <= SCENES; seed++) CompareScene(seed, 32);
}

// Scenes of a larger window that once showed a rare fault: a normal byte converted otherwise by
// glNormal3b than by the array routine; light vectors brought into object space at the vertex
// routine's precision when the routine found the inverse stale, and at the driver's after a
// validation; short colours that the array routine took to the colour scale in one step and the
// commands in two; a vertex that completion lit in eye space where the routine lights in object
// space. They keep the component types they were found with.
TEST_P(SameRoads, DrawTheSameFragmentsInRareScenes) {
    for (unsigned seed : {1796, 1636, 3628, 4340, 8687, 9864, 14596}) CompareScene(seed, 64, false);
}

// Scenes that mix vertex forms under a glMaterial inside glBegin, which once lit a vertex given
// by glVertex4f(x, y, z, 1) otherwise than one given by three coordinates.
TEST_P(SameRoads, DrawTheSameFragmentsInMixedScenes) {
    for (unsigned seed : {944, 1443, 2541, 2855}) CompareScene(seed, 32);
}

std::string WordName(const testing::TestParamInfo<uint16_t>& info) {
    std::ostringstream name;
    name << "Word" << std::hex << std::uppercase << info.param;
    return name.str();
}

// What programs start with here and under most runtimes, the exceptions that some runtimes unmask,
// and the precision and rounding that games set.
INSTANTIATE_TEST_SUITE_P(ControlWords, SameRoads,
                         testing::Values(USUAL_WORD, DOUBLE_WORD, TRAPPING_WORD, SINGLE_WORD,
                                         TOWARD_ZERO_WORD),
                         WordName);

}  // namespace
}  // namespace test
