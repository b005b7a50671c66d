// Giving, copying and reading back texture images.
#include <algorithm>
#include <bit>
#include <climits>
#include <cmath>
#include <vector>

#include "texture/texturing.h"

namespace {

using namespace texturing;

// Sends images into texture levels through glTexImage, glTexSubImage and the copy commands, then
// checks them by reading the level back and by drawing it. The two checks complement each other:
// GetImage shows what is stored, while ChipShows and SoftwareShows show whether a change also
// reached the path that draws. An expected Image is built on the test's side with Paste, Fill and
// Crop, step by step with the GL calls. The pixel transfer applies on the way in and on the way
// out, so the tests put it back, or change it on purpose, before they read.
TEST(TextureImage, ReadsBackByItsBaseFormat) {
    test::GlWindow window;
    const Rgba given{10, 20, 30, 40};
    // Read as RGBA, luminance and intensity come back in red alone, with green and blue 0, and an
    // absent alpha comes back as 255. The requested size is not kept: 10, 20, 30 and 40 survive
    // requests for 2 to 5 bits because the stored formats have 8. The plain 1 is the old way to
    // ask for luminance by its number of components.
    const std::tuple<GLenum, GLint, Rgba> cases[] = {
        {1, GL_LUMINANCE8, {10, 0, 0, 255}},
        {GL_LUMINANCE12_ALPHA4, GL_LUMINANCE8_ALPHA8, {10, 0, 0, 40}},
        {GL_R3_G3_B2, GL_RGB8, {10, 20, 30, 255}},
        {GL_RGB5_A1, GL_RGBA8, given},
        {GL_ALPHA16, GL_ALPHA8, {0, 0, 0, 40}},
        {GL_INTENSITY4, GL_INTENSITY8, {10, 0, 0, 255}},
    };
    for (const auto& [requested, stored, expected] : cases) {
        SetImage(Image(2, 2, given), requested);
        EXPECT_EQ(LevelParameter(GL_TEXTURE_COMPONENTS), stored);
        EXPECT_EQ(GetImage().At(1, 1), expected) << std::hex << requested;
    }
}

TEST(TextureImage, PixelTransferAppliesBothWays) {
    test::GlWindow window;
    glPixelTransferf(GL_RED_SCALE, 0.5f);
    // Red is halved on the way in, 200 to 100. The scale is then reset, so the first read shows
    // the stored value.
    SetImage(Image(1, 1, {200, 100, 0}));
    glPixelTransferf(GL_RED_SCALE, 1);
    EXPECT_EQ(GetImage().At(0, 0), (Rgba{100, 100, 0}));
    // Now the transfer acts on the way out: green 100 reads as 200, while the stored texel keeps
    // its 100.
    glPixelTransferf(GL_GREEN_SCALE, 2);
    EXPECT_EQ(GetImage().At(0, 0), (Rgba{100, 200, 0}));
}

TEST(TextureImage, IndicesBecomeColorsThroughThePixelMaps) {
    test::GlWindow window;
    const float ramp[] = {0, 1};
    // The maps for red and blue keep their default single entry of 0, so index 1 becomes green
    // with full alpha and index 0 becomes all zeros.
    for (const GLenum map : {GL_PIXEL_MAP_I_TO_G, GL_PIXEL_MAP_I_TO_A}) glPixelMapfv(map, 2, ramp);
    const uint8_t indices[] = {0, 1};
    // For GL_RGBA the indices are turned into colours when the image is given. An index level
    // keeps the indices and goes through the maps when it is read. Both roads must give the same
    // pixels.
    for (const GLenum internalFormat : {GL_RGBA, GL_COLOR_INDEX8_EXT}) {
        glTexImage2D(GL_TEXTURE_2D, 0, internalFormat, 2, 1, 0, GL_COLOR_INDEX, GL_UNSIGNED_BYTE,
                     indices);
        EXPECT_EQ(GetImage().Pixels(), (std::vector<Rgba>{{0, 0, 0, 0}, test::GREEN}));
    }
}

// Floats beside the middle of every two byte levels: the nearest float to (k + 0.5) / 255 and
// its neighbours, whose exact products with 255 fall on both sides of the middle and on it.
std::vector<float> BesideTheMiddles() {
    // Three neighbours on each side and the middle itself make 7 values for each of 255 middles,
    // 1785 in all.
    constexpr int NEIGHBOURS = 3;
    std::vector<float> values;
    for (int k = 0; k < 255; k++) {
        // The bit patterns of positive floats follow one another in order of value, so adding step
        // to the pattern gives the step-th next float. The smallest middle, 0.5 / 255, is far
        // enough from zero for the three steps down.
        const float middle = float((k + 0.5) / 255);
        for (int step = -NEIGHBOURS; step <= NEIGHBOURS; step++)
            values.push_back(std::bit_cast<float>(std::bit_cast<uint32_t>(middle) + step));
    }
    return values;
}

// GL's rule for a component as a byte, and for the entry of a 256-entry colour map: the integer
// nearest to c x 255, from the exact product (which a double holds), ties to even.
uint8_t NearestByte(float c) { return uint8_t(std::nearbyint(double(c) * 255)); }

// Float components packed into a byte texture, plainly and through an identity colour map of
// 256 entries (after a scale and bias too, whose float steps give the value looked up), read
// back as bytes.
TEST(TextureImage, FloatComponentsTakeTheNearestByteLevel) {
    test::GlWindow window;
    // 32 x 32 RGBA texels hold 4096 components, room enough for the 1785 values.
    constexpr int SIDE = 32;
    float ramp[256];
    // An identity map: entry i holds i / 255, so a lookup brings back byte i exactly if the right
    // entry was chosen.
    for (int i = 0; i < 256; i++) ramp[i] = float(i / 255.0);
    for (GLenum map :
         {GL_PIXEL_MAP_R_TO_R, GL_PIXEL_MAP_G_TO_G, GL_PIXEL_MAP_B_TO_B, GL_PIXEL_MAP_A_TO_A})
        glPixelMapfv(map, 256, ramp);
    const struct {
        const char* name;
        bool mapped;
        float scale, bias;
    } roads[] = {{"plain", false, 1, 0}, {"mapped", true, 1, 0}, {"scaled", true, 0.7f, 0.1f}};
    for (const auto& road : roads) {
        SCOPED_TRACE(road.name);
        // Given values whose transferred values fall beside the middles.
        std::vector<float> given, transferred;
        std::vector<float> middles = BesideTheMiddles();
        // Without this check the resize below could cut test values off instead of padding.
        ASSERT_LE(middles.size(), size_t(SIDE * SIDE * 4));
        // The padding is a test value too: 0.5 x 255 is exactly 127.5, a tie that goes to the even
        // 128.
        middles.resize(SIDE * SIDE * 4, 0.5f);
        for (const float middle : middles) {
            // The inverse of the transfer, rounded to a float. Going forward again need not land
            // on the same middle, so the expected value is worked out from what was really given
            // and not from the middle.
            given.push_back(float((middle - road.bias) / road.scale));
            const float product = road.scale * given.back();  // a float, as GL's steps are
            transferred.push_back(std::clamp(road.bias + product, 0.0f, 1.0f));
        }
        // Saves the map switch, scales and biases. They must be restored before GetImage, or the
        // readback would be transferred a second time and the bytes would no longer be the stored
        // ones.
        glPushAttrib(GL_PIXEL_MODE_BIT);
        glPixelTransferi(GL_MAP_COLOR, road.mapped);
        // The four channels get the same scale and bias, so component i can be compared without
        // regard to its channel.
        glPixelTransferf(GL_RED_SCALE, road.scale), glPixelTransferf(GL_GREEN_SCALE, road.scale);
        glPixelTransferf(GL_BLUE_SCALE, road.scale), glPixelTransferf(GL_ALPHA_SCALE, road.scale);
        glPixelTransferf(GL_RED_BIAS, road.bias), glPixelTransferf(GL_GREEN_BIAS, road.bias);
        glPixelTransferf(GL_BLUE_BIAS, road.bias), glPixelTransferf(GL_ALPHA_BIAS, road.bias);
        glTexImage2D(GL_TEXTURE_2D, 0, GL_RGBA, SIDE, SIDE, 0, GL_RGBA, GL_FLOAT, given.data());
        glPopAttrib();
        Image image = GetImage();
        // The image is read as a flat run of bytes, so that byte i belongs to given[i]; this needs
        // Rgba to be four bytes in the order of GL_RGBA.
        const auto* bytes = reinterpret_cast<const uint8_t*>(image.Data());
        int wrong = 0;
        for (size_t i = 0; i < given.size(); i++) {
            const uint8_t expected = NearestByte(transferred[i]);
            if (bytes[i] == expected) continue;
            // The first four mismatches are written out, the input as its bit pattern since
            // neighbouring floats print alike; the rest are counted.
            if (wrong++ < 4)
                ADD_FAILURE() << std::hex << std::bit_cast<uint32_t>(given[i]) << std::dec
                              << " gives " << int(bytes[i]) << ", nearest " << int(expected);
        }
        EXPECT_EQ(wrong, 0) << "of " << given.size();
    }
}

TEST(TextureImage, AnIndexVisualCopiesIndicesIntoIndexLevels) {
    test::GlBitmap bitmap({.colorBits = 8});
    const uint8_t indices[] = {0, 0};
    glTexImage2D(GL_TEXTURE_2D, 0, GL_COLOR_INDEX8_EXT, 2, 1, 0, GL_COLOR_INDEX, GL_UNSIGNED_BYTE,
                 indices);
    // The window holds index 1, and the copy puts it into texel 1, so the level's indices go from
    // 0, 0 to 0, 1.
    glClearIndex(1);
    glClear(GL_COLOR_BUFFER_BIT);
    EXPECT_GL_ERROR(glCopyTexSubImage2D(GL_TEXTURE_2D, 0, 1, 0, 0, 0, 1, 1), GL_NO_ERROR);
    // An index level takes no RGBA texels.
    EXPECT_GL_ERROR(SetSubImage(Noise(1, 1), 0, 0), GL_INVALID_OPERATION);

    // The map is set after the level was filled, so the red that is read shows that the level
    // holds indices and meets the maps at the readback. The alpha map is still its default 0.
    const float ramp[] = {0, 1};
    glPixelMapfv(GL_PIXEL_MAP_I_TO_R, 2, ramp);
    EXPECT_EQ(GetImage().Pixels(), (std::vector<Rgba>{{0, 0, 0, 0}, {255, 0, 0, 0}}));
}

TEST(TextureImage, BordersAreStoredAndTakeSubImages) {
    Stage stage;
    // The size counts the border: 2050 x 4 is 2048 x 2 with one texel around it, and 2048 is the
    // largest side the proxy test below sees accepted.
    Image image = Noise(2050, 4);
    SetImage(image, GL_RGBA, 0, 1);
    // Offsets count from the inside of the border, so -1, -1 is the corner of the border and pixel
    // 0, 0 of the whole image.
    SetSubImage(Noise(3, 2, 2), -1, -1);
    Paste(image, 0, 0, Noise(3, 2, 2));
    EXPECT_TRUE(GetImage() == image);
    EXPECT_TRUE(stage.SoftwareShows(image.Crop(1, 1, 2048, 2)));
}

TEST(TextureImage, OneDimensionalImagesWithAndWithoutBorder) {
    Stage stage;
    glDisable(GL_TEXTURE_2D);
    glEnable(GL_TEXTURE_1D);
    // Filters belong to a target's texture, so the 1D texture needs its own. The default
    // minification filter asks for mipmaps, which are not given here.
    SetFilters(GL_NEAREST, GL_TEXTURE_1D);
    for (const int border : {0, 1}) {
        Image image = Noise(32 + 2 * border, 1);
        test::ClearTo(test::GREEN);
        glTexImage1D(GL_TEXTURE_1D, 0, GL_RGBA, image.Width(), border, GL_RGBA, GL_UNSIGNED_BYTE,
                     image.Data());
        glTexSubImage1D(GL_TEXTURE_1D, 0, 5, 1, GL_RGBA, GL_UNSIGNED_BYTE, &test::RED);
        glCopyTexSubImage1D(GL_TEXTURE_1D, 0, 7, 0, 0, 1);
        // GL counts the offsets 5 and 7 from the inside, while the image counts from its border,
        // hence the shift by one when there is a border.
        image.At(5 + border, 0) = test::RED;
        image.At(7 + border, 0) = test::GREEN;
        EXPECT_EQ(GetImage(0, GL_TEXTURE_1D), image);
        EXPECT_TRUE(stage.Shows(image.Crop(border, 0, 32, 1), border == 0));
    }
    test::ClearTo(test::BLUE);
    // The width of 6 includes the border: 4 texels and one at each end, all of them read from the
    // window.
    glCopyTexImage1D(GL_TEXTURE_1D, 0, GL_RGB, 3, 3, 6, 1);
    EXPECT_EQ(GetImage(0, GL_TEXTURE_1D), Image(6, 1, test::BLUE));
}

TEST(TextureImage, ACopyOverItsOwnDrawingWaitsForThatDrawing) {
    Stage stage({.doubleBuffer = true, .alphaBits = 8});
    SetImage(Noise(16, 16));
    // The piece samples the very texture that the copy replaces, and the copy reads the pixels the
    // piece draws. The drawing must be finished before the texels are read, and the old image must
    // last until then.
    stage.DrawPiece(0, 0, 16, 16, 16, 16);
    glCopyTexImage2D(GL_TEXTURE_2D, 0, GL_RGBA, 4, 2, 8, 8, 0);
    EXPECT_TRUE(stage.ChipShows(Noise(16, 16).Crop(4, 2, 8, 8)));
}

TEST(TextureImage, ACopyFromPartlyOutsideStoresOnlyWhatIsInside) {
    Stage stage;
    Image image = Noise(8, 8);
    SetImage(image);
    // Drawing first makes the texture one that is already in use, so the copies must also update
    // what the chip draws from.
    stage.Show(8, 8);
    test::ClearTo(test::RED);
    // Of the columns -2 to 3, the four from 0 on are in the window; they land at 1 + 2 = 3. Rows
    // 61 to 63 are in it too, which gives the 4 x 3 red patch expected at 3, 0. The other texels
    // keep their noise instead of becoming black.
    glCopyTexSubImage2D(GL_TEXTURE_2D, 0, 1, 0, -2, 61, 6, 8);
    // Lies wholly outside, with a source corner whose sum with the width overflows an int; it must
    // copy nothing.
    glCopyTexSubImage2D(GL_TEXTURE_2D, 0, 0, 0, INT_MAX, INT_MIN, 8, 8);
    image.Fill(3, 0, 4, 3, test::RED);
    EXPECT_EQ(GetImage(), image);
    EXPECT_TRUE(stage.ChipShows(image));
}

TEST(TextureImage, ALevelWithoutPixelsCanBeFilledLaterOrFreed) {
    Stage stage;
    // A null pointer gives the level a size and format without texels. GL leaves their values
    // open, but the rows that stay unfilled are expected here to show as a default Image does.
    glTexImage2D(GL_TEXTURE_2D, 0, GL_RGB, 8, 8, 0, GL_RGB, GL_UNSIGNED_BYTE, nullptr);
    SetSubImage(Noise(8, 4), 0, 4);
    Image image(8, 8);
    Paste(image, 0, 4, Opaque(Noise(8, 4)));
    EXPECT_TRUE(stage.ChipShows(image));

    // A width of 0 frees the level: the height reads 0 too although 8 was given, a sub-image has
    // nothing to go into, and drawing goes on untextured, in white.
    glTexImage2D(GL_TEXTURE_2D, 0, GL_RGB, 0, 8, 0, GL_RGB, GL_UNSIGNED_BYTE, nullptr);
    EXPECT_EQ(LevelParameter(GL_TEXTURE_HEIGHT), 0);
    EXPECT_GL_ERROR(SetSubImage(Noise(1, 1), 0, 0), GL_INVALID_OPERATION);
    EXPECT_TRUE(stage.ChipShows(Image(8, 8, test::WHITE)));
}

TEST(TextureImage, AListChangesTheTextureBetweenItsOwnPrimitives) {
    Stage stage;
    const Image first = Noise(8, 8), part = Noise(3, 5), last = Noise(8, 8, 2);
    // Every piece is drawn at the origin and then the matrix moves 8 to the right, so the three
    // lie side by side at 0, 8 and 16.
    const auto drawBeside = [&] {
        stage.DrawPiece(0, 0, 8, 8, 8, 8);
        glTranslatef(8, 0, 0);
    };
    glNewList(1, GL_COMPILE);
    SetImage(first);
    drawBeside();
    SetSubImage(part, 2, 1);
    drawBeside();
    SetImage(last);
    drawBeside();
    glEndList();

    // The pieces show the texture as it was at their own turn: first, then first with part at 2, 1
    // (hence 8 + 2 = 10), then last. If the drawings were put off past the texture changes, all
    // three would show the last image.
    Image expected(24, 8);
    Paste(expected, 0, 0, first);
    Paste(expected, 8, 0, first);
    Paste(expected, 10, 1, part);
    Paste(expected, 16, 0, last);
    glPixelStorei(GL_UNPACK_SKIP_PIXELS, 1);  // too late for the list
    // The second run starts with the texture that the first one left, so the list must set all of
    // it again. Its translations also add up, hence the new identity matrix.
    for (int run = 0; run < 2; ++run) {
        test::ClearTo(test::BLACK);
        glLoadIdentity();
        glCallList(1);
        EXPECT_EQ(Image::ReadPixels(0, 0, 24, 8), expected) << "run " << run;
    }
}

TEST(TextureImage, ProxiesAnswerWithoutErrorsOrMemory) {
    test::GlWindow window;
    auto accepts = [](int level, int side) {
        // The address of side stands in for the texels. One int is far too little for an image of
        // floats, but a proxy never reads its texels.
        glTexImage2D(GL_PROXY_TEXTURE_2D, level, GL_RGBA, side, side, 0, GL_RGBA, GL_FLOAT, &side);
        return LevelParameter(GL_TEXTURE_WIDTH, level, GL_PROXY_TEXTURE_2D) == side;
    };
    const unsigned allocations = machine::CallCount(machine::Call::ALLOCATION);
    EXPECT_TRUE(accepts(0, 2048));
    EXPECT_FALSE(accepts(0, 4096));
    // Has to follow a refused size, which sets the whole state of the proxy level to 0.
    EXPECT_EQ(LevelParameter(GL_TEXTURE_COMPONENTS, 0, GL_PROXY_TEXTURE_2D), 0);
    // A level is judged by the base level it implies: 256 at level 3 means 2048 and fits, at level
    // 4 it means 4096. The last one, 1 << 30 at level 11, overflows 32 bits when it is shifted and
    // must still be refused.
    EXPECT_TRUE(accepts(3, 256));
    EXPECT_FALSE(accepts(4, 256));
    EXPECT_FALSE(accepts(11, 1 << 30));
    EXPECT_EQ(machine::CallCount(machine::Call::ALLOCATION), allocations);
    EXPECT_EQ(glGetError(), GLenum(GL_NO_ERROR));
}

TEST(TextureImage, RefusedImagesChangeNothing) {
    Stage stage;
    const Image image = Noise(8, 8);
    SetImage(image);
    // There is a single pixel behind the pointer for images of 8 x 4, so a refusal has to come
    // before any texels are read.
    Rgba pixel;

    // The defaults describe an RGBA image that would be accepted, so a case names little more than
    // what it gets wrong.
    struct Case {
        GLenum error;
        GLenum target = GL_TEXTURE_2D;
        int level = 0;
        GLenum internalFormat = GL_RGBA;
        int width = 8;
        int border = 0;
        GLenum format = GL_RGBA;
        GLenum type = GL_UNSIGNED_BYTE;
    };
    constexpr GLenum QZTC = GL_RGB_QZTC;
    // Several values are chosen to slip through careless arithmetic: 1 << 30 at level 2 shifts to
    // 1 << 32, which is 0 in 32 bits; INT_MIN has a single bit set like a power of two, and cannot
    // be negated as a level. Level 12 is one past the 11 that 2048 allows. A width of 0 with a
    // border is too small, since the width includes both border texels.
    const Case cases[] = {
        {.error = GL_INVALID_ENUM, .target = GL_TEXTURE_1D},
        {.error = GL_INVALID_ENUM, .target = GL_SHARED_TEXTURE_PALETTE_EXT},
        {.error = GL_INVALID_ENUM, .internalFormat = 5},
        {.error = GL_INVALID_ENUM, .format = GL_DEPTH_COMPONENT},
        {.error = GL_INVALID_ENUM, .type = GL_BITMAP},
        {.error = GL_INVALID_OPERATION, .type = GL_UNSIGNED_BYTE_3_3_2_EXT},
        {.error = GL_INVALID_VALUE, .level = 12},
        {.error = GL_INVALID_VALUE, .level = -3, .internalFormat = QZTC},
        {.error = GL_INVALID_VALUE, .level = -12, .internalFormat = QZTC, .format = QZTC},
        {.error = GL_INVALID_VALUE, .level = INT_MIN, .internalFormat = QZTC, .format = QZTC},
        {.error = GL_INVALID_VALUE,
         .level = -1,
         .internalFormat = QZTC,
         .width = 4096,
         .format = QZTC},
        {.error = GL_INVALID_VALUE, .level = 2, .width = 1 << 30},
        {.error = GL_INVALID_VALUE, .internalFormat = QZTC, .format = GL_LUMINANCE},
        {.error = GL_INVALID_VALUE, .internalFormat = GL_COLOR_INDEX8_EXT},
        {.error = GL_INVALID_VALUE, .width = 6},
        {.error = GL_INVALID_VALUE, .width = 4096},
        {.error = GL_INVALID_VALUE, .width = INT_MIN},
        {.error = GL_INVALID_VALUE, .width = 0, .border = 1},
        {.error = GL_INVALID_VALUE, .border = 2},
        {.error = GL_INVALID_VALUE, .format = QZTC},
    };
    for (const Case& c : cases) {
        glTexImage2D(c.target, c.level, c.internalFormat, c.width, 4, c.border, c.format, c.type,
                     &pixel);
        // Reading the error also clears it, so that the next case starts clean. The message gives
        // the case by its place in the array.
        EXPECT_EQ(glGetError(), c.error) << "case " << &c - cases;
    }

    // Against a side of 8, 7 + 2 ends one past the image, and the pairs with INT_MAX overflow when
    // added. The first command tries them across, the copy tries them upwards.
    for (const auto& [offset, size] :
         {std::pair{-1, 1}, {7, 2}, {0, -1}, {INT_MAX, 2}, {2, INT_MAX}}) {
        EXPECT_GL_ERROR(
            glTexSubImage2D(GL_TEXTURE_2D, 0, offset, 0, size, 1, GL_RGBA, GL_BYTE, &pixel),
            GL_INVALID_VALUE);
        EXPECT_GL_ERROR(glCopyTexSubImage2D(GL_TEXTURE_2D, 0, 0, offset, 0, 0, 1, size),
                        GL_INVALID_VALUE);
    }
    EXPECT_GL_ERROR(glTexImage1D(GL_TEXTURE_1D, -1, QZTC, 4, 0, QZTC, GL_BYTE, &pixel),
                    GL_INVALID_VALUE);
    // 6 x 6 with a border has a good inside of 4 x 4, so it is the border that this format does
    // not take.
    EXPECT_GL_ERROR(glTexImage2D(GL_TEXTURE_2D, -1, QZTC, 6, 6, 1, QZTC, GL_BYTE, &pixel),
                    GL_INVALID_VALUE);
    // A count of components such as 3 is an internal format for glTexImage2D, but not for a copy.
    EXPECT_GL_ERROR(glCopyTexImage2D(GL_TEXTURE_2D, 0, 3, 0, 0, 8, 8, 0), GL_INVALID_ENUM);
    EXPECT_GL_ERROR(glCopyTexImage2D(GL_PROXY_TEXTURE_2D, 0, GL_RGB, 0, 0, 8, 8, 0),
                    GL_INVALID_ENUM);
    EXPECT_GL_ERROR(glGetTexImage(GL_PROXY_TEXTURE_2D, 0, GL_RGBA, GL_BYTE, &pixel),
                    GL_INVALID_ENUM);
    EXPECT_GL_ERROR(glGetTexImage(GL_TEXTURE_2D, 12, GL_RGBA, GL_BYTE, &pixel), GL_INVALID_VALUE);
    EXPECT_GL_ERROR(glGetTexImage(GL_TEXTURE_2D, 0, GL_RGBA, GL_BITMAP, &pixel), GL_INVALID_ENUM);

    // Stores a texel that is already there. It changes no value, but sends one accepted update
    // through after all the refusals, so state that one of them left behind can show in the checks
    // below.
    SetSubImage(image.Crop(0, 0, 1, 1), 0, 0);
    EXPECT_EQ(GetImage(), image);
    EXPECT_TRUE(stage.ChipShows(image));
}

}  // namespace
