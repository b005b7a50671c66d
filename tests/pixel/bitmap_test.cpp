// One-bit images: glBitmap and the polygon stipple, under the store modes.
#include <gtest/gtest.h>

#include "machine.h"
#include "pixel/pixel_model.h"

namespace test {
namespace {

// Compares drawn bitmaps and stipples with images worked out pixel by pixel from the same client
// data. The tests differ in what they vary: store modes, clipping and row order for placement, an
// inexact projection for rounding, and an invalid position or a failed allocation for commands
// that must draw or move nothing. The stipple is first carried in and out of GL and then used as a
// mask. The raster position is set after the color, since it captures the color that the bitmap is
// drawn in.
constexpr int SIZE = 16;
constexpr ImageKind BITS{GL_COLOR_INDEX, GL_BITMAP};

std::array<float, 4> RasterPosition() {
    std::array<float, 4> position;
    glGetFloatv(GL_CURRENT_RASTER_POSITION, position.data());
    return position;
}

TEST(Bitmap, SetBitsLandAtTheRasterPositionLessTheOrigin) {
    constexpr int HEIGHT = 9;
    for (const bool topDown : {false, true}) {
        GlBitmap bitmap({.width = SIZE, .height = SIZE, .topDown = topDown});
        PixelOrtho(bitmap);
        SetColor(CYAN);
        for (const StoreModes& modes : STORE_MODES) {
            // Widths whose last byte is full or not, with and without a start bit.
            for (const auto& [width, left, bottom] :
                 {std::array{5, 3, 2}, {8, -2, -3}, {11, 9, 10}, {16, 0, 0}}) {
                ClientImage image(BITS, width, HEIGHT, modes);
                ClearTo(BLACK);
                modes.Apply();
                // The origin is subtracted before rounding down. For left 3 and bottom 2, x is
                // 5.75 - 2.5 = 3.25 and y is 1.75 + 1 = 2.75, so the image starts at pixel (3, 2).
                SetRasterPosition(left + 2.75f, bottom - 0.25f);
                glBitmap(width, HEIGHT, 2.5f, -1, 0, 0, image.Data());
                Image expected(SIZE, SIZE);
                // Only the part inside the target is expected. With bottom at -3, target rows 0 to
                // 5 show image rows 3 to 8.
                for (int y = std::max(bottom, 0); y < std::min(bottom + HEIGHT, SIZE); y++)
                    for (int x = std::max(left, 0); x < std::min(left + width, SIZE); x++)
                        if (image.Stored(x - left, y - bottom)) expected.At(x, y) = CYAN;
                ASSERT_EQ(bitmap.Pixels(), expected)
                    << "width " << width << ", top-down " << topDown;
            }
        }
    }
}

TEST(Bitmap, AWholeRasterPositionIsItsPixelThoughTheProjectionIsInexact) {
    constexpr int WIDTH = 123, HEIGHT = 77;
    // The highest bit is the leftmost pixel. Four bytes make up one row at GL's initial unpack
    // alignment.
    const GLubyte bit[4] = {0x80};
    for (const bool topDown : {false, true}) {
        GlBitmap bitmap({.width = WIDTH, .height = HEIGHT, .topDown = topDown});
        PixelOrtho(bitmap);
        ClearTo(BLACK);
        SetColor(CYAN);
        Image expected(WIDTH, HEIGHT);
        for (int i = 0; i < HEIGHT; i++) {
            // Scaling by 2/123 and back may end slightly below a whole number, where plain
            // rounding down would pick the pixel before. The diagonal tries each row and as many
            // columns.
            glRasterPos2i(i, i);
            glBitmap(1, 1, 0, 0, 0, 0, bit);
            expected.At(i, i) = CYAN;
        }
        EXPECT_EQ(bitmap.Pixels(), expected) << "top-down " << topDown;
    }
}

TEST(Bitmap, MovesOnlyAValidRasterPosition) {
    GlWindow window;
    PixelOrtho(window);
    glRasterPos2i(1, 2);
    // An empty bitmap draws nothing but still moves the position, here from (1, 2) to (11, 7).
    glBitmap(0, 0, 0, 0, 10, 5, nullptr);
    glRasterPos2i(-1, 2);
    // The position is now outside the view and so invalid. The coordinates must still read (11,
    // 7), where a second move would have given (21, 12).
    glBitmap(0, 0, 0, 0, 10, 5, nullptr);
    EXPECT_NEAR(RasterPosition()[0], 11, 0.01);
    EXPECT_NEAR(RasterPosition()[1], 7, 0.01);
}

TEST(Bitmap, WithoutMemoryReportsItAndDrawsNothing) {
    GlWindow window;
    PixelOrtho(window);
    ClearTo(BLACK);
    glRasterPos2i(1, 2);
    // Eight rows of one byte each, padded to four by the unpack alignment.
    const std::vector<GLubyte> bits(32, 255);
    machine::Fail(machine::Call::ALLOCATION);
    glBitmap(8, 8, 0, 0, 0, 0, bits.data());
    EXPECT_EQ(glGetError(), GLenum(GL_OUT_OF_MEMORY));
    EXPECT_EQ(window.Read().Count(WHITE), 0);
}

TEST(PolygonStipple, FollowsTheStoreModesInAndOutButNoTransfer) {
    constexpr int SIDE = 32;
    GlWindow window({.width = SIDE, .height = SIDE});
    // A stipple is not subject to pixel transfer, so the settings left in force here must not show
    // in the pattern.
    TRANSFERS.back().Apply();
    for (size_t i = 0; i < STORE_MODES.size(); i++) {
        // Each mode is paired with the next and the last with the first, so a mode applied in the
        // wrong direction is noticed.
        StoreModes in = STORE_MODES[i], out = STORE_MODES[(i + 1) % STORE_MODES.size()];
        // A row length that is set has to have room for the 32 pixels of a row. Zero is left
        // alone, since it already means the width of the image.
        for (StoreModes* modes : {&in, &out})
            if (modes->rowLength) modes->rowLength += SIDE;
        ClientImage pattern(BITS, SIDE, SIDE, in), back(BITS, SIDE, SIDE, out);
        in.Apply();
        glPolygonStipple(pattern.Data());
        out.Apply();
        glGetPolygonStipple(back.Data());
        EXPECT_TRUE(back.UntouchedOutside(0, 0, SIDE, SIDE));
        for (int y = 0; y < SIDE; y++)
            for (int x = 0; x < SIDE; x++) ASSERT_EQ(back.Stored(x, y), pattern.Stored(x, y));
    }
}

TEST(PolygonStipple, MasksPolygons) {
    constexpr int SIDE = 32;
    GlBitmap bitmap({.width = SIDE, .height = SIDE});
    PixelOrtho(bitmap);
    ClientImage pattern(BITS, SIDE, SIDE);
    glPolygonStipple(pattern.Data());
    glEnable(GL_POLYGON_STIPPLE);
    // The pattern is anchored at the window's origin, so pixel (x, y) is masked by bit (x, y). The
    // color is still GL's initial white.
    glRecti(0, 0, SIDE, SIDE);
    const Image drawn = bitmap.Pixels();
    for (int y = 0; y < SIDE; y++)
        for (int x = 0; x < SIDE; x++)
            ASSERT_EQ(drawn.At(x, y), pattern.Stored(x, y) ? WHITE : BLACK);
}

}  // namespace
}  // namespace test
