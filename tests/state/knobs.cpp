/*
 * Builds the knobs, named pieces of GL state with several positions each, and the probes, drawings
 * that show it. AllKnobs runs one Table through the Add...Knobs functions; the order of their
 * calls fixes each knob's index, and the Table's group, role and texture are copied into each knob
 * added. Commands that depend on the texture binding or the transfer modes go through helpers such
 * as WithTexture and WithPlainImageState, which set these up and restore them. PrepareContext has
 * to run before the probes, which use its display list, evaluator maps and array pointers.
 */
#include "knobs.h"

#include <algorithm>
#include <array>

namespace test {
namespace {

using Positions = std::vector<std::function<void()>>;
using Four = std::array<GLfloat, 4>;

// The odds of state that hides most other state, or keeps drawing off the chip, are low.
enum Odds { RARE = 5, SELDOM = 15, OFTEN = 50, MOSTLY = 100 };

constexpr GLuint PROBE_LIST = 1;
// Names 0 to 2, so the default texture takes part. The "binding" knob lists the names by hand and
// must follow a change here.
constexpr int TEXTURE_COUNT = 3;
constexpr Four WARM = {0.9f, 0.5f, 0.1f, 0.75f}, COOL = {0.1f, 0.4f, 0.8f, 0.5f};
constexpr Four ZERO = {0, 0, 0, 0}, DARK = {0, 0, 0, 1}, BRIGHT = {1, 1, 1, 1};

// GL reads these members through pointers with sizeof(Corner) as the stride. PrepareContext also
// needs that size as a whole number of floats: 16 floats and 5 bytes make 69 bytes, padded to 72,
// or 18 floats.
struct Corner {
    GLfloat position[4], normal[3], color[4], texCoord[4], index;
    GLubyte packedColor[4];
    GLboolean edge;
};

// A strip whose triangles face both ways, and whose last corners lie outside the view volume.
constexpr Corner CORNERS[] = {
    {{-.8f, -.7f, .5f, 1}, {0, 0, 1}, {1, 0, 0, 1}, {0, 0, .2f, 1}, 10, {9, 200, 90, 255}, 1},
    {{-.1f, -.9f, -.4f, 1},
     {.6f, 0, .8f},
     {0, 1, 0, .6f},
     {1.5f, 0, .4f, 1},
     60,
     {250, 0, 9, 99},
     1},
    {{-.7f, .1f, .1f, 1}, {0, 1.2f, 1.6f}, {0, 0, 1, .2f}, {0, 1.5f, 0, 1}, 120, {0, 0, 255, 9}, 0},
    {{.2f, .3f, -.7f, 1},
     {-.6f, 0, .8f},
     {1, 1, 0, .9f},
     {2, 2, 1, 1.5f},
     200,
     {80, 80, 0, 200},
     1},
    {{1.4f, -.5f, .3f, 1.1f}, {0, .6f, -.8f}, {0, 1, 1, .4f}, {-1, 1, 0, 1}, 33, {1, 99, 1, 60}, 1},
    {{.6f, 1.3f, .8f, 1},
     {.8f, 0, .6f},
     {1, 0, 1, .7f},
     {5, -3, .5f, 1},
     90,
     {200, 9, 200, 150},
     1},
};
constexpr int CORNER_COUNT = std::size(CORNERS);

// The bytes are the same on every run, as the seed is fixed. A caller's offset plus length must
// stay within 1024: a palette of 256 RGBA entries at offset 0 takes them all, and the shared RGB
// palette at 200 ends at 968.
const GLubyte* Noise(int offset) {
    static const auto bytes = [] {
        std::array<GLubyte, 1024> noise;
        uint32_t seed = 1;
        for (GLubyte& byte : noise) byte = (seed = seed * 1664525 + 1013904223) >> 24;
        return noise;
    }();
    return bytes.data() + offset;
}

GLint Integer(GLenum pname) {
    GLint value = 0;
    glGetIntegerv(pname, &value);
    return value;
}

// The vertex call comes last because it takes the attributes current at that moment. `vertex` also
// decides how many position components are read. The last corner's values stay current afterwards,
// and the edge flag is left to its knob.
void Draw(GLenum mode, int first, int count, void(APIENTRY* vertex)(const GLfloat*)) {
    glBegin(mode);
    for (const Corner* corner = CORNERS + first; count-- > 0; ++corner) {
        glNormal3fv(corner->normal);
        glColor4fv(corner->color);
        glIndexf(corner->index);
        glTexCoord4fv(corner->texCoord);
        vertex(corner->position);
    }
    glEnd();
}

// For commands that transform their argument by the modelview matrix as they store it, such as
// light positions and clip planes; with the identity, the stored value does not depend on the
// modelview knob. The matrix is restored, but the matrix mode stays GL_MODELVIEW, so code that
// needs another mode must select it.
void WithIdentityModelview(const std::function<void()>& body) {
    SelectMatrix(GL_MODELVIEW);
    glPushMatrix();
    glLoadIdentity();
    body();
    glPopMatrix();
}

void WithTexture(GLuint name, const std::function<void()>& body) {
    const GLuint bound = Integer(GL_TEXTURE_BINDING_2D);
    if (bound != name) glBindTexture(GL_TEXTURE_2D, name);
    body();
    if (bound != name) glBindTexture(GL_TEXTURE_2D, bound);
}

// An image keeps the marks of the transfer modes, and of dithering, that it was defined under.
void WithPlainImageState(const std::function<void()>& body) {
    // The red scale answers for the index offset as well, because the "transfer" knob sets both
    // together. The push below covers the transfer modes by GL_PIXEL_MODE_BIT and dithering by
    // GL_COLOR_BUFFER_BIT.
    if (Integer(GL_RED_SCALE) == 1 && glIsEnabled(GL_DITHER)) return body();
    glPushAttrib(GL_PIXEL_MODE_BIT | GL_COLOR_BUFFER_BIT);
    glPixelTransferf(GL_RED_SCALE, 1);
    glPixelTransferi(GL_INDEX_OFFSET, 0);
    glEnable(GL_DITHER);
    body();
    glPopAttrib();
}

struct Picture {
    GLenum format;
    int border;

    GLenum Source() const { return format == GL_COLOR_INDEX8_EXT ? GL_COLOR_INDEX : GL_RGBA; }
    // Halves the inside only: with a border of 1 the sizes are 10, 6, 4 and 3.
    int Size(int level) const { return (8 >> level) + 2 * border; }
};

// Position p of an image knob means picture p / IMAGE_EDITIONS in edition p % IMAGE_EDITIONS, so
// the order here settles the positions.
constexpr Picture PICTURES[] = {
    {GL_RGBA, 0},
    {GL_RGB, 0},
    {GL_RGB, 1},
    {GL_LUMINANCE_ALPHA, 0},
    {GL_ALPHA, 0},
    {GL_INTENSITY, 0},
    {GL_COLOR_INDEX8_EXT, 0},
};
// Four levels run from 8 texels down to 1, a complete set. Only two can be patched: the patch
// reaches texel 3, which level 1 with its 4 texels still has and level 2 with 2 has not.
constexpr int LEVELS = 4, PATCHED_LEVELS = 2;

// Where the editions differ. It starts at texel (1, 1), counting the border.
constexpr int PATCH_WIDTH = 3, PATCH_HEIGHT = 2;

// Noise, but for a grey corner in all but the last texture, which the last edition spoils: by that
// corner the chip back end judges whether it may filter between the levels.
std::vector<GLubyte> Texels(GLuint name, size_t position, int level) {
    const Picture& picture = PICTURES[position / IMAGE_EDITIONS];
    const size_t edition = position % IMAGE_EDITIONS;
    const int size = picture.Size(level), bytes = picture.Source() == GL_RGBA ? 4 : 1;
    std::vector<GLubyte> texels(size * size * bytes);
    for (size_t i = 0; i < texels.size(); ++i) {
        const int x = i / bytes % size, y = i / bytes / size;
        const bool patch =
            level < PATCHED_LEVELS && x > 0 && x <= PATCH_WIDTH && y > 0 && y <= PATCH_HEIGHT;
        // Texel (1, 1) alone lies both in the grey corner and in the patch, and there the last
        // edition puts noise instead.
        const bool grey = name < TEXTURE_COUNT - 1 && level < 2 && x < 2 && y < 2 &&
                          !(patch && edition == IMAGE_EDITIONS - 1);
        // Edition 0 shifts by nothing, so its patch simply continues the noise around it; each
        // further edition reads 100 bytes on.
        texels[i] = grey ? 128 : Noise(name * 50 + level + (patch ? 100 * edition : 0))[i];
    }
    return texels;
}

void DefineTexture(GLuint name, size_t position) {
    const Picture& picture = PICTURES[position / IMAGE_EDITIONS];
    for (int level = 0; level < LEVELS; ++level)
        glTexImage2D(GL_TEXTURE_2D, level, picture.format, picture.Size(level), picture.Size(level),
                     picture.border, picture.Source(), GL_UNSIGNED_BYTE,
                     Texels(name, position, level).data());
}

// Turns one edition into another of the same picture and gives the same texels as DefineTexture,
// since both take them from Texels. The texture must already hold that picture, or size and format
// would not fit.
void ReplacePatch(GLuint name, size_t position) {
    const Picture& picture = PICTURES[position / IMAGE_EDITIONS];
    for (int level = 0; level < PATCHED_LEVELS; ++level) {
        const std::vector<GLubyte> texels = Texels(name, position, level);
        // For 8 by 8 RGBA texels, 256 / 8 gives 32 bytes a row and 32 / 8 gives 4 a texel; the
        // patch then starts at byte 36.
        const size_t rowBytes = texels.size() / picture.Size(level);
        const size_t bytes = rowBytes / picture.Size(level);
        std::vector<GLubyte> patch;
        for (int y = 1; y <= PATCH_HEIGHT; ++y)
            std::copy_n(&texels[y * rowBytes + bytes], PATCH_WIDTH * bytes,
                        std::back_inserter(patch));
        // GL counts offsets from inside the border: texel (1, 1) is offset 1 without a border and
        // 0 with one.
        glTexSubImage2D(GL_TEXTURE_2D, level, 1 - picture.border, 1 - picture.border, PATCH_WIDTH,
                        PATCH_HEIGHT, picture.Source(), GL_UNSIGNED_BYTE, patch.data());
    }
}

class Table {
public:
    std::vector<Knob> knobs;
    // These fields hold for every knob added until they are changed, so a block must set what it
    // needs and reset what the next one must not inherit.
    GLbitfield group = 0, clientGroup = 0;
    Knob::Role role = Knob::PLAIN;
    int texture = -1;

    void Add(std::string name, int odds, Positions positions) {
        knobs.push_back(
            {name, odds, odds <= SELDOM, group, clientGroup, positions, role, 0, texture});
    }

    // One position for each of the values.
    template <class Value = GLenum, class Set>
    void Choose(std::string name, int odds, std::vector<Value> values, Set set) {
        Positions positions;
        for (const Value& value : values) positions.push_back([=] { set(value); });
        Add(name, odds, positions);
    }

    void Switch(std::string name, GLenum cap, int odds, bool onAtFirst = false) {
        Choose<int>(name, odds, {onAtFirst, !onAtFirst},
                    [=](int on) { on ? glEnable(cap) : glDisable(cap); });
        // Capabilities of the server are saved by GL_ENABLE_BIT as well as by their own group; the
        // client's array switches are not.
        if (!clientGroup) knobs.back().groups |= GL_ENABLE_BIT;
    }

    // One operation on the identity each, so that a cached composite equals a fresh product.
    void Matrix(std::string name, GLenum mode, Positions operations) {
        Choose<std::function<void()>>(name, MOSTLY, operations, [=](auto& operation) {
            SelectMatrix(mode);
            glLoadIdentity();
            operation();
        });
        knobs.back().role = Knob::MATRIX;
        knobs.back().matrixMode = mode;
    }
};

// Captures by value, since positions run after the locals they name are gone. Being variadic, it
// also takes statements that contain commas.
#define DO(...) [=] { __VA_ARGS__; }
// `#cap` is not expanded, so the knob is called after the constant's name, such as "GL_FOG".
#define SWITCH(cap, ...) Switch(#cap, cap, __VA_ARGS__)

void AddTextureKnobs(Table& t) {
    for (int name = 0; name < TEXTURE_COUNT; ++name) {
        const std::string prefix = "texture " + std::to_string(name);
        const auto change = [=](std::function<void()> body) {
            WithTexture(name, DO(WithPlainImageState(body)));
        };
        const auto parameter = [&](GLenum pname, int odds, std::vector<GLenum> values) {
            t.Choose(prefix + " parameter " + std::to_string(pname), odds, values, [=](GLenum v) {
                WithTexture(name, DO(glTexParameteri(GL_TEXTURE_2D, pname, v)));
            });
        };
        // Images and palettes are not part of what glPushAttrib saves, so they get no group.
        // `texture` has to be reset as well, because the previous pass leaves it at its own name.
        t.group = 0;
        t.texture = -1;
        Positions images;
        for (size_t i = 0; i < std::size(PICTURES) * IMAGE_EDITIONS; ++i)
            images.push_back(DO(change(DO(DefineTexture(name, i)))));
        t.Add(prefix + " image", MOSTLY, images);
        t.Choose(prefix + " palette", OFTEN, {GL_RGBA, GL_RGB}, [=](GLenum format) {
            change(DO(
                glColorTableEXT(GL_TEXTURE_2D, format, 256, format, GL_UNSIGNED_BYTE, Noise(0))));
        });
        t.group = GL_TEXTURE_BIT;
        // A pop restores the parameters of the texture that was bound at the push, so these knobs
        // record which texture they belong to.
        t.texture = name;
        parameter(GL_TEXTURE_MIN_FILTER, MOSTLY,
                  {GL_NEAREST, GL_LINEAR, GL_NEAREST_MIPMAP_NEAREST, GL_LINEAR_MIPMAP_LINEAR});
        parameter(GL_TEXTURE_MAG_FILTER, OFTEN, {GL_NEAREST, GL_LINEAR});
        parameter(GL_TEXTURE_WRAP_S, OFTEN, {GL_REPEAT, GL_CLAMP});
        t.Choose<Four>(prefix + " border", SELDOM, {ZERO, WARM}, [=](Four c) {
            WithTexture(name,
                        DO(glTexParameterfv(GL_TEXTURE_2D, GL_TEXTURE_BORDER_COLOR, c.data())));
        });
    }
    t.texture = -1;
    t.Choose("binding", MOSTLY, {0, 1, 2}, [](GLuint name) { glBindTexture(GL_TEXTURE_2D, name); });
    t.SWITCH(GL_TEXTURE_2D, MOSTLY);
    t.SWITCH(GL_TEXTURE_1D, SELDOM);
    t.SWITCH(GL_SHARED_TEXTURE_PALETTE_EXT, OFTEN);
    t.group = 0;
    t.Choose<int>("shared palette", OFTEN, {200, 33}, [](int seed) {
        WithPlainImageState(DO(glColorTableEXT(GL_SHARED_TEXTURE_PALETTE_EXT, GL_RGB, 256, GL_RGB,
                                               GL_UNSIGNED_BYTE, Noise(seed))));
    });
    t.group = GL_TEXTURE_BIT;
    t.Choose("environment", MOSTLY, {GL_MODULATE, GL_REPLACE, GL_DECAL, GL_BLEND, GL_ADD},
             [](GLenum mode) { glTexEnvi(GL_TEXTURE_ENV, GL_TEXTURE_ENV_MODE, mode); });
    t.Choose<Four>("environment colour", MOSTLY, {ZERO, WARM, COOL},
                   [](Four c) { glTexEnvfv(GL_TEXTURE_ENV, GL_TEXTURE_ENV_COLOR, c.data()); });
    for (GLenum i = 0; i < 4; ++i) {
        const std::string name = std::string("generate ") + "strq"[i];
        // The constants for s, t, r and q follow one another, as GL_S + i below needs too. Sphere
        // mapping exists for s and t only, hence r and q get GL_EYE_LINEAR twice.
        t.Switch(name, GL_TEXTURE_GEN_S + i, i < 2 ? 30 : SELDOM);
        t.Choose(name + " mode", OFTEN,
                 {GL_EYE_LINEAR, GL_OBJECT_LINEAR, GLenum(i < 2 ? GL_SPHERE_MAP : GL_EYE_LINEAR)},
                 [=](GLenum mode) { glTexGeni(GL_S + i, GL_TEXTURE_GEN_MODE, mode); });
        t.Choose<Four>(
            name + " planes", OFTEN, {{0.5f, i * 0.25f, 0, 2}, {0, 0.25f, 0.5f, 1.5f}},
            [=](Four plane) {
                glTexGenfv(GL_S + i, GL_OBJECT_PLANE, plane.data());
                WithIdentityModelview(DO(glTexGenfv(GL_S + i, GL_EYE_PLANE, plane.data())));
            });
    }
}

void AddTransformKnobs(Table& t) {
    // Stored column by column, this turns a point with w = 1 into one with w = 1 + 0.125x + 0.25z,
    // so the modelview and texture matrices can bring in perspective too.
    static constexpr GLfloat SHEAR[] = {1, 0, 0, .125f, .25f, 1, 0, 0, 0, 0, .5f, .25f, 0, 0, 0, 1};
    const Positions operations = {
        DO(),
        DO(glTranslatef(0.25f, -0.125f, 0.25f)),
        DO(glScalef(-0.75f, 1.25f, 0.5f)),
        DO(glRotatef(25, 0, 0, 1)),
        DO(glRotatef(40, 1, 2, 0)),
        DO(glLoadMatrixf(SHEAR)),
    };
    t.group = 0;
    t.Matrix("modelview", GL_MODELVIEW, operations);
    // Picks operations by index, so their order above matters. The identity stands twice and takes
    // two of the five positions.
    t.Matrix("texture matrix", GL_TEXTURE,
             {DO(), DO(), operations[1], operations[3], operations[5]});
    // The frustum sees z from -1 to -4. Under an identity modelview, its translation takes the
    // corners, with z from -0.7 to 0.8, to between -2.7 and -1.2.
    t.Matrix("projection", GL_PROJECTION, {
        DO(), DO(glOrtho(-1.5, 1, -1, 1.5, -2, 1)), DO(glLoadMatrixf(SHEAR)),
            DO(glFrustum(-.5, .5, -.5, .5, 1, 4); glTranslatef(0, 0, -2))
    });
    t.SWITCH(GL_CULL_VERTEX_SGI, SELDOM);

    t.group = GL_TRANSFORM_BIT;
    t.Choose<Four>(
        "cull eye", OFTEN, {{0, 0, 1, 0}, {-2, 0, 0.5f, 1}, {0, -1, 0.25f, 0}}, [](Four v) {
            // A value whose y is not 0 goes in as the object position, the others as the eye
            // position, so one knob also covers which was given last.
            glCullParameterfvSGI(
                v[1] ? GL_CULL_VERTEX_OBJECT_POSITION_SGI : GL_CULL_VERTEX_EYE_POSITION_SGI,
                v.data());
        });
    t.SWITCH(GL_NORMALIZE, OFTEN);
    t.SWITCH(GL_CLIP_PLANE2, SELDOM);
    t.Choose<std::array<GLdouble, 4>>(
        "clip plane", OFTEN, {{1, 1, 0, 0.75}, {-1, 0.25, 0.5, 0.25}},
        [](auto plane) { WithIdentityModelview(DO(glClipPlane(GL_CLIP_PLANE2, plane.data()))); });

    t.group = GL_VIEWPORT_BIT;
    t.Add("viewport", OFTEN,
          {DO(glViewport(0, 0, 24, 24)), DO(glViewport(3, 2, 16, 18)),
           DO(glViewport(-6, -3, 34, 30))});
    t.Add("depth range", OFTEN,
          {DO(glDepthRange(0, 1)), DO(glDepthRange(0.25, 0.5)), DO(glDepthRange(1, 0))});
    t.group = GL_EVAL_BIT;
    t.SWITCH(GL_AUTO_NORMAL, OFTEN);
    t.SWITCH(GL_MAP2_COLOR_4, OFTEN);
    // The mesh probe asks for grid points 0 to 1 both ways, so with n = 2 it covers half of u.
    t.Choose<int>("grid", OFTEN, {1, 2}, [](int n) { glMapGrid2f(n, 0, 1, 1, 0, 1); });
}

void AddLightingKnobs(Table& t) {
    t.group = GL_LIGHTING_BIT;
    t.SWITCH(GL_LIGHTING, MOSTLY);
    t.SWITCH(GL_LIGHT0, SELDOM, true);
    t.SWITCH(GL_LIGHT5, OFTEN);
    t.Choose("shade model", OFTEN, {GL_SMOOTH, GL_FLAT}, glShadeModel);
    for (const GLenum pname : {GL_LIGHT_MODEL_TWO_SIDE, GL_LIGHT_MODEL_LOCAL_VIEWER})
        t.Choose<int>("light model " + std::to_string(pname), 25, {0, 1},
                      [=](int on) { glLightModeli(pname, on); });
    t.Choose<Four>("scene ambient", OFTEN, {DARK, COOL},
                   [](Four c) { glLightModelfv(GL_LIGHT_MODEL_AMBIENT, c.data()); });
    for (const GLenum light : {GL_LIGHT0, GL_LIGHT5}) {
        const std::string name = "light " + std::to_string(light - GL_LIGHT0);
        t.Choose<Four>(name + " colour", OFTEN, {BRIGHT, WARM}, [=](Four c) {
            glLightfv(light, GL_DIFFUSE, c.data());
            glLightfv(light, GL_SPECULAR, c.data());
        });
        t.Choose<Four>(
            name + " position", OFTEN, {{0, 0, 1, 0}, {1, -1, 1, 0}, {0.5f, 0, 2, 1}},
            [=](Four p) { WithIdentityModelview(DO(glLightfv(light, GL_POSITION, p.data()))); });
        // The exponent follows the cutoff: 18, 3 and 6, all below the limit of 128. At 180 degrees
        // the light is no spotlight and the exponent has no effect.
        t.Choose<float>(name + " spot", SELDOM, {180, 30, 60}, [=](float cutoff) {
            glLightf(light, GL_SPOT_CUTOFF, cutoff);
            glLightf(light, GL_SPOT_EXPONENT, cutoff / 10);
        });
        t.Choose<Four>(name + " direction", OFTEN, {{0, 0, -1}, {-0.5f, 0.25f, -1}}, [=](Four d) {
            WithIdentityModelview(DO(glLightfv(light, GL_SPOT_DIRECTION, d.data())));
        });
        t.Choose<Four>(name + " ambient", SELDOM, {DARK, COOL},
                       [=](Four c) { glLightfv(light, GL_AMBIENT, c.data()); });
        t.Choose<float>(name + " attenuation", SELDOM, {0, 0.5f},
                        [=](float k) { glLightf(light, GL_LINEAR_ATTENUATION, k); });
    }
    t.Add("colour material", OFTEN,
          {DO(glColorMaterial(GL_FRONT_AND_BACK, GL_AMBIENT_AND_DIFFUSE)),
           DO(glColorMaterial(GL_FRONT, GL_EMISSION)), DO(glColorMaterial(GL_BACK, GL_DIFFUSE)),
           DO(glColorMaterial(GL_FRONT, GL_SPECULAR))});
    t.SWITCH(GL_COLOR_MATERIAL, 30);
    t.SWITCH(GL_INDEX_MATERIAL_SGI, 30);
    t.Choose("index material", OFTEN, {GL_FRONT_AND_BACK, GL_BACK},
             [](GLenum face) { glIndexMaterialSGI(face, GL_INDEX_OFFSET); });

    t.role = Knob::MATERIAL;
    for (const GLenum face : {GL_FRONT, GL_BACK}) {
        const auto add = [&](GLenum pname, int odds, std::vector<Four> values) {
            t.Choose<Four>("material " + std::to_string(face) + " " + std::to_string(pname), odds,
                           values, [=](Four v) { glMaterialfv(face, pname, v.data()); });
        };
        add(GL_AMBIENT_AND_DIFFUSE, OFTEN, {face == GL_FRONT ? WARM : COOL, BRIGHT});
        add(GL_SPECULAR, MOSTLY, {DARK, COOL});
        add(GL_EMISSION, SELDOM, {DARK, COOL});
        add(GL_SHININESS, MOSTLY, {{0}, {3}, {40}});
        add(GL_COLOR_INDEXES, SELDOM, {{10, 100, 140}, {50, 70, 200}});
        add(GL_INDEX_OFFSET, SELDOM, {{0}, {16}});
    }

    t.role = Knob::CURRENT_VALUE;
    t.group = GL_CURRENT_BIT;
    t.Choose<Four>("colour", MOSTLY, {BRIGHT, WARM, COOL}, [](Four c) {
        glColor4fv(c.data());
        glIndexf(c[1] * 200);
    });
    t.Choose<Four>("normal", MOSTLY, {{0, 0, 1}, WARM}, [](Four n) { glNormal3fv(n.data()); });
    t.Choose<Four>("coordinates", MOSTLY, {DARK, COOL}, [](Four c) { glTexCoord4fv(c.data()); });
    t.Choose<GLboolean>("edge flag", SELDOM, {GL_TRUE, GL_FALSE}, glEdgeFlag);
    // Without this the knobs below would count as current values.
    t.role = Knob::PLAIN;

    t.group = GL_FOG_BIT;
    t.SWITCH(GL_FOG, OFTEN);
    t.Choose("fog mode", MOSTLY, {GL_EXP, GL_EXP2, GL_LINEAR},
             [](GLenum m) { glFogi(GL_FOG_MODE, m); });
    for (const GLenum pname : {GL_FOG_DENSITY, GL_FOG_END})
        t.Choose<float>("fog " + std::to_string(pname), OFTEN, {1, 0.5f, 2.5f},
                        [=](float value) { glFogf(pname, value); });
    // Both starts lie below every fog end above, so end - start, by which linear fog divides, is
    // never 0.
    t.Choose<float>("fog start", OFTEN, {0, -1}, [](float z) { glFogf(GL_FOG_START, z); });
    t.Choose<Four>("fog colour", MOSTLY, {ZERO, WARM, COOL}, [](Four c) {
        glFogfv(GL_FOG_COLOR, c.data());
        glFogf(GL_FOG_INDEX, c[0] * 50);
    });
    t.group = GL_HINT_BIT;
    for (const GLenum hint : {GL_FOG_HINT, GL_PERSPECTIVE_CORRECTION_HINT})
        t.Choose("hint " + std::to_string(hint), OFTEN, {GL_DONT_CARE, GL_NICEST},
                 [=](GLenum mode) { glHint(hint, mode); });
}

void AddRasterizationKnobs(Table& t) {
    t.group = GL_POINT_BIT;
    t.SWITCH(GL_POINT_SMOOTH, SELDOM);
    t.Choose<float>("point size", OFTEN, {1, 2, 3.25f}, glPointSize);
    t.group = GL_LINE_BIT;
    t.SWITCH(GL_LINE_SMOOTH, SELDOM);
    t.SWITCH(GL_LINE_STIPPLE, 25);
    t.Choose<float>("line width", OFTEN, {1, 2.5f}, glLineWidth);
    t.Add("line stipple", OFTEN, {DO(glLineStipple(1, 0x0F35)), DO(glLineStipple(2, 0xAAAA))});

    t.group = GL_POLYGON_BIT;
    t.SWITCH(GL_POLYGON_SMOOTH, RARE);
    t.SWITCH(GL_CULL_FACE, 30);
    t.SWITCH(GL_POLYGON_OFFSET_FILL, 30);
    t.SWITCH(GL_POLYGON_OFFSET_LINE, SELDOM);
    t.SWITCH(GL_POLYGON_OFFSET_POINT, SELDOM);
    t.Choose("cull face", OFTEN, {GL_BACK, GL_FRONT, GL_FRONT_AND_BACK}, glCullFace);
    t.Choose("front face", OFTEN, {GL_CCW, GL_CW}, glFrontFace);
    for (const GLenum face : {GL_FRONT, GL_BACK})
        t.Choose("polygon mode " + std::to_string(face), SELDOM, {GL_FILL, GL_LINE, GL_POINT},
                 [=](GLenum mode) { glPolygonMode(face, mode); });
    // Yields factor and units of (0, 0), (0, 300) and (2, -40), so the first changes nothing even
    // with an offset enabled.
    t.Choose<float>("offset", MOSTLY, {0, 300, -40},
                    [](float units) { glPolygonOffset(units < 0 ? 2 : 0, units); });
    t.group = GL_POLYGON_BIT | GL_POLYGON_STIPPLE_BIT;
    t.SWITCH(GL_POLYGON_STIPPLE, RARE);
    t.group = GL_POLYGON_STIPPLE_BIT;
    t.Choose<int>("polygon stipple", OFTEN, {0, 99},
                  [](int seed) { glPolygonStipple(Noise(seed)); });
}

void AddFragmentKnobs(Table& t) {
    t.group = GL_SCISSOR_BIT;
    t.SWITCH(GL_SCISSOR_TEST, 25);
    t.Add("scissor", OFTEN, {DO(glScissor(2, 3, 18, 17)), DO(glScissor(-4, 0, 40, 40))});
    t.group = GL_STENCIL_BUFFER_BIT;
    t.SWITCH(GL_STENCIL_TEST, RARE);
    t.Choose("stencil test", OFTEN, {GL_ALWAYS, GL_GEQUAL, GL_NOTEQUAL},
             [](GLenum func) { glStencilFunc(func, 1, 0x7F); });
    // Only the third operation varies, the one for fragments that pass both tests; a failed
    // stencil test decrements.
    t.Choose("stencil op", OFTEN, {GL_INCR, GL_REPLACE, GL_INVERT},
             [](GLenum op) { glStencilOp(GL_DECR, GL_KEEP, op); });
    t.Choose("stencil mask", SELDOM, {0xFF, 0x0E}, glStencilMask);
    t.Choose<GLint>("clear stencil", OFTEN, {0, 1}, glClearStencil);
    t.group = GL_DEPTH_BUFFER_BIT;
    t.SWITCH(GL_DEPTH_TEST, OFTEN, true);
    t.Choose("depth test", MOSTLY, {GL_LESS, GL_GEQUAL, GL_ALWAYS, GL_NEVER}, glDepthFunc);
    // Marks the knob just added, so it must directly follow the "depth test" line.
    t.knobs.back().fleeting = true;
    t.Choose<GLboolean>("depth mask", OFTEN, {GL_TRUE, GL_FALSE}, glDepthMask);
    t.Choose<double>("clear depth", OFTEN, {0.875, 0.5}, glClearDepth);

    t.group = GL_COLOR_BUFFER_BIT;
    t.SWITCH(GL_DITHER, OFTEN, true);
    t.SWITCH(GL_BLEND, OFTEN);
    t.SWITCH(GL_ALPHA_TEST, 30);
    t.SWITCH(GL_INDEX_TEST_SGI, SELDOM);
    t.SWITCH(GL_COLOR_LOGIC_OP, RARE);
    t.SWITCH(GL_INDEX_LOGIC_OP, SELDOM);
    t.Add("blend", MOSTLY,
          {DO(glBlendFunc(GL_SRC_ALPHA, GL_ONE_MINUS_SRC_ALPHA)), DO(glBlendFunc(GL_ONE, GL_ONE)),
           DO(glBlendFunc(GL_DST_COLOR, GL_SRC_COLOR)), DO(glBlendFunc(GL_ONE, GL_ZERO)),
           DO(glBlendFunc(GL_SRC_ALPHA_SATURATE, GL_SRC_COLOR))});
    t.Add("alpha test", OFTEN, {DO(glAlphaFunc(GL_GREATER, 0.4f)), DO(glAlphaFunc(GL_LESS, 0.8f))});
    t.Add("index test", SELDOM,
          {DO(glIndexFuncSGI(GL_GREATER, 50)), DO(glIndexFuncSGI(GL_LESS, 120))});
    t.Choose("logic op", SELDOM, {GL_XOR, GL_OR_INVERTED, GL_COPY}, glLogicOp);
    t.Add("colour mask", RARE, {
        DO(glColorMask(1, 1, 1, 1); glIndexMask(~0u)),
            DO(glColorMask(1, 0, 1, 1); glIndexMask(0x3C))
    });
    t.Choose<Four>("clear colour", OFTEN, {{0.2f, 0.3f, 0.4f, 1}, WARM},
                   [](Four c) { glClearColor(c[0], c[1], c[2], c[3]); });
    t.Choose("draw buffer", SELDOM, {GL_BACK, GL_FRONT, GL_FRONT_AND_BACK, GL_NONE},
             [](GLenum buffer) {
                 // A single-buffered window refuses GL_BACK, so GL_FRONT stands in for it there.
                 // GL_FRONT_AND_BACK is accepted in both.
                 glDrawBuffer(buffer == GL_BACK && !Integer(GL_DOUBLEBUFFER) ? GL_FRONT : buffer);
             });

    t.group = GL_PIXEL_MODE_BIT;
    t.Choose("read buffer", SELDOM, {GL_BACK, GL_FRONT},
             [](GLenum buffer) { glReadBuffer(Integer(GL_DOUBLEBUFFER) ? buffer : GL_FRONT); });
    t.Choose<float>("zoom", SELDOM, {1, 2, -1}, [](float zoom) { glPixelZoom(zoom, 1); });
    // WithPlainImageState tests the red scale alone, so scale and offset must keep changing
    // together: 1 and 0, or 2 and 7.
    t.Choose<int>("transfer", SELDOM, {0, 1}, [](int on) {
        glPixelTransferf(GL_RED_SCALE, 1 + on);
        glPixelTransferi(GL_INDEX_OFFSET, 7 * on);
    });
}

void AddArrayKnobs(Table& t) {
    t.group = 0;
    // Both positions ask first, since locking twice or unlocking what is not locked is an error; a
    // position can thus be set again when it already holds.
    t.Add("lock", MOSTLY, {
        DO(if (Integer(GL_ARRAY_ELEMENT_LOCK_COUNT_EXT)) glUnlockArraysEXT()),
            DO(if (!Integer(GL_ARRAY_ELEMENT_LOCK_COUNT_EXT)) glLockArraysEXT(0, CORNER_COUNT))
    });

    // Nothing resets clientGroup afterwards, so knobs added after these would inherit it, and
    // their switches would miss GL_ENABLE_BIT. AddArrayKnobs therefore has to run last.
    t.clientGroup = GL_CLIENT_VERTEX_ARRAY_BIT;
    t.SWITCH(GL_VERTEX_ARRAY, RARE, true);
    t.SWITCH(GL_NORMAL_ARRAY, OFTEN, true);
    t.SWITCH(GL_COLOR_ARRAY, OFTEN, true);
    t.SWITCH(GL_TEXTURE_COORD_ARRAY, OFTEN, true);
    t.SWITCH(GL_INDEX_ARRAY, OFTEN);
    t.SWITCH(GL_EDGE_FLAG_ARRAY, SELDOM);
    t.Choose<int>("positions", MOSTLY, {3, 2, 4}, [](int size) {
        glVertexPointer(size, GL_FLOAT, sizeof(Corner), CORNERS->position);
    });
    t.Choose<int>("texture coordinates", OFTEN, {2, 4}, [](int size) {
        glTexCoordPointer(size, GL_FLOAT, sizeof(Corner), CORNERS->texCoord);
    });
    t.Add("colours", OFTEN,
          {DO(glColorPointer(4, GL_FLOAT, sizeof(Corner), CORNERS->color)),
           DO(glColorPointer(3, GL_FLOAT, sizeof(Corner), CORNERS->color)),
           DO(glColorPointer(4, GL_UNSIGNED_BYTE, sizeof(Corner), CORNERS->packedColor))});
}

// Gives positions only, so the colour, normal and texture coordinate knobs show here; Draw would
// replace their values.
void DrawWithCurrentValues() {
    glRectf(0.1f, -0.9f, 0.7f, -0.5f);
    glBegin(GL_TRIANGLES);
    for (const int corner : {0, 3, 2}) glVertex3fv(CORNERS[corner].position);
    glEnd();
}

// The material is back as it was by the last vertex.
void DrawWithMaterialChange() {
    GLfloat shininess;
    glGetMaterialfv(GL_FRONT, GL_SHININESS, &shininess);
    glBegin(GL_QUAD_STRIP);
    for (int i = 0; i < 4; ++i) {
        // Vertex 2 gets 9, which is none of the knob's 0, 3 and 40, so the change is always a real
        // one.
        glMaterialf(GL_FRONT, GL_SHININESS, i == 2 ? 9 : shininess);
        glArrayElement(i);
    }
    glEnd();
}

void DrawElements() {
    static constexpr GLubyte ELEMENTS[] = {0, 1, 2, 2, 3, 1, 3, 4, 5};
    glDrawElements(GL_TRIANGLES, std::size(ELEMENTS), GL_UNSIGNED_BYTE, ELEMENTS);
}

void DrawPixels() {
    // The position goes through the current matrices and view volume; if it is clipped, the bitmap
    // and pixel commands below draw nothing.
    glRasterPos3f(-0.25f, 0.125f, 0.25f);
    glBitmap(8, 5, 0, 0, 0, -4, Noise(7));
    glDrawPixels(4, 3, Integer(GL_RGBA_MODE) ? GL_RGBA : GL_COLOR_INDEX, GL_UNSIGNED_BYTE,
                 Noise(9));
    glBitmap(0, 0, 0, 0, 5, 0, nullptr);
    glCopyPixels(6, 6, 3, 3, GL_COLOR);
}

}  // namespace

const std::vector<Knob>& AllKnobs() {
    // Built once on first use and never changed, so indices and references into it stay valid.
    static const std::vector<Knob> knobs = [] {
        Table table;
        AddTextureKnobs(table);
        AddTransformKnobs(table);
        AddLightingKnobs(table);
        AddRasterizationKnobs(table);
        AddFragmentKnobs(table);
        AddArrayKnobs(table);
        return table.knobs;
    }();
    return knobs;
}

size_t KnobNamed(const std::string& name) {
    // The index of the first knob of that name, or AllKnobs().size() if there is none.
    return std::ranges::find(AllKnobs(), name, &Knob::name) - AllKnobs().begin();
}

void RetouchTexture(GLuint name, size_t position) {
    // `position` counts like those of the image knobs, and the texture must already hold the same
    // picture.
    WithTexture(name, DO(WithPlainImageState(DO(ReplacePatch(name, position)))));
}

void SelectMatrix(GLenum mode) {
    if (GLenum(Integer(GL_MATRIX_MODE)) != mode) glMatrixMode(mode);
}

void PrepareContext() {
    // The default alignment of 4 would pad each row; a patch of 3 one-byte indices would then be
    // read as 4 bytes a row.
    glPixelStorei(GL_UNPACK_ALIGNMENT, 1);
    glTexImage1D(GL_TEXTURE_1D, 0, GL_RGB, 8, 0, GL_RGB, GL_UNSIGNED_BYTE, Noise(300));
    // There is only level 0, and the default filter wants a full set of levels, without which GL
    // leaves the texture out.
    glTexParameteri(GL_TEXTURE_1D, GL_TEXTURE_MIN_FILTER, GL_NEAREST);

    glNormalPointer(GL_FLOAT, sizeof(Corner), CORNERS->normal);
    glIndexPointer(GL_FLOAT, sizeof(Corner), &CORNERS->index);
    glEdgeFlagPointer(sizeof(Corner), &CORNERS->edge);

    constexpr int STRIDE = sizeof(Corner) / sizeof(GLfloat);
    // glMap2f counts strides in floats. Order 2 both ways makes four control points: corners 0 and
    // 1 along u, then 2 and 3 one step on in v. The colour map starts at corner 2 and so uses
    // corners 2 to 5.
    glMap2f(GL_MAP2_VERTEX_3, 0, 1, STRIDE, 2, 0, 1, 2 * STRIDE, 2, CORNERS->position);
    glMap2f(GL_MAP2_COLOR_4, 0, 1, STRIDE, 2, 0, 1, 2 * STRIDE, 2, CORNERS[2].color);
    // Without a vertex map glEvalMesh2 draws nothing, and no knob switches this one.
    glEnable(GL_MAP2_VERTEX_3);

    glNewList(PROBE_LIST, GL_COMPILE);
    Draw(GL_TRIANGLE_FAN, 1, 4, glVertex3fv);
    Draw(GL_LINE_STRIP, 0, 3, glVertex3fv);
    glEndList();
}

const std::vector<void (*)()>& AllProbes() {
    // Probes may leave the current values and the raster position changed. DrawWithCurrentValues
    // stands first, ahead of those that send attributes of their own.
    static const std::vector<void (*)()> probes = {
        DrawWithCurrentValues,
        DrawElements,
        DrawPixels,
        DrawWithMaterialChange,
        [] { glDrawArrays(GL_TRIANGLE_STRIP, 0, CORNER_COUNT); },
        [] { glDrawArrays(GL_LINE_STRIP, 1, CORNER_COUNT - 1); },
        [] { Draw(GL_TRIANGLE_STRIP, 0, CORNER_COUNT, glVertex3fv); },
        [] { Draw(GL_POLYGON, 2, 4, glVertex4fv); },
        [] { Draw(GL_TRIANGLES, 0, 3, glVertex2fv); },
        [] { Draw(GL_LINE_LOOP, 0, CORNER_COUNT, glVertex3fv); },
        [] { Draw(GL_POINTS, 0, CORNER_COUNT, glVertex3fv); },
        [] { glEvalMesh2(GL_FILL, 0, 1, 0, 1); },
        [] { glCallList(PROBE_LIST); },
    };
    return probes;
}

}  // namespace test
