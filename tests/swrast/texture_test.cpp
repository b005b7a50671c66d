// Software texturing against a plain sampler.
#include <algorithm>
#include <bit>
#include <random>
#include <tuple>

#include "drawing.h"

namespace test {
namespace {

// Checks textured drawing against colours worked out in double precision. PlainTexture loads
// random texels into GL, keeps its own copy and samples that; Mapping gives the same coordinates
// to GL and to the sampler, and WorstError draws, reads back and compares the two over the target.
// Other tests need no sampler and set two drawings side by side: with and without alpha, paletted
// and direct, chip and software. A PlainTexture loads into whichever GL context is current, so the
// bitmap or window has to exist first.
constexpr int SIZE = 16;  // of the target
constexpr Rgba BORDER = {255, 0, 102, 51};

UnitColor Mix(const UnitColor& a, const UnitColor& b, double share) {
    UnitColor mixed;
    for (int i = 0; i < 4; i++) mixed[i] = a[i] + (b[i] - a[i]) * share;
    return mixed;
}

// Random mipmaps, loaded into GL and sampled by GL's formulas.
class PlainTexture {
public:
    // The seed is fixed, so textures made with the same target and border hold the same texels,
    // which lets pictures from two separate bitmaps be compared. The copy keeps all four channels
    // whatever the format; Environment later leaves out what the format does not store.
    PlainTexture(GLenum target, GLenum format, int border, GLenum wrapS, GLenum wrapT)
        : flat(target == GL_TEXTURE_1D), border(border), wrap{wrapS, wrapT} {
        std::mt19937 random(5);
        for (int level = 0; level <= LAST_LEVEL; level++) {
            // The images include the border on both sides, so level 0 of a 2D texture with a
            // border of 1 is 10 by 6. A 1D image is one row high and has no border above or below.
            Image& image = levels.emplace_back(Size(level, 0) + 2 * border,
                                               flat ? 1 : Size(level, 1) + 2 * border);
            std::generate_n(image.Data(), image.Pixels().size(),
                            [&] { return std::bit_cast<Rgba>(uint32_t(random())); });
            if (flat)
                glTexImage1D(target, level, format, image.Width(), border, GL_RGBA,
                             GL_UNSIGNED_BYTE, image.Data());
            else
                glTexImage2D(target, level, format, image.Width(), image.Height(), border, GL_RGBA,
                             GL_UNSIGNED_BYTE, image.Data());
        }
        const float color[] = {BORDER.r / 255.f, BORDER.g / 255.f, BORDER.b / 255.f,
                               BORDER.a / 255.f};
        glTexParameterfv(target, GL_TEXTURE_BORDER_COLOR, color);
        glTexParameteri(target, GL_TEXTURE_WRAP_S, wrapS);
        glTexParameteri(target, GL_TEXTURE_WRAP_T, wrapT);
    }

    // The levels are 8x4, 4x2, 2x1 and 1x1. Without the lower limit the height would shift down to
    // 0 at the last one.
    static int Size(int level, int axis) { return std::max((axis ? 4 : 8) >> level, 1); }

    UnitColor Filter(GLenum filter, double lambda, double s, double t) const {
        const bool linear = filter == GL_LINEAR || filter == GL_LINEAR_MIPMAP_NEAREST ||
                            filter == GL_LINEAR_MIPMAP_LINEAR;
        // Levels past the last stay on it, so a lambda of 4 samples the 1x1 level, also where
        // lambda + 1 is asked for.
        const auto at = [&](double level) {
            return Sample(std::min(int(level), LAST_LEVEL), linear, s, t);
        };
        if (filter == GL_NEAREST || filter == GL_LINEAR) return at(0);
        // Fits only lambdas that are whole or end in a half, the ones tested with these filters: 1
        // takes level 1 and 1.5 goes up to level 2. A lambda of 1.2 would also give 2, so finer
        // steps would need another rounding here.
        if (filter == GL_NEAREST_MIPMAP_NEAREST || filter == GL_LINEAR_MIPMAP_NEAREST)
            return at(std::ceil(lambda));
        return Mix(at(lambda), at(lambda + 1), lambda - std::floor(lambda));
    }

private:
    static constexpr int LAST_LEVEL = 3;

    UnitColor Sample(int level, bool linear, double s, double t) const {
        double u[2] = {s, t};
        for (int axis : {0, 1}) {
            // Stopping just short of 1 keeps a nearest sample on the last texel: at 8 texels, 1
            // would give index 8, one too far. Linear samples then move back by half a texel, so
            // at 0 they lie at -0.5 and take half of their weight from the border.
            if (wrap[axis] == GL_CLAMP) u[axis] = std::clamp(u[axis], 0.0, 1 - 1e-9);
            u[axis] = u[axis] * Size(level, axis) - (linear ? 0.5 : 0);
        }
        // Coordinates can be negative and must go down, not towards zero: -0.5 belongs between
        // texels -1 and 0, with a share of 0.5.
        const int i = std::floor(u[0]), j = std::floor(u[1]);
        if (!linear) return Texel(level, i, j);
        const auto row = [&](int y) {
            return Mix(Texel(level, i, y), Texel(level, i + 1, y), u[0] - i);
        };
        return Mix(row(j), row(j + 1), u[1] - j);
    }

    UnitColor Texel(int level, int i, int j) const {
        // Sizes are powers of two, so the mask wraps negative indices too: -1 & 7 is 7. Clamped
        // indices are left alone, and adding the border turns -1 into column 0 of a bordered
        // image. Without a border it stays outside and takes the border colour.
        const auto place = [&](int index, int axis) {
            return (wrap[axis] == GL_REPEAT ? index & (Size(level, axis) - 1) : index) + border;
        };
        const Image& image = levels[level];
        const int x = place(i, 0), y = flat ? 0 : place(j, 1);
        const bool outside = x < 0 || y < 0 || x >= image.Width() || y >= image.Height();
        return ToUnit(outside ? BORDER : image.At(x, y));
    }

    bool flat;
    int border;
    GLenum wrap[2];
    std::vector<Image> levels;
};

// Texture coordinates that begin outside the texture and grow evenly across the target.
struct Mapping {
    // Texture coordinates gained per pixel. With 0.08 across, s runs from -0.087 at the first
    // pixel centre to 1.113 at the last, and so passes both edges.
    double perX, perY;

    double S(double x) const { return 0.513 + (x - SIZE / 2) * perX; }
    double T(double y) const { return 0.471 + (y - SIZE / 2) * perY; }

    // The bottom row is drawn as a line.
    void Draw() const {
        const auto vertex = [&](float x, float y) { glTexCoord2d(S(x), T(y)), glVertex2f(x, y); };
        glBegin(GL_QUADS);
        // The quad leaves out row 0, which the line fills. A line does not draw the pixel it ends
        // in, so it runs on to x = 16.5 to light column 15, and the target is one column wider
        // than SIZE to hold that end.
        vertex(0, 1), vertex(SIZE, 1), vertex(SIZE, SIZE), vertex(0, SIZE);
        glEnd();
        glBegin(GL_LINES);
        vertex(0.5f, 0.5f), vertex(SIZE + 0.5f, 0.5f);
        glEnd();
    }
};

class Texture : public testing::Test {
protected:
    Texture() {
        PixelOrtho(bitmap);
        // With GL_REPLACE the texel arrives on the target unchanged, so a test that sets no other
        // environment can compare the picture directly with the sampler.
        SetEnv(GL_REPLACE);
    }

    static void SetEnv(GLenum mode) { glTexEnvi(GL_TEXTURE_ENV, GL_TEXTURE_ENV_MODE, mode); }

    // Draws the mapping under the current state, so everything else must be set beforehand.
    // `expectedAt` gets the coordinates at each pixel's centre and returns the colour there, alpha
    // included since the target stores it.
    int WorstError(const Mapping& mapping, auto expectedAt) const {
        mapping.Draw();
        const Image image = bitmap.Read();
        int worst = 0;
        for (int y = 0; y < SIZE; y++) {
            for (int x = 0; x < SIZE; x++) {
                const Rgba expected = FromUnit(expectedAt(mapping.S(x + 0.5), mapping.T(y + 0.5)));
                worst = std::max(worst, Difference(image.At(x, y), expected));
            }
        }
        return worst;
    }

    GlBitmap bitmap{{.width = SIZE + 1, .height = SIZE, .alphaBits = 8}};
};

class TextureFilter : public Texture, public testing::WithParamInterface<GLenum> {};
INSTANTIATE_TEST_SUITE_P(Minify, TextureFilter,
                         testing::Values(GL_NEAREST, GL_LINEAR, GL_NEAREST_MIPMAP_NEAREST,
                                         GL_LINEAR_MIPMAP_NEAREST, GL_NEAREST_MIPMAP_LINEAR,
                                         GL_LINEAR_MIPMAP_LINEAR));

TEST_P(TextureFilter, MatchesThePlainSamplerWithEveryWrapAndBorder) {
    const GLenum minify = GetParam();
    for (int state = 0; state < 8; state++) {
        const GLenum target = state & 4 ? GL_TEXTURE_1D : GL_TEXTURE_2D;
        const GLenum magnify = state % 3 ? GL_LINEAR : GL_NEAREST;
        // The bits of `state` choose wrapping, border and target in turn. S and T wrap in opposite
        // ways, so that a mix-up of the two axes shows.
        const PlainTexture texture(target, GL_RGBA, state >> 1 & 1,
                                   state & 1 ? GL_CLAMP : GL_REPEAT,
                                   state & 1 ? GL_REPEAT : GL_CLAMP);
        SetFilters(target, minify, magnify);
        // The driver's logarithm is exact where lambda is a multiple of a half.
        for (double lambda : {-0.5, 1.0, 1.5, 4.0}) {
            // Level 0 is 8 texels wide, so this step moves 2^lambda texels a pixel in x. In y it
            // is 1.1 times as large over only 4 texels, 0.55 of that rate, so x alone decides the
            // level.
            const double perX = std::exp2(lambda) / PlainTexture::Size(0, 0);
            const auto sample = [&](double s, double t) {
                // For some pairs of filters GL changes from magnifying to minifying at 0.5 instead
                // of 0. None of the lambdas lies between the two, so the plain comparison holds
                // for every pair.
                return texture.Filter(lambda > 0 ? minify : magnify, lambda, s, t);
            };
            EXPECT_LE(WorstError({perX, perX * 1.1}, sample), 1) << state << ", lambda " << lambda;
        }
        // GL prefers a 2D texture when both targets are enabled, so 2D must be off before the 1D
        // states begin.
        glDisable(target);
    }
}

// Applies GL's texture environment to one fragment, taken by value and changed in place. GL_DECAL
// is defined only for GL_RGB and GL_RGBA, and the caller deals with the other formats itself.
UnitColor Environment(GLenum mode, GLenum format, UnitColor fragment, UnitColor texel,
                      const UnitColor& constant) {
    const bool rgb = format == GL_RGB || format == GL_RGBA;
    if (!rgb) texel[1] = texel[2] = texel[0];
    if (format == GL_INTENSITY) texel[3] = texel[0];
    // Channels outside this range pass through untouched. GL_ALPHA changes only alpha; formats
    // without alpha, and GL_DECAL, leave alpha alone.
    const int first = format == GL_ALPHA ? 3 : 0;
    const int end = format == GL_RGB || format == GL_LUMINANCE || mode == GL_DECAL ? 3 : 4;
    for (int i = first; i < end; i++) {
        double& c = fragment[i];
        if (mode == GL_REPLACE || (mode == GL_DECAL && format == GL_RGB))
            c = texel[i];
        else if (mode == GL_DECAL)
            c = (1 - texel[3]) * c + texel[3] * texel[i];
        else if (mode == GL_BLEND && (i < 3 || format == GL_INTENSITY))
            c = (1 - texel[i]) * c + texel[i] * constant[i];
        else
            c *= texel[i];
    }
    return fragment;
}

constexpr GLenum MODES[] = {GL_REPLACE, GL_MODULATE, GL_DECAL, GL_BLEND};
constexpr Rgba FRAGMENT = {240, 120, 60, 200};
constexpr float CONSTANT[] = {0.125f, 1, 0.5f, 0.25f};

TEST_F(Texture, EveryEnvironmentWithEveryFormat) {
    SetColor(FRAGMENT);
    glTexEnvfv(GL_TEXTURE_ENV, GL_TEXTURE_ENV_COLOR, CONSTANT);
    SetFilters(GL_TEXTURE_2D, GL_LINEAR, GL_LINEAR);
    for (GLenum format :
         {GL_ALPHA, GL_LUMINANCE, GL_LUMINANCE_ALPHA, GL_INTENSITY, GL_RGB, GL_RGBA}) {
        const PlainTexture texture(GL_TEXTURE_2D, format, 0, GL_CLAMP, GL_REPEAT);
        for (GLenum mode : MODES) {
            SetEnv(mode);
            const auto shade = [&](double s, double t) {
                if (mode == GL_DECAL && format != GL_RGB && format != GL_RGBA)
                    return ToUnit(FRAGMENT);
                return Environment(mode, format, ToUnit(FRAGMENT),
                                   texture.Filter(GL_LINEAR, 0, s, t),
                                   {CONSTANT[0], CONSTANT[1], CONSTANT[2], CONSTANT[3]});
            };
            EXPECT_LE(WorstError({0.08, 0.1}, shade), 1) << std::hex << format << " " << mode;
        }
    }
}

// Where no alpha can be seen, shading, filters and environments leave it out; the colours must not
// change for it.
TEST(TextureWithoutAlpha, ShadesEveryEnvironmentAndFormatAsWithAlpha) {
    // Each call has a bitmap of its own, so no state carries over between the two pictures
    // compared, and both load the same random texels.
    const auto draw = [](int alphaBits, GLenum format, GLenum mode, GLenum filter) {
        GlBitmap bitmap({.width = SIZE, .height = SIZE, .alphaBits = alphaBits});
        PixelOrtho(bitmap);
        const PlainTexture texture(GL_TEXTURE_2D, format, 0, GL_REPEAT, GL_CLAMP);
        SetFilters(GL_TEXTURE_2D, filter, filter);
        glTexEnvi(GL_TEXTURE_ENV, GL_TEXTURE_ENV_MODE, mode);
        glTexEnvfv(GL_TEXTURE_ENV, GL_TEXTURE_ENV_COLOR, CONSTANT);
        glBegin(GL_TRIANGLES);
        for (auto [x, y, color] : {std::tuple{0, 0, RED}, {SIZE, 3, GREEN}, {4, SIZE, FRAGMENT}}) {
            SetColor(color);
            glTexCoord2f(x * 0.13f - 0.4f, y * 0.11f);
            glVertex2i(x, y);
        }
        glEnd();
        Image image = bitmap.Read();
        // The two bitmaps differ in whether they store alpha, so it is made equal and only the
        // colours decide. They must match exactly, without a tolerance.
        std::for_each_n(image.Data(), image.Pixels().size(), [](Rgba& pixel) { pixel.a = 255; });
        return image;
    };
    for (GLenum format :
         {GL_ALPHA, GL_LUMINANCE, GL_LUMINANCE_ALPHA, GL_INTENSITY, GL_RGB, GL_RGBA})
        for (GLenum mode : MODES)
            for (GLenum filter : {GL_NEAREST, GL_LINEAR})
                EXPECT_EQ(draw(0, format, mode, filter), draw(8, format, mode, filter))
                    << std::hex << format << " " << mode << " " << filter;
}

TEST_F(Texture, PalettedLooksLikeItsColorsAndIndicesBeyondThePaletteWrap) {
    SetColor(FRAGMENT);
    glTexEnvfv(GL_TEXTURE_ENV, GL_TEXTURE_ENV_COLOR, CONSTANT);
    glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_WRAP_S, GL_CLAMP);
    glTexParameterfv(GL_TEXTURE_2D, GL_TEXTURE_BORDER_COLOR, CONSTANT);
    std::mt19937 random(9);
    for (int entries : {4, 256}) {
        std::vector<uint32_t> palette(entries), colors(16);
        std::vector<uint8_t> indices(16);
        // The generator goes in by reference. Passed by value, each call would work on a copy, and
        // palette and indices would be drawn from the same numbers.
        std::ranges::generate(palette, std::ref(random));
        std::ranges::generate(indices, std::ref(random));
        // The direct texture is what the palette should look like. With 4 entries, index 7 has to
        // give entry 3.
        std::ranges::transform(indices, colors.begin(),
                               [&](int i) { return palette[i % entries]; });
        for (GLenum format : {GL_RGB, GL_RGBA}) {
            glColorTableEXT(GL_TEXTURE_2D, format, entries, GL_RGBA, GL_UNSIGNED_BYTE,
                            palette.data());
            for (int state = 0; state < 8; state++) {
                SetEnv(MODES[state % 4]);
                const GLenum filter = state < 4 ? GL_NEAREST : GL_LINEAR;
                SetFilters(GL_TEXTURE_2D, filter, filter);
                const auto draw = [&](GLenum internal, GLenum given, const void* texels) {
                    glTexImage2D(GL_TEXTURE_2D, 0, internal, 4, 4, 0, given, GL_UNSIGNED_BYTE,
                                 texels);
                    Mapping{0.08, 0.1}.Draw();
                    return bitmap.Read();
                };
                // The compiler may run the two draws in either order. That does no harm, because
                // each loads its own texels and covers every pixel that the other drew.
                EXPECT_EQ(MaxDifference(draw(GL_COLOR_INDEX8_EXT, GL_COLOR_INDEX, indices.data()),
                                        draw(format, GL_RGBA, colors.data())),
                          0)
                    << entries << " entries, " << format << ", state " << state;
            }
        }
    }
}

// Clamped far below both edges, a linear sample takes three quarters of the border colour.
TEST_F(Texture, EachPrimitiveTakesTheBorderColorOfItsMoment) {
    const Rgba texel = {200, 100, 40, 255};
    glTexImage2D(GL_TEXTURE_2D, 0, GL_RGBA, 1, 1, 0, GL_RGBA, GL_UNSIGNED_BYTE, &texel);
    glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_WRAP_S, GL_CLAMP);
    glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_WRAP_T, GL_CLAMP);
    SetFilters(GL_TEXTURE_2D, GL_LINEAR, GL_LINEAR);
    for (const Rgba border : {BORDER, BLUE, WHITE}) {
        const UnitColor unit = ToUnit(border);
        const float color[] = {float(unit[0]), float(unit[1]), float(unit[2]), float(unit[3])};
        glTexParameterfv(GL_TEXTURE_2D, GL_TEXTURE_BORDER_COLOR, color);
        // Clamped to 0, the sample lies at -0.5 on both axes, between index -1 and the single
        // texel. Only one of its four neighbours is the texel, hence the quarter. The texture
        // itself is not loaded again, so the new colour has to reach the drawing by itself.
        glTexCoord2f(-1, -1);
        glRecti(0, 0, SIZE, SIZE);
        EXPECT_LE(Difference(bitmap.ReadPixel(3, 3), FromUnit(Mix(ToUnit(texel), unit, 0.75))), 1)
            << border;
    }
}

// A border channel of 0x3EC9C9CA is 100.5000016 levels, 100.5 as a float product: the border texel
// is 100 and mixes with texels of 100 to 100, where a product kept wider would make it 101.
TEST_F(Texture, TheBorderColorIsTakenToBytesFromItsFloat) {
    const float channel = std::bit_cast<float>(0x3EC9C9CAu);
    const float level = 255 * channel;
    ASSERT_EQ(std::bit_cast<uint32_t>(level), std::bit_cast<uint32_t>(100.5f));
    const uint8_t byte = 100;  // the nearest even level to the float
    const Rgba texel = {byte, byte, byte, 255};
    glTexImage2D(GL_TEXTURE_2D, 0, GL_RGBA, 1, 1, 0, GL_RGBA, GL_UNSIGNED_BYTE, &texel);
    glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_WRAP_S, GL_CLAMP);
    glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_WRAP_T, GL_CLAMP);
    SetFilters(GL_TEXTURE_2D, GL_LINEAR, GL_LINEAR);
    const float border[] = {channel, channel, channel, 1};
    glTexParameterfv(GL_TEXTURE_2D, GL_TEXTURE_BORDER_COLOR, border);
    glTexCoord2f(-1, -1);
    glRecti(0, 0, SIZE, SIZE);
    // Three quarters of 101 and a quarter of 100 would make 100.75 and round to 101, so an exact
    // comparison is needed.
    EXPECT_EQ(bitmap.ReadPixel(3, 3), texel);
}

TEST_F(Texture, CoordinatesAreInterpolatedInPerspective) {
    const PlainTexture texture(GL_TEXTURE_2D, GL_RGBA, 0, GL_REPEAT, GL_REPEAT);
    SetFilters(GL_TEXTURE_2D, GL_LINEAR, GL_LINEAR);
    const auto vertex = [](float x, float y) {
        // Multiplying x and y by w leaves the corners where they were after the division, so only
        // the interpolation changes.
        const float w = x ? 3 : 1;
        glTexCoord2f(x / SIZE, 0.3f);
        glVertex4f(x * w, y * w, 0, w);
    };
    glBegin(GL_QUADS);
    vertex(0, 0), vertex(SIZE, 0), vertex(SIZE, SIZE), vertex(0, SIZE);
    glEnd();
    const Image image = bitmap.Read();
    for (int x = 0; x < SIZE; x++) {
        // s / w and 1 / w are linear across the screen, and s is their quotient. Halfway across
        // that is (0.5 / 3) / (0.5 + 0.5 / 3) = 0.25, where plain interpolation would give 0.5.
        const double across = (x + 0.5) / SIZE, s = across / 3 / (1 - across + across / 3);
        EXPECT_LE(Difference(image.At(x, 5), FromUnit(texture.Filter(GL_LINEAR, 0, s, 0.3))), 1);
    }
}

// Each level has a grey of its own, so that the picture shows the level of detail.
TEST(Mipmaps, FloorInStrongPerspectiveTakesTheLevelsThatTheChipTakes) {
    constexpr int LAST_LEVEL = 6, GREY_PER_LEVEL = 40;
    GlWindow window({.width = 48, .height = 48, .doubleBuffer = true, .stencilBits = 8});
    for (int level = 0; level <= LAST_LEVEL; level++) {
        const int size = 1 << (LAST_LEVEL - level);
        const uint8_t grey = level * GREY_PER_LEVEL;
        glTexImage2D(GL_TEXTURE_2D, level, GL_RGB, size, size, 0, GL_RGBA, GL_UNSIGNED_BYTE,
                     Image(size, size, {grey, grey, grey}).Data());
    }
    SetFilters(GL_TEXTURE_2D, GL_LINEAR_MIPMAP_LINEAR, GL_LINEAR);
    glMatrixMode(GL_PROJECTION);
    glFrustum(-0.6, 0.6, -0.6, 0.6, 1, 200);
    glMatrixMode(GL_MODELVIEW);
    glRotatef(20, 1, 0.5f, 0.3f);
    const auto draw = [&] {
        ClearTo(BLUE);
        glBegin(GL_QUADS);
        for (auto [x, z] : {std::pair{-1, -1}, {1, -1}, {1, 1}, {-1, 1}})
            glTexCoord2i(12 * x, 12 * z), glVertex3i(60 * x, -2, 60 * z);
        glEnd();
        return window.Read();
    };
    // The chip's picture has to come first, since nothing here takes ForceSoftware back.
    const Image chip = draw();
    ForceSoftware();
    const Image software = draw();
    EXPECT_GT(software.Count(BLACK, 2 * GREY_PER_LEVEL), 500);
    // The pictures must differ somewhere, or both may have come from the same renderer and the
    // comparison would prove nothing. A level is 40 greys, so the limit below allows half a level
    // of detail.
    EXPECT_NE(software, chip);
    EXPECT_LE(MaxDifference(software, chip), GREY_PER_LEVEL / 2);
}

TEST_F(Texture, PointsDivideByAnyQAndAreMagnifiedAtAnyDistance) {
    const Rgba texels[] = {RED, GREEN};
    glTexImage1D(GL_TEXTURE_1D, 0, GL_RGB, 2, 0, GL_RGBA, GL_UNSIGNED_BYTE, texels);
    // The two filters tell which was used. At 0.6 of two texels, nearest gives pure green and
    // linear mixes in 0.3 of red, so green means that the point was magnified.
    SetFilters(GL_TEXTURE_1D, GL_LINEAR, GL_NEAREST);
    for (int x = 0; x < SIZE; x++) {
        const float w = 1 + x * 0.37f, q = x % 2 ? -3 : 7;
        // Dividing by q gives 0.6 for 7 and for -3 alike. The vertex is scaled by its w in the
        // same way and stays on its own pixel, whatever its distance.
        glTexCoord4f(0.6f * q, 0, 0, q);
        glBegin(GL_POINTS);
        glVertex4f((x + 0.5f) * w, 0.5f * w, 0, w);
        glEnd();
    }
    EXPECT_EQ(bitmap.Pixels().Crop(0, 0, SIZE, 1).Count(GREEN), SIZE);
}

TEST(IndexTexture, ReplacesOrAddsToTheIndexAndIsNeverMixed) {
    GlBitmap bitmap({.width = 4, .height = 1, .colorBits = 8});
    PixelOrtho(bitmap);
    const uint8_t indices[] = {10, 200};
    glTexImage1D(GL_TEXTURE_1D, 0, GL_COLOR_INDEX8_EXT, 2, 0, GL_COLOR_INDEX, GL_UNSIGNED_BYTE,
                 indices);
    SetFilters(GL_TEXTURE_1D, GL_LINEAR, GL_LINEAR);
    glIndexi(5);
    for (auto [mode, base] : {std::pair{GL_REPLACE, 0u}, {GL_ADD, 5u}}) {
        glTexEnvi(GL_TEXTURE_ENV, GL_TEXTURE_ENV_MODE, mode);
        glBegin(GL_QUADS);
        glTexCoord1f(0), glVertex2i(0, 1), glVertex2i(0, 0);
        glTexCoord1f(1), glVertex2i(4, 0), glVertex2i(4, 1);
        glEnd();
        // The pixel centres lie at 0.125, 0.375, 0.625 and 0.875, so two pixels fall on each
        // texel. Linear filtering, which was asked for, would give 57.5 at the second pixel, an
        // index that stands for neither texel.
        for (int x = 0; x < 4; x++) EXPECT_EQ(bitmap.Raw(x, 0), base + indices[x / 2]);
    }
}

}  // namespace
}  // namespace test
