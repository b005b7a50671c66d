// Drawing and reading every format and type, under store modes and transfer, against the model.
#include <gtest/gtest.h>

#include <cmath>
#include <cstring>

#include "pixel/pixel_model.h"

namespace test {
namespace {

// The image hangs over the target's left and bottom edge, so that clipping adds to its skips.
constexpr int WIDTH = 11, HEIGHT = 3, CUT_X = 2, CUT_Y = 1;
// 9 by 2 of the image's 11 by 3 pixels remain visible, and target pixel (x, y) belongs to image
// pixel (x + 2, y + 1).
constexpr int SHOWN_WIDTH = WIDTH - CUT_X, SHOWN_HEIGHT = HEIGHT - CUT_Y;
constexpr int SIZE = 16;

// Runs the same draw or read for each pairing of store mode and image kind, once per transfer
// setting. A test supplies the action and a check for one pixel. The check works out the expected
// value from the client image or the target with the model in Transfer, and compares it with what
// GL produced.
class Conversion : public testing::TestWithParam<Transfer> {
protected:
    // `check` is given the image and one shown pixel's place in the target.
    template <class Act, class Check>
    void ForEachCase(const std::vector<ImageKind>& kinds, Act act, Check check) {
        PixelOrtho(SIZE, SIZE);
        // Dithering would move values to a neighboring level depending on their place, which the
        // model does not describe.
        glDisable(GL_DITHER);
        // The position lies outside the view, where a plain glRasterPos would become invalid and
        // the draw would be dropped.
        SetRasterPosition(-CUT_X, -CUT_Y);
        transfer.Apply();
        for (const StoreModes& modes : STORE_MODES) {
            for (const ImageKind kind : kinds) {
                SCOPED_TRACE(testing::Message()
                             << kind << " modes " << &modes - STORE_MODES.data());
                // Applied again for each kind and not once per mode, because an action that calls
                // ReadPlainly leaves the default store modes behind.
                modes.Apply();
                ClientImage image(kind, WIDTH, HEIGHT, modes);
                act(kind, image);
                // Checked before the pixels, so that a refused format is reported as an error and
                // not as wrong values.
                ASSERT_EQ(glGetError(), GLenum(GL_NO_ERROR));
                // HasFailure covers the whole test, so the first bad pixel ends the checks and the
                // return below skips the remaining cases. A later ForEachCase in the same test
                // then acts once and checks nothing.
                for (int y = 0; y < SHOWN_HEIGHT; y++)
                    for (int x = 0; x < SHOWN_WIDTH && !HasFailure(); x++) check(image, x, y);
                if (HasFailure()) return;
            }
        }
    }

    static void Draw(ImageKind kind, ClientImage& image) {
        glDrawPixels(WIDTH, HEIGHT, kind.format, kind.type, image.Data());
    }

    static void Read(ImageKind kind, ClientImage& image) {
        // The read starts outside the target. The two columns and the row that hang over it have
        // no source, and their places in client memory must keep their old contents.
        glReadPixels(-CUT_X, -CUT_Y, WIDTH, HEIGHT, kind.format, kind.type, image.Data());
        EXPECT_TRUE(image.UntouchedOutside(CUT_X, CUT_Y, SHOWN_WIDTH, SHOWN_HEIGHT));
    }

    // The depth or stencil values of the whole target, as they are stored.
    static std::vector<float> ReadPlainly(GLenum format) {
        std::vector<float> values(SIZE * SIZE);
        // This saves the transfer settings under test, which the reset below would otherwise lose.
        // Store modes are client state and are not brought back by glPopAttrib.
        glPushAttrib(GL_PIXEL_MODE_BIT);
        StoreModes{}.Apply();
        glPixelTransferf(GL_DEPTH_SCALE, 1);
        for (GLenum name : {GL_DEPTH_BIAS, GL_INDEX_SHIFT, GL_INDEX_OFFSET, GL_MAP_STENCIL})
            glPixelTransferi(name, 0);
        // Without scale, bias, shift, offset or map, a stencil value arrives as its own number and
        // a depth as a fraction from 0 to 1.
        glReadPixels(0, 0, SIZE, SIZE, format, GL_FLOAT, values.data());
        glPopAttrib();
        return values;
    }

    const Transfer& transfer = GetParam();
};

INSTANTIATE_TEST_SUITE_P(Transfers, Conversion, testing::ValuesIn(TRANSFERS));

void FillWithNoise(const GlBitmap& bitmap, int bits) {
    // The noise is made as bytes, so its width is the row's size: 64 for 32 bits, 32 for 16 and 16
    // for 8. These are multiples of four, so the bitmap's rows have no padding and one copy fills
    // them.
    ClientImage noise({GL_RED, GL_UNSIGNED_BYTE}, SIZE * bits / 8, SIZE);
    std::memcpy(bitmap.Bits(), noise.Data(), SIZE * SIZE * bits / 8);
}

Channels ColorAt(const GlBitmap& bitmap, int bits, int x, int y) {
    const uint32_t raw = bitmap.Raw(x, y);
    // Red and blue have five bits and green six: 0xF800 is full red. There is no alpha to read, so
    // it counts as 1.
    if (bits == 16) return {(raw >> 11) / 31.0, (raw >> 5 & 63) / 63.0, (raw & 31) / 31.0, 1};
    return {(raw >> 16 & 255) / 255.0, (raw >> 8 & 255) / 255.0, (raw & 255) / 255.0,
            (raw >> 24) / 255.0};
}

void ExpectDrawn(const GlBitmap& bitmap, int x, int y, const Channels& expected) {
    // Assumes a 32-bit target. The tolerance is just over half of an 8-bit step, so the drawn
    // value has to be the nearest level and not merely a neighbor.
    const Channels drawn = ColorAt(bitmap, 32, x, y);
    for (int channel = 0; channel < 4; channel++)
        EXPECT_NEAR(drawn[channel], expected[channel], 0.51 / 255) << "channel " << channel;
}

// Within a step of the type, since some types truncate.
void ExpectUnit(const ClientImage& image, int x, int y, int component, double expected) {
    // For a type whose One is 255 the margin is 1/255. The 2e-6 covers float rounding and is all
    // that a float type is allowed.
    EXPECT_NEAR(image.Unit(x + CUT_X, y + CUT_Y, component), expected,
                (image.IsFloat() ? 0 : 1 / image.One(component)) + 2e-6);
}

void ExpectRead(const ClientImage& image, int x, int y, const Channels& color) {
    for (size_t i = 0; i < image.Components().size(); i++) {
        const char name = image.Components()[i];
        // Luminance is the clamped sum: 0.5, 0.4 and 0.3 give 1.2 and are read as 1. Other letters
        // select their place in RGBA, so B takes channel 2 wherever the format puts it.
        ExpectUnit(image, x, y, i,
                   name == 'L' ? std::min(1.0, color[0] + color[1] + color[2])
                               : color[std::string_view("RGBA").find(name)]);
    }
}

bool IsUnsignedByte(const ClientImage& image) { return image.One() == UINT8_MAX; }

// An integer type keeps the bits that its positive values have.
void ExpectIndex(const ClientImage& image, int x, int y, int32_t index) {
    // With a One of 127, index 200 is expected as 200 & 127 = 72. A float holds the index
    // unmasked.
    EXPECT_EQ(image.Stored(x + CUT_X, y + CUT_Y),
              image.IsFloat() ? double(index) : double(index & uint32_t(image.One())));
}

TEST_P(Conversion, ColorsAreDrawn) {
    GlBitmap bitmap({.width = SIZE, .height = SIZE, .alphaBits = 8});
    ForEachCase(ColorKinds(), Draw, [&](const ClientImage& image, int x, int y) {
        ExpectDrawn(bitmap, x, y, transfer.OfColor(image.Color(x + CUT_X, y + CUT_Y)));
    });
    // The nearest pixels right of and above the visible part must still be zero, so nothing was
    // drawn past the image's edge. This relies on the bitmap not being cleared to another color.
    EXPECT_EQ(bitmap.Raw(SHOWN_WIDTH, 0) | bitmap.Raw(0, SHOWN_HEIGHT), 0u);
}

TEST_P(Conversion, ColorsAreRead) {
    // The two depths also cover both row orders, and a target with and without alpha.
    for (const int bits : {32, 16}) {
        GlBitmap bitmap({.width = SIZE,
                         .height = SIZE,
                         .colorBits = bits,
                         .topDown = bits == 16,
                         .alphaBits = bits == 32 ? 8 : 0});
        FillWithNoise(bitmap, bits);
        ForEachCase(ColorKinds(), Read, [&](const ClientImage& image, int x, int y) {
            ExpectRead(image, x, y, transfer.OfColor(ColorAt(bitmap, bits, x, y)));
        });
    }
}

TEST_P(Conversion, IndicesAreDrawnAsColorsThroughTheMaps) {
    GlBitmap bitmap({.width = SIZE, .height = SIZE, .alphaBits = 8});
    ForEachCase(KindsOf(GL_COLOR_INDEX), Draw, [&](const ClientImage& image, int x, int y) {
        const double index = image.Stored(x + CUT_X, y + CUT_Y);
        ExpectDrawn(bitmap, x, y, transfer.ColorOfIndex(index, IsUnsignedByte(image)));
    });
}

TEST_P(Conversion, IndicesAreDrawnAndRead) {
    GlBitmap bitmap({.width = SIZE, .height = SIZE, .colorBits = 8});
    ForEachCase(KindsOf(GL_COLOR_INDEX), Draw, [&](const ClientImage& image, int x, int y) {
        const double index = image.Stored(x + CUT_X, y + CUT_Y);
        // The buffer keeps the low eight bits, so an index of 300 is stored as 44.
        EXPECT_EQ(bitmap.Raw(x, y), uint8_t(transfer.OfIndex(index, IsUnsignedByte(image))));
    });
    // Drawing has changed only the visible corner. Fresh noise gives the reads varied indices that
    // do not depend on the last image drawn.
    FillWithNoise(bitmap, 8);
    ForEachCase(KindsOf(GL_COLOR_INDEX), Read, [&](const ClientImage& image, int x, int y) {
        ExpectIndex(image, x, y, transfer.OfIndex(bitmap.Raw(x, y)));
    });
    // Reading colors from an index buffer sends each index through the maps.
    ForEachCase(KindsOf(GL_BGRA_EXT), Read, [&](const ClientImage& image, int x, int y) {
        ExpectRead(image, x, y, transfer.ColorOfIndex(bitmap.Raw(x, y)));
    });
}

TEST_P(Conversion, StencilValuesAreDrawnAndRead) {
    GlWindow window({.width = SIZE, .height = SIZE, .depthBits = 24, .stencilBits = 8});
    std::vector<float> stored;
    const auto draw = [&](ImageKind kind, ClientImage& image) {
        Draw(kind, image);
        // The buffer is copied once per draw, and the checks then look up their pixel in the copy.
        stored = ReadPlainly(GL_STENCIL_INDEX);
    };
    auto kinds = KindsOf(GL_STENCIL_INDEX);
    std::ranges::reverse(kinds);  // so that more than single bits are left to read
    ForEachCase(kinds, draw, [&](const ClientImage& image, int x, int y) {
        EXPECT_EQ(stored[y * SIZE + x],
                  uint8_t(transfer.OfIndex(image.Stored(x + CUT_X, y + CUT_Y))));
    });
    // This pass needs the copy left by the last draw above, which still matches the buffer since
    // reading does not change it. Transfer applies once more on the way out.
    ForEachCase(kinds, Read, [&](const ClientImage& image, int x, int y) {
        ExpectIndex(image, x, y, transfer.OfIndex(stored[y * SIZE + x]));
    });
}

TEST_P(Conversion, DepthsAreDrawnAndRead) {
    for (const int bits : {16, 24}) {
        GlWindow window({.width = SIZE,
                         .height = SIZE,
                         .depthBits = bits,
                         .displayBits = bits == 16 ? 16 : 32});
        // GL writes depths only while the test is enabled, and GL_ALWAYS lets each value through
        // whatever was there.
        glEnable(GL_DEPTH_TEST);
        glDepthFunc(GL_ALWAYS);
        std::vector<float> stored;
        const auto draw = [&](ImageKind kind, ClientImage& image) {
            Draw(kind, image);
            stored = ReadPlainly(GL_DEPTH_COMPONENT);
        };
        const auto kinds = KindsOf(GL_DEPTH_COMPONENT);
        ForEachCase(kinds, draw, [&](const ClientImage& image, int x, int y) {
            // One step of the buffer is allowed, 1/65536 at 16 bits, and a little for float
            // rounding.
            EXPECT_NEAR(stored[y * SIZE + x], transfer.OfDepth(image.Unit(x + CUT_X, y + CUT_Y)),
                        std::ldexp(1, -bits) + 2e-6);
        });
        ForEachCase(kinds, Read, [&](const ClientImage& image, int x, int y) {
            ExpectUnit(image, x, y, 0, transfer.OfDepth(stored[y * SIZE + x]));
        });
    }
}

TEST(Depth, ReadAsUnsignedIntSpansTheWholeRange) {
    for (const int bits : {16, 24}) {
        GlBitmap bitmap({.depthBits = bits});
        for (const GLuint end : {0u, ~0u}) {
            glClearDepth(end ? 1 : 0);
            glClear(GL_DEPTH_BUFFER_BIT);
            // Neither expected result is 5, so a read that stores nothing fails too.
            GLuint depth = 5;
            glReadPixels(3, 3, 1, 1, GL_DEPTH_COMPONENT, GL_UNSIGNED_INT, &depth);
            // A full 24-bit depth has to be spread over the range: shifting 0xFFFFFF up by eight
            // would give 0xFFFFFF00 and not all ones.
            EXPECT_EQ(depth, end);
        }
    }
}

TEST(Depth, SurvivesBeingReadAndDrawnAgain) {
    constexpr int SIDE = 64;
    for (const int bits : {16, 24}) {
        GlBitmap bitmap({.depthBits = bits});
        PixelOrtho(bitmap);
        glEnable(GL_DEPTH_TEST);
        glDepthFunc(GL_ALWAYS);
        SetRasterPosition(0, 0);
        ClientImage noise({GL_DEPTH_COMPONENT, GL_UNSIGNED_INT}, SIDE, SIDE);
        glDrawPixels(SIDE, SIDE, GL_DEPTH_COMPONENT, GL_UNSIGNED_INT, noise.Data());
        const auto read = [](GLenum type) {
            std::vector<GLuint> depths(SIDE * SIDE);
            glReadPixels(0, 0, SIDE, SIDE, GL_DEPTH_COMPONENT, type, depths.data());
            return depths;
        };
        // The reference is what the buffer holds after the first draw, not the noise, whose low
        // bits do not fit in 16 or 24.
        const auto original = read(GL_UNSIGNED_INT);
        // Each type must be able to hold the buffer's precision. Shorts are therefore used at 16
        // bits only, as they would lose the low byte of a 24-bit depth.
        for (const GLenum type : {GL_FLOAT, bits == 16 ? GL_UNSIGNED_SHORT : GL_UNSIGNED_INT}) {
            glDrawPixels(SIDE, SIDE, GL_DEPTH_COMPONENT, type, read(type).data());
            EXPECT_TRUE(read(GL_UNSIGNED_INT) == original) << bits << " bits, type " << type;
        }
    }
}

// A level that goes through a fraction can come back slightly too small, and truncation would then
// lower it by one. Level 1 is stored as 4065, with green full, and must be read as 4035: red 1,
// green 31, blue 1 and alpha 1.
TEST(Packing, TruncatingTypesKeepEveryLevelOfA16BitBuffer) {
    GlBitmap bitmap({.width = 32, .height = 1, .colorBits = 16});
    for (int level = 0; level < 32; level++)
        reinterpret_cast<uint16_t*>(bitmap.Bits())[level] = level << 11 | 63 << 5 | level;
    GLushort pixels[32];
    glReadPixels(0, 0, 32, 1, GL_RGBA, GL_UNSIGNED_SHORT_5_5_5_1_EXT, pixels);
    for (int level = 0; level < 32; level++)
        EXPECT_EQ(pixels[level], level << 11 | 31 << 6 | level << 1 | 1);
}

TEST(Packing, RowsWiderThanAnyTextureConvert) {
    constexpr int WIDE = 5000;
    GlBitmap bitmap({.width = 8, .height = 8});
    ClientImage table({GL_LUMINANCE, GL_UNSIGNED_SHORT}, 8192, 1);
    glColorTableEXT(GL_TEXTURE_2D, GL_LUMINANCE, 8192, GL_LUMINANCE, GL_UNSIGNED_SHORT,
                    table.Data());
    ClientImage back({GL_RED, GL_FLOAT}, 8192, 1);
    glGetColorTableEXT(GL_TEXTURE_2D, GL_RED, GL_FLOAT, back.Data());
    // The samples include both ends and places past 2048 and 4096, where a row converted in pieces
    // could go wrong.
    for (const int x : {0, 2049, WIDE, 8191})
        EXPECT_NEAR(back.Unit(x, 0), table.Unit(x, 0), 0.51 / 255);

    ClientImage image({GL_RED, GL_SHORT}, WIDE, 1);
    PixelOrtho(bitmap);
    SetRasterPosition(0, 0);
    glPixelZoom(3.0f / 2048 - 1.0f / 4096, 1);  // snaps to 3/2048
    glDrawPixels(WIDE, 1, GL_RED, GL_SHORT, image.Data());
    // At 3/2048 the 5000 pixels shrink to 7.3, so seven are fully covered. The center of target
    // pixel x falls on source pixel (2048x + 1024) / 3, which is 341 for the first. Negative
    // shorts are clamped to 0.
    for (int x = 0; x < 7; x++)
        EXPECT_NEAR(ColorAt(bitmap, 32, x, 0)[0],
                    std::max(0.0, image.Unit((2048 * x + 1024) / 3, 0)), 0.51 / 255);
}

}  // namespace
}  // namespace test
