// What becomes of the fragments of images and bitmaps, and the fast paths that write them directly.
#include <gtest/gtest.h>

#include <functional>

#include "machine.h"
#include "pixel/pixel_model.h"

namespace test {
namespace {

// Draws the same white square by three commands and checks that the fragments obey the state they
// meet: depth, fog, texture, draw buffers, covering windows and render mode. The fixture sets up
// the window, and its Draw places the raster position before running the command under test.
// Separate tests cover feedback and depth images. The last ones draw each image twice, directly
// and with a logic operation enabled, and compare the two results.
constexpr int SIZE = 16;
// Five bits have 31 steps over 255, about 8.2 each, so 9 permits a difference of one level.
constexpr int STEP_OF_5_BITS = 9;

// Each covers the 8 x 8 pixels at the raster position in white, by a path of its own.
const std::function<void()> WHITE_SQUARES[] = {
    [] { glDrawPixels(8, 8, GL_RGB, GL_UNSIGNED_BYTE, std::vector<GLubyte>(192, 255).data()); },
    [] { glDrawPixels(8, 8, GL_LUMINANCE, GL_FLOAT, std::vector<float>(64, 1).data()); },
    [] { glBitmap(8, 8, 0, 0, 0, 0, std::vector<GLubyte>(32, 255).data()); },
};

// A 16-bit window without dither, where every fast path is open.
class Fragments : public testing::TestWithParam<std::function<void()>> {
protected:
    Fragments() {
        PixelOrtho(window);
        glDisable(GL_DITHER);
        ClearTo(BLACK, GL_COLOR_BUFFER_BIT | GL_DEPTH_BUFFER_BIT);
    }

    void Draw(float depth = 0.5f) {
        // The position captures the current color and texture coordinates, so a test must set
        // those before it calls Draw.
        SetRasterPosition(4, 4, depth);
        GetParam()();
    }

    // Initialized before the constructor's body runs, which already makes GL calls on it.
    GlWindow window{
        {.width = SIZE, .height = SIZE, .doubleBuffer = true, .depthBits = 16, .displayBits = 16}};
};

INSTANTIATE_TEST_SUITE_P(Paths, Fragments, testing::ValuesIn(WHITE_SQUARES));

TEST_P(Fragments, LieAtTheRasterPositionsDepth) {
    glEnable(GL_DEPTH_TEST);
    glClearDepth(0.5);
    glClear(GL_DEPTH_BUFFER_BIT);
    // Under GL's initial GL_LESS, 0.75 fails against the cleared 0.5 and the 0.25 below passes.
    Draw(0.75f);
    EXPECT_EQ(window.Read().Count(WHITE), 0);
    Draw(0.25f);
    EXPECT_EQ(window.Read().Count(WHITE), 64);
    float depth;
    glReadPixels(5, 5, 1, 1, GL_DEPTH_COMPONENT, GL_FLOAT, &depth);
    EXPECT_NEAR(depth, 0.25f, 1e-4);
}

TEST_P(Fragments, AreFoggedByTheEyeDistance) {
    glEnable(GL_FOG);
    glFogi(GL_FOG_MODE, GL_LINEAR);
    // Start 0 and black fog are GL's initial values. The factor is (1 - 0.75) / (1 - 0) = 0.25, so
    // white becomes 255 * 0.25, about 64.
    glFogf(GL_FOG_END, 1);
    glEnable(GL_DEPTH_TEST);  // keeps RGB bytes off their fast path, which does not fog
    Draw(0.875f);             // at an eye distance of 0.75
    EXPECT_EQ(window.Read().Count({64, 64, 64}, STEP_OF_5_BITS), 64);
}

TEST_P(Fragments, AreTexturedAtTheRasterPositionsCoordinates) {
    const Rgba texels[] = {RED, GREEN};
    glTexImage2D(GL_TEXTURE_2D, 0, GL_RGB, 2, 1, 0, GL_RGBA, GL_UNSIGNED_BYTE, texels);
    // The initial minifying filter needs mipmaps, and without them the texture would count as
    // incomplete and not be applied.
    glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_MIN_FILTER, GL_NEAREST);
    glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_MAG_FILTER, GL_NEAREST);
    glEnable(GL_TEXTURE_2D);
    // s is divided by q: 0.375 / 0.5 = 0.75 falls in the second texel, green. Without the division
    // it would be the red one.
    glTexCoord4f(0.375f, 0, 0, 0.5f);
    Draw();
    EXPECT_EQ(window.Read().Count(GREEN), 64);
}

TEST_P(Fragments, GoToEveryDrawBufferAndNoOther) {
    for (const GLenum target : {GL_NONE, GL_FRONT, GL_BACK, GL_FRONT_AND_BACK}) {
        // Both buffers are cleared first, so white left by the previous target cannot be counted.
        glDrawBuffer(GL_FRONT_AND_BACK);
        ClearTo(BLACK);
        glDrawBuffer(target);
        Draw();
        for (const GLenum buffer : {GL_FRONT, GL_BACK}) {
            glReadBuffer(buffer);
            EXPECT_EQ(window.Read().Count(WHITE),
                      target == buffer || target == GL_FRONT_AND_BACK ? 64 : 0)
                << "drawn to " << target << ", read from " << buffer;
        }
    }
}

TEST_P(Fragments, SpareAWindowThatHasJustCoveredThem) {
    glDrawBuffer(GL_FRONT);
    ClearTo(BLACK);
    SetRasterPosition(4, 4);
    RECT half = window.ScreenRect();
    half.left += SIZE / 2;
    const CoverWindow cover(half);
    // Called directly, since Draw would issue another GL command between the window's appearance
    // and the drawing under test.
    GetParam()();
    const Image screen = window.Screen();
    // The square spans columns 4 to 11 and the cover starts at column 8, so 4 columns of 8 rows
    // stay visible.
    EXPECT_EQ(screen.Count(WHITE), 32);
    EXPECT_EQ(screen.Count(MAGENTA), SIZE * SIZE / 2);
}

TEST_P(Fragments, AreDroppedWhenTheSurfacesCannotBeLocked) {
    SetRasterPosition(4, 4);
    machine::UseChipFromAnotherProcess();
    // Set up after the raster position, so the command under test is what meets the refused locks.
    // The failure lasts until it is stopped, which has to come before the window is read.
    machine::Fail(machine::Call::SURFACE_LOCK, 1, machine::ALWAYS);
    GetParam()();
    machine::StopFailing();
    EXPECT_EQ(glGetError(), GLenum(GL_NO_ERROR));
    EXPECT_EQ(window.Read().Count(WHITE), 0);
    SendMessageA(window.Handle(), WM_NCPAINT, 0, 0);  // after which the process draws again
}

TEST_P(Fragments, NeedAValidRasterPositionAndRenderMode) {
    glRasterPos2i(4, 4);
    // The earlier valid position must not be used in place of this one, which lies outside the
    // view.
    glRasterPos2i(-1, 4);
    GetParam()();
    GLuint hits[8];
    // Set before selection starts, because a valid glRasterPos in that mode records a hit itself.
    // Images and bitmaps record none, so the count must be 0.
    glRasterPos2i(4, 4);
    glSelectBuffer(8, hits);
    glRenderMode(GL_SELECT);
    GetParam()();
    EXPECT_EQ(glRenderMode(GL_RENDER), 0);
    EXPECT_EQ(window.Read().Count(WHITE), 0);
}

TEST(Feedback, ReportsATokenForEachCommand) {
    GlWindow window;
    PixelOrtho(window);
    glRasterPos2i(4, 6);
    float values[9];
    glFeedbackBuffer(9, GL_2D, values);
    glRenderMode(GL_FEEDBACK);
    glBitmap(0, 0, 0, 0, 3, 1, nullptr);
    WHITE_SQUARES[0]();
    glCopyPixels(0, 0, 2, 2, GL_COLOR);
    // Three commands each report a token and two coordinates, which fills the buffer exactly. The
    // bitmap reports (4, 6) before its move of (3, 1), and the two later commands report (7, 7).
    ASSERT_EQ(glRenderMode(GL_RENDER), 9);
    const float expected[] = {GL_BITMAP_TOKEN,     4, 6, GL_DRAW_PIXEL_TOKEN, 7, 7,
                              GL_COPY_PIXEL_TOKEN, 7, 7};
    for (int i = 0; i < 9; i++) EXPECT_NEAR(values[i], expected[i], 0.01);
}

TEST(DepthImage, TakesTheRasterColor) {
    GlWindow window({.depthBits = 0});
    PixelOrtho(window);
    ClearTo(BLACK);
    SetColor(YELLOW);
    glRasterPos2i(2, 2);
    // The raster position has already captured yellow, so this red must not appear.
    SetColor(RED);
    glDrawPixels(3, 2, GL_DEPTH_COMPONENT, GL_FLOAT, std::vector<float>(6).data());
    EXPECT_EQ(window.Read().Count(YELLOW), 6);
}

// A logic operation that changes nothing closes every direct path.
void ExpectAgreesWithGeneralPath(const GlBitmap& bitmap, int tolerance,
                                 std::function<void()> draw) {
    glScissor(2, 1, SIZE - 5, SIZE - 3);
    std::vector<Image> results;
    for (const bool general : {false, true}) {
        glPushAttrib(GL_ENABLE_BIT);
        // Cleared while the scissor test is off, so pixels outside the box are black in both runs
        // and a direct path that ignores the box shows up.
        ClearTo(BLACK);
        glEnable(GL_SCISSOR_TEST);
        if (general) glEnable(GL_COLOR_LOGIC_OP), glEnable(GL_INDEX_LOGIC_OP);
        draw();
        glPopAttrib();
        results.push_back(bitmap.Pixels());
    }
    // More than 20 pixels must have been drawn, or two empty images would pass as equal.
    EXPECT_LT(results[1].Count(BLACK), SIZE * SIZE - 20);
    EXPECT_LE(MaxDifference(results[0], results[1]), tolerance) << results[0] << results[1];
}

TEST(FastPaths, AgreeWithTheGeneralPath) {
    const struct {
        int bits;
        GLenum format, enable;
    } cases[] = {{16, GL_RGB, GL_NONE},
                 {16, GL_RGB, GL_DITHER},
                 {16, GL_RGBA, GL_ALPHA_TEST},
                 {16, GL_ABGR_EXT, GL_ALPHA_TEST},
                 {16, GL_BGRA_EXT, GL_ALPHA_TEST},
                 {8, GL_COLOR_INDEX, GL_NONE}};
    const StoreModes modes{.alignment = 4, .rowLength = 19, .skipRows = 1, .skipPixels = 2};
    for (const auto& [bits, format, enable] : cases) {
        for (const bool topDown : {false, true}) {
            GlBitmap bitmap({.width = SIZE, .height = SIZE, .colorBits = bits, .topDown = topDown});
            PixelOrtho(bitmap);
            glDisable(GL_DITHER);
            if (enable) glEnable(enable);
            glAlphaFunc(GL_GREATER, 0.4f);
            modes.Apply();
            ClientImage image({format, GL_UNSIGNED_BYTE}, 14, 13, modes);
            for (const int zoomX : {1, -1}) {
                for (const int zoomY : {1, -1}) {
                    SCOPED_TRACE(testing::Message()
                                 << format << " " << enable << " " << zoomX << zoomY);
                    glPixelZoom(zoomX, zoomY);
                    // Both signs stay inside the target: columns run from 1 up to 14 or from 14
                    // down to 1, rows from 0 to 12 or from 15 to 3.
                    SetRasterPosition(8 - 7 * zoomX, 8 - 8 * zoomY);
                    ExpectAgreesWithGeneralPath(bitmap, bits == 16 ? STEP_OF_5_BITS : 0, [&] {
                        glDrawPixels(14, 13, format, GL_UNSIGNED_BYTE, image.Data());
                    });
                }
            }
            // Color and index are both set, as the bitmap's depth decides which one counts. They
            // must precede the raster position, which captures them.
            glColor3f(0.3f, 0.6f, 0.9f);
            glIndexi(77);
            SetRasterPosition(-1, 0);
            // The same bytes now serve as one-bit pixels. 17 pixels and the 2 skipped fill the row
            // length of 19, and the first column is clipped at the left edge.
            ExpectAgreesWithGeneralPath(bitmap, 0,
                                        [&] { glBitmap(17, 16, 0, 0, 0, 0, image.Data()); });
        }
    }
}

TEST(FastPaths, DitherFollowsTheMatrixAtThePixelsOwnPlace) {
    GlBitmap bitmap({.width = SIZE, .height = SIZE, .colorBits = 16});
    PixelOrtho(bitmap);
    // Halfway between two levels of red, where both paths must raise the same half of the pixels.
    const std::vector<std::array<GLubyte, 3>> pixels(12 * 12, {37, 0, 0});
    // The image covers columns 3 to 14 unmirrored and 12 down to 1 mirrored. A direct path that
    // picked its threshold by the image's column and not the target's would differ, and no
    // tolerance is given.
    for (const int zoomX : {1, -1}) {
        glPixelZoom(zoomX, 1);
        SetRasterPosition(8 - 5 * zoomX, 1);
        ExpectAgreesWithGeneralPath(
            bitmap, 0, [&] { glDrawPixels(12, 12, GL_RGB, GL_UNSIGNED_BYTE, pixels.data()); });
    }
}

}  // namespace
}  // namespace test
