// One texture, two contexts that share it, each on a thread of its own: a change that is refused
// for a texture bound elsewhere either lands before the other context binds it or not at all, and
// what a context queries is what it draws.
#include <algorithm>
#include <atomic>
#include <chrono>
#include <cstdlib>
#include <functional>
#include <string>
#include <string_view>
#include <vector>

#include "chip/chip_support.h"
#include "support/thread.h"
#include "texture/texturing.h"

namespace {

using namespace texturing;

constexpr GLuint NAME = 1;
constexpr int WIDE = 64;   // the large image of a change
constexpr int NARROW = 2;  // the small one, and the texture as it starts
constexpr Rgba LARGE_COLOR{0, 255, 0, 255};
constexpr Rgba SMALL_COLOR{0, 0, 255, 255};
constexpr int QZTC_TOLERANCE = 8;  // what the compression may move a channel by

// The texels of a change are one colour, told by the width.
Rgba ColorOfWidth(int width) { return width == WIDE ? LARGE_COLOR : SMALL_COLOR; }

void SetLevel(GLenum target, GLenum internalFormat, int width) {
    const Image image(width, width, ColorOfWidth(width));
    if (target == GL_TEXTURE_1D)
        glTexImage1D(target, 0, internalFormat, width, 0, GL_RGBA, GL_UNSIGNED_BYTE,
                     image.Pixels().data());
    else
        glTexImage2D(target, 0, internalFormat, width, width, 0, GL_RGBA, GL_UNSIGNED_BYTE,
                     image.Pixels().data());
}

int Alternate(int round) { return round % 2 ? WIDE : NARROW; }

int LevelWidth(GLenum target) { return LevelParameter(GL_TEXTURE_WIDTH, 0, target); }

void SetNarrowLevel(GLenum target) { SetLevel(target, GL_RGBA, NARROW); }

// An index texture, all of whose texels show the first entry of its palette.
void SetPalette(GLenum target, int width) {
    const Image entries(width, 1, ColorOfWidth(width));
    glColorTableEXT(target, GL_RGBA, width, GL_RGBA, GL_UNSIGNED_BYTE, entries.Pixels().data());
}

void SetIndexLevel(GLenum target) {
    const uint8_t indices[NARROW * 4] = {};  // rows of 4 bytes, by the unpack alignment
    glTexImage2D(target, 0, GL_COLOR_INDEX8_EXT, NARROW, NARROW, 0, GL_COLOR_INDEX,
                 GL_UNSIGNED_BYTE, indices);
    SetPalette(target, NARROW);
}

int PaletteWidth(GLenum target) {
    GLint width = -1;
    glGetColorTableParameterivEXT(target, GL_COLOR_TABLE_WIDTH_EXT, &width);
    return width;
}

// What the first context does to the texture, once a round, between binding it and letting it go;
// and the width that the second context queries, which tells the colour of the texels.
struct Change {
    const char* name;
    GLenum target;
    void (*make)(GLenum target, int round);
    void (*setUp)(GLenum target) = SetNarrowLevel;
    int (*width)(GLenum target) = LevelWidth;
    int tolerance = 0;  // the others draw the exact colour, one texel of one colour to a pixel
};

const Change CHANGES[] = {
    {"TexImage2D", GL_TEXTURE_2D,
     [](GLenum target, int round) { SetLevel(target, GL_RGBA, Alternate(round)); }},
    {"TexImage1D", GL_TEXTURE_1D,
     [](GLenum target, int round) { SetLevel(target, GL_RGBA, Alternate(round)); }},
    {"TexImage2DQztc", GL_TEXTURE_2D,
     [](GLenum target, int round) { SetLevel(target, GL_RGB_QZTC, Alternate(round)); },
     SetNarrowLevel, LevelWidth, QZTC_TOLERANCE},
    // From the first context's window: the large colour but for the small one in the corner.
    {"CopyTexImage2D", GL_TEXTURE_2D,
     [](GLenum target, int round) {
         const int width = Alternate(round);
         glCopyTexImage2D(target, 0, GL_RGBA, 0, 0, width, width, 0);
     }},
    {"CopyTexImage1D", GL_TEXTURE_1D,
     [](GLenum target, int round) {
         glCopyTexImage1D(target, 0, GL_RGBA, 0, 0, Alternate(round), 0);
     }},
    {"TexParameterMinFilter", GL_TEXTURE_2D,
     [](GLenum target, int round) {
         glTexParameteri(target, GL_TEXTURE_MIN_FILTER,
                         round % 2 ? GL_NEAREST_MIPMAP_NEAREST : GL_NEAREST);
     }},
    {"ColorTable", GL_TEXTURE_2D,
     [](GLenum target, int round) { SetPalette(target, Alternate(round)); }, SetIndexLevel,
     PaletteWidth},
    // The filter changes for a moment, and the pop restores it. A pop refused leaves the changed
    // filter, which the next push would keep: so the filter is set first.
    {"PopAttribRestore", GL_TEXTURE_2D,
     [](GLenum target, int) {
         glTexParameteri(target, GL_TEXTURE_MIN_FILTER, GL_NEAREST);
         glPushAttrib(GL_TEXTURE_BIT);
         glTexParameteri(target, GL_TEXTURE_MIN_FILTER, GL_NEAREST_MIPMAP_NEAREST);
         glPopAttrib();
     }},
};

// How the second context comes to have the texture bound, and lets it go: by glBindTexture, by
// glPopAttrib, or as a new context that is deleted with the texture bound.
enum class Binding { BIND_TEXTURE, POP_ATTRIB, NEW_CONTEXT };

struct Case {
    const Change& change;
    Binding binding;
    int rounds;  // of the second context, at most
};

constexpr int CHANGES_A_BIND = 8;

// Under emulation a test stops here, with fewer rounds.
constexpr auto TIME_LIMIT = std::chrono::seconds(2);

std::string NameOf(const testing::TestParamInfo<Case>& info) {
    constexpr const char* AGAINST[] = {"AgainstBind", "AgainstPopAttrib", "AgainstContextDeletion"};
    return std::string(info.param.change.name) + AGAINST[int(info.param.binding)];
}

// Stencil test on, so that the second context draws in software and reads the texels themselves.
void SetUpDrawing(GLenum target) {
    glEnable(GL_STENCIL_TEST);
    glStencilFunc(GL_ALWAYS, 0, 0);
    glDisable(GL_TEXTURE_1D);
    glDisable(GL_TEXTURE_2D);
    glEnable(target);
    glColor3ub(255, 255, 255);
}

// What a context that queries these draws: the texel's colour, or the fragment's own (white) where
// a mipmap filter makes the one level incomplete.
Rgba Expected(int width, GLint minFilter) {
    const bool mipmapped = minFilter != GL_NEAREST && minFilter != GL_LINEAR;
    return mipmapped && width > 1 ? test::WHITE : ColorOfWidth(width);
}

bool Near(Rgba a, Rgba b, int tolerance) {
    return std::abs(a.r - b.r) <= tolerance && std::abs(a.g - b.g) <= tolerance &&
           std::abs(a.b - b.b) <= tolerance;
}

// One round of the second context: bind, query, draw, read, let go. False when what it drew is
// not what it queried.
bool DrawsWhatItQueries(const Change& change, Binding binding) {
    const GLenum target = change.target;
    glBindTexture(target, NAME);
    if (binding == Binding::POP_ATTRIB) {
        glPushAttrib(GL_TEXTURE_BIT);
        glBindTexture(target, 0);
        glPopAttrib();  // binds the texture again
    }
    const GLint width = change.width(target);
    const GLint minFilter = Parameter(GL_TEXTURE_MIN_FILTER, target);
    glBegin(GL_QUADS);
    for (const auto& [x, y] : {std::pair{0, 0}, {4, 0}, {4, 4}, {0, 4}}) {
        glTexCoord2f(x / 4.0f, y / 4.0f);
        glVertex2i(x, y);
    }
    glEnd();
    const Rgba drawn = Image::ReadPixels(1, 1, 1, 1).At(0, 0);
    if (binding != Binding::NEW_CONTEXT) glBindTexture(target, 0);
    while (glGetError() != GL_NO_ERROR) {
    }
    return Near(drawn, Expected(width, minFilter), change.tolerance);
}

class TextureThreads : public testing::TestWithParam<Case> {};

// The first context changes the texture as fast as it can; the second binds and draws it.
TEST_P(TextureThreads, AChangeNeverLandsWhileAnotherContextHoldsTheTexture) {
    const Case& param = GetParam();
    const GLenum target = param.change.target;
    Stage first({.stencilBits = 8, .alphaBits = 8});
    Stage second({.x = 200, .stencilBits = 8, .alphaBits = 8});
    ASSERT_TRUE(wglShareLists(first.Context(), second.Context()));

    first.MakeCurrent();
    glClearColor(LARGE_COLOR.r / 255.0f, LARGE_COLOR.g / 255.0f, LARGE_COLOR.b / 255.0f, 1);
    glClear(GL_COLOR_BUFFER_BIT);
    glColor3ub(SMALL_COLOR.r, SMALL_COLOR.g, SMALL_COLOR.b);
    glDisable(GL_TEXTURE_2D);
    glRecti(0, 0, NARROW, NARROW);
    glFinish();
    glBindTexture(target, NAME);
    SetFilters(GL_NEAREST, target);
    param.change.setUp(target);
    glBindTexture(target, 0);
    second.MakeCurrent();
    SetUpDrawing(target);
    wglMakeCurrent(nullptr, nullptr);

    std::atomic<bool> done = false;
    int wrong = 0;
    int rounds = 0;
    {
        const test::Thread drawer([&] {
            second.MakeCurrent();
            const auto end = std::chrono::steady_clock::now() + TIME_LIMIT;
            for (; rounds < param.rounds && std::chrono::steady_clock::now() < end; ++rounds) {
                if (param.binding != Binding::NEW_CONTEXT) {
                    wrong += !DrawsWhatItQueries(param.change, param.binding);
                    continue;
                }
                const HGLRC context = wglCreateContext(second.Dc());
                wglShareLists(first.Context(), context);
                wglMakeCurrent(second.Dc(), context);
                test::PixelOrtho(second.Width(), second.Height());
                SetUpDrawing(target);
                glTexEnvi(GL_TEXTURE_ENV, GL_TEXTURE_ENV_MODE, GL_REPLACE);
                wrong += !DrawsWhatItQueries(param.change, param.binding);
                second.MakeCurrent();
                wglDeleteContext(context);
            }
            wglMakeCurrent(nullptr, nullptr);
            done = true;
        });
        first.MakeCurrent();
        // A few changes a bind, as binding validates and takes longer than a change.
        for (int round = 0; !done;) {
            glBindTexture(target, NAME);
            for (int i = 0; i < CHANGES_A_BIND; ++i) param.change.make(target, round++);
            glBindTexture(target, 0);
        }
        while (glGetError() != GL_NO_ERROR) {
        }
    }
    first.MakeCurrent();
    EXPECT_EQ(wrong, 0) << "of " << rounds << " rounds";
}

constexpr int ROUNDS = 10000;
constexpr int CONTEXT_ROUNDS = 1000;

const Change& Named(std::string_view name) {
    return *std::find_if(std::begin(CHANGES), std::end(CHANGES),
                         [&](const Change& change) { return change.name == name; });
}

std::vector<Case> Cases() {
    std::vector<Case> cases;
    for (const Change& change : CHANGES) cases.push_back({change, Binding::BIND_TEXTURE, ROUNDS});
    for (const char* name : {"TexImage2D", "TexParameterMinFilter"})
        cases.push_back({Named(name), Binding::POP_ATTRIB, ROUNDS});
    for (const char* name : {"TexImage2D", "CopyTexImage2D", "TexParameterMinFilter"})
        cases.push_back({Named(name), Binding::NEW_CONTEXT, CONTEXT_ROUNDS});
    return cases;
}

INSTANTIATE_TEST_SUITE_P(, TextureThreads, testing::ValuesIn(Cases()), NameOf);

}  // namespace

namespace {

constexpr int CHAIN_SIDE = 128;
constexpr int CHAIN_LEVELS = 8;  // 128 x 128 down to 1 x 1
constexpr int SUB_IMAGE_ROUNDS = 20000;
constexpr auto SUB_IMAGE_TIME_LIMIT = std::chrono::seconds(3);

void SetChainLevels(int first, int last) {
    for (int level = first; level <= last; ++level)
        SetImage(Noise(CHAIN_SIDE >> level, CHAIN_SIDE >> level, level), GL_RGBA, level);
}

// Under the second context's frustum: it covers pixel (10, 10).
void DrawTriangle() {
    glBegin(GL_TRIANGLES);
    glTexCoord2f(0, 0);
    glVertex3f(-1, -1, -2);
    glTexCoord2f(1, 0);
    glVertex3f(1, -1, -2);
    glTexCoord2f(0, 1);
    glVertex3f(-1, 1, -2);
    glEnd();
}

// On a 16-bit display a level given with dithering on gets 16-bit chip texels, one given with it
// off 32-bit ones, and the first upload gives the whole chain the format of level 0. Meanwhile
// the first context writes sub-images into a level that the second context's upload remakes.
TEST(SubImageThreads, NoneWritesACopyThatAnotherContextsUploadRemakes) {
    Stage first({.displayBits = 16});
    Stage second({.x = 200, .stencilBits = 8, .displayBits = 16});
    ASSERT_TRUE(wglShareLists(first.Context(), second.Context()));

    first.MakeCurrent();
    glDisable(GL_TEXTURE_2D);  // it draws nothing, so that its sub-images follow closely
    glBindTexture(GL_TEXTURE_2D, NAME);
    SetFilters(GL_NEAREST_MIPMAP_NEAREST);
    glEnable(GL_DITHER);
    SetChainLevels(0, 0);
    glDisable(GL_DITHER);
    SetChainLevels(1, CHAIN_LEVELS - 1);
    second.MakeCurrent();
    // Off centre, so that the chip takes the mipmaps.
    glMatrixMode(GL_PROJECTION);
    glLoadIdentity();
    glFrustum(-1, 3, -1, 3, 1, 4);
    glMatrixMode(GL_MODELVIEW);
    glLoadIdentity();
    wglMakeCurrent(nullptr, nullptr);

    const Image patch = Noise(CHAIN_SIDE / 2, CHAIN_SIDE / 2, 99);
    std::atomic<int> given = 0;  // the rounds whose levels the first context has given
    std::atomic<int> drawn = 0;  // and those that the second has drawn
    std::atomic<bool> done = false;
    int offChip = 0, notResident = 0, rounds = 0;
    {
        const test::Thread drawer([&] {
            second.MakeCurrent();
            const auto end = std::chrono::steady_clock::now() + SUB_IMAGE_TIME_LIMIT;
            for (; rounds < SUB_IMAGE_ROUNDS && std::chrono::steady_clock::now() < end; ++rounds) {
                while (given <= rounds) Sleep(0);
                glBindTexture(GL_TEXTURE_2D, NAME);
                offChip += test::RunsOf(DrawTriangle).empty();
                notResident += Parameter(GL_TEXTURE_RESIDENT) != GL_TRUE;
                glBindTexture(GL_TEXTURE_2D, 0);
                drawn = rounds + 1;
            }
            wglMakeCurrent(nullptr, nullptr);
            done = true;
        });
        first.MakeCurrent();
        for (int round = 0; !done; ++round) {
            while (drawn < round && !done) Sleep(0);
            SetChainLevels(1, CHAIN_LEVELS - 1);  // the texture is bound here alone
            given = round + 1;
            while (drawn <= round && !done) SetSubImage(patch, 0, 0, 1);
        }
    }
    machine::TakeCommandWords();
    first.MakeCurrent();
    EXPECT_EQ(glGetError(), GLenum(GL_NO_ERROR));
    EXPECT_EQ(offChip, 0) << "of " << rounds << " rounds";
    EXPECT_EQ(notResident, 0) << "of " << rounds << " rounds";

    // Nothing is lost: a draw that begins after sub-images have been given shows them, on the
    // chip, also where its upload gives their levels another format, and in software.
    SetChainLevels(1, CHAIN_LEVELS - 1);
    second.MakeCurrent();
    glBindTexture(GL_TEXTURE_2D, NAME);
    for (const Rgba color : {test::GREEN, test::RED, test::BLUE}) {
        SCOPED_TRACE(color);
        first.MakeCurrent();
        for (int level = 0; level < CHAIN_LEVELS; ++level)
            SetSubImage(Image(CHAIN_SIDE >> level, CHAIN_SIDE >> level, color), 0, 0, level);
        second.MakeCurrent();
        const bool software = color == test::BLUE;
        if (software) glEnable(GL_STENCIL_TEST);
        EXPECT_EQ(test::RunsOf(DrawTriangle).empty(), software);
        EXPECT_EQ(second.ReadPixel(10, 10), color);
    }
    EXPECT_EQ(glGetError(), GLenum(GL_NO_ERROR));
}

}  // namespace

namespace {

// How the first context gives the texture its palette, of one colour throughout.
struct PaletteSource {
    const char* name;
    void (*give)(Rgba color, GLenum internalFormat, int width);
};

const PaletteSource PALETTE_SOURCES[] = {
    {"ColorTable",
     [](Rgba color, GLenum internalFormat, int width) {
         const Image entries(width, 1, color);
         glColorTableEXT(GL_TEXTURE_2D, internalFormat, width, GL_RGBA, GL_UNSIGNED_BYTE,
                         entries.Pixels().data());
     }},
    // From the first context's window, cleared to the colour.
    {"CopyColorTable",
     [](Rgba color, GLenum internalFormat, int width) {
         test::ClearTo(color);
         glCopyColorTableEXT(GL_TEXTURE_2D, internalFormat, 0, 0, width);
     }},
};

struct PaletteCase {
    const PaletteSource& source;
    bool software;  // where the second context draws
};

std::string PaletteCaseName(const testing::TestParamInfo<PaletteCase>& info) {
    return std::string(info.param.source.name) + (info.param.software ? "InSoftware" : "OnChip");
}

constexpr Rgba PALETTE_COLORS[] = {test::RED, test::GREEN, test::BLUE, test::WHITE, test::MAGENTA};
constexpr int PALETTE_ROUNDS = 2000;

// A colour drawn, with the round of the last palette given before the draw began.
uint64_t Sighting(int round, Rgba color) {
    return uint64_t(round) << 32 | color.r | color.g << 8 | color.b << 16 | uint32_t(color.a) << 24;
}

int RoundOf(uint64_t sighting) { return int(sighting >> 32); }

Rgba ColorOf(uint64_t sighting) {
    return {uint8_t(sighting), uint8_t(sighting >> 8), uint8_t(sighting >> 16),
            uint8_t(sighting >> 24)};
}

class PaletteThreads : public testing::TestWithParam<PaletteCase> {};

// A palette of the format and width that the texture's has is written in place: it lands while
// another context draws the texture, and that context's next draw shows it. Any other palette
// would replace what that context reads, and is refused.
TEST_P(PaletteThreads, ASameShapedPaletteLandsWhileAnotherContextDrawsTheTexture) {
    const PaletteCase& param = GetParam();
    Stage first;
    Stage second({.x = 200, .stencilBits = 8, .alphaBits = 8});
    ASSERT_TRUE(wglShareLists(first.Context(), second.Context()));
    first.MakeCurrent();
    BindNearest(NAME);
    const uint8_t indices[NARROW * 4] = {};  // rows of 4 bytes, by the unpack alignment
    glTexImage2D(GL_TEXTURE_2D, 0, GL_COLOR_INDEX8_EXT, NARROW, NARROW, 0, GL_COLOR_INDEX,
                 GL_UNSIGNED_BYTE, indices);
    param.source.give(PALETTE_COLORS[0], GL_RGBA, 1);
    second.MakeCurrent();
    SetUpDrawing(GL_TEXTURE_2D);
    if (!param.software) glDisable(GL_STENCIL_TEST);
    glBindTexture(GL_TEXTURE_2D, NAME);
    wglMakeCurrent(nullptr, nullptr);

    std::atomic<int> given = 0;  // the round of the last palette that the first context gave
    std::atomic<uint64_t> seen = Sighting(-1, {});  // by a draw that began after it
    std::atomic<bool> done = false;
    int offRoad = 0;
    {
        const test::Thread drawer([&] {
            second.MakeCurrent();
            while (!done) {
                const int round = given;
                offRoad += test::RunsOf([] { glRecti(0, 0, 4, 4); }).empty() != param.software;
                seen = Sighting(round, second.ReadPixel(1, 1));
            }
            glBindTexture(GL_TEXTURE_2D, 0);
            wglMakeCurrent(nullptr, nullptr);
        });
        first.MakeCurrent();
        // The colour of the first draw to begin after the palette of `round` was given.
        auto nextDraw = [&](int round) {
            while (RoundOf(seen) < round) Sleep(0);
            return ColorOf(seen);
        };
        int refused = 0, wrong = 0;
        for (int round = 1; round < PALETTE_ROUNDS; ++round) {
            const Rgba color = PALETTE_COLORS[round % std::size(PALETTE_COLORS)];
            param.source.give(color, GL_RGBA, 1);
            refused += glGetError() != GL_NO_ERROR;
            given = round;
            wrong += nextDraw(round) != color;
        }
        EXPECT_EQ(refused, 0) << "of " << PALETTE_ROUNDS - 1 << " rounds";
        EXPECT_EQ(wrong, 0) << "of " << PALETTE_ROUNDS - 1 << " rounds";

        const Rgba last = PALETTE_COLORS[(PALETTE_ROUNDS - 1) % std::size(PALETTE_COLORS)];
        EXPECT_GL_ERROR(param.source.give(test::RED, GL_RGBA, 2), GL_INVALID_OPERATION);
        EXPECT_GL_ERROR(param.source.give(test::RED, GL_RGB, 1), GL_INVALID_OPERATION);
        given = PALETTE_ROUNDS;
        EXPECT_EQ(nextDraw(PALETTE_ROUNDS), last);
        done = true;
    }
    first.MakeCurrent();
    EXPECT_EQ(offRoad, 0);
    EXPECT_GL_ERROR(param.source.give(test::RED, GL_RGBA, 2), GL_NO_ERROR);
    GLint width = 0;
    glGetColorTableParameterivEXT(GL_TEXTURE_2D, GL_COLOR_TABLE_WIDTH_EXT, &width);
    EXPECT_EQ(width, 2);
}

INSTANTIATE_TEST_SUITE_P(, PaletteThreads,
                         testing::Values(PaletteCase{PALETTE_SOURCES[0], false},
                                         PaletteCase{PALETTE_SOURCES[0], true},
                                         PaletteCase{PALETTE_SOURCES[1], false},
                                         PaletteCase{PALETTE_SOURCES[1], true}),
                         PaletteCaseName);

}  // namespace
