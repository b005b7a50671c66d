// Lit colours against GL's lighting equation in double precision, and the tables behind them.
#include "geometry/lighting.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <array>
#include <cmath>
#include <numbers>
#include <random>
#include <valarray>
#include <vector>

#include "machine.h"
#include "support/gl_window.h"

namespace {

using Floats = std::array<float, 4>;
using Vector = std::valarray<double>;

Vector First3(const Floats& v) { return {v[0], v[1], v[2]}; }
double Dot(const Vector& a, const Vector& b) { return (a * b).sum(); }
// The length must not be zero, or the division gives NaN.
Vector Unit(const Vector& v) { return v / std::sqrt(Dot(v, v)); }

// In eye space.
struct Light {
    // A position with w = 0 is a direction to an infinitely distant light; otherwise the point is
    // x, y and z divided by w. A cutoff of 180 means no cone, and the default attenuation leaves
    // the light at full strength.
    Floats ambient, diffuse, specular, position, spotDirection;
    float spotExponent = 0, spotCutoff = 180;
    Floats attenuation = {1, 0, 0};
};

// The indexes hold the ambient, diffuse and specular index in that order, as GL_COLOR_INDEXES
// takes them. The fourth float is not used.
struct Material {
    Floats ambient, diffuse, specular, emission, indexes;
    float shininess;
};

// materials[0] is the front and materials[1] the back, matching the face argument of Lit.
struct Model {
    std::vector<Light> lights;
    Material materials[2];
    Floats ambient;
    bool localViewer;
};

// The driver takes powers from the nearest of 256 entries that span the values above 0.0007. `bias`
// moves x by half an entry down (-1) or up (+1), which brackets its result.
double Power(double x, double exponent, int bias) {
    // An exponent of 0 gives 1 for any x that is not negative. It also has to leave here, since
    // the next line divides by it.
    if (exponent == 0) return x >= 0;
    // The table begins where the power reaches 0.0007. For exponent 128 that is x = 0.945, so the
    // 255 steps are about 0.0002 wide; for exponent 1 they are about 0.0039.
    const double start = std::pow(0.0007, 1 / exponent);
    // A shift of 0.51 steps is a little more than half, which leaves room for rounding. Clamping
    // also turns negative cosines into 0.
    return std::pow(std::clamp(x + bias * 0.51 * (1 - start) / 255, 0.0, 1.0), exponent);
}

// RGBA, or the index first. Colours are not negative and the indexes rise, so the result grows with
// the bias.
Vector Lit(const Model& model, int face, bool rgba, const Vector& eye, Vector normal, int bias) {
    const Material& m = model.materials[face];
    if (face) normal = -normal;
    Vector color = First3(m.emission) + First3(m.ambient) * First3(model.ambient);
    double diffuseSum = 0, specularSum = 0;
    for (const Light& light : model.lights) {
        Vector toLight = First3(light.position);
        double strength = 1;
        // Only a light at a finite place is attenuated. The distance has to be taken before the
        // vector is made a unit vector.
        if (light.position[3] != 0) {
            toLight = toLight / double(light.position[3]) - eye;
            const double distance = std::sqrt(Dot(toLight, toLight));
            strength /= Dot(First3(light.attenuation), {1, distance, distance * distance});
        }
        toLight = Unit(toLight);
        if (light.spotCutoff != 180) {
            // The spot direction points away from the light and toLight points back to it, hence
            // the minus sign.
            const double cosine = -Dot(toLight, Unit(First3(light.spotDirection)));
            const bool inCone = cosine >= std::cos(light.spotCutoff * std::numbers::pi / 180);
            // The cone test multiplies as 0 or 1. Outside the cone the light adds nothing, not
            // even its ambient part.
            strength *= inCone * Power(cosine, light.spotExponent, bias);
        }
        // A local viewer sits at the origin of eye space, so -eye points towards it. Otherwise the
        // view direction is +z for every vertex.
        const Vector half = Unit(toLight + (model.localViewer ? Unit(-eye) : Vector{0, 0, 1}));
        const double diffuse = std::max(Dot(normal, toLight), 0.0);
        // A surface turned away from the light gets no highlight, even where its normal is still
        // close to the half vector.
        const double specular = diffuse > 0 ? Power(Dot(normal, half), m.shininess, bias) : 0;
        color += strength * (First3(light.ambient) * First3(m.ambient) +
                             diffuse * First3(light.diffuse) * First3(m.diffuse) +
                             specular * First3(light.specular) * First3(m.specular));
        // Index mode reduces each light to the brightness of its diffuse and specular colours. The
        // material's colours play no part in these sums.
        const Vector luminance = {0.30, 0.59, 0.11};
        diffuseSum += strength * diffuse * Dot(luminance, First3(light.diffuse));
        specularSum += strength * specular * Dot(luminance, First3(light.specular));
    }
    if (rgba)
        return {std::min(color[0], 1.0), std::min(color[1], 1.0), std::min(color[2], 1.0),
                m.diffuse[3]};
    // The highlight pushes the diffuse part aside. With indexes 10, 40 and 160, a diffuse sum of
    // 0.5 and s = 0.2, the result is 10 + 0.5 * 0.8 * 30 + 0.2 * 150 = 52. The specular index is
    // the upper limit.
    const double s = std::min(specularSum, 1.0), ambient = m.indexes[0];
    const double index =
        ambient + diffuseSum * (1 - s) * (m.indexes[1] - ambient) + s * (m.indexes[2] - ambient);
    return {std::min<double>(index, m.indexes[2])};
}

// GL transforms light positions and spot directions by the modelview matrix current at the call.
// It must be the identity here, as the model gives them in eye space.
void Apply(const Model& model) {
    glEnable(GL_LIGHTING);
    glLightModelfv(GL_LIGHT_MODEL_AMBIENT, model.ambient.data());
    glLightModeli(GL_LIGHT_MODEL_LOCAL_VIEWER, model.localViewer);
    for (unsigned i = 0; i < 8; ++i) {
        // Since 3 and 8 share no factor, this visits all eight lights once, in the order 0, 3, 6,
        // 1, 4, 7, 2, 5. Three lights thus leave gaps between the enabled names, and the rest are
        // disabled so that nothing remains of an earlier model.
        const GLenum name = GL_LIGHT0 + (3 * i) % 8;
        (i < model.lights.size() ? glEnable : glDisable)(name);
        if (i >= model.lights.size()) continue;
        const Light& light = model.lights[i];
        glLightfv(name, GL_AMBIENT, light.ambient.data());
        glLightfv(name, GL_DIFFUSE, light.diffuse.data());
        glLightfv(name, GL_SPECULAR, light.specular.data());
        glLightfv(name, GL_POSITION, light.position.data());
        glLightfv(name, GL_SPOT_DIRECTION, light.spotDirection.data());
        glLightf(name, GL_SPOT_EXPONENT, light.spotExponent);
        glLightf(name, GL_SPOT_CUTOFF, light.spotCutoff);
        // The constant, linear and quadratic attenuation have consecutive enum values.
        for (int j = 0; j < 3; ++j)
            glLightf(name, GL_CONSTANT_ATTENUATION + j, light.attenuation[j]);
    }
    for (int face : {0, 1}) {
        const Material& m = model.materials[face];
        const GLenum name = face ? GL_BACK : GL_FRONT;
        glMaterialfv(name, GL_AMBIENT, m.ambient.data());
        glMaterialfv(name, GL_DIFFUSE, m.diffuse.data());
        glMaterialfv(name, GL_SPECULAR, m.specular.data());
        glMaterialfv(name, GL_EMISSION, m.emission.data());
        glMaterialfv(name, GL_COLOR_INDEXES, m.indexes.data());
        glMaterialf(name, GL_SHININESS, m.shininess);
    }
}

// The colours of the first polygon's three vertices, as feedback reports them.
template <class Draw>
std::array<Vector, 3> FedBackColors(bool rgba, Draw draw) {
    // A fed back polygon is its token, its vertex count, and then x, y, z and the colour of each
    // vertex. In RGBA the stride is 7, and the colour of vertex 1 begins at 2 + 7 + 3 = 12.
    const int channels = rgba ? 4 : 1, stride = 3 + channels;
    float buffer[64] = {};
    glFeedbackBuffer(std::size(buffer), GL_3D_COLOR, buffer);
    glRenderMode(GL_FEEDBACK);
    draw();
    // Leaving feedback mode returns the number of floats written, 23 for RGBA and 14 for indexes.
    // Any other number means that something else than one whole triangle was drawn, and the
    // offsets below would not hold.
    EXPECT_EQ(glRenderMode(GL_RENDER), 2 + 3 * stride);
    std::array<Vector, 3> colors;
    for (int i = 0; i < 3; ++i) {
        colors[i].resize(channels);
        std::copy_n(buffer + 2 + i * stride + 3, channels, std::begin(colors[i]));
    }
    return colors;
}

class RandomModels {
public:
    bool OneIn(unsigned n) { return random_() % n == 0; }
    // The remainder is at most 9972, so the result comes close to high but does not reach it.
    float Uniform(float low, float high) { return low + (high - low) * (random_() % 9973) / 9973; }
    Floats Values(float low, float high) {
        // Elements of a braced list are evaluated from left to right, so a seed gives the same
        // values with every compiler. Function arguments would not promise that.
        return {Uniform(low, high), Uniform(low, high), Uniform(low, high), Uniform(low, high)};
    }

    Model Next() {
        Model model = {{}, {NextMaterial(), NextMaterial()}, Values(0, 0.3f), OneIn(4)};
        const bool onlyInfinite = OneIn(3);
        // One model in ten uses all eight lights; the others have 0 to 3.
        for (int count = OneIn(10) ? 8 : random_() % 4; count--;) {
            Light light = {Values(0, 0.1f), Values(0, 0.7f), Values(0, 1), Values(-4, 4), {}};
            // A w of 2 checks that the position is divided by it, and 0 makes the light infinite.
            light.position[3] = onlyInfinite || OneIn(3) ? 0 : OneIn(3) ? 2 : 1;
            light.spotDirection = Values(-1, 1);
            // Subtracting the position turns a small random offset into a direction from the light
            // to somewhere near the origin. Aimed at random, most cones would miss the triangle.
            for (int i = 0; i < 3; ++i) light.spotDirection[i] -= light.position[i];
            if (!onlyInfinite && OneIn(2)) light.spotCutoff = Uniform(20, 90);
            light.spotExponent = 3 * (random_() % 3);
            light.attenuation[0] = Uniform(0.7f, 2);
            if (OneIn(2)) light.attenuation = {Uniform(0, 1), Uniform(0, 0.3f), Uniform(0, 0.1f)};
            model.lights.push_back(light);
        }
        return model;
    }

private:
    Material NextMaterial() {
        constexpr float SHININESS[] = {0, 1, 4.5f, 20, 128};
        // The three index ranges do not overlap, which keeps ambient below diffuse below specular.
        // Lit needs that order for its bias to bracket the result.
        return {Values(0, 1),
                Values(0, 1),
                Values(0, 1),
                Values(0, 0.2f),
                {Uniform(0, 20), Uniform(30, 50), Uniform(150, 200)},
                SHININESS[random_() % std::size(SHININESS)]};
    }

    // The seed is fixed, so the round number in a failure message leads to the same model on the
    // next run.
    std::mt19937 random_{7};
};

// The modelview matrix stretches x by 2 and moves z by -3.
void SweepAgainstTheEquation(bool rgba) {
    test::GlBitmap bitmap({.colorBits = rgba ? 32 : 8});
    glMatrixMode(GL_PROJECTION);
    glOrtho(-9, 9, -9, 9, -9, 9);
    glMatrixMode(GL_MODELVIEW);
    RandomModels random;
    // Sweeping stops after the first round that fails, as later ones would only bury its messages.
    for (int round = 0; round < 300 && !testing::Test::HasFailure(); ++round) {
        const Model model = random.Next();
        // The back material counts only when both are true. A back face under one-sided lighting
        // still takes the front material and the normal as given.
        const bool twoSided = random.OneIn(2), showsBack = random.OneIn(2);
        const bool normalize = random.OneIn(2);
        const float w = random.OneIn(4) ? 3 : 1;
        // Apply needs the identity matrix, so the translation and the scale come after it.
        glLoadIdentity();
        Apply(model);
        glTranslatef(0, 0, -3);
        glScalef(2, 1, 1);
        glLightModeli(GL_LIGHT_MODEL_TWO_SIDE, twoSided);
        glFrontFace(showsBack ? GL_CW : GL_CCW);
        (normalize ? glEnable : glDisable)(GL_NORMALIZE);

        const Vector corners[] = {{-1, -1, 0.5}, {1, -0.5, -1}, {0, 1, 1}};
        Vector normals[3];
        const auto colors = FedBackColors(rgba, [&] {
            glBegin(GL_TRIANGLES);
            for (int i = 0; i < 3; ++i) {
                normals[i] = Unit(First3(random.Values(-1, 1)));
                // GL multiplies normals by the inverse transpose of the modelview matrix, which
                // halves x here. Doubling x first cancels that: (0.6, 0.8, 0) is sent as (1.2,
                // 0.8, 0) and arrives as a unit vector again. The factor 5 is left for
                // GL_NORMALIZE to remove.
                const Vector n = normals[i] * Vector{2, 1, 1} * (normalize ? 5.0 : 1.0);
                glNormal3d(n[0], n[1], n[2]);
                // All four coordinates grow by w, so the point is the same but its eye position
                // has to be divided.
                glVertex4d(corners[i][0] * w, corners[i][1] * w, corners[i][2] * w, w);
            }
            glEnd();
        });

        for (int i = 0; i < 3; ++i) {
            const Vector eye = corners[i] * Vector{2, 1, 1} + Vector{0, 0, -3};
            // The driver's table lookups must land between the results for half an entry down and
            // half an entry up.
            const Vector low = Lit(model, twoSided && showsBack, rgba, eye, normals[i], -1);
            const Vector high = Lit(model, twoSided && showsBack, rgba, eye, normals[i], +1);
            const double slack = rgba ? 0.002 : 0.3;  // the powers that the tables leave out
            for (size_t c = 0; c < low.size(); ++c) {
                EXPECT_GE(colors[i][c], low[c] - slack) << "round " << round << " channel " << c;
                EXPECT_LE(colors[i][c], high[c] + slack) << "round " << round << " channel " << c;
            }
        }
    }
}

TEST(Lighting, ColorsFollowTheEquation) { SweepAgainstTheEquation(true); }

TEST(Lighting, IndexesFollowTheEquation) { SweepAgainstTheEquation(false); }

// Calls before(i) ahead of each vertex of a triangle that faces the viewer and covers the middle.
template <class Before>
void Triangle(Before before) {
    constexpr float CORNERS[3][2] = {{-1, -1}, {1, -1}, {0, 1}};
    glBegin(GL_TRIANGLES);
    for (int i = 0; i < 3; ++i) {
        before(i);
        glVertex2fv(CORNERS[i]);
    }
    glEnd();
}

TEST(Lighting, ColorMaterialTracksEachVertexsColorInTheChosenFaceAndProperty) {
    test::GlBitmap bitmap;
    RandomModels random;
    const std::pair<GLenum, std::vector<Floats Material::*>> modes[] = {
        {GL_EMISSION, {&Material::emission}},
        {GL_AMBIENT, {&Material::ambient}},
        {GL_DIFFUSE, {&Material::diffuse}},
        {GL_SPECULAR, {&Material::specular}},
        {GL_AMBIENT_AND_DIFFUSE, {&Material::ambient, &Material::diffuse}}};
    glLightModeli(GL_LIGHT_MODEL_TWO_SIDE, GL_TRUE);
    for (const auto& [mode, properties] : modes) {
        for (GLenum tracked : {GL_FRONT, GL_BACK, GL_FRONT_AND_BACK}) {
            for (int face : {0, 1}) {
                Model model = random.Next();
                model.localViewer = false;
                // With shininess 0 the specular factor is 1 whatever the angle, so table steps
                // play no part. That permits a bias of 0 and a tolerance of only 1e-4.
                model.materials[face].shininess = 0;
                model.lights = {{random.Values(0, 0.3f),
                                 random.Values(0, 0.3f),
                                 random.Values(0, 0.3f),
                                 {0, 1, 1, 0},
                                 {0, 0, -1}}};
                // While a property tracks the colour, glMaterial cannot change it, so tracking is
                // off when the model is applied. The mode is then chosen before enabling, because
                // enabling copies the current colour into the tracked property at once.
                glDisable(GL_COLOR_MATERIAL);
                Apply(model);
                glColorMaterial(tracked, mode);
                glEnable(GL_COLOR_MATERIAL);
                glFrontFace(face ? GL_CW : GL_CCW);
                // The normal of the back face points away from the light. Two-sided lighting
                // negates it, so both faces are lit at the same angle.
                const Vector normal = {0, 0, face ? -1.0 : 1.0};
                glNormal3dv(&normal[0]);

                const Floats given[] = {random.Values(0, 1), random.Values(0, 1),
                                        random.Values(0, 1)};
                const auto colors = FedBackColors(
                    true, [&] { Triangle([&](int i) { glColor4fv(given[i].data()); }); });
                for (int i = 0; i < 3; ++i) {
                    // The colour reaches the visible face unless only the other one is tracked.
                    // Otherwise the material applied above must still hold.
                    if (tracked != (face ? GL_FRONT : GL_BACK))
                        for (auto property : properties) model.materials[face].*property = given[i];
                    // The eye position does not matter here, since the light is infinite and the
                    // viewer is not local.
                    const Vector error = colors[i] - Lit(model, face, true, {0, 0, 0}, normal, 0);
                    EXPECT_LT(std::abs(error).max(), 1e-4) << mode << " " << tracked << " " << face;
                }
            }
        }
    }
}

TEST(Lighting, IndexesAreShiftedAndOffset) {
    test::GlBitmap bitmap({.colorBits = 8});
    glEnable(GL_LIGHTING);
    glEnable(GL_LIGHT0);
    // The default direction of light 0 is +z, so this normal turns the surface away from it. What
    // remains is the ambient index of 3.5.
    glNormal3f(0, 0, -1);
    glMaterialfv(GL_FRONT, GL_COLOR_INDEXES, Floats{3.5f, 20, 30}.data());
    const auto litIndex = [](float shift, float offset) {
        glMaterialf(GL_FRONT, GL_INDEX_SHIFT, shift);
        glMaterialf(GL_FRONT, GL_INDEX_OFFSET, offset);
        return FedBackColors(false, [] { Triangle([](int) {}); })[0][0];
    };
    for (bool general : {false, true}) {
        glLightModeli(GL_LIGHT_MODEL_LOCAL_VIEWER, general);
        EXPECT_EQ(litIndex(0, 0), 3.5);
        // The index is multiplied by 2 to the power of the shift before the offset is added: 3.5 *
        // 2 + 16 = 23. A shift of -1 halves it to 1.75, and a hugely negative one leaves just the
        // offset.
        EXPECT_EQ(litIndex(1, 16), 23);
        EXPECT_EQ(litIndex(-1, 0), 1.75);
        EXPECT_EQ(litIndex(-1e30f, 5), 5);
        glIndexi(100);
        glIndexMaterialSGI(GL_FRONT, GL_INDEX_OFFSET);
        glEnable(GL_INDEX_MATERIAL_SGI);
        // While the offset tracks the current index, the 16 passed here has no effect, and the
        // result is 3.5 + 100.
        EXPECT_EQ(litIndex(0, 16), 103.5);
        glDisable(GL_INDEX_MATERIAL_SGI);
    }
}

// On the chip, which takes the packed colour; feedback shows only the floats.
TEST(Lighting, TheScreenShowsTheLitColorOfTheVisibleFaceAndThenTheCurrentColor) {
    test::GlWindow window({.width = 16, .height = 16});
    const auto drawn = [&] {
        Triangle([](int) {});
        return window.ReadPixel(8, 8);
    };
    glLightModelfv(GL_LIGHT_MODEL_AMBIENT, Floats{}.data());
    // With no light enabled and no ambient light, the emission is the whole colour. Its 2 and -1
    // must be clamped to 1 and 0 to give pure red.
    glMaterialfv(GL_FRONT, GL_EMISSION, Floats{2, -1, 0, 1}.data());
    glMaterialfv(GL_BACK, GL_EMISSION, Floats{0, 1, 0, 1}.data());
    glEnable(GL_LIGHTING);
    EXPECT_EQ(drawn(), test::RED);
    // The triangle now shows its back, but one-sided lighting keeps using the front material. Only
    // two-sided lighting brings out the green.
    glFrontFace(GL_CW);
    EXPECT_EQ(drawn(), test::RED);
    glLightModeli(GL_LIGHT_MODEL_TWO_SIDE, GL_TRUE);
    EXPECT_EQ(drawn(), test::GREEN);
    // This colour is given while lighting ignores it and must appear, clamped to blue, once
    // lighting is off.
    glColor3f(-1, 0, 7);
    glDisable(GL_LIGHTING);
    EXPECT_EQ(drawn(), test::BLUE);
}

TEST(ExponentTables, AreSharedAndOnlyUnusedOnesAreDropped) {
    test::GlBitmap bitmap;
    kestrel::GLContext& ctx = *kestrel::CurrentContext();
    const unsigned blocks = machine::LiveResources().blocks;
    // Each new shininess lets go of the table before it. Of the 100 tables most must be gone
    // again, so the number kept without a user is limited.
    for (int exponent = 1; exponent <= 100; ++exponent)
        glMaterialf(GL_FRONT, GL_SHININESS, exponent);
    EXPECT_EQ(machine::LiveResources().blocks - blocks, 31u);  // beside the back's table

    std::vector<kestrel::ExponentTable*> held;
    // The exponents 50.5 down to 1.5 match no material's shininess, so the test is their only
    // user. There are more of them than the tables left over above, and since all are held, none
    // may be dropped.
    for (int i = 0; i < 50; ++i) held.push_back(kestrel::AcquireExponentTable(ctx, 50.5f - i));
    for (int i = 0; i < 50; ++i) {
        EXPECT_EQ(kestrel::AcquireExponentTable(ctx, 50.5f - i), held[i]);
        // Two acquires show a count of 3, so the count includes one reference beyond those of the
        // callers. Both acquires are released below.
        EXPECT_EQ(held[i]->references, 3);
        for (int times = 0; times < 2; ++times) kestrel::ReleaseExponentTable(ctx, held[i]);
    }
}

TEST(ExponentTables, WithoutMemoryLightingGoesOnAndCatchesUpLater) {
    test::GlBitmap bitmap;
    glEnable(GL_LIGHTING);
    glEnable(GL_LIGHT0);
    glLightModelfv(GL_LIGHT_MODEL_AMBIENT, Floats{}.data());
    // Without GL_NORMALIZE the short normal keeps its length, so the specular cosine is 0.5 and
    // the exponent shows in the result. The diffuse material is black below, which leaves only the
    // highlight.
    glNormal3f(0, 0, 0.5f);
    const auto red = [] { return FedBackColors(true, [] { Triangle([](int) {}); })[0][0]; };
    glMaterialfv(GL_FRONT, GL_DIFFUSE, Floats{}.data());
    glMaterialfv(GL_FRONT, GL_SPECULAR, Floats{1, 1, 1, 1}.data());
    // One drawing before the failures start lets everything that is allocated on first use be in
    // place.
    red();

    machine::Fail(machine::Call::ALLOCATION, 1, machine::ALWAYS);
    glMaterialf(GL_FRONT, GL_SHININESS, 2);
    // The spot shines straight at the surface, so its cosine is 1 and its factor is 1 for any
    // exponent. Only the shininess can change the red value.
    glLightf(GL_LIGHT0, GL_SPOT_CUTOFF, 45);
    glLightf(GL_LIGHT0, GL_SPOT_EXPONENT, 3);
    // No table can be made for exponent 2, and the highlight stays at the 1 that the default
    // shininess of 0 gives.
    EXPECT_NEAR(red(), 1, 0.01);
    EXPECT_EQ(glGetError(), GLenum(GL_OUT_OF_MEMORY));

    machine::StopFailing();
    // Changing the cutoff is enough to have the missing tables made. The shininess is not set
    // again, yet it now counts: 0.5 squared is 0.25.
    glLightf(GL_LIGHT0, GL_SPOT_CUTOFF, 50);
    EXPECT_NEAR(red(), 0.25, 0.01);
}

}  // namespace
