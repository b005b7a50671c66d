// Where zoomed and clipped rectangles land, and copies that overlap their source.
#include <gtest/gtest.h>

#include <climits>
#include <cmath>
#include <cstring>
#include <limits>

#include "pixel/pixel_model.h"

namespace test {
namespace {

constexpr int SIZE = 16;
// Covers both signs, whole and broken factors, enlarging and shrinking. The value 1 stands first,
// and the round counter below looks for it.
constexpr float ZOOMS[] = {1, -1, 2, -3, 1.375f, -1.125f, 0.5f, -0.25f, 0.875f, -0.625f};

// The parameter says whether the drawable's rows are stored top-down.
class Zoom : public testing::TestWithParam<bool> {
protected:
    // Sets the matrices that SetRasterPosition depends on. The bitmap is a member, so it exists
    // before this body runs.
    Zoom() { PixelOrtho(bitmap); }

    // Copies the raw 32-bit pixels in stored row order, so it compares all bits but says nothing
    // of depth or stencil.
    std::vector<uint32_t> Snapshot() const {
        const auto* words = reinterpret_cast<const uint32_t*>(bitmap.Bits());
        return {words, words + SIZE * SIZE};
    }
    // Writes straight to memory, past scissor and pixel transfer. The words must be no more than a
    // Snapshot holds.
    void Restore(const std::vector<uint32_t>& words) {
        std::memcpy(bitmap.Bits(), words.data(), words.size() * sizeof(uint32_t));
    }

    GlBitmap bitmap{
        {.width = SIZE, .height = SIZE, .topDown = GetParam(), .depthBits = 16, .stencilBits = 8}};
};

INSTANTIATE_TEST_SUITE_P(RowOrders, Zoom, testing::Bool());

// The source pixel whose square holds a pixel's centre; -1 when there is none.
int SourceOf(int pixel, float origin, float zoom, int size) {
    // floor matters just before the origin: pixel 6 with origin 7.3 and zoom 2 gives -0.4, which a
    // plain cast would turn into source pixel 0. A negative zoom needs no case of its own, as the
    // division flips the sign.
    const int source = int(std::floor((pixel + 0.5f - origin) / zoom));
    return source >= 0 && source < size ? source : -1;
}

TEST_P(Zoom, EachPixelShowsTheSourcePixelOverItsCentre) {
    constexpr int WIDTH = 19, HEIGHT = 13;
    const StoreModes modes{.rowLength = 25, .skipRows = 1, .skipPixels = 3, .swapBytes = true};
    const ImageKind kinds[] = {{GL_RGB, GL_UNSIGNED_BYTE},
                               {GL_LUMINANCE_ALPHA, GL_UNSIGNED_SHORT},
                               {GL_COLOR_INDEX, GL_BITMAP},
                               {GL_RED, GL_UNSIGNED_INT}};
    const float origins[] = {-4.7f, 7.3f, 19.8f};
    // A zero bit draws 0.2 rather than black, so it can be told from a pixel that was not drawn.
    const float ramp[] = {0.2f, 1};
    glPixelMapfv(GL_PIXEL_MAP_I_TO_R, 2, ramp);
    modes.Apply();
    glEnable(GL_SCISSOR_TEST);
    glScissor(1, 2, SIZE - 3, SIZE - 3);
    int round = 0;
    for (const float zoomX : ZOOMS) {
        for (const float zoomY : ZOOMS) {
            const ImageKind kind = kinds[round % 4];
            const float x0 = origins[round % 3], y0 = origins[round / 3 % 3];
            // The extra step makes a row of ten zooms advance the round by 11. With 10, a given
            // zoomY would meet just two of the four kinds, since 10 and 4 share a factor.
            round += 1 + (zoomY == ZOOMS[0]);
            ClientImage image(kind, WIDTH, HEIGHT, modes);
            // Clears by hand, because glClear would stop at the scissor box and leave old pixels
            // outside it.
            Restore(std::vector<uint32_t>(SIZE * SIZE));
            glPixelZoom(zoomX, zoomY);
            SetRasterPosition(x0, y0);
            glDrawPixels(WIDTH, HEIGHT, kind.format, kind.type, image.Data());
            for (int y = 0; y < SIZE; y++) {
                for (int x = 0; x < SIZE; x++) {
                    const int i = SourceOf(x, x0, zoomX, WIDTH), j = SourceOf(y, y0, zoomY, HEIGHT);
                    double red = 0;
                    // The scissor box again, as columns 1 to 13 and rows 2 to 14. Pixels outside
                    // it or without a source must stay 0.
                    if (i >= 0 && j >= 0 && x >= 1 && x < SIZE - 2 && y >= 2 && y < SIZE - 1)
                        red = kind.type == GL_BITMAP ? ramp[int(image.Stored(i, j))]
                                                     : image.Unit(i, j);
                    // Correct rounding is off by at most half a step; the rest allows for
                    // floating-point error.
                    ASSERT_NEAR(bitmap.Raw(x, y) >> 16 & 255, red * 255, 0.51)
                        << kind << " zoom " << zoomX << ", " << zoomY << " at " << x << ", " << y;
                }
            }
        }
    }
}

TEST_P(Zoom, OverlappingCopyEqualsReadThenDraw) {
    constexpr int X = 4, Y = 2, WIDTH = 4, HEIGHT = 12;
    DrawImage(NoiseImage(SIZE, SIZE));
    const auto before = Snapshot();
    // Read before anything is overwritten, so drawing it shows what a copy would give if source
    // and destination did not overlap.
    Image source = Image::ReadPixels(X, Y, WIDTH, HEIGHT);
    int round = 0;
    for (const float zoomY : ZOOMS) {
        for (float y = -6; y < SIZE + 6; y += 0.75f) {
            const float zoomX = ZOOMS[round++ % std::size(ZOOMS)];
            glPixelTransferf(GL_ALPHA_SCALE, 1 + round % 2);  // lengthens the chain, invisibly
            glPixelZoom(zoomX, zoomY);
            // A mirrored copy starts at the right edge of the source and grows to the left, back
            // over it. The last term shifts the start by -1, 0 or 1.
            SetRasterPosition(X + (zoomX > 0 ? 0 : WIDTH) + round % 3 - 1, y);
            Restore(before);
            glDrawPixels(WIDTH, HEIGHT, GL_RGBA, GL_UNSIGNED_BYTE, source.Data());
            const auto expected = Snapshot();
            // The reference draw may have overwritten the source, so the copy must begin from the
            // same pixels as it did.
            Restore(before);
            glCopyPixels(X, Y, WIDTH, HEIGHT, GL_COLOR);
            ASSERT_TRUE(Snapshot() == expected) << "zoom " << zoomX << ", " << zoomY << " to " << y;
        }
    }
}

TEST_P(Zoom, CopyLeavesOutWhatLiesOutsideTheDrawable) {
    const Image noise = NoiseImage(SIZE, SIZE);
    DrawImage(noise);
    glPixelZoom(2, 2);
    SetRasterPosition(1, -3);
    glCopyPixels(-2, -1, 6, 5, GL_COLOR);
    Image expected = noise;
    // Two columns and one row of the source lie outside, yet they still take up room: column 0
    // lands at 1 + 2 * 2 = 5 and row 0 at -3 + 2 = -1. Its lower half is cut off, so row 0 of the
    // result shows source row 0 and row 1 shows source row 1.
    for (int y = 0; y < 7; y++)
        for (int x = 5; x < 13; x++) expected.At(x, y) = noise.At((x - 5) / 2, (y + 1) / 2);
    EXPECT_EQ(bitmap.Read(), expected);
}

TEST_P(Zoom, DepthAndStencilAreCopied) {
    // GL writes no depth while the depth test is off, so it is on, with a function that lets all
    // values through.
    glEnable(GL_DEPTH_TEST);
    glDepthFunc(GL_ALWAYS);
    for (const GLenum type : {GL_DEPTH, GL_STENCIL}) {
        const GLenum format = type == GL_DEPTH ? GL_DEPTH_COMPONENT : GL_STENCIL_INDEX;
        const auto read = [&](int x, int y, int size) {
            std::vector<GLushort> values(size * size);
            glReadPixels(x, y, size, size, format, GL_UNSIGNED_SHORT, values.data());
            return values;
        };
        ClientImage noise({format, GL_UNSIGNED_SHORT}, SIZE, SIZE);
        // Brings back the noise at zoom 1 before setting the zoom under test, as drawing the noise
        // zoomed would change the starting point.
        const auto reset = [&](float zoom) {
            glPixelZoom(1, 1);
            SetRasterPosition(0, 0);
            glDrawPixels(SIZE, SIZE, format, GL_UNSIGNED_SHORT, noise.Data());
            glPixelZoom(zoom, zoom);
            SetRasterPosition(7, 8);
        };
        for (const float zoom : {1.0f, -2.0f, 0.5f}) {
            reset(zoom);
            glDrawPixels(8, 8, format, GL_UNSIGNED_SHORT, read(3, 4, 8).data());
            const auto expected = read(0, 0, SIZE);
            reset(zoom);
            // Makes sure that the expected result differs from the start; otherwise a copy that
            // did nothing would pass.
            EXPECT_NE(read(0, 0, SIZE), expected);
            glCopyPixels(3, 4, 8, 8, type);
            EXPECT_EQ(read(0, 0, SIZE), expected) << "zoom " << zoom;
        }
    }
}

TEST_P(Zoom, AnyZoomSizeAndPositionStayInsideTheClipBox) {
    constexpr float INF = std::numeric_limits<float>::infinity();
    const float zooms[] = {0, 1e-9f, -1e-4f, 1, 40000, -70000, 3e9f, -1e38f, INF, NAN};
    const float places[] = {5, -70000, 3e9f, -1e30f, INF, NAN};
    ClientImage image({GL_RGB, GL_FLOAT}, 9, 9);
    glEnable(GL_SCISSOR_TEST);
    // Everything below may draw only in these nine pixels, whatever the arithmetic on sizes and
    // positions does.
    glScissor(4, 4, 3, 3);
    const Image before = bitmap.Read();
    for (const float zoom : zooms) {
        for (const float place : places) {
            for (const bool alongX : {false, true}) {
                // One axis gets the extreme values while the other is plain and covers the box, so
                // nothing is hidden by the harmless axis missing it.
                glPixelZoom(alongX ? zoom : 1, alongX ? 1 : zoom);
                SetRasterPosition(alongX ? place : 4, alongX ? 4 : place);
                glDrawPixels(9, 9, GL_RGB, GL_FLOAT, image.Data());
                glBitmap(9, 9, zoom, place, 0, 0, image.Data());
                // With INT_MAX as both start and size, the far edge does not fit in an int.
                for (const int from : {INT_MIN, -5, INT_MAX})
                    glCopyPixels(from, from, INT_MAX, INT_MAX, GL_COLOR);
            }
        }
    }
    Image after = bitmap.Read();
    // What lands inside the box is left open, so it is painted over with the black it started
    // with. The rest must be unchanged.
    after.Fill(4, 4, 3, 3, BLACK);
    EXPECT_EQ(after, before);
    EXPECT_EQ(glGetError(), GLenum(GL_NO_ERROR));
}

TEST_P(Zoom, OnePixelCanCoverMoreThanA16BitRun) {
    Rgba pixels[] = {RED, GREEN};
    glPixelZoom(100000, 1e20f);
    // The first pixel spans 100000 columns and ends at column 6, where the second begins. Both are
    // wider than 65535, and either colour would be misplaced if a width or start were cut to 16
    // bits.
    SetRasterPosition(6 - 100000, 0);
    glDrawPixels(2, 1, GL_RGBA, GL_UNSIGNED_BYTE, pixels);
    Image expected(SIZE, SIZE, GREEN);
    expected.Fill(0, 0, 6, SIZE, RED);
    EXPECT_EQ(bitmap.Read(), expected);
}

TEST(ReadPixels, OnlyPixelsInsideTheWindowAreWritten) {
    GlWindow window({.width = SIZE, .height = SIZE, .doubleBuffer = true});
    PixelOrtho(window);
    const Image noise = NoiseImage(SIZE, SIZE);
    DrawImage(noise);
    glEnable(GL_SCISSOR_TEST);
    // Scissoring applies to drawing, not to reading, so this small box must not limit
    // glReadPixels.
    glScissor(0, 0, 1, 1);

    Image read(SIZE + 5, SIZE + 7, CYAN);
    // These rectangles miss the window altogether and must leave the cyan alone, even where start
    // plus size overflows an int.
    for (const int far : {INT_MIN, SIZE, INT_MAX})
        glReadPixels(far, far, read.Width(), read.Height(), GL_RGBA, GL_UNSIGNED_BYTE, read.Data());
    // Starting at -2, -3 puts the window's corner at column 2, row 3 of the image. Of its 21 * 23
    // = 483 pixels, 256 are written and 227 stay cyan.
    glReadPixels(-2, -3, read.Width(), read.Height(), GL_RGBA, GL_UNSIGNED_BYTE, read.Data());
    EXPECT_EQ(read.Crop(2, 3, SIZE, SIZE), noise);
    EXPECT_EQ(read.Count(CYAN), read.Width() * read.Height() - SIZE * SIZE);
}

TEST(CopyPixels, GoesFromTheReadBufferToTheDrawBuffer) {
    GlWindow window({.width = SIZE, .height = SIZE, .doubleBuffer = true});
    PixelOrtho(window);
    const Image noise = NoiseImage(SIZE, SIZE);
    DrawImage(noise);
    glColor3f(0, 1, 0);
    glRecti(0, 0, 4, 4);  // still in the command buffer when the copy begins
    // Changes the draw buffer only. The read buffer is still the back one, the default with double
    // buffering, so the copy goes from back to front.
    glDrawBuffer(GL_FRONT);
    glCopyPixels(0, 0, SIZE, SIZE, GL_COLOR);
    Image expected = noise;
    expected.Fill(0, 0, 4, 4, GREEN);
    EXPECT_EQ(window.Screen(), expected);
}

}  // namespace
}  // namespace test
