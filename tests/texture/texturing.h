// What the texture tests share: images to give to GL, and ways to see what a texture draws.
#pragma once

#include <gtest/gtest.h>

#include <random>

#include "machine.h"
#include "support/gl_window.h"

namespace texturing {

using test::Image;
using test::Rgba;

// Tests build an image, give it to the bound texture, draw it at one texel to a pixel, read the
// window back and compare. The GL helpers act on the current context and on whatever is bound to
// the target, so both must be in place before a call. Stage sets the state that keeps colours
// unchanged, and its checks also tell whether the chip or software drew, by watching a count of
// waits. Where a format keeps less than the source holds, AsShown works out the image to expect.
inline Image Noise(int width, int height, unsigned seed = 1) {
    // Equal arguments give the same image in each run, so a failure can be repeated.
    std::minstd_rand random(seed * 7919 + width * 31 + height);
    auto next = [&] { return uint8_t(random() >> 8); };
    Image image(width, height);
    std::generate_n(image.Data(), width * height, [&] {
        return Rgba{next(), next(), next(), next()};
    });
    return image;
}

inline void Paste(Image& image, int left, int bottom, const Image& part) {
    for (int y = 0; y < part.Height(); ++y)
        for (int x = 0; x < part.Width(); ++x) image.At(left + x, bottom + y) = part.At(x, y);
}

template <class Function>
Image Map(Image image, Function function) {
    // The parameter is already a copy, so it can be rewritten in place without touching the
    // caller's image.
    std::transform(image.Data(), image.Data() + image.Pixels().size(), image.Data(), function);
    return image;
}

inline Image Opaque(const Image& image) {
    return Map(image, [](Rgba c) { return Rgba{c.r, c.g, c.b}; });
}

inline void SetImage(const Image& image, GLenum internalFormat = GL_RGBA, int level = 0,
                     int border = 0) {
    // Rows of RGBA bytes are multiples of four bytes long, so GL's default unpack alignment adds
    // no padding at any width.
    glTexImage2D(GL_TEXTURE_2D, level, internalFormat, image.Width(), image.Height(), border,
                 GL_RGBA, GL_UNSIGNED_BYTE, image.Pixels().data());
}

inline void SetSubImage(const Image& image, int x, int y, int level = 0) {
    glTexSubImage2D(GL_TEXTURE_2D, level, x, y, image.Width(), image.Height(), GL_RGBA,
                    GL_UNSIGNED_BYTE, image.Pixels().data());
}

inline GLint LevelParameter(GLenum pname, int level = 0, GLenum target = GL_TEXTURE_2D) {
    // GL leaves this alone when it refuses the query, so -1 tells an error from a level of width
    // 0.
    GLint value = -1;
    glGetTexLevelParameteriv(target, level, pname, &value);
    return value;
}

inline GLint Parameter(GLenum pname, GLenum target = GL_TEXTURE_2D) {
    GLint value = -1;
    glGetTexParameteriv(target, pname, &value);
    return value;
}

inline Image GetImage(int level = 0, GLenum target = GL_TEXTURE_2D) {
    Image image(LevelParameter(GL_TEXTURE_WIDTH, level, target),
                LevelParameter(GL_TEXTURE_HEIGHT, level, target));
    glGetTexImage(target, level, GL_RGBA, GL_UNSIGNED_BYTE, image.Data());
    return image;
}

inline void SetFilters(GLenum minFilter, GLenum target = GL_TEXTURE_2D) {
    glTexParameteri(target, GL_TEXTURE_MIN_FILTER, minFilter);
    glTexParameteri(target, GL_TEXTURE_MAG_FILTER, GL_NEAREST);
}

inline void BindNearest(GLuint name) {
    glBindTexture(GL_TEXTURE_2D, name);
    // A new texture starts with a mipmapping filter, under which a lone level larger than 1 x 1 is
    // incomplete and is not drawn.
    SetFilters(GL_NEAREST);
}

// A window with alpha whose texels reach the screen unchanged, one to a pixel.
class Stage : public test::GlWindow {
public:
    static constexpr int SIDE = 64;

    explicit Stage(const test::WindowOptions& options = {.alphaBits = 8}) : GlWindow(options) {
        test::PixelOrtho(*this);
        glDisable(GL_DITHER);
        glEnable(GL_TEXTURE_2D);
        glTexEnvi(GL_TEXTURE_ENV, GL_TEXTURE_ENV_MODE, GL_REPLACE);
        // Filters belong to the texture object, so a texture bound later needs its own.
        SetFilters(GL_NEAREST);
    }

    // The bound texture at this size, drawn and read back piece by piece.
    Image Show(int width, int height) {
        DrawPiece(0, 0, 0, 0, width, height);  // so that any upload is over
        Image image(width, height);
        for (int y = 0; y < height; y += SIDE) {
            for (int x = 0; x < width; x += SIDE) {
                // Sides up to 64 take one piece of that size, and larger powers of two take whole
                // pieces: 128 x 32 is drawn as two of 64 x 32.
                const int w = std::min(width, SIDE), h = std::min(height, SIDE);
                const unsigned waits = machine::EscapeCount(machine::Escape::WAIT_IDLE);
                DrawPiece(x, y, w, h, width, height);
                // Compared before the pixels are read, so that no wait of the reading is counted.
                // Each piece overwrites the flag, which in the end tells of the last one.
                chipDrew = machine::EscapeCount(machine::Escape::WAIT_IDLE) == waits;
                Paste(image, x, y, Image::ReadPixels(0, 0, w, h));
            }
        }
        return image;
    }

    testing::AssertionResult Shows(const Image& expected, bool onChip, int tolerance = 0) {
        const Image shown = Show(expected.Width(), expected.Height());
        // The drawer is checked first, so right texels from the wrong one still fail.
        if (chipDrew != onChip)
            return testing::AssertionFailure() << (chipDrew ? "the chip" : "software") << " drew";
        if (const int wrong = test::CountDifferences(shown, expected, tolerance))
            return testing::AssertionFailure()
                   << wrong << " texels are wrong, by up to "
                   << test::MaxDifference(shown, expected) << "; the first is " << shown.At(0, 0)
                   << " for " << expected.At(0, 0);
        return testing::AssertionSuccess();
    }
    auto ChipShows(const Image& expected, int tolerance = 0) {
        return Shows(expected, true, tolerance);
    }
    auto SoftwareShows(const Image& expected) { return Shows(expected, false); }

    static void DrawPiece(int x, int y, int w, int h, int width, int height) {
        glBegin(GL_QUADS);
        for (const auto& [dx, dy] : {std::pair{0, 0}, {w, 0}, {w, h}, {0, h}}) {
            // The piece lands in the window's corner, whatever part of the texture it shows. With
            // x = 64, w = 64 and width = 128, s runs from 0.5 to 1 over 64 pixels, so pixel
            // centres meet texel centres.
            glTexCoord2f(float(x + dx) / width, float(y + dy) / height);
            glVertex2i(dx, dy);
        }
        glEnd();
    }

    // Software drawing waits for the chip first; the chip's own never does.
    bool chipDrew = false;
};

// Keeps the top bits of a channel, and widens them again as the chip does.
inline uint8_t Quantize(uint8_t value, int bits) {
    unsigned wide = value >> (8 - bits) << (8 - bits);
    // Copies of the kept bits fill the low ones: 200 at 5 bits stays 200, then gains 200 >> 5 = 6
    // and becomes 206. At 8 bits nothing changes; bits must be at least 1, or the shift would
    // never grow.
    for (int shift = bits; shift < 8; shift += bits) wide |= wide >> shift;
    return uint8_t(wide);
}

// What GL_REPLACE makes of a white fragment and an RGBA image that was kept in a base format.
inline Image AsShown(const Image& image, GLenum baseFormat, int colorBits = 8, int alphaBits = 8) {
    // Luminance and intensity come from red alone, and intensity's alpha therefore has the
    // colour's bits, not alphaBits. Formats without alpha keep the fragment's.
    return Map(image, [&](Rgba c) {
        const uint8_t r = Quantize(c.r, colorBits), g = Quantize(c.g, colorBits);
        const uint8_t b = Quantize(c.b, colorBits), a = Quantize(c.a, alphaBits);
        switch (baseFormat) {
            case GL_ALPHA: return Rgba{255, 255, 255, a};
            case GL_LUMINANCE: return Rgba{r, r, r};
            case GL_LUMINANCE_ALPHA: return Rgba{r, r, r, a};
            case GL_INTENSITY: return Rgba{r, r, r, r};
            case GL_RGB: return Rgba{r, g, b};
            default: return Rgba{r, g, b, a};
        }
    });
}

// Passes when a command records exactly this error.
#define EXPECT_GL_ERROR(command, error)                     \
    do {                                                    \
        command;                                            \
        EXPECT_EQ(glGetError(), GLenum(error)) << #command; \
    } while (false)

}  // namespace texturing
