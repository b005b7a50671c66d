// Whatever came before, the chip draws what the state of the moment asks for.
#include <random>

#include "chip_support.h"

namespace test {
namespace {

// Draws a long seeded sequence of random state changes and primitives, then repeats it under
// conditions that must not alter a pixel. Run opens a new window, reseeds the generator and
// alternates ChangeState with Draw, storing the front and back pictures after each round. Runs are
// comparable because they take the random numbers in the same order, so a disturb callback must
// not use the generator.
class RandomState : public testing::TestWithParam<unsigned> {
protected:
    unsigned Below(unsigned limit) { return random() % limit; }
    float Between(float low, float high) { return low + (high - low) * Below(9973) / 9973; }

    template <class T>
    T OneOf(std::initializer_list<T> values) {
        return values.begin()[Below(values.size())];
    }

    void ChangeState() {
        switch (Below(16)) {
            case 0: return glShadeModel(OneOf({GL_FLAT, GL_SMOOTH}));
            case 1: return glDepthFunc(OneOf({GL_LESS, GL_LEQUAL, GL_ALWAYS}));
            case 2: return glDepthMask(Below(2));
            // The order in which the arguments are evaluated is up to the compiler, but one build
            // repeats it in every run, so the sequences still match.
            case 3: return glScissor(Below(12), Below(12), Below(40), Below(40));
            case 4: return glAlphaFunc(OneOf({GL_LESS, GL_GREATER}), Between(0.3f, 0.7f));
            case 5:
                return glBlendFunc(OneOf({GL_ONE, GL_SRC_ALPHA, GL_SRC_ALPHA_SATURATE}),
                                   OneOf({GL_ZERO, GL_ONE_MINUS_SRC_ALPHA}));
            case 6:
                return glPolygonMode(OneOf({GL_FRONT, GL_BACK}),
                                     OneOf({GL_FILL, GL_FILL, GL_LINE, GL_POINT}));
            case 7: return glCullFace(OneOf({GL_FRONT, GL_BACK, GL_FRONT_AND_BACK}));
            case 8: return glHint(GL_FOG_HINT, OneOf({GL_NICEST, GL_FASTEST}));
            case 9:
                return glTexEnvi(GL_TEXTURE_ENV, GL_TEXTURE_ENV_MODE,
                                 OneOf({GL_MODULATE, GL_REPLACE, GL_BLEND, GL_DECAL}));
            case 10: return glDrawBuffer(OneOf({GL_FRONT, GL_BACK, GL_FRONT_AND_BACK}));
            // Values 11 to 15 land here, so 5 in 16 changes set a switch, possibly to the value it
            // already has.
            default:
                (Below(2) ? glEnable : glDisable)(
                    OneOf({GL_DEPTH_TEST, GL_SCISSOR_TEST, GL_ALPHA_TEST, GL_BLEND, GL_CULL_FACE,
                           GL_FOG, GL_TEXTURE_2D, GL_LINE_SMOOTH, GL_LINE_STIPPLE, GL_LIGHTING}));
        }
    }

    void Draw() {
        // The primitive modes are numbered without gaps from GL_POINTS at 0 to GL_POLYGON, and six
        // vertices complete at least one primitive in each.
        glBegin(Below(GL_POLYGON + 1));
        for (int i = 0; i < 6; ++i) {
            SetColor({uint8_t(random()), uint8_t(random()), uint8_t(random()), uint8_t(random())});
            // The range overshoots the 32-pixel window by 4 on its four sides, so primitives also
            // get clipped.
            const float x = Between(-4, 36), y = Between(-4, 36), z = Between(-1, 0);
            glTexCoord2f(x / 16, y / 16);
            glVertex3f(x, y, z);
        }
        glEnd();
    }

    // `disturb` runs between the steps, and must not show.
    std::pair<Image, Image> Run(const std::function<void()>& disturb) {
        GlWindow window({.width = 32, .height = 32, .doubleBuffer = true, .depthBits = 16});
        // Odd seeds give the cover no width, from 45 to 45, while even seeds hide ten columns of
        // the window.
        const HWND cover = machine::Cover({45, 30, GetParam() % 2 ? 45 : 55, 40});
        PixelOrtho(window);
        EnableQuarteredTexture();
        glDrawBuffer(GL_FRONT_AND_BACK);
        ClearTo(BLACK, GL_COLOR_BUFFER_BIT | GL_DEPTH_BUFFER_BIT);
        random.seed(GetParam());
        // Each picture stacks the rounds of one buffer, so round 3 starts at row 96.
        std::pair images(Image(32, 32 * ROUNDS), Image(32, 32 * ROUNDS));
        for (int round = 0; round < ROUNDS; ++round) {
            for (int step = 0; step < 4; ++step) {
                ChangeState();
                Draw();
                disturb();
            }
            std::ranges::copy(window.Screen().Pixels(), &images.first.At(0, 32 * round));
            std::ranges::copy(window.Read().Pixels(), &images.second.At(0, 32 * round));
        }
        DestroyWindow(cover);
        return images;
    }

    static constexpr int ROUNDS = 40;
    std::mt19937 random;
};

TEST_P(RandomState, FullValidationsLostStateAndSmallBuffersChangeNoPixel) {
    const SteeringGuard restore;
    const auto [front, back] = Run([] {});
    const auto expectSame = [&](const std::pair<Image, Image>& images) {
        EXPECT_EQ(CountDifferences(images.first, front), 0);
        EXPECT_EQ(CountDifferences(images.second, back), 0);
    };
    expectSame(Run([] {
        glEnable(GL_AUTO_NORMAL);  // brings a general validation
        machine::UseChipFromAnotherProcess();
    }));
    machine::SetCommandBufferWords(64);
    // Nothing disturbs this run, so a difference here points to the 64-word buffer alone.
    expectSame(Run([] {}));
}

INSTANTIATE_TEST_SUITE_P(Seeds, RandomState, testing::Range(0u, 4u));

}  // namespace
}  // namespace test
