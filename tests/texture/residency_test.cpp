// Textures in video memory: scarce, absent, lost, non-local, and shared between contexts.
#include <bit>
#include <cmath>
#include <condition_variable>
#include <cstring>
#include <functional>
#include <mutex>
#include <optional>

#include "support/steering.h"
#include "support/thread.h"
#include "texture/texturing.h"

namespace {

using namespace texturing;
using machine::Call;

constexpr int SIDE = 32;
constexpr unsigned TEXTURE_BYTES = 2 * SIDE * SIDE * 4;  // with room for rounding up to rows

Image ImageOf(GLuint name) { return Noise(SIDE, SIDE, name); }

void MakeTextures(GLuint count) {
    glDisable(GL_TEXTURE_2D);
    for (GLuint name = 1; name <= count; ++name) {
        BindNearest(name);
        SetImage(ImageOf(name));
    }
    glBindTexture(GL_TEXTURE_2D, 0);
    glEnable(GL_TEXTURE_2D);
}

bool DrawsWithoutANewSurface(GLuint name) {
    const unsigned creations = machine::CallCount(Call::SURFACE_CREATION);
    glBindTexture(GL_TEXTURE_2D, name);
    Stage::DrawPiece(0, 0, 1, 1, SIDE, SIDE);
    return machine::CallCount(Call::SURFACE_CREATION) == creations;
}

// Draws the textures side by side with nothing read back in between, so that an eviction meets
// commands that have not run yet.
testing::AssertionResult FrameIsRight(const Stage& stage, GLuint count) {
    Image expected(4 * count, 4);
    for (GLuint name = 1; name <= count; ++name) {
        glBindTexture(GL_TEXTURE_2D, name);
        glLoadIdentity();
        glTranslatef(4.0f * (name - 1), 0, 0);
        stage.DrawPiece(20, 20, 4, 4, SIDE, SIDE);
        Paste(expected, 4 * (name - 1), 0, ImageOf(name).Crop(20, 20, 4, 4));
    }
    glLoadIdentity();
    const int wrong = test::CountDifferences(Image::ReadPixels(0, 0, 4 * count, 4), expected);
    return wrong ? testing::AssertionFailure() << wrong << " pixels are wrong"
                 : testing::AssertionSuccess();
}

TEST(Residency, FramesStayRightWithRoomForFewTexturesOrNone) {
    const test::SteeringGuard restore;
    Stage stage;
    for (const unsigned room : {3, 1, 0}) {
        SCOPED_TRACE(room);
        MakeTextures(8);
        machine::SetFreeVideoMemory(room * TEXTURE_BYTES);
        EXPECT_TRUE(FrameIsRight(stage, 8));
        EXPECT_TRUE(FrameIsRight(stage, 8));
        EXPECT_TRUE(stage.Shows(ImageOf(8), room > 0));
    }
    EXPECT_EQ(glGetError(), GLenum(GL_NO_ERROR));
}

TEST(Residency, TheOldestGoesFirstHoweverRecentlyUsed) {
    const test::SteeringGuard restore;
    Stage stage;
    MakeTextures(4);
    FrameIsRight(stage, 3);
    FrameIsRight(stage, 1);
    machine::SetFreeVideoMemory(0);
    glBindTexture(GL_TEXTURE_2D, 4);
    EXPECT_TRUE(stage.ChipShows(ImageOf(4)));
    EXPECT_TRUE(DrawsWithoutANewSurface(2));
    EXPECT_TRUE(DrawsWithoutANewSurface(3));
    EXPECT_FALSE(DrawsWithoutANewSurface(1));
}

TEST(Residency, ASteadyFrameUploadsNothing) {
    Stage stage;
    MakeTextures(3);
    // Its mipmaps are far from box-filtered.
    BindNearest(4);
    SetFilters(GL_NEAREST_MIPMAP_NEAREST);
    SetImage(Image(2, 2, test::RED));
    SetImage(Image(1, 1, test::BLUE), GL_RGBA, 1);
    auto frame = [&] {
        const unsigned locks = machine::CallCount(Call::SURFACE_LOCK);
        for (GLuint name = 1; name <= 4; ++name) {
            glBindTexture(GL_TEXTURE_2D, name);
            stage.DrawPiece(0, 0, 2, 2, 2, 2);
        }
        return machine::CallCount(Call::SURFACE_LOCK) - locks;
    };
    EXPECT_GE(frame(), 3u);
    EXPECT_EQ(frame(), 0u);
}

TEST(Residency, TurningMipmapsOnUploadsTheOtherLevels) {
    Stage stage;
    for (int level = 0; level <= 4; ++level)
        SetImage(Noise(16 >> level, 16 >> level), GL_RGBA, level);
    EXPECT_TRUE(stage.ChipShows(Noise(16, 16)));
    SetFilters(GL_NEAREST_MIPMAP_NEAREST);
    EXPECT_TRUE(stage.ChipShows(Noise(1, 1)));
    SetFilters(GL_NEAREST);
    EXPECT_TRUE(stage.ChipShows(Noise(16, 16)));
}

TEST(Residency, TrilinearNeedsBoxFilteredMipmaps) {
    Stage stage;
    glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_MIN_FILTER, GL_LINEAR_MIPMAP_LINEAR);
    glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_MAG_FILTER, GL_LINEAR);
    Image base(2, 2, {100, 0, 0});
    base.At(1, 1).r = 140;
    SetImage(base);
    for (const int excess : {63, 64}) {
        SetImage(Image(1, 1, {uint8_t(110 + excess), 0, 0}), GL_RGBA, 1);
        EXPECT_TRUE(stage.Shows(base, excess < 64, 1)) << excess;
    }
}

TEST(Residency, LostSurfacesAreReplacedAndNotLeaked) {
    Stage stage;
    MakeTextures(3);
    ASSERT_TRUE(FrameIsRight(stage, 3));
    const unsigned surfaces = machine::LiveResources().surfaces;

    machine::LoseSurfaces();
    EXPECT_TRUE(stage.ChipShows(ImageOf(3)));
    EXPECT_TRUE(FrameIsRight(stage, 3));
    EXPECT_EQ(machine::LiveResources().surfaces, surfaces);
}

TEST(Residency, NonLocalMemoryIsUsedUnlessTheRegistryForbidsIt) {
    const test::SteeringGuard restore;
    machine::SetNonLocalMemory(3 * TEXTURE_BYTES);
    for (const bool forbidden : {false, true}) {
        if (forbidden) machine::SetRegistryValue("VO", "ON");
        Stage stage;
        MakeTextures(8);
        const unsigned free = machine::FreeVideoMemory();
        EXPECT_TRUE(FrameIsRight(stage, 8));
        EXPECT_TRUE(stage.ChipShows(ImageOf(8)));
        EXPECT_EQ(machine::FreeVideoMemory() < free, forbidden);
    }
}

TEST(Residency, AnyFailureLeavesTheTextureRightOrSaysOutOfMemory) {
    Stage stage;
    const Image image = Map(Noise(8, 8), [](Rgba c) { return c.r & 1 ? test::RED : test::CYAN; });
    stage.Show(1, 1);
    for (const Call call : {Call::ALLOCATION, Call::SURFACE_CREATION}) {
        for (unsigned nth = 1;; ++nth) {
            const GLuint name = 5;
            const unsigned failures = machine::FailuresInjected();
            machine::Fail(call, nth, machine::ALWAYS);
            BindNearest(name);
            SetImage(image, GL_RGB_QZTC);
            stage.DrawPiece(0, 0, 8, 8, 8, 8);
            machine::StopFailing();

            if (const GLenum error = glGetError())
                EXPECT_EQ(error, GLenum(GL_OUT_OF_MEMORY));
            else
                EXPECT_EQ(Image::ReadPixels(0, 0, 8, 8), image) << nth;
            glDeleteTextures(1, &name);
            glClear(GL_COLOR_BUFFER_BIT);
            if (machine::FailuresInjected() == failures) break;
        }
    }
}

TEST(Residency, AnUploadThatCannotLockIsDrawnInSoftwareAndTriedAgain) {
    Stage stage;
    SetImage(ImageOf(1));
    ASSERT_TRUE(stage.ChipShows(ImageOf(1)));
    SetSubImage(ImageOf(2), 0, 0);
    machine::Fail(Call::SURFACE_LOCK);
    EXPECT_TRUE(stage.SoftwareShows(ImageOf(2)));
    SetFilters(GL_NEAREST);
    EXPECT_TRUE(stage.ChipShows(ImageOf(2)));
}

class SharedTextures : public testing::Test {
protected:
    SharedTextures() { EXPECT_TRUE(wglShareLists(first->Context(), second.Context())); }

    std::unique_ptr<Stage> first = std::make_unique<Stage>();
    Stage second{{.x = 200, .alphaBits = 8}};
};

TEST_F(SharedTextures, OutliveTheContextThatMadeThem) {
    first->MakeCurrent();
    MakeTextures(2);
    ASSERT_TRUE(FrameIsRight(*first, 2));
    first.reset();

    second.MakeCurrent();
    EXPECT_TRUE(FrameIsRight(second, 2));
    SetImage(ImageOf(9));
    EXPECT_TRUE(second.ChipShows(ImageOf(9)));
}

TEST_F(SharedTextures, BoundTwiceTakeOnlySubImages) {
    first->MakeCurrent();
    MakeTextures(1);
    ASSERT_TRUE(FrameIsRight(*first, 1));

    second.MakeCurrent();
    glBindTexture(GL_TEXTURE_2D, 1);
    EXPECT_GL_ERROR(SetImage(ImageOf(2)), GL_INVALID_OPERATION);
    EXPECT_GL_ERROR(SetFilters(GL_LINEAR), GL_INVALID_OPERATION);
    EXPECT_GL_ERROR(glCopyTexSubImage2D(GL_TEXTURE_2D, 0, 0, 0, 0, 0, 1, 1), GL_INVALID_OPERATION);

    // The other context changes no state of its own between its two frames.
    first->MakeCurrent();
    ASSERT_TRUE(first->ChipShows(ImageOf(1)));
    test::RunOnAnotherThread([&] {
        second.MakeCurrent();
        glDisable(GL_TEXTURE_2D);
        EXPECT_GL_ERROR(SetSubImage(ImageOf(2), 0, 0), GL_NO_ERROR);
        wglMakeCurrent(nullptr, nullptr);
    });
    EXPECT_TRUE(first->ChipShows(ImageOf(2)));
}

// Each context draws two frames in turn with the other, staying current on a thread of its own, so
// that neither is validated again when the other has drawn. Leaves the first context current.
void DrawInTurns(const test::GlTarget& first, const test::GlTarget& second,
                 const std::function<void(int context, int frame)>& drawFrame) {
    wglMakeCurrent(nullptr, nullptr);
    const test::GlTarget* targets[] = {&first, &second};
    std::mutex mutex;
    std::condition_variable turnChanged;
    int turn = 0;
    const auto draw = [&](int i) {
        targets[i]->MakeCurrent();
        for (int frame = 0; frame < 2; ++frame) {
            std::unique_lock lock(mutex);
            turnChanged.wait(lock, [&] { return turn == i; });
            drawFrame(i, frame);
            turn = 1 - i;
            turnChanged.notify_all();
        }
        wglMakeCurrent(nullptr, nullptr);
    };
    {
        const test::Thread other([&] { draw(1); });
        draw(0);
    }
    first.MakeCurrent();
}

// How one context combines a flat colour with the texture and the screen.
struct Look {
    GLenum mode;  // GL_MODULATE or GL_REPLACE
    bool blend;   // source alpha over what is there
    int alphaBits;
};

// Over black, and with the texture and the colour the same at every pixel.
Rgba Drawn(const Look& look, Rgba color, Rgba texel) {
    const auto combine = [&](uint8_t c, uint8_t t) {
        return look.mode == GL_MODULATE ? int(std::lround(c * t / 255.0)) : int(t);
    };
    const int r = combine(color.r, texel.r), g = combine(color.g, texel.g);
    const int b = combine(color.b, texel.b), a = combine(color.a, texel.a);
    const auto over = [&](int c) { return uint8_t(look.blend ? std::lround(c * a / 255.0) : c); };
    return {over(r), over(g), over(b), uint8_t(look.alphaBits ? over(a) : 255)};
}

// A texture object holds nothing that one context chose for its own environment or screen.
TEST(SharedTextureSampling, EachContextDrawsWithItsOwnEnvironmentInSoftware) {
    const Rgba color{255, 128, 64, 255}, texel{200, 100, 50, 128};
    const Look cases[][2] = {
        {{GL_MODULATE, false, 8}, {GL_REPLACE, false, 8}},
        {{GL_MODULATE, true, 0}, {GL_MODULATE, false, 0}},
        {{GL_REPLACE, false, 0}, {GL_MODULATE, true, 8}},
    };
    const test::SteeringGuard restore;
    machine::SetFreeVideoMemory(0);
    for (const auto& looks : cases) {
        Stage stages[] = {Stage({.alphaBits = looks[0].alphaBits}),
                          Stage({.x = 200, .alphaBits = looks[1].alphaBits})};
        ASSERT_TRUE(wglShareLists(stages[0].Context(), stages[1].Context()));
        for (int i = 0; i < 2; ++i) {
            stages[i].MakeCurrent();
            glBindTexture(GL_TEXTURE_2D, 1);
            if (i == 0) SetImage(Image(8, 8, texel));
            glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_MIN_FILTER, GL_LINEAR);
            glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_MAG_FILTER, GL_LINEAR);
            glTexEnvi(GL_TEXTURE_ENV, GL_TEXTURE_ENV_MODE, looks[i].mode);
            glBlendFunc(GL_SRC_ALPHA, GL_ONE_MINUS_SRC_ALPHA);
            if (looks[i].blend) glEnable(GL_BLEND);
            glColor4ub(color.r, color.g, color.b, color.a);
        }
        DrawInTurns(stages[0], stages[1], [&](int i, int frame) {
            SCOPED_TRACE(testing::Message() << "mode 0x" << std::hex << looks[i].mode << ", blend "
                                            << looks[i].blend << ", frame " << frame);
            glClear(GL_COLOR_BUFFER_BIT);
            EXPECT_TRUE(stages[i].Shows(Image(8, 8, Drawn(looks[i], color, texel)), false, 1));
        });
    }
}

// An 8 x 8 texture of the indices 0 to 63 in rows, with a palette of its own.
constexpr int INDEX_SIDE = 8, INDEX_COUNT = INDEX_SIDE * INDEX_SIDE;

void SetIndexTexture(const Image& ownPalette) {
    uint8_t indices[INDEX_COUNT];
    for (int i = 0; i < INDEX_COUNT; ++i) indices[i] = uint8_t(i);
    glTexImage2D(GL_TEXTURE_2D, 0, GL_COLOR_INDEX8_EXT, INDEX_SIDE, INDEX_SIDE, 0, GL_COLOR_INDEX,
                 GL_UNSIGNED_BYTE, indices);
    glColorTableEXT(GL_TEXTURE_2D, GL_RGBA, INDEX_COUNT, GL_RGBA, GL_UNSIGNED_BYTE,
                    ownPalette.Pixels().data());
}

// GL_REPLACE shows the entry of each texel's index; the chip keeps RGBA entries in 4:4:4:4.
Image EntriesShown(const Image& palette, bool onChip) {
    Image shown(INDEX_SIDE, INDEX_SIDE);
    for (int i = 0; i < INDEX_COUNT; ++i)
        shown.At(i % INDEX_SIDE, i / INDEX_SIDE) = palette.At(i, 0);
    return onChip ? AsShown(shown, GL_RGBA, 4, 4) : shown;
}

// The active palette of an index texture is chosen by each context that draws with it: its own
// shared palette while that is enabled there, else the texture's. A context's shared palette goes
// with it, and the other draws on.
TEST(SharedTextureSampling, EachContextDrawsWithItsOwnPalette) {
    const Image ownPalette = Noise(INDEX_COUNT, 1, 1);
    const Image sharedPalettes[] = {Noise(INDEX_COUNT, 1, 2), Noise(INDEX_COUNT, 1, 3)};
    const std::pair<bool, bool> sharedIn[] = {{true, false}, {false, true}, {true, true}};
    for (const bool onChip : {false, true}) {
        for (const auto& [first, second] : sharedIn) {
            const test::SteeringGuard restore;
            if (!onChip) machine::SetFreeVideoMemory(0);
            std::optional<Stage> firstStage(std::in_place);
            Stage secondStage({.x = 200, .alphaBits = 8});
            Stage* stages[] = {&*firstStage, &secondStage};
            ASSERT_TRUE(wglShareLists(stages[0]->Context(), stages[1]->Context()));
            const bool shared[] = {first, second};
            for (int i = 0; i < 2; ++i) {
                stages[i]->MakeCurrent();
                if (i == 0) {
                    BindNearest(1);
                    SetIndexTexture(ownPalette);
                }
                glBindTexture(GL_TEXTURE_2D, 1);
                glColorTableEXT(GL_SHARED_TEXTURE_PALETTE_EXT, GL_RGBA, INDEX_COUNT, GL_RGBA,
                                GL_UNSIGNED_BYTE, sharedPalettes[i].Pixels().data());
                if (shared[i]) glEnable(GL_SHARED_TEXTURE_PALETTE_EXT);
            }
            const auto shows = [&](int i) {
                const Image& palette = shared[i] ? sharedPalettes[i] : ownPalette;
                return stages[i]->Shows(EntriesShown(palette, onChip), onChip);
            };
            DrawInTurns(*stages[0], *stages[1], [&](int i, int frame) {
                SCOPED_TRACE(testing::Message()
                             << "context " << i << ", shared palette " << shared[i]
                             << ", on the chip " << onChip << ", frame " << frame);
                EXPECT_TRUE(shows(i));
            });
            firstStage.reset();
            secondStage.MakeCurrent();
            EXPECT_TRUE(shows(1)) << "after the first context, on the chip " << onChip;
        }
    }
}

// GL_REPLACE writes an index texel's index in colour-index mode, and its entry in RGBA.
TEST(SharedTextureSampling, AnIndexContextAndAnRgbaOneEachSampleByTheirOwnMode) {
    const Image palette = Noise(INDEX_COUNT, 1, 1);
    for (const bool onChip : {false, true}) {
        for (const bool indexFirst : {false, true}) {
            const test::SteeringGuard restore;
            if (!onChip) machine::SetFreeVideoMemory(0);
            Stage stage;
            test::GlBitmap indexed({.width = INDEX_SIDE, .height = INDEX_SIDE, .colorBits = 8});
            ASSERT_TRUE(wglShareLists(stage.Context(), indexed.Context()));
            stage.MakeCurrent();
            BindNearest(1);
            SetIndexTexture(palette);
            indexed.MakeCurrent();
            test::PixelOrtho(indexed);
            glEnable(GL_TEXTURE_2D);
            glTexEnvi(GL_TEXTURE_ENV, GL_TEXTURE_ENV_MODE, GL_REPLACE);
            glBindTexture(GL_TEXTURE_2D, 1);

            const test::GlTarget* order[] = {&stage, &indexed};
            if (indexFirst) std::swap(order[0], order[1]);
            DrawInTurns(*order[0], *order[1], [&](int i, int frame) {
                SCOPED_TRACE(testing::Message()
                             << "on the chip " << onChip << ", index context first " << indexFirst
                             << ", frame " << frame);
                if (order[i] == &stage) {
                    EXPECT_TRUE(stage.Shows(EntriesShown(palette, onChip), onChip));
                    return;
                }
                Stage::DrawPiece(0, 0, INDEX_SIDE, INDEX_SIDE, INDEX_SIDE, INDEX_SIDE);
                glFinish();
                int wrong = 0;
                for (int y = 0; y < INDEX_SIDE; ++y)
                    for (int x = 0; x < INDEX_SIDE; ++x)
                        wrong += indexed.Raw(x, y) != uint32_t(x + INDEX_SIDE * y);
                EXPECT_EQ(wrong, 0) << "pixels of the wrong index";
            });
            stage.MakeCurrent();
        }
    }
}

// A parameter of one texture as both contexts set and see it, and what it makes of a drawing.
struct SharedParameter {
    const char* name;
    void (*set)(bool changed);
    bool (*reads)(bool changed);  // through the query
    Image (*drawn)(bool changed);
    float shift;     // of s, by the texture matrix, so that the parameter shows
    bool chipDraws;  // when it has the memory
};

constexpr Rgba SOLID_TEXEL{0, 254, 0, 254};
constexpr GLfloat RED_BORDER[] = {254 / 255.0f, 0, 0, 254 / 255.0f};
constexpr GLfloat NO_BORDER[] = {0, 0, 0, 0};

Image StripedImage() { return Noise(8, 8, 5); }

const SharedParameter SHARED_PARAMETERS[] = {
    {"border colour",
     [](bool changed) {
         glTexParameterfv(GL_TEXTURE_2D, GL_TEXTURE_BORDER_COLOR, changed ? RED_BORDER : NO_BORDER);
     },
     [](bool changed) {
         GLfloat border[4];
         glGetTexParameterfv(GL_TEXTURE_2D, GL_TEXTURE_BORDER_COLOR, border);
         return std::memcmp(border, changed ? RED_BORDER : NO_BORDER, sizeof border) == 0;
     },
     // Clamped to the left edge, every sample is half the border and half the first column.
     [](bool changed) {
         const auto half = [&](int i) {
             const uint8_t texel[] = {SOLID_TEXEL.r, SOLID_TEXEL.g, SOLID_TEXEL.b, SOLID_TEXEL.a};
             const int border = changed ? int(std::lround(RED_BORDER[i] * 255)) : 0;
             return uint8_t((texel[i] + border) / 2);
         };
         return Image(8, 8, {half(0), half(1), half(2), half(3)});
     },
     -1, false},
    {"wrap s",
     [](bool changed) {
         glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_WRAP_S, changed ? GL_CLAMP : GL_REPEAT);
     },
     [](bool changed) { return Parameter(GL_TEXTURE_WRAP_S) == (changed ? GL_CLAMP : GL_REPEAT); },
     // From s = 1 to 2: repeated, the image again; clamped, its last column.
     [](bool changed) {
         Image image = StripedImage();
         if (changed)
             for (int y = 0; y < 8; ++y)
                 for (int x = 0; x < 8; ++x) image.At(x, y) = StripedImage().At(7, y);
         return image;
     },
     1, true},
};

// One texture, the parameter as the first context gave it, the second context binding it too.
void ShareTexture(const Stage& first, const Stage& second, const SharedParameter& parameter) {
    first.MakeCurrent();
    BindNearest(1);
    glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_MAG_FILTER, GL_LINEAR);
    glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_MIN_FILTER, GL_LINEAR);
    if (parameter.chipDraws) SetFilters(GL_NEAREST);
    glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_WRAP_S, GL_CLAMP);
    glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_WRAP_T, GL_CLAMP);
    parameter.set(false);
    SetImage(parameter.chipDraws ? StripedImage() : Image(8, 8, SOLID_TEXEL));
    for (const Stage* stage : {&first, &second}) {
        stage->MakeCurrent();
        glMatrixMode(GL_TEXTURE);
        glTranslatef(parameter.shift, 0, 0);
        glMatrixMode(GL_MODELVIEW);
    }
    first.MakeCurrent();
}

// Both contexts see one state of the texture: the first one's pop cannot change what the second has
// bound, and says so as glTexParameter does.
TEST(SharedTextureSampling, APopLeavesATextureBoundElsewhereAsItIs) {
    for (const SharedParameter& parameter : SHARED_PARAMETERS) {
        for (const bool chipHasMemory : {false, true}) {
            SCOPED_TRACE(testing::Message()
                         << parameter.name << ", video memory " << chipHasMemory);
            const test::SteeringGuard restore;
            if (!chipHasMemory) machine::SetFreeVideoMemory(0);
            Stage stages[] = {Stage(), Stage({.x = 200, .alphaBits = 8})};
            ASSERT_TRUE(wglShareLists(stages[0].Context(), stages[1].Context()));
            ShareTexture(stages[0], stages[1], parameter);
            glPushAttrib(GL_TEXTURE_BIT);
            parameter.set(true);
            stages[1].MakeCurrent();
            glBindTexture(GL_TEXTURE_2D, 1);
            stages[0].MakeCurrent();
            EXPECT_GL_ERROR(glPopAttrib(), GL_INVALID_OPERATION);

            // Each context stays current on a thread of its own, and is not validated again.
            const bool onChip = chipHasMemory && parameter.chipDraws;
            DrawInTurns(stages[0], stages[1], [&](int i, int frame) {
                SCOPED_TRACE(testing::Message() << "context " << i << ", frame " << frame);
                EXPECT_TRUE(parameter.reads(true));
                EXPECT_TRUE(stages[i].Shows(parameter.drawn(true), onChip));
            });
        }
    }
}

// The pop gives back the parameters of a texture that only its context holds, and says nothing of
// one that another context holds where the pop changes nothing.
TEST(SharedTextureSampling, APopRestoresWhatNoOtherContextHolds) {
    const SharedParameter& parameter = SHARED_PARAMETERS[1];  // the chip draws it
    enum Between { NEVER_BOUND_THERE, BOUND_THERE_AND_LET_GO, BOUND_THERE_UNCHANGED };
    for (const Between between :
         {NEVER_BOUND_THERE, BOUND_THERE_AND_LET_GO, BOUND_THERE_UNCHANGED}) {
        SCOPED_TRACE(testing::Message() << "case " << between);
        Stage stages[] = {Stage(), Stage({.x = 200, .alphaBits = 8})};
        ASSERT_TRUE(wglShareLists(stages[0].Context(), stages[1].Context()));
        ShareTexture(stages[0], stages[1], parameter);
        glPushAttrib(GL_TEXTURE_BIT);
        if (between == BOUND_THERE_UNCHANGED)
            BindNearest(2);
        else
            parameter.set(true);
        stages[1].MakeCurrent();
        if (between != NEVER_BOUND_THERE) glBindTexture(GL_TEXTURE_2D, 1);
        if (between == BOUND_THERE_AND_LET_GO) glBindTexture(GL_TEXTURE_2D, 0);
        stages[0].MakeCurrent();
        EXPECT_GL_ERROR(glPopAttrib(), GL_NO_ERROR);

        for (Stage& stage : stages) {
            stage.MakeCurrent();
            glBindTexture(GL_TEXTURE_2D, 1);
            EXPECT_TRUE(parameter.reads(false));
            EXPECT_TRUE(stage.Shows(parameter.drawn(false), true));
        }
    }
}

// A third context deletes the name: the two bindings still hold the texture, and still neither
// context may change it.
TEST_F(SharedTextures, BoundTwiceStayUnchangedWhenTheNameIsDeleted) {
    test::GlWindow third({.x = 400});
    ASSERT_TRUE(wglShareLists(first->Context(), third.Context()));
    const GLuint name = 1;
    const Stage* holders[] = {first.get(), &second};
    for (const Stage* holder : holders) {
        holder->MakeCurrent();
        glBindTexture(GL_TEXTURE_2D, name);
    }
    third.MakeCurrent();
    glDeleteTextures(1, &name);

    for (const Stage* holder : holders) {
        holder->MakeCurrent();
        EXPECT_GL_ERROR(glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_WRAP_S, GL_CLAMP),
                        GL_INVALID_OPERATION);
        EXPECT_GL_ERROR(SetImage(ImageOf(1)), GL_INVALID_OPERATION);
    }
    second.MakeCurrent();
    glBindTexture(GL_TEXTURE_2D, 0);
    first->MakeCurrent();
    EXPECT_GL_ERROR(glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_WRAP_S, GL_CLAMP), GL_NO_ERROR);
    EXPECT_EQ(Parameter(GL_TEXTURE_WRAP_S), GL_CLAMP);
}

// glPrioritizeTextures may name a texture that another context has bound: that context then sees
// the new priority too, and keeps it when it lets the texture go.
TEST_F(SharedTextures, EveryContextQueriesThePriorityLastGiven) {
    const GLuint name = 1;
    const GLclampf priority = 0.25f;
    first->MakeCurrent();
    glBindTexture(GL_TEXTURE_2D, name);
    second.MakeCurrent();
    glBindTexture(GL_TEXTURE_2D, name);
    first->MakeCurrent();
    glPrioritizeTextures(1, &name, &priority);

    const auto reads = [&] {
        GLfloat value = -1;
        glGetTexParameterfv(GL_TEXTURE_2D, GL_TEXTURE_PRIORITY, &value);
        return std::bit_cast<uint32_t>(value) == std::bit_cast<uint32_t>(priority);
    };
    EXPECT_TRUE(reads());
    second.MakeCurrent();
    EXPECT_TRUE(reads());
    glBindTexture(GL_TEXTURE_2D, 0);
    glBindTexture(GL_TEXTURE_2D, name);
    EXPECT_TRUE(reads());
    EXPECT_EQ(glGetError(), GLenum(GL_NO_ERROR));
}

// The priority is the object's: a context that had the texture bound before another context gave
// it a priority neither writes its old one back nor finds it changed when it pops what it pushed.
TEST_F(SharedTextures, NoOtherCommandChangesThePriority) {
    const GLuint name = 1;
    GLclampf priority = 0.25f;
    const auto reads = [&] {
        GLfloat value = -1;
        glGetTexParameterfv(GL_TEXTURE_2D, GL_TEXTURE_PRIORITY, &value);
        return std::bit_cast<uint32_t>(value) == std::bit_cast<uint32_t>(priority);
    };
    second.MakeCurrent();
    glBindTexture(GL_TEXTURE_2D, name);
    first->MakeCurrent();
    glPrioritizeTextures(1, &name, &priority);
    second.MakeCurrent();
    EXPECT_GL_ERROR(glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_WRAP_S, GL_CLAMP), GL_NO_ERROR);
    EXPECT_TRUE(reads());

    // Bound in both, given another priority by the first.
    first->MakeCurrent();
    glBindTexture(GL_TEXTURE_2D, name);
    EXPECT_TRUE(reads());
    priority = 0.5f;
    glPrioritizeTextures(1, &name, &priority);
    glPushAttrib(GL_TEXTURE_BIT);
    second.MakeCurrent();
    glPushAttrib(GL_TEXTURE_BIT);
    EXPECT_GL_ERROR(glPopAttrib(), GL_NO_ERROR);
    EXPECT_TRUE(reads());

    // A pop that would give back another priority is refused while the texture is bound elsewhere.
    priority = 0.75f;
    glPrioritizeTextures(1, &name, &priority);
    first->MakeCurrent();
    EXPECT_GL_ERROR(glPopAttrib(), GL_INVALID_OPERATION);
    EXPECT_TRUE(reads());
}

TEST(Residency, TwoThreadsCompeteForVideoMemory) {
    const test::SteeringGuard restore;
    Stage stages[] = {Stage(), Stage({.x = 200, .alphaBits = 8})};
    wglMakeCurrent(nullptr, nullptr);
    machine::SetFreeVideoMemory(2 * TEXTURE_BYTES);
    auto draw = [](Stage& stage) {
        stage.MakeCurrent();
        MakeTextures(5);
        for (int frame = 0; frame < 30; ++frame) EXPECT_TRUE(FrameIsRight(stage, 5));
        wglMakeCurrent(nullptr, nullptr);
    };
    const test::Thread other([&] { draw(stages[1]); });
    draw(stages[0]);
}

TEST(Residency, ContextsLeaveNothingBehind) {
    auto live = [] {
        Stage stage;
        MakeTextures(30);
        glColorTableEXT(GL_SHARED_TEXTURE_PALETTE_EXT, GL_RGB, 1, GL_RGB, GL_FLOAT, nullptr);
        EXPECT_TRUE(FrameIsRight(stage, 8));
    };
    { Stage warmUp; }
    const machine::Resources before = machine::LiveResources();
    live();
    EXPECT_EQ(machine::LiveResources(), before);
}

}  // namespace
