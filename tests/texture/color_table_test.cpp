// Palettes, as the chip and the software sampler show them and as they read back.
#include <climits>
#include <numeric>

#include "support/guarded_buffer.h"
#include "support/steering.h"
#include "texture/texturing.h"

namespace {

using namespace texturing;

// Uploads palettes for colour-index textures and compares what is drawn, and what reads back, with
// the entries given. SetIndexRamp makes texel x hold index x, so a drawn row spells out the
// palette in order, and SetTable then replaces the palette behind it. Noise palettes expected from
// the chip go through AsShown first, while readback and the software path are compared with the
// full bytes. The helpers act on the current GL context, so a Stage or GlWindow has to exist
// before they are called.
void SetTable(const Image& entries, GLenum internalFormat = GL_RGBA,
              GLenum target = GL_TEXTURE_2D) {
    const test::GuardedBuffer<Rgba> guarded(entries.Pixels());
    glColorTableEXT(target, internalFormat, entries.Width(), GL_RGBA, GL_UNSIGNED_BYTE,
                    guarded.data());
}

// The value starts at -1, which is no possible width or size, so a query that GL refuses cannot
// pass for a real answer.
GLint TableParameter(GLenum pname, GLenum target = GL_TEXTURE_2D) {
    GLint value = -1;
    glGetColorTableParameterivEXT(target, pname, &value);
    return value;
}

// The width has to be asked first: glGetColorTableEXT writes as many entries as the table holds,
// and the buffer must have room for them.
Image GetTable() {
    Image entries(TableParameter(GL_COLOR_TABLE_WIDTH_EXT), 1);
    glGetColorTableEXT(GL_TEXTURE_2D, GL_RGBA, GL_UNSIGNED_BYTE, entries.Data());
    return entries;
}

// A texture that shows the first entries of its palette in order.
void SetIndexRamp(int width, GLenum internalFormat = GL_COLOR_INDEX8_EXT) {
    // The indices are bytes, so the ramp ends at 255 and would start again at 0 beyond a width of
    // 256.
    std::vector<uint8_t> indices(width);
    std::iota(indices.begin(), indices.end(), 0);
    glTexImage2D(GL_TEXTURE_2D, 0, internalFormat, width, 1, 0, GL_COLOR_INDEX, GL_UNSIGNED_BYTE,
                 indices.data());
}

Image As4444(const Image& entries) { return AsShown(entries, GL_RGBA, 4, 4); }

TEST(ColorTable, TheChipShowsEachBaseFormat) {
    Stage stage;
    // The texture is loaded once and its table replaced for every format, so a new table must take
    // effect without another glTexImage2D.
    SetIndexRamp(16);
    const Image entries = Noise(16, 1);
    const std::pair<GLenum, int> cases[] = {
        {GL_ALPHA, 4},     {GL_LUMINANCE, 5}, {GL_LUMINANCE_ALPHA, 4},
        {GL_INTENSITY, 4}, {GL_RGB, 5},       {GL_RGBA, 4}};
    for (const auto& [format, bits] : cases) {
        SetTable(entries, format);
        EXPECT_TRUE(stage.ChipShows(AsShown(entries, format, bits, 4))) << std::hex << format;
    }
}

TEST(ColorTable, AnyWidthFillsTheChipsPalette) {
    Stage stage;
    SetIndexRamp(256);
    for (const int width : {2, 8192}) {
        const Image entries = Noise(width, 1);
        SetTable(entries);
        Image expected(256, 1);
        // A table of 2 repeats as entries 0, 1, 0, 1 and so on; with 8192 entries i % width is
        // just i, so the first 256 are shown.
        for (int i = 0; i < 256; ++i) expected.At(i, 0) = entries.At(i % width, 0);
        EXPECT_TRUE(stage.ChipShows(As4444(expected))) << width;
        // The readback gives the table at its full width, not the 256 entries that are shown.
        EXPECT_TRUE(GetTable() == entries);
    }
}

TEST(ColorTable, SubTablesAndCopiesReachTheChip) {
    Stage stage;
    SetIndexRamp(8);
    Image entries = Noise(8, 1);
    SetTable(entries);
    stage.DrawPiece(0, 0, 8, 1, 8, 1);
    glColorSubTableEXT(GL_TEXTURE_2D, 7, 1, GL_RGB, GL_UNSIGNED_BYTE, &test::RED);
    // The piece was drawn before entry 7 changed, so it must still show the old entry, even if the
    // drawing was held back until this read.
    EXPECT_EQ(Image::ReadPixels(0, 0, 8, 1), As4444(entries));
    entries.At(7, 0) = test::RED;
    EXPECT_TRUE(stage.ChipShows(As4444(entries)));

    test::ClearTo(test::YELLOW);
    // With green scaled to 0, yellow copied from the window becomes red, while a table given from
    // memory stays as it was.
    glPixelTransferf(GL_GREEN_SCALE, 0);
    SetTable(entries);
    EXPECT_EQ(GetTable(), entries) << "the pixel transfer applies to copies only";
    glCopyColorTableEXT(GL_TEXTURE_2D, GL_RGB, 0, 0, 8);
    // The scale goes back to 1 before pixels are compared, since glReadPixels goes through the
    // pixel transfer as well.
    glPixelTransferf(GL_GREEN_SCALE, 1);
    EXPECT_TRUE(stage.ChipShows(Image(8, 1, test::RED)));
    // An RGB table has no alpha, and that component reads back as 0 here, unlike texture images,
    // where a missing alpha reads back as 255.
    EXPECT_EQ(GetTable(), Image(8, 1, {255, 0, 0, 0}));
}

TEST(ColorTable, TheSharedPaletteTakesOverWhileEnabled) {
    Stage stage;
    SetIndexRamp(8);
    SetTable(Noise(8, 1, 1));
    glEnable(GL_SHARED_TEXTURE_PALETTE_EXT);
    // White is the untextured colour: a shared palette without entries turns texturing off and
    // does not fall back on the texture's own table.
    EXPECT_TRUE(stage.ChipShows(Image(8, 1, test::WHITE))) << "it is still empty";
    SetTable(Noise(8, 1, 2), GL_RGBA, GL_SHARED_TEXTURE_PALETTE_EXT);
    EXPECT_TRUE(stage.ChipShows(As4444(Noise(8, 1, 2))));
    glDisable(GL_SHARED_TEXTURE_PALETTE_EXT);
    // The texture's own table must have survived both the switch and the loading of the shared
    // one.
    EXPECT_TRUE(stage.ChipShows(As4444(Noise(8, 1, 1))));
}

TEST(ColorTable, SoftwareDrawsWhatTheChipCannotHave) {
    const test::SteeringGuard restore;
    Stage stage;
    const Image entries = Noise(8, 1);
    SetTable(entries);
    SetIndexRamp(8, GL_COLOR_INDEX16_EXT);
    // The software path is held to the entries at full precision, without As4444.
    EXPECT_TRUE(stage.SoftwareShows(entries));

    // Room for the texture, but not for its palette too.
    machine::SetFreeVideoMemory(2048);
    SetIndexRamp(8);
    EXPECT_TRUE(stage.SoftwareShows(entries));
}

TEST(ColorTable, AClampedEdgeBlendsWithTheBorderAndNotWithAnEntry) {
    Stage stage;
    SetIndexRamp(2);
    glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_MIN_FILTER, GL_LINEAR);
    glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_MAG_FILTER, GL_LINEAR);
    glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_WRAP_S, GL_CLAMP);
    for (const GLenum format : {GL_RGB, GL_RGBA}) {
        SetTable(Image(2, 1, test::WHITE), format);
        const uint8_t alpha = format == GL_RGB ? 255 : 191;
        // Four pixels cover two texels, so the first pixel's centre lies a quarter texel outside
        // the centre of texel 0. It takes 1/4 of the border, which is 0 by default, and 3/4 of
        // white: 0.75 x 255 = 191. Blending with an entry instead would leave 255. An RGB table
        // has no alpha to blend, so its alpha stays 255.
        Image expected(4, 1, {191, 191, 191, alpha});
        expected.Fill(1, 0, 2, 1, test::WHITE);
        EXPECT_TRUE(stage.ChipShows(expected, 1));
    }
}

TEST(ColorTable, RefusedTablesChangeNothing) {
    test::GlWindow window;
    const Image entries = Noise(8, 1);
    SetTable(entries, GL_RGBA12);
    EXPECT_GL_ERROR(SetTable(entries, 4), GL_INVALID_ENUM);
    EXPECT_GL_ERROR(SetTable(entries, GL_COLOR_INDEX8_EXT), GL_INVALID_ENUM);
    // 100 is refused for not being a power of two. 16384 and 1 << 30 are powers of two, so they
    // get as far as the size limit and its own error.
    EXPECT_GL_ERROR(SetTable(Noise(100, 1)), GL_INVALID_VALUE);
    EXPECT_GL_ERROR(SetTable(Noise(16384, 1)), GL_TABLE_TOO_LARGE_EXT);
    EXPECT_GL_ERROR(glCopyColorTableEXT(GL_TEXTURE_2D, GL_RGBA, 0, 0, 1 << 30),
                    GL_TABLE_TOO_LARGE_EXT);
    EXPECT_GL_ERROR(glCopyColorTableEXT(GL_PROXY_TEXTURE_2D, GL_RGBA, 0, 0, 8), GL_INVALID_ENUM);
    // The table has 8 entries: 7 + 2 ends one past it, and the sums with INT_MAX overflow an int,
    // so a plain check of start + count would let them through.
    for (const auto& [start, count] : {std::pair{-1, 1}, {7, 2}, {INT_MAX, 2}, {2, INT_MAX}})
        EXPECT_GL_ERROR(
            glColorSubTableEXT(GL_TEXTURE_2D, start, count, GL_RGB, GL_BYTE, &test::RED),
            GL_INVALID_VALUE);
    EXPECT_GL_ERROR(
        glColorSubTableEXT(GL_SHARED_TEXTURE_PALETTE_EXT, 0, 0, GL_RGB, GL_BYTE, nullptr),
        GL_INVALID_ENUM);

    // The new table differs in width, entries and format, so anything stored before the allocation
    // fails would show in the checks below.
    const Image larger = Noise(16, 1);
    machine::Fail(machine::Call::ALLOCATION);
    EXPECT_GL_ERROR(SetTable(larger, GL_RGB), GL_OUT_OF_MEMORY);
    EXPECT_EQ(GetTable(), entries);
    EXPECT_EQ(TableParameter(GL_COLOR_TABLE_FORMAT_EXT), GL_RGBA12);
    // The format reads back as requested, but the entries are kept in 8 bits, not 12.
    EXPECT_EQ(TableParameter(GL_COLOR_TABLE_ALPHA_SIZE_EXT), 8);
}

TEST(ColorTable, AProxyThatIsTooLargeReadsBackEmpty) {
    test::GlWindow window;
    // A proxy reports a size it cannot take by a width of 0 and raises no error, whereas the same
    // width on a real target is an error.
    for (const int width : {8192, 16384}) {
        EXPECT_GL_ERROR(SetTable(Image(width, 1), GL_RGBA, GL_PROXY_TEXTURE_2D), GL_NO_ERROR);
        EXPECT_EQ(TableParameter(GL_COLOR_TABLE_WIDTH_EXT, GL_PROXY_TEXTURE_2D),
                  width == 8192 ? width : 0);
    }
}

}  // namespace
