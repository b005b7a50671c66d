// glVertex3f(x, y, z) is glVertex4f(x, y, z, 1), and glVertex2f(x, y) is glVertex3f(x, y, 0): a
// vertex takes the same window coordinates and colour whichever form, command or array gives it,
// and whatever other forms share its batch.
#include <gtest/gtest.h>

#include <bit>
#include <cmath>
#include <random>
#include <vector>

#include "support/gl_window.h"

namespace test {
namespace {

constexpr int SIZE = 48;
constexpr int TRIANGLES = 20;

int CountDepthDifferences(const Buffers& got, const Buffers& expected) {
    int count = 0;
    for (size_t i = 0; i < got.depth.size(); i++) count += got.depth[i] != expected.depth[i];
    return count;
}

int CountDrawn(const Buffers& buffers) {
    int count = 0;
    for (uint32_t depth : buffers.depth) count += depth != CLEARED_DEPTH;
    return count;
}

// The ways of giving one vertex of the scene.
enum Form { THREE, FOUR, TWO, THREE_V, FOUR_V, TWO_V, FOUR_HALVED };

struct Place {
    float x, y, z;
    float normal[3];
};

void Give(const Place& p, Form form) {
    const float v[4] = {p.x, p.y, p.z, 1};
    glNormal3fv(p.normal);
    switch (form) {
        case THREE: return glVertex3f(p.x, p.y, p.z);
        case FOUR: return glVertex4f(p.x, p.y, p.z, 1);
        case TWO: return glVertex2f(p.x, p.y);
        case THREE_V: return glVertex3fv(v);
        case FOUR_V: return glVertex4fv(v);
        case TWO_V: return glVertex2fv(v);
        case FOUR_HALVED: return glVertex4f(p.x / 2, p.y / 2, p.z / 2, 0.5f);
    }
}

// Triangles across the window at depths of their own; every fourth vertex lies at z = 0, so that
// it may be given by two coordinates.
std::vector<Place> MakeScene(unsigned seed) {
    std::mt19937 random(seed);
    const auto between = [&](float low, float high) {
        return low + (high - low) * float(random() % 10007) / 10007;
    };
    std::vector<Place> scene(3 * TRIANGLES);
    for (size_t i = 0; i < scene.size(); i++) {
        const float z = i % 4 == 3 ? 0 : between(-0.9f, 0.9f);
        scene[i] = {between(-4, SIZE + 4),
                    between(-4, SIZE + 4),
                    z,
                    {between(-1, 1), between(-1, 1), between(0.2f, 1)}};
    }
    return scene;
}

struct Matrices {
    const char* name;
    float angle;  // about z, which keeps the matrix planar
    bool lit;
};
constexpr Matrices MATRICES[] = {{"ortho", 0, false},
                                 {"ortho, rotated", 30, false},
                                 {"ortho, lit", 0, true},
                                 {"ortho, rotated and lit", 17, true}};

void SetState(const Matrices& m) {
    glMatrixMode(GL_PROJECTION);
    glLoadIdentity();
    glOrtho(0, SIZE, 0, SIZE, -1, 1);
    glMatrixMode(GL_MODELVIEW);
    glLoadIdentity();
    if (m.angle) {
        glTranslatef(SIZE / 2, SIZE / 2, 0);
        glRotatef(m.angle, 0, 0, 1);
        glTranslatef(-SIZE / 2, -SIZE / 2, 0);
    }
    glDepthRange(0.0625, 0.9375);
    glEnable(GL_DEPTH_TEST);
    glDepthFunc(GL_LESS);
    glColor3f(0.8f, 0.6f, 0.3f);
    if (!m.lit) return;
    glEnable(GL_LIGHTING);
    glEnable(GL_LIGHT0);
    const GLfloat direction[] = {0.3f, 0.5f, 0.8f, 0};
    glLightfv(GL_LIGHT0, GL_POSITION, direction);
}

void DrawImmediate(const std::vector<Place>& scene, Form (*formOf)(size_t vertex)) {
    glBegin(GL_TRIANGLES);
    for (size_t i = 0; i < scene.size(); i++) Give(scene[i], formOf(i));
    glEnd();
}

// Only where z is 0 may the vertex be given by two coordinates.
Form Mixed(size_t i) {
    constexpr Form FORMS[] = {THREE, FOUR, TWO, FOUR_V, THREE_V, TWO_V, FOUR, THREE};
    const Form form = FORMS[i % 8];
    return (form == TWO || form == TWO_V) && i % 4 != 3 ? FOUR : form;
}

enum Road {
    EVERY_THIRD_FOUR,
    MIXED_FORMS,
    ALL_FOUR,
    MIXED_IN_A_LIST,
    ARRAY_OF_FOUR,
    BESIDE_ANOTHER_W,
    ROADS
};
constexpr const char* ROAD_NAMES[ROADS] = {"every third vertex by glVertex4f",
                                           "glVertex2f, 3f, 4f and their v forms in one batch",
                                           "glVertex4f alone",
                                           "a list of the mixed forms",
                                           "an array of four coordinates",
                                           "in one batch with a triangle whose w is 0.5"};

// The scene by `road`. The last one draws its first triangle with w = 0.5, in the batch of the
// others; `Reference` draws that triangle apart.
void Draw(const std::vector<Place>& scene, Road road) {
    switch (road) {
        case EVERY_THIRD_FOUR:
            return DrawImmediate(scene, [](size_t i) { return i % 3 == 2 ? FOUR : THREE; });
        case MIXED_FORMS: return DrawImmediate(scene, Mixed);
        case ALL_FOUR: return DrawImmediate(scene, [](size_t) { return FOUR; });
        case MIXED_IN_A_LIST:
            glNewList(1, GL_COMPILE);
            DrawImmediate(scene, Mixed);
            glEndList();
            glCallList(1);
            glCallList(1);
            return glDeleteLists(1, 1);
        case ARRAY_OF_FOUR: {
            std::vector<float> positions, normals;
            for (const Place& p : scene) {
                positions.insert(positions.end(), {p.x, p.y, p.z, 1});
                normals.insert(normals.end(), p.normal, p.normal + 3);
            }
            glVertexPointer(4, GL_FLOAT, 0, positions.data());
            glNormalPointer(GL_FLOAT, 0, normals.data());
            glEnableClientState(GL_VERTEX_ARRAY);
            glEnableClientState(GL_NORMAL_ARRAY);
            glDrawArrays(GL_TRIANGLES, 0, scene.size());
            glDisableClientState(GL_VERTEX_ARRAY);
            return glDisableClientState(GL_NORMAL_ARRAY);
        }
        default: return DrawImmediate(scene, [](size_t i) { return i < 3 ? FOUR_HALVED : THREE; });
    }
}

// The same triangles by glVertex3f, the first of them apart where `road` gives it another w.
void DrawReference(const std::vector<Place>& scene, Road road) {
    if (road != BESIDE_ANOTHER_W) return DrawImmediate(scene, [](size_t) { return THREE; });
    glBegin(GL_TRIANGLES);
    for (size_t i = 0; i < 3; i++) Give(scene[i], FOUR_HALVED);
    glEnd();
    glBegin(GL_TRIANGLES);
    for (size_t i = 3; i < scene.size(); i++) Give(scene[i], THREE);
    glEnd();
}

Buffers DrawnAlone(void (*draw)(const std::vector<Place>&, Road), const std::vector<Place>& scene,
                   Road road) {
    glClear(GL_COLOR_BUFFER_BIT | GL_DEPTH_BUFFER_BIT);
    draw(scene, road);
    return ReadBuffers(SIZE);
}

// The reference first, then over it the same triangles by `road` under GL_EQUAL, blending to
// black: every pixel that the reference drew must be met.
int CountMissed(const std::vector<Place>& scene, Road road, const Buffers& reference) {
    glClear(GL_COLOR_BUFFER_BIT | GL_DEPTH_BUFFER_BIT);
    DrawReference(scene, road);
    {
        const EqualDepthPass pass;
        Draw(scene, road);
    }
    const Image second = Image::ReadPixels(0, 0, SIZE, SIZE);
    int missed = 0;
    for (int i = 0; i < SIZE * SIZE; i++)
        missed += reference.depth[i] != CLEARED_DEPTH && second.Pixels()[i] == WHITE;
    return missed;
}

TEST(VertexForms, GiveTheSameWindowCoordinatesAndColours) {
    for (bool software : {false, true}) {
        GlWindow window({.width = SIZE, .height = SIZE, .depthBits = 24, .stencilBits = 8});
        if (software) {  // the chip has no stencil test
            glEnable(GL_STENCIL_TEST);
            glStencilFunc(GL_ALWAYS, 0, 0);
        }
        for (const Matrices& matrices : MATRICES) {
            glPushAttrib(GL_ALL_ATTRIB_BITS);
            SetState(matrices);
            for (unsigned seed = 1; seed <= 4; seed++) {
                const std::vector<Place> scene = MakeScene(seed);
                for (int road = 0; road < ROADS; road++) {
                    const Buffers expected = DrawnAlone(DrawReference, scene, Road(road));
                    const Buffers got = DrawnAlone(Draw, scene, Road(road));
                    const int missed = CountMissed(scene, Road(road), expected);
                    EXPECT_TRUE(CountDepthDifferences(got, expected) == 0 &&
                                CountDifferences(got.color, expected.color) == 0 && missed == 0)
                        << (software ? "software, " : "chip, ") << matrices.name << ", seed "
                        << seed << ", " << ROAD_NAMES[road] << ": "
                        << CountDepthDifferences(got, expected) << " depths and "
                        << CountDifferences(got.color, expected.color) << " colours of "
                        << CountDrawn(expected) << " pixels differ, " << missed
                        << " missed under GL_EQUAL";
                }
            }
            glPopAttrib();
        }
        EXPECT_EQ(glGetError(), GLenum(GL_NO_ERROR));
    }
}

// A vertex that the cull-vertex test removes is still drawn as a corner of a triangle whose other
// corners it does not remove, and as the provoking vertex it gives a flat triangle its colour.
TEST(CulledVertex, GivesAFlatTriangleTheSameColourByEveryRoad) {
    // 255 x red is 100.5000016, whose float is 100.5, just between two levels: the chip takes the
    // packed colour, whose bytes go to the even level, and software rounds a half up. The wide
    // product would be 101 on both.
    const float red = std::bit_cast<float>(0x3EC9C9CAu);
    const float product = 255 * red;
    ASSERT_EQ(product, 100.5f);
    const int chipLevel = int(std::nearbyint(product)), softwareLevel = int(product + 0.5f);
    ASSERT_EQ(chipLevel, 100);

    constexpr int CORNERS = 3;
    const GLfloat positions[CORNERS][3] = {{2, 2, 0}, {30, 4, 0}, {6, 28, 0}};
    const GLfloat normals[CORNERS][3] = {{0, 0, 1}, {0, 0, 1}, {0, 0, -1}};  // the last faces away
    const GLfloat colors[CORNERS][4] = {{0, 1, 0, 1}, {0, 0, 1, 1}, {red, 0, 0, 1}};
    enum { IMMEDIATE, ARRAYS, ARRAY_ELEMENT, LIST, CULL_ROADS };
    constexpr const char* NAMES[CULL_ROADS] = {"glBegin/glEnd", "glDrawArrays", "glArrayElement",
                                               "a list"};

    for (bool software : {false, true}) {
        for (GLenum eyeName :
             {GL_CULL_VERTEX_EYE_POSITION_SGI, GL_CULL_VERTEX_OBJECT_POSITION_SGI}) {
            GlWindow window({.width = 32, .height = 32, .stencilBits = 8});
            PixelOrtho(window);
            if (software) {
                glEnable(GL_STENCIL_TEST);
                glStencilFunc(GL_ALWAYS, 0, 0);
            }
            glShadeModel(GL_FLAT);
            glDisable(GL_DITHER);
            GLfloat eye[] = {0, 0, 1, 0};  // a direction
            glCullParameterfvSGI(eyeName, eye);
            glEnable(GL_CULL_VERTEX_SGI);
            glVertexPointer(3, GL_FLOAT, 0, positions);
            glNormalPointer(GL_FLOAT, 0, normals);
            glColorPointer(4, GL_FLOAT, 0, colors);
            for (GLenum array : {GL_VERTEX_ARRAY, GL_NORMAL_ARRAY, GL_COLOR_ARRAY})
                glEnableClientState(array);
            for (int road = 0; road < CULL_ROADS; road++) {
                glClear(GL_COLOR_BUFFER_BIT);
                if (road == ARRAYS) glDrawArrays(GL_TRIANGLES, 0, CORNERS);
                if (road == LIST) glNewList(1, GL_COMPILE_AND_EXECUTE);
                if (road != ARRAYS) glBegin(GL_TRIANGLES);
                for (int i = 0; i < CORNERS && road != ARRAYS; i++) {
                    if (road == ARRAY_ELEMENT) {
                        glArrayElement(i);
                        continue;
                    }
                    glColor4fv(colors[i]);
                    glNormal3fv(normals[i]);
                    glVertex3fv(positions[i]);
                }
                if (road != ARRAYS) glEnd();
                if (road == LIST) glEndList();
                const int level = software ? softwareLevel : chipLevel;
                EXPECT_EQ(window.ReadPixel(10, 10), (Rgba{uint8_t(level), 0, 0}))
                    << (software ? "software, " : "chip, ")
                    << (eyeName == GL_CULL_VERTEX_EYE_POSITION_SGI ? "eye" : "object")
                    << " direction, " << NAMES[road];
            }
            glDeleteLists(1, 1);
            EXPECT_EQ(glGetError(), GLenum(GL_NO_ERROR));
        }
    }
}

}  // namespace
}  // namespace test
