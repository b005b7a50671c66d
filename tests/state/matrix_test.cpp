// Matrices of every kind against plain 4 x 4 arithmetic, and the stacks with their cached products.
#include "geometry/matrix.h"

#include <gtest/gtest.h>

#include <array>
#include <cmath>
#include <random>

#include "geometry/transform.h"
#include "settings.h"

namespace test {
namespace {

using kestrel::Matrix;
using kestrel::MatrixKind;
using Elements = std::array<double, 16>;

// Elements run column by column, as OpenGL stores matrices: column c, row r sits at 4 * c + r, so
// a translation fills elements 12 to 14.
constexpr Elements IDENTITY = {1, 0, 0, 0, 0, 1, 0, 0, 0, 0, 1, 0, 0, 0, 0, 1};
constexpr Elements SKEW = {2, 1, 0, 0.25, -1, 3, 1, 0.5, 0.5, 0, 2, -0.25, 1, 2, 3, 4};
constexpr double SIN = 0.5, COS = 0.8660254;

// Gives a times b, the matrix that applies b first. A vector can stand in for b: given as four
// numbers it becomes column 0 and the rest is zero, so the result holds the moved vector followed
// by twelve zeros.
Elements Product(const Elements& a, const Elements& b) {
    Elements product = {};
    for (int i = 0; i < 16; ++i)
        for (int k = 0; k < 4; ++k) product[i] += a[4 * k + i % 4] * b[i / 4 * 4 + k];
    return product;
}

// What a transform procedure makes of the unit vectors.
Elements ActionOf(const Matrix& matrix) {
    Elements action;
    for (int column = 0; column < 4; ++column) {
        kestrel::Vec4 v = {};
        v[column] = 1;
        // Source and destination are the same vector here, so a transform procedure must read its
        // whole input before it overwrites it.
        matrix.transform4(v, &v.x, matrix);
        for (int row = 0; row < 4; ++row) action[4 * column + row] = v[row];
    }
    return action;
}

Elements Transposed(const Elements& m) {
    Elements transposed;
    for (int i = 0; i < 16; ++i) transposed[i] = m[i % 4 * 4 + i / 4];
    return transposed;
}

// The tolerance grows with the expected value: 0.001 around 0, 0.009 around -8. A failed ASSERT
// leaves only this helper, and the caller runs on.
void ExpectNear(const Elements& actual, const Elements& expected) {
    for (int i = 0; i < 16; ++i)
        ASSERT_NEAR(actual[i], expected[i], 1e-3 * (1 + std::abs(expected[i]))) << "element " << i;
}

// Checks the stored elements and the procedures apart, since a procedure chosen for the matrix's
// kind may skip elements it takes for 0 or 1.
void ExpectActsAs(const Matrix& matrix, const Elements& expected) {
    Elements stored;
    std::copy_n(matrix.m, 16, stored.begin());
    ExpectNear(stored, expected);
    ExpectNear(ActionOf(matrix), expected);
    for (int size = 2; size <= 3; ++size) {
        const float point[] = {2, -3, 5};
        // With two coordinates z must count as 0 and w as 1, so the 5 that still lies in the point
        // must not be read.
        const Elements moved = Product(expected, {2, -3, size == 3 ? 5.0 : 0.0, 1});
        kestrel::Vec4 v;
        matrix.transform(size)(v, point, matrix);
        ExpectNear({v.x, v.y, v.z, v.w}, moved);
    }
}

struct Operation {
    void (*apply)();
    Elements elements;
    MatrixKind kind;
};

// Each command with the elements and the kind it must give on an identity. Edge cases are among
// them: an axis that is not of unit length, a negative zero that must not spoil PLANAR, and a zero
// axis, which leaves only the cosine on the diagonal. The two glOrtho calls span the same 8 x 4
// rectangle, yet only the one from -1 to 3 counts as PIXEL_ORTHO.
const Operation OPERATIONS[] = {
    {[] { glMultMatrixd(SKEW.data()); }, SKEW, kestrel::MATRIX_GENERAL},
    {[] { glFrustum(-1, 3, -2, 6, 2, 4); },
     {1, 0, 0, 0, 0, 0.5, 0, 0, 0.5, 0.5, -3, -1, 0, 0, -8, 0},
     kestrel::MATRIX_GENERAL},
    {[] { glRotated(120, 2, 2, 2); },
     {0, 1, 0, 0, 0, 0, 1, 0, 1, 0, 0, 0, 0, 0, 0, 1},
     kestrel::MATRIX_AFFINE},
    {[] { glRotatef(30, 0, -0.0f, -3); },
     {COS, -SIN, 0, 0, SIN, COS, 0, 0, 0, 0, 1, 0, 0, 0, 0, 1},
     kestrel::MATRIX_PLANAR},
    {[] { glRotatef(30, 0, 0, 0); },
     {COS, 0, 0, 0, 0, COS, 0, 0, 0, 0, COS, 0, 0, 0, 0, 1},
     kestrel::MATRIX_PLANAR},
    {[] { glScaled(2, -0.5, 3); },
     {2, 0, 0, 0, 0, -0.5, 0, 0, 0, 0, 3, 0, 0, 0, 0, 1},
     kestrel::MATRIX_SCALE_TRANSLATE},
    {[] { glTranslated(1, -2, 3); },
     {1, 0, 0, 0, 0, 1, 0, 0, 0, 0, 1, 0, 1, -2, 3, 1},
     kestrel::MATRIX_SCALE_TRANSLATE},
    {[] { glOrtho(0, 8, 0, 4, 0.5, 2.5); },
     {0.25, 0, 0, 0, 0, 0.5, 0, 0, 0, 0, -1, 0, -1, -1, -1.5, 1},
     kestrel::MATRIX_SCALE_TRANSLATE},
    {[] {}, IDENTITY, kestrel::MATRIX_IDENTITY},
    {[] { glOrtho(0, 8, 0, 4, -1, 3); },
     {0.25, 0, 0, 0, 0, 0.5, 0, 0, 0, 0, -0.5, 0, -1, -1, -0.5, 1},
     kestrel::MATRIX_PIXEL_ORTHO},
};

// Indexed by the kinds of the left and the right factor. The lower number wins, with two
// exceptions: 4 leaves the other factor's kind as it is, so 4 with 5 gives 5, and two of kind 5
// give 3, because the product of two pixel projections is merely a scale and translation.
constexpr int PRODUCT_KINDS[6][6] = {{0, 0, 0, 0, 0, 0}, {0, 1, 1, 1, 1, 1}, {0, 1, 2, 2, 2, 2},
                                     {0, 1, 2, 3, 3, 3}, {0, 1, 2, 3, 4, 5}, {0, 1, 2, 3, 5, 3}};

// Leaves the given mode selected, which the commands that follow rely on.
void LoadIdentity(GLenum mode) {
    glMatrixMode(mode);
    glLoadIdentity();
}

class Matrices : public testing::Test {
protected:
    // Must stay ahead of ctx: members are initialized in the order of declaration, and ctx is
    // bound to whatever context is current once the window exists.
    GlWindow window{{.width = 8, .height = 4}};
    kestrel::GLContext& ctx = *kestrel::CurrentContext();
};

TEST_F(Matrices, EveryPairOfKindsAgreesWithTheGeneralProductAndInverse) {
    for (const Operation& a : OPERATIONS) {
        for (const Operation& b : OPERATIONS) {
            SCOPED_TRACE(testing::Message() << &a - OPERATIONS << " x " << &b - OPERATIONS);
            const Elements product = Product(a.elements, b.elements);
            const auto expectProduct = [&](const Matrix& matrix) {
                ExpectActsAs(matrix, product);
                EXPECT_EQ(matrix.kind, PRODUCT_KINDS[a.kind][b.kind]);
                if (matrix.kind == kestrel::MATRIX_PIXEL_ORTHO) {
                    EXPECT_EQ(matrix.orthoWidth, 8);
                    EXPECT_EQ(matrix.orthoHeight, 4);
                }
            };

            // With a as the projection and b as the modelview, the composite has to be a times b,
            // the same product that the single stacks are given below.
            LoadIdentity(GL_PROJECTION);
            a.apply();
            LoadIdentity(GL_MODELVIEW);
            b.apply();
            expectProduct(ctx.modelviewStack.top->composite);

            // The modelview comes last and ends up holding a times b, the matrix whose inverse is
            // examined next.
            for (const GLenum mode : {GL_TEXTURE, GL_MODELVIEW}) {
                LoadIdentity(mode);
                a.apply();
                b.apply();
            }
            expectProduct(ctx.textureStack.top->matrix);
            expectProduct(ctx.modelviewStack.top->matrix);

            const Matrix& inverse = kestrel::ModelviewWithInverse(ctx).inverse;
            const Elements planeTransform = ActionOf(inverse);
            // The procedures of the inverse apply its transpose, as planes and normals need. Hence
            // what they make of the unit vectors is transposed back before it is multiplied by the
            // product.
            ExpectNear(Product(product, Transposed(planeTransform)), IDENTITY);

            const float normal[] = {1, 2, 3, 0};
            kestrel::Vec4 v;
            inverse.transform3(v, normal, inverse);
            // A normal is a plane with w = 0. The w that comes out is left out of the comparison,
            // since a translation can make it nonzero.
            const Elements expected = Product(planeTransform, {1, 2, 3, 0});
            ExpectNear({v.x, v.y, v.z}, {expected[0], expected[1], expected[2]});
        }
    }
}

TEST_F(Matrices, StacksAndTheCompositeFollowAModelEvenWhenTheSerialWraps) {
    std::vector<Elements> stacks[3] = {{IDENTITY}, {IDENTITY}, {IDENTITY}};
    constexpr size_t DEPTHS[] = {32, 2, 10};
    // The seed is fixed, so a failing step number means the same commands on the next run.
    std::mt19937 random(3);
    for (int step = 0; step < 3000; ++step) {
        SCOPED_TRACE(step);
        // The next increment of the serial wraps to 0, so a composite that is out of date must be
        // noticed across the wrap too.
        if (step % 16 == 0) ctx.projectionSerial = UINT32_MAX;
        const int which = random() % 3;
        std::vector<Elements>& stack = stacks[which];
        GLenum error = GL_NO_ERROR;
        // The enums of modelview, projection and texture are consecutive, for the modes as for the
        // depths and matrices queried below, so one offset serves them all.
        glMatrixMode(GL_MODELVIEW + which);

        const int action = random() % 4;
        // For the first 1000 steps a push has a chance of 1/2 and a pop 3/16; later it is 1/4
        // against 3/8. The stacks thus tend to fill up to overflow and then drain to underflow.
        if (action < 2 && (action == 0 || step < 1000)) {
            glPushMatrix();
            if (stack.size() < DEPTHS[which])
                stack.push_back(stack.back());
            else
                error = GL_STACK_OVERFLOW;
        } else if (action < 3 && random() % 4) {
            glPopMatrix();
            if (stack.size() > 1)
                stack.pop_back();
            else
                error = GL_STACK_UNDERFLOW;
        } else {
            const Operation& operation = OPERATIONS[random() % std::size(OPERATIONS)];
            const bool load = random() % 2;
            load ? glLoadMatrixd(SKEW.data()) : glLoadIdentity();
            operation.apply();
            // The top is replaced, not multiplied further, so rounding errors cannot pile up over
            // the steps.
            stack.back() = Product(load ? SKEW : IDENTITY, operation.elements);
        }

        ASSERT_EQ(glGetError(), error);
        ASSERT_EQ(Get(GL_MODELVIEW_STACK_DEPTH + which), Values{double(stack.size())});
        Elements top;
        glGetDoublev(GL_MODELVIEW_MATRIX + which, top.data());
        ExpectNear(top, stack.back());
        // Compared after every step, whichever stack was touched, because a push, pop or load must
        // not leave a stale product behind.
        ExpectNear(ActionOf(ctx.modelviewStack.top->composite),
                   Product(stacks[1].back(), stacks[0].back()));
        // ExpectNear's ASSERT does not end the test by itself, and once model and driver differ
        // the later steps would fail as well.
        if (HasFailure()) return;
    }
}

TEST_F(Matrices, PlanesAndLightsAreKeptInEyeSpace) {
    glTranslatef(1, 2, 3);
    glRotatef(90, 0, 0, 1);

    GLdouble plane[] = {1, 0, 0, -5};
    glClipPlane(GL_CLIP_PLANE3, plane);
    glGetClipPlane(GL_CLIP_PLANE3, plane);
    // The object plane x = 5 is turned to y = 5 and then moved up by 2, so in eye space it reads y
    // - 7 = 0.
    EXPECT_PRED2(Near, Values(plane, plane + 4), (Values{0, 1, 0, -7}));

    GLfloat v[] = {2, 0, 0, 1};
    glLightfv(GL_LIGHT0, GL_SPOT_DIRECTION, v);
    glLightfv(GL_LIGHT0, GL_POSITION, v);
    glGetLightfv(GL_LIGHT0, GL_POSITION, v);
    EXPECT_PRED2(Near, Values(v, v + 4), (Values{1, 4, 3, 1}));
    // The direction is turned but not translated, and comes out with unit length: (2, 0, 0)
    // becomes (0, 1, 0).
    const auto [x, y, z] = ctx.state.lighting.lights[0].eyeSpotDirection;
    EXPECT_PRED2(Near, (Values{x, y, z}), (Values{0, 1, 0}));
}

TEST_F(Matrices, TheCullEyeIsTakenToObjectSpace) {
    // Sets one of the two positions and returns the object-space one from the context, read after
    // a glClear that clears nothing and a call for the inverse.
    const auto cullPosition = [&](GLenum pname, Values given) {
        glCullParameterdvSGI(pname, given.data());
        glClear(0);
        kestrel::ModelviewWithInverse(ctx);
        const auto [x, y, z, w] = ctx.cullPosition;
        return Values{x, y, z, w};
    };
    glTranslatef(1, 2, 3);
    glRotatef(90, 0, 0, 1);
    // The inverse takes off the translation, leaving (0, 2, 0), and turns that back to (2, 0, 0).
    // With w = 0 below, only the turn applies.
    EXPECT_PRED2(Near, cullPosition(GL_CULL_VERTEX_EYE_POSITION_SGI, {1, 4, 3, 1}),
                 (Values{2, 0, 0, 1}));
    EXPECT_PRED2(Near, cullPosition(GL_CULL_VERTEX_EYE_POSITION_SGI, {0, 1, 0, 0}),
                 (Values{1, 0, 0, 0}));
    EXPECT_PRED2(Near, cullPosition(GL_CULL_VERTEX_OBJECT_POSITION_SGI, {1, 2, 3, 4}),
                 (Values{1, 2, 3, 4}));
}

TEST_F(Matrices, ASingularModelviewKeepsThePreviousInverse) {
    for (const bool general : {false, true}) {
        glLoadIdentity();
        // Changes no element, so the two passes can differ only in the kind of the matrix and in
        // how its inverse is found.
        if (general) glMultMatrixd(IDENTITY.data());
        glScalef(2, 4, 8);
        // Must come before the singular scale, so that there is an inverse to keep. ActionOf
        // returns a copy, which a later change cannot reach, and the comparison below is exact.
        const Elements before = ActionOf(kestrel::ModelviewWithInverse(ctx).inverse);
        glScalef(1, 0, 1);
        EXPECT_EQ(ActionOf(kestrel::ModelviewWithInverse(ctx).inverse), before);
    }
}

}  // namespace
}  // namespace test
