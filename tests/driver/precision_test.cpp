// Programs may lower the precision of the x87, on which the DLL computes.
#include <fpu_control.h>
#include <gtest/gtest.h>

#include "support/gl_window.h"

namespace test {
namespace {

// The quad maps texels to pixels one to one, so even with GL_LINEAR each pixel centre hits a texel
// centre and the bitmap must equal the texture.
TEST(SinglePrecision, SoftwareStillFindsTheRightTexels) {
    constexpr int SIZE = 8;
    GlBitmap bitmap({.width = SIZE, .height = SIZE});
    PixelOrtho(bitmap);
    Image texture(SIZE, SIZE, RED);
    texture.Fill(1, 2, 3, 5, GREEN);
    glTexImage2D(GL_TEXTURE_2D, 0, GL_RGB, SIZE, SIZE, 0, GL_RGBA, GL_UNSIGNED_BYTE,
                 texture.Data());
    glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_MIN_FILTER, GL_LINEAR);
    glEnable(GL_TEXTURE_2D);

    fpu_control_t usual;
    _FPU_GETCW(usual);
    // _FPU_EXTENDED covers both bits of the precision field, so they are cleared before the new
    // setting goes in.
    const fpu_control_t single = (usual & ~_FPU_EXTENDED) | _FPU_SINGLE;
    _FPU_SETCW(single);
    glBegin(GL_QUADS);
    for (auto [s, t] : {std::pair{0, 0}, {1, 0}, {1, 1}, {0, 1}})
        glTexCoord2i(s, t), glVertex2i(s * SIZE, t * SIZE);
    glEnd();
    // Restored before the comparison, so only the drawing runs in single precision.
    _FPU_SETCW(usual);
    EXPECT_EQ(bitmap.Pixels(), texture);
}

}  // namespace
}  // namespace test
