// A vertex takes the same colour whichever road gives it.
#include <gtest/gtest.h>

#include <bit>
#include <cmath>

#include "support/gl_window.h"

namespace test {
namespace {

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
