// The buffers of feedback and selection, the name stack, and the changes of render mode.
#include "geometry/primitives.h"
#include "support/guarded_buffer.h"

namespace test {
namespace {

using Feedback = PixelWindow;
using Selection = PixelWindow;

TEST_F(Feedback, EachTypeWritesItsValuesAndNeverPastTheBuffer) {
    // The vertex (6, 8, 1, 2) is divided by its w to (3, 4, 0.5), and z = 0.5 is reported as 0.25.
    // GL_4D_COLOR_TEXTURE adds the w itself, 2.
    const std::pair<GLenum, std::vector<float>> cases[] = {
        {GL_2D, {3, 4}},
        {GL_3D, {3, 4, 0.25}},
        {GL_3D_COLOR, {3, 4, 0.25, 1, 0, 0, 1}},
        {GL_3D_COLOR_TEXTURE, {3, 4, 0.25, 1, 0, 0, 1, 8, 9, 0, 1}},
        {GL_4D_COLOR_TEXTURE, {3, 4, 0.25, 2, 1, 0, 0, 1, 8, 9, 0, 1}},
    };
    SetColor(RED);
    glTexCoord2i(8, 9);
    // The pair is copied, so the tokens inserted below don't alter the constant table.
    for (auto [type, expected] : cases) {
        expected.insert(expected.begin(), {GL_PASS_THROUGH_TOKEN, 42, GL_POINT_TOKEN});
        // Every size up to the exact fit is tried. A buffer that is too small makes glRenderMode
        // return -1, yet the values that fit must still be there.
        for (size_t size = 1; size <= expected.size(); size++) {
            const GuardedBuffer<float> buffer(size);
            glFeedbackBuffer(size, type, buffer.data());
            // Outside feedback mode this does nothing, so 7 must not turn up in the buffer.
            glPassThrough(7);
            glRenderMode(GL_FEEDBACK);
            glPassThrough(42);
            glBegin(GL_POINTS);
            glVertex4i(6, 8, 1, 2);
            glEnd();
            EXPECT_EQ(glRenderMode(GL_RENDER), size == expected.size() ? int(size) : -1);
            for (size_t i = 0; i < size; i++) EXPECT_NEAR(buffer[i], expected[i], PIXEL_TOLERANCE);
        }
    }
    EXPECT_EQ(window.Read().Count(BLACK), 64 * 64);
}

TEST_F(Feedback, DepthsAreReportedWithoutThePolygonOffset) {
    glEnable(GL_DEPTH_TEST);
    glEnable(GL_POLYGON_OFFSET_FILL);
    glPolygonOffset(0, 5000);
    // The rectangle from -9 reaches beyond the window, so clipped corners are checked as well as
    // untouched ones.
    for (const int left : {1, -9}) {
        const Primitives drawn = FeedbackOf([&] { glRecti(left, 1, 9, 9); });
        for (const Corner& corner : drawn.at(0).corners) EXPECT_EQ(corner.z(), 0.5f);
    }
}

TEST_F(Feedback, PixelCommandsReportTheRasterPosition) {
    const Primitives tokens = FeedbackOf([] {
        glRasterPos2f(5.5f, 7);
        glDrawPixels(1, 1, GL_RGBA, GL_UNSIGNED_BYTE, &RED);
        glCopyPixels(0, 0, 1, 1, GL_COLOR);
    });
    const Corner raster = {{5.5f, 7, 0.5f, 1}, {1, 1, 1, 1}, {0, 0, 0, 1}};
    EXPECT_TRUE(
        SamePrimitives({{GL_DRAW_PIXEL_TOKEN, {raster}}, {GL_COPY_PIXEL_TOKEN, {raster}}}, tokens));
}

TEST_F(Feedback, ModesWithoutTheirBufferAreEnteredWithAnError) {
    float floats[1];
    GLuint words[1];
    for (const GLenum mode : {GL_FEEDBACK, GL_SELECT}) {
        // The mode is entered in spite of the error, as the query shows. Drawing then has nowhere
        // to write, and leaving reports -1 as for an overflow.
        glRenderMode(mode);
        EXPECT_EQ(glGetError(), GLenum(GL_INVALID_OPERATION));
        EXPECT_EQ(GetFloats(GL_RENDER_MODE)[0], mode);
        // A buffer can't be set while its mode is active, so this call fails too and the -1 below
        // still holds.
        mode == GL_SELECT ? glSelectBuffer(1, words) : glFeedbackBuffer(1, GL_2D, floats);
        EXPECT_EQ(glGetError(), GLenum(GL_INVALID_OPERATION));
        glRecti(1, 1, 2, 2);
        EXPECT_EQ(glRenderMode(GL_RENDER), -1);
    }
    // Size and type are both wrong here, and the error for the type is the one expected.
    glFeedbackBuffer(-1, GL_RGB, floats);
    EXPECT_EQ(glGetError(), GLenum(GL_INVALID_ENUM));
    glSelectBuffer(-1, words);
    EXPECT_EQ(glGetError(), GLenum(GL_INVALID_VALUE));
    EXPECT_EQ(glRenderMode(GL_FILL), 0);
    EXPECT_EQ(glGetError(), GLenum(GL_INVALID_ENUM));
}

TEST_F(Selection, HitsGatherBetweenNameChangesAndNeverPassTheBuffer) {
    constexpr double FULL = 4294967295.0;
    // Three records of name count, smallest depth, largest depth and names. The first rectangle
    // has no names and depth 1/2. The second record joins the line and a raster position under 5
    // and 7, the third has the name 5 alone.
    const double expected[] = {0, FULL / 2, FULL / 2, 2,        FULL / 8, FULL,
                               5, 7,        1,        FULL / 4, FULL / 4, 5};
    // The line leaves the view volume at z = -1, so its depths run from 1/2 to 1. The raster
    // position at z = 0.75 then lowers the minimum to 1/8.
    const float line[] = {10, 10, 0, 10, 10, -3};
    glInterleavedArrays(GL_V3F, 0, line);
    for (size_t size = 1; size <= std::size(expected); size++) {
        const GuardedBuffer<GLuint> buffer(size);
        glSelectBuffer(size, buffer.data());
        glRenderMode(GL_SELECT);
        glRecti(1, 1, 5, 5);
        glPushName(5);
        glPushName(6);
        // This rectangle lies wholly outside the window, so the names 5 and 6 must leave no
        // record.
        glRecti(-9, 1, -5, 5);
        glLoadName(7);
        glDrawArrays(GL_LINES, 0, 2);
        glRasterPos3f(1, 1, 0.75f);
        glPopName();
        glRasterPos3f(1, 1, 0.5f);
        EXPECT_EQ(glRenderMode(GL_RENDER), size == std::size(expected) ? 3 : -1);
        // An overflowing buffer is checked only for the result -1 and for writes past its end.
        if (size < std::size(expected)) continue;
        for (size_t i = 0; i < size; i++)
            EXPECT_NEAR(buffer[i], expected[i], expected[i] * 1e-6) << i;
    }
}

TEST_F(Selection, TheNameStackHasLimitsOnlyWhileSelecting) {
    glPopName();
    glLoadName(1);
    EXPECT_EQ(glGetError(), GLenum(GL_NO_ERROR));

    GLuint buffer[1];
    glSelectBuffer(1, buffer);
    glRenderMode(GL_SELECT);
    // The stack holds 128 names; the one after them overflows.
    for (int i = 0; i < 128; i++) glPushName(i);
    EXPECT_EQ(glGetError(), GLenum(GL_NO_ERROR));
    glPushName(0);
    EXPECT_EQ(glGetError(), GLenum(GL_STACK_OVERFLOW));
    // This empties the stack, so the pop underflows and there is no top name for glLoadName to
    // replace.
    glInitNames();
    glPopName();
    EXPECT_EQ(glGetError(), GLenum(GL_STACK_UNDERFLOW));
    glLoadName(1);
    EXPECT_EQ(glGetError(), GLenum(GL_INVALID_OPERATION));
    glRenderMode(GL_RENDER);
}

}  // namespace
}  // namespace test
