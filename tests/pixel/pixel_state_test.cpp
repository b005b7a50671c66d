// The pixel commands' arguments and errors, and what happens when memory or addresses run out.
#include <gtest/gtest.h>

#include <climits>

#include "machine.h"
#include "pixel/pixel_model.h"

namespace test {
namespace {

// When GL refuses the name, value stays at -99, which no test here expects.
float Get(GLenum name) {
    float value = -99;
    glGetFloatv(name, &value);
    return value;
}

std::vector<float> GetMap(GLenum map) {
    // The size enums follow the same order as the maps, so one offset serves all ten. The
    // parentheses make the number a count; braces would make it an entry.
    std::vector<float> entries(Get(map - GL_PIXEL_MAP_I_TO_I + GL_PIXEL_MAP_I_TO_I_SIZE));
    glGetPixelMapfv(map, entries.data());
    return entries;
}

// Expands to two statements, so it needs braces under an if or a loop. glGetError also clears the
// error, and one left over from earlier would be blamed on this call.
#define EXPECT_ERROR(error, call) \
    call;                         \
    EXPECT_EQ(glGetError(), GLenum(error)) << #call

TEST(PixelState, ValuesAreRoundedAndSnapped) {
    GlBitmap bitmap;
    glPixelStoref(GL_PACK_SWAP_BYTES, 0.25f);
    glPixelStoref(GL_UNPACK_ROW_LENGTH, 2.5f);
    glPixelTransferf(GL_INDEX_SHIFT, -1.5f);
    glPixelZoom(0.3f, -1);
    EXPECT_EQ(Get(GL_PACK_SWAP_BYTES), 1);
    // Pack and unpack modes are separate state, so setting one must not show in the other.
    EXPECT_EQ(Get(GL_UNPACK_SWAP_BYTES), 0);
    EXPECT_EQ(Get(GL_UNPACK_ROW_LENGTH), 3);
    EXPECT_EQ(Get(GL_INDEX_SHIFT), -2);
    EXPECT_EQ(Get(GL_ZOOM_X), 615.0f / 2048);
    EXPECT_EQ(Get(GL_ZOOM_Y), -1);
    glPixelZoom(0, 5000);
    EXPECT_EQ(Get(GL_ZOOM_X), 0);
    EXPECT_EQ(Get(GL_ZOOM_Y), 5000);
}

// Besides the error itself, a refused call must leave the state alone, which the Get lines check
// for alignment, read buffer and zoom.
TEST(PixelState, BadArgumentsAreRefused) {
    GlWindow window;
    const float values[4] = {};
    EXPECT_ERROR(GL_INVALID_VALUE, glPixelStorei(GL_PACK_ALIGNMENT, 3));
    EXPECT_ERROR(GL_INVALID_VALUE, glPixelStorei(GL_PACK_ALIGNMENT, 16));
    EXPECT_EQ(Get(GL_PACK_ALIGNMENT), 4);
    // Counts as negative although cutting it to an integer would give 0.
    EXPECT_ERROR(GL_INVALID_VALUE, glPixelStoref(GL_UNPACK_SKIP_ROWS, -0.5f));
    EXPECT_ERROR(GL_INVALID_ENUM, glPixelStorei(GL_MAP_COLOR, 1));
    EXPECT_ERROR(GL_INVALID_ENUM, glPixelTransferf(GL_ZOOM_X, 1));
    EXPECT_ERROR(GL_INVALID_ENUM, glPixelMapfv(GL_PIXEL_MAP_A_TO_A + 1, 1, values));
    // Maps looked up by an index need a power of two as their size, so 3 is refused here, though
    // the G_TO_G map below takes three entries.
    EXPECT_ERROR(GL_INVALID_VALUE, glPixelMapfv(GL_PIXEL_MAP_I_TO_A, 3, values));
    EXPECT_ERROR(GL_INVALID_VALUE, glPixelMapfv(GL_PIXEL_MAP_S_TO_S, 0, values));
    // One more than the largest size, 65536. The array has just four entries, so the size must be
    // refused before any entry is read.
    EXPECT_ERROR(GL_INVALID_VALUE, glPixelMapfv(GL_PIXEL_MAP_R_TO_R, 65537, values));
    EXPECT_ERROR(GL_INVALID_OPERATION, glReadBuffer(GL_BACK));
    EXPECT_ERROR(GL_INVALID_OPERATION, glReadBuffer(GL_RIGHT));
    EXPECT_ERROR(GL_INVALID_OPERATION, glReadBuffer(GL_AUX0));
    // The buffers above are valid names that this window lacks; this one is no read buffer at all,
    // hence the other error.
    EXPECT_ERROR(GL_INVALID_ENUM, glReadBuffer(GL_FRONT_AND_BACK));
    EXPECT_ERROR(GL_NO_ERROR, glReadBuffer(GL_LEFT));
    EXPECT_EQ(Get(GL_READ_BUFFER), GL_LEFT);
    EXPECT_ERROR(GL_INVALID_VALUE, glBitmap(1, -1, 0, 0, 0, 0, nullptr));
    // The type is wrong here as well, so this also fixes the order of the checks: the size comes
    // first.
    EXPECT_ERROR(GL_INVALID_VALUE, glCopyPixels(0, 0, -1, 1, GL_RGB));
    EXPECT_ERROR(GL_INVALID_ENUM, glCopyPixels(0, 0, 1, 1, GL_RGB));
    EXPECT_ERROR(GL_INVALID_OPERATION, glCopyPixels(0, 0, 1, 1, GL_STENCIL));
    // The inner parentheses keep the commas from splitting the macro's arguments. The error is
    // read after glEnd, since glGetError itself is not allowed before it.
    EXPECT_ERROR(GL_INVALID_OPERATION, (glBegin(GL_POINTS), glPixelZoom(2, 2), glEnd()));
    EXPECT_EQ(Get(GL_ZOOM_X), 1);
}

TEST(PixelState, FormatsAndTypesMustSuitEachOtherAndTheBuffers) {
    constexpr GLenum OK = GL_NO_ERROR, ENUM = GL_INVALID_ENUM, OPERATION = GL_INVALID_OPERATION;
    // Several rows break two rules at once and pin down which error wins: a negative width beats a
    // bad format, and a missing stencil buffer beats the bad type 0. Depth and bitmap rows show
    // that drawing can be allowed where reading is not; in the 8-bit row it is the reverse.
    const struct {
        int colorBits, width;
        ImageKind kind;
        GLenum drawing, reading;
    } cases[] = {
        {32, -1, {GL_INTENSITY, GL_FLOAT}, GL_INVALID_VALUE, GL_INVALID_VALUE},
        {32, 1, {GL_INTENSITY, GL_FLOAT}, ENUM, ENUM},
        {32, 1, {1, GL_FLOAT}, ENUM, ENUM},
        {32, 1, {GL_RGB, 0}, ENUM, ENUM},
        {32, 1, {GL_RGB, GL_BITMAP}, ENUM, ENUM},
        {32, 1, {GL_RGBA, GL_UNSIGNED_BYTE_3_3_2_EXT}, OPERATION, OPERATION},
        {32, 1, {GL_BGR_EXT, GL_UNSIGNED_INT_8_8_8_8_EXT}, OPERATION, OPERATION},
        {32, 1, {GL_STENCIL_INDEX, 0}, OPERATION, OPERATION},
        {32, 1, {GL_DEPTH_COMPONENT, GL_FLOAT}, OK, OPERATION},
        {32, 1, {GL_COLOR_INDEX, GL_BITMAP}, OK, OPERATION},
        {8, 1, {GL_RED, GL_BYTE}, OPERATION, OK},
    };
    for (const auto& [colorBits, width, kind, drawing, reading] : cases) {
        // Made anew for each case, because the colour depth is fixed at creation.
        GlBitmap bitmap({.width = 4, .height = 4, .colorBits = colorBits});
        SCOPED_TRACE(kind);
        float pixel[4] = {};
        EXPECT_ERROR(drawing, glDrawPixels(width, 1, kind.format, kind.type, pixel));
        EXPECT_ERROR(reading, glReadPixels(0, 0, width, 1, kind.format, kind.type, pixel));
    }
}

TEST(PixelMap, EntriesAreConvertedAndAnEmptyMapIsTheDefault) {
    GlBitmap bitmap;
    // The same numbers serve both kinds of map: a colour map clamps them to 0, 1 and 0.25, while
    // the index map rounds the first two to -1 and 8.
    const float floats[] = {-0.5f, 7.5f, 0.25f};
    const GLushort full = 65535;
    glPixelMapfv(GL_PIXEL_MAP_G_TO_G, 3, floats);
    glPixelMapfv(GL_PIXEL_MAP_I_TO_I, 2, floats);
    glPixelMapusv(GL_PIXEL_MAP_A_TO_A, 1, &full);
    EXPECT_EQ(GetMap(GL_PIXEL_MAP_G_TO_G), (std::vector{0.0f, 1.0f, 0.25f}));
    EXPECT_EQ(GetMap(GL_PIXEL_MAP_I_TO_I), (std::vector{-1.0f, 8.0f}));
    EXPECT_EQ(GetMap(GL_PIXEL_MAP_A_TO_A), std::vector{1.0f});
    // An empty map is accepted even with a null pointer, and leaves one entry of 0 rather than
    // none.
    glPixelMapfv(GL_PIXEL_MAP_A_TO_A, 0, nullptr);
    EXPECT_EQ(GetMap(GL_PIXEL_MAP_A_TO_A), std::vector{0.0f});
}

TEST(PixelMap, ANewMapShowsAtOnceAndOneWithoutMemoryKeepsTheOld) {
    GlBitmap bitmap;
    // Loads the map and draws at once, so a conversion table kept from the previous map would show
    // as the old red. 0.2 * 255 = 51.
    const auto drawWith = [&](float red) {
        const GLubyte index = 0;
        glPixelMapfv(GL_PIXEL_MAP_I_TO_R, 1, &red);
        glDrawPixels(1, 1, GL_COLOR_INDEX, GL_UNSIGNED_BYTE, &index);
        return bitmap.ReadPixel(0, 0).r;
    };
    EXPECT_EQ(drawWith(0.2f), 51);
    EXPECT_EQ(drawWith(1), 255);
    // Counted when a one-entry map is already in place, so an equal count at the end shows that
    // replaced maps were freed.
    const unsigned blocks = machine::LiveResources().blocks;
    machine::Fail(machine::Call::ALLOCATION);
    // The map call finds no memory, so the draw still shows the earlier 1 as 255.
    EXPECT_EQ(drawWith(0.2f), 255);
    EXPECT_EQ(glGetError(), GLenum(GL_OUT_OF_MEMORY));
    EXPECT_EQ(drawWith(0.4f), 102);
    EXPECT_EQ(machine::LiveResources().blocks, blocks);
}

// The expected values fit a shift by the low five bits of its size, kept to 8 bits before the
// offset of 1: 33 acts as 1 and gives 14 + 1 = 15, and 40 acts as 8 and pushes 7 out altogether,
// leaving 1.
TEST(PixelTransfer, AShiftIsLimitedToTheIndexBitsOnEveryPath) {
    GlBitmap bitmap({.colorBits = 8});
    glPixelTransferi(GL_INDEX_OFFSET, 1);
    // As a little-endian integer its first byte is also 7, so one variable serves both types.
    const GLint index = 7;
    for (const auto& [shift, expected] :
         {std::pair{40, 1}, {33, 15}, {-1, 4}, {-63, 1}, {INT_MAX, 1}}) {
        glPixelTransferi(GL_INDEX_SHIFT, shift);
        for (const GLenum type : {GL_UNSIGNED_BYTE, GL_INT}) {
            // Without this, a draw that did nothing would pass on the value of the round before.
            ClearTo(BLACK);
            glDrawPixels(1, 1, GL_COLOR_INDEX, type, &index);
            EXPECT_EQ(int(bitmap.Raw(0, 0)), expected) << "shift " << shift << ", type " << type;
        }
    }
}

TEST(ImageSize, WhatCannotLieInMemoryIsOutOfMemory) {
    GlBitmap bitmap;
    GuardedBuffer<> pixels(16);
    // 2^19 bits make a row of 2^16 bytes, and 2^16 rows make 2^32 bytes, just too many for a
    // 32-bit size, which would wrap to 0.
    EXPECT_ERROR(GL_OUT_OF_MEMORY, glBitmap(1 << 19, 1 << 16, 0, 0, 0, 0, pixels.data()));
    EXPECT_ERROR(GL_OUT_OF_MEMORY, glBitmap(INT_MAX, INT_MAX, 0, 0, 0, 0, pixels.data()));
    EXPECT_ERROR(GL_OUT_OF_MEMORY, glDrawPixels(1 << 28, 2, GL_RGBA, GL_FLOAT, pixels.data()));

    // Here the images are tiny and the store modes alone make the addresses too large. Even at one
    // bit per pixel, 32 skipped rows of 2^30 pixels take 2^32 bytes. The second set exceeds 64
    // bits for RGBA floats.
    for (const StoreModes& modes :
         {StoreModes{.rowLength = 1 << 30, .skipRows = 1 << 5},
          StoreModes{.rowLength = INT_MAX, .skipRows = INT_MAX, .skipPixels = INT_MAX}}) {
        modes.Apply();
        EXPECT_ERROR(GL_OUT_OF_MEMORY, glDrawPixels(2, 2, GL_RGBA, GL_FLOAT, pixels.data()));
        EXPECT_ERROR(GL_OUT_OF_MEMORY, glReadPixels(-1, -1, 2, 2, GL_RED, GL_BYTE, pixels.data()));
        EXPECT_ERROR(GL_OUT_OF_MEMORY, glBitmap(2, 2, 0, 0, 0, 0, pixels.data()));
        EXPECT_ERROR(GL_OUT_OF_MEMORY, glPolygonStipple(pixels.data()));
        EXPECT_ERROR(GL_OUT_OF_MEMORY, glGetPolygonStipple(pixels.data()));
    }
}

TEST(ImageSize, ARowThatOutgrowsTheSpanBuffersReportsLackOfMemory) {
    constexpr int WIDTH = 2100;
    GlBitmap bitmap({.width = WIDTH, .height = 1});
    std::vector<float> row(WIDTH, 1);
    // A small draw first, so that whatever a first draw sets up exists already and the failure
    // below hits the growth for the long row.
    glDrawPixels(1, 1, GL_RED, GL_FLOAT, row.data());
    machine::Fail(machine::Call::ALLOCATION);
    EXPECT_ERROR(GL_OUT_OF_MEMORY, glDrawPixels(WIDTH, 1, GL_GREEN, GL_FLOAT, row.data()));
    EXPECT_EQ(bitmap.Read().Count(GREEN), 0);
    // The same call again shows that the failed attempt left the context usable. It also covers
    // the red pixel from the small draw.
    glDrawPixels(WIDTH, 1, GL_GREEN, GL_FLOAT, row.data());
    EXPECT_EQ(bitmap.Read().Count(GREEN), WIDTH);
}

TEST(ClientImageCopy, AListKeepsTheImageAsItWasUnpacked) {
    GlBitmap bitmap({.width = 8, .height = 4});
    for (const StoreModes& modes : STORE_MODES) {
        for (const ImageKind kind : {ImageKind{GL_RGB, GL_UNSIGNED_SHORT},
                                     {GL_RGB, GL_UNSIGNED_BYTE},
                                     {GL_BGRA_EXT, GL_UNSIGNED_INT_10_10_10_2_EXT}}) {
            ClientImage image(kind, 7, 3, modes);
            modes.Apply();
            glDrawPixels(7, 3, kind.format, kind.type, image.Data());
            // Drawn directly under the same modes, this is the reference for the list.
            const Image expected = bitmap.Pixels();
            glNewList(1, GL_COMPILE);
            glDrawPixels(7, 3, kind.format, kind.type, image.Data());
            glEndList();
            ClearTo(BLACK);
            // Changes the modes between compiling and calling. A list that unpacked its image only
            // when called would read it with the wrong row length, skip and byte order.
            STORE_MODES[2].Apply();
            glCallList(1);
            EXPECT_EQ(bitmap.Pixels(), expected) << kind;
        }
    }
}

}  // namespace
}  // namespace test
