// The routine cache, and that no change of state leaves a draw with the wrong routine.
#include <gtest/gtest.h>

#include <array>
#include <cmath>
#include <functional>
#include <set>

#include "support/gl_window.h"
#include "vertexgen/constant_pool.h"
#include "vertexgen/nodes.h"
#include "vertexgen/routine_cache.h"

namespace {

namespace k = kestrel;
using Floats = std::array<float, 4>;

constexpr GLfloat SQUARE[] = {2, 2, 14, 2, 14, 14, 2, 14};
// MIDDLE is 8, well inside the square's 2 to 14, so a pixel read there takes the square's own
// colour.
constexpr int SIZE = 16, MIDDLE = SIZE / 2;

void DrawImmediate() {
    glBegin(GL_QUADS);
    for (int i = 0; i < 4; ++i) glVertex2fv(&SQUARE[2 * i]);
    glEnd();
}

void DrawArray() { glDrawArrays(GL_QUADS, 0, 4); }

void DrawByElement() {
    glBegin(GL_QUADS);
    for (int i = 0; i < 4; ++i) glArrayElement(i);
    glEnd();
}

void SetUpSquare(const test::GlTarget& target) {
    test::PixelOrtho(target);
    glDisable(GL_DITHER);
    glVertexPointer(2, GL_FLOAT, 0, SQUARE);
    glEnableClientState(GL_VERTEX_ARRAY);
}

// Every generation takes nodes from the pool.
bool Compiles(const std::function<void()>& draw) {
    // The pool is emptied first, so that a nonzero count afterwards comes from draw alone.
    k::CodeNodePool& pool = *k::CurrentContext()->nodePool;
    k::ResetNodePool(pool);
    draw();
    return pool.used;
}

// Gives each number from 0 to 127 a lighting state whose red can be predicted. Lights 0 to 6 shine
// red at 2, 4, 8 and so on up to 128 in 255. Their sum is at most 254, so nothing saturates and no
// two numbers share a red.
class RoutineCache : public testing::Test {
protected:
    static constexpr int LIGHT_STEP = 2;

    RoutineCache() {
        SetUpSquare(window);
        glEnable(GL_LIGHTING);
        glLightModelfv(GL_LIGHT_MODEL_AMBIENT, Floats{}.data());
        glMaterialfv(GL_FRONT, GL_DIFFUSE, Floats{1, 1, 1, 1}.data());
        for (int i = 0; i < 7; ++i)
            glLightfv(GL_LIGHT0 + i, GL_DIFFUSE, Floats{(LIGHT_STEP << i) / 255.0f}.data());
    }

    // A state with a routine of its own, in which the square's red is LIGHT_STEP * number.
    static void EnterState(int number) {
        // Bit i of number sets light i on or off, so nothing remains from the state before. Number
        // 5 turns on lights 0 and 2, which give 2 + 8 = 10 = LIGHT_STEP * 5.
        for (int i = 0; i < 7; ++i) (number & 1 << i ? glEnable : glDisable)(GL_LIGHT0 + i);
    }
    int Red() const { return window.ReadPixel(MIDDLE, MIDDLE).r; }

    test::GlWindow window{{.width = SIZE, .height = SIZE, .depthBits = 16}};
};

TEST_F(RoutineCache, FramesOfFewerThanFortyStatesCompileNothingAfterTheFirst) {
    const auto frame = [] {
        // One state fewer than the cache has entries. Even states draw from the array and odd ones
        // in immediate mode, so each state uses one of the two paths.
        for (int state = 0; state < k::ROUTINE_CACHE_SIZE - 1; ++state) {
            EnterState(state);
            state % 2 ? DrawImmediate() : DrawArray();
        }
    };
    // The first frame must compile, which also shows that Compiles can see a compilation at all.
    EXPECT_TRUE(Compiles(frame));
    EXPECT_FALSE(Compiles(frame));
}

TEST_F(RoutineCache, MoreStatesThanEntriesStillDrawCorrectly) {
    for (int frame = 0; frame < 3; ++frame) {
        for (int state = 0; state < 70; ++state) {
            EnterState(state);
            state % 2 ? DrawImmediate() : DrawArray();
            ASSERT_EQ(Red(), LIGHT_STEP * state);
        }
    }
}

TEST_F(RoutineCache, ValuesChangeWithoutANewRoutine) {
    EnterState(1);
    // This translation comes before the measured part, so that the one inside changes the matrix's
    // numbers and not its kind.
    glTranslatef(1, 0, 0);
    DrawArray();
    // SQUARE moved left by 2, which cancels the two translations by 1: x from 0 to 12 lands on 2
    // to 14 again.
    constexpr GLfloat SHIFTED[] = {0, 2, 12, 2, 12, 14, 0, 14};
    EXPECT_FALSE(Compiles([&] {
        glTranslatef(1, 0, 0);
        glLightfv(GL_LIGHT0, GL_DIFFUSE, Floats{1, 0, 0, 1}.data());
        glMaterialf(GL_FRONT, GL_SHININESS, 7);
        glVertexPointer(2, GL_FLOAT, 0, SHIFTED);
        test::ClearTo(test::BLACK);
        DrawArray();
    }));
    // Compiling nothing is half the claim; the new values must also reach the picture. Full red
    // needs the new light, and the 12 by 12 place needs the new matrix and pointer together.
    EXPECT_EQ(window.Read().Crop(2, 2, 12, 12).Count(test::RED), 12 * 12);
}

// With the cache full, each round's immediate batches evict three entries between two array draws
// that no validation separates.
TEST_F(RoutineCache, NoInstalledRoutineIsEvicted) {
    constexpr GLfloat OFF_SCREEN[] = {-9, -9, 0, 1};
    for (int state = 0; state < 128; ++state) {
        EnterState(state);
        DrawArray();
        for (int round = 0; round < 2; ++round) {
            for (auto vertex : {glVertex2fv, glVertex3fv, glVertex4fv}) {
                glBegin(GL_POINTS);
                vertex(OFF_SCREEN);
                glEnd();
            }
        }
        const k::GLContext& ctx = *k::CurrentContext();
        // The set drops equal pointers, so a size of 4 means four different routines. If an entry
        // in use were filled again for another draw, two pointers would be equal and the size
        // would be 3.
        const std::set routines = {ctx.arrays.processVertices, ctx.vertexBuffer.processVertices2,
                                   ctx.vertexBuffer.processVertices3,
                                   ctx.vertexBuffer.processVertices4};
        ASSERT_EQ(routines.size(), 4u);
    }
}

// Enough exponents to push the first table out of the table cache, which frees it.
TEST_F(RoutineCache, ARoutineFollowsTheShininess) {
    glEnable(GL_LIGHT0);
    glLightfv(GL_LIGHT0, GL_DIFFUSE, Floats{}.data());
    glMaterialfv(GL_FRONT, GL_SPECULAR, Floats{1, 1, 1, 1}.data());
    // A unit normal, as 0.0784 + 0.9216 = 1. The light and the viewer both lie along z by default,
    // so the cosine of the highlight is 0.96 and the red is 255 * 0.96^shininess: about 245 at 1
    // and 52 at 39.
    glNormal3f(0.28f, 0, 0.96f);
    for (auto draw : {DrawImmediate, DrawArray}) {
        for (int shininess = 1; shininess < 40; ++shininess) {
            glMaterialf(GL_FRONT, GL_SHININESS, shininess);
            draw();
            ASSERT_NEAR(Red(), 255 * std::pow(0.96, shininess), 3) << shininess;
        }
    }
}

// Each change is made after a draw in the state before it. A context that first draws after the
// change is the witness.
TEST(RoutineKey, EveryChangeThatShapesTheCodeBringsAnotherRoutine) {
    const std::pair<const char*, void (*)()> changes[] = {
        {"texture generation", [] { glEnable(GL_TEXTURE_GEN_S); }},
        {"depth mask", [] { glDepthMask(GL_TRUE); }},
        {"matrix kind", [] { glRotatef(20, 1, 1, 0); }},
        {"stack level", [] { glPushMatrix(), glTranslatef(3, 0, 0); }},
        {"spot light", [] { glLightf(GL_LIGHT0, GL_SPOT_CUTOFF, 10); }},
        {"polygon mode", [] { glPolygonMode(GL_FRONT_AND_BACK, GL_LINE); }},
        {"clip plane", [] { glEnable(GL_CLIP_PLANE3); }},
    };
    const auto render = [](void (*draw)(), void (*change)(), bool drawFirst) {
        test::GlWindow window({.width = SIZE, .height = SIZE, .depthBits = 16});
        SetUpSquare(window);
        const GLubyte texels[] = {255, 0, 0, 255, 0, 255, 0, 255};
        glTexImage2D(GL_TEXTURE_2D, 0, GL_RGBA, 2, 1, 0, GL_RGBA, GL_UNSIGNED_BYTE, texels);
        // The default filter wants mipmaps, and a 2 by 1 texture with a single level would then be
        // incomplete and not be applied.
        glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_MIN_FILTER, GL_LINEAR);
        glTexGeni(GL_S, GL_TEXTURE_GEN_MODE, GL_OBJECT_LINEAR);
        glTexGenfv(GL_S, GL_OBJECT_PLANE, Floats{0.1f}.data());
        glLightfv(GL_LIGHT0, GL_POSITION, Floats{1, 0, 2, 0}.data());
        // Keeps x of at least 6, so enabling the plane cuts a strip off the square, which starts
        // at 2.
        glClipPlane(GL_CLIP_PLANE3, std::array{1.0, 0.0, 0.0, -6.0}.data());
        for (GLenum feature : {GL_TEXTURE_2D, GL_LIGHTING, GL_LIGHT0, GL_DEPTH_TEST})
            glEnable(feature);
        glClearDepth(0.25);
        // Must come before glDepthMask(GL_FALSE), which stops clears as well as draws. The 0.25
        // then stays in the middle unless the change turns depth writes on.
        glClear(GL_DEPTH_BUFFER_BIT);
        glDepthFunc(GL_ALWAYS);
        glDepthMask(GL_FALSE);
        if (drawFirst) draw();
        change();
        test::ClearTo(test::BLACK);
        draw();
        float depth;
        glReadPixels(MIDDLE, MIDDLE, 1, 1, GL_DEPTH_COMPONENT, GL_FLOAT, &depth);
        return std::pair(window.Read(), depth);
    };
    const auto unchanged = render(
        DrawImmediate, [] {}, false);
    for (const auto& [name, change] : changes) {
        const auto expected = render(DrawImmediate, change, false);
        EXPECT_EQ(render(DrawImmediate, change, true), expected) << name;
        EXPECT_EQ(render(DrawArray, change, true), expected) << name << ", from arrays";
        // Guards the two comparisons above: if a change had no effect on the picture or the depth,
        // a stale routine would pass them.
        EXPECT_NE(expected, unchanged) << name;
    }
}

TEST(RoutineKey, AnIndexOffsetReachesTheNextDrawWithoutAValidation) {
    test::GlBitmap bitmap({.width = SIZE, .height = SIZE, .colorBits = 8});
    SetUpSquare(bitmap);
    glEnable(GL_LIGHTING);
    glEnable(GL_LIGHT0);
    // The ambient, diffuse and specular indexes. Full diffuse light without specular gives 20, so
    // an offset of 16 must give 36, and the second 0 shows that the offset does not linger.
    glMaterialfv(GL_FRONT, GL_COLOR_INDEXES, Floats{10, 20, 30}.data());
    glLightfv(GL_LIGHT0, GL_SPECULAR, Floats{}.data());
    for (auto draw : {DrawImmediate, DrawArray}) {
        for (int offset : {0, 16, 0}) {
            glMaterialf(GL_FRONT, GL_INDEX_OFFSET, offset);
            draw();
            EXPECT_EQ(bitmap.Raw(MIDDLE, MIDDLE), 20u + offset);
        }
    }
}

TEST(ArrayDraw, IndexAndEdgeFlagArraysGiveTheImageOfArrayElement) {
    test::GlBitmap bitmap({.width = SIZE, .height = SIZE, .colorBits = 8});
    SetUpSquare(bitmap);
    const GLubyte indexes[] = {40, 90, 140, 190};
    const GLboolean edges[] = {GL_TRUE, GL_FALSE, GL_TRUE, GL_FALSE};
    glIndexPointer(GL_UNSIGNED_BYTE, 0, indexes);
    glEdgeFlagPointer(0, edges);
    // Each array is paired with a polygon mode in which it shows: edge flags have no effect on
    // filled polygons.
    for (const auto& [array, mode] :
         {std::pair{GL_INDEX_ARRAY, GL_FILL}, {GL_EDGE_FLAG_ARRAY, GL_LINE}}) {
        const auto render = [&](void (*draw)()) {
            glClear(GL_COLOR_BUFFER_BIT);
            // Set again before each draw, because glArrayElement leaves the last element's values
            // current.
            glIndexi(255);
            glEdgeFlag(GL_TRUE);
            draw();
            return bitmap.Pixels();
        };
        glPolygonMode(GL_FRONT_AND_BACK, mode);
        const test::Image without = render(DrawArray);
        glEnableClientState(array);
        EXPECT_EQ(render(DrawArray), render(DrawByElement));
        EXPECT_NE(render(DrawArray), without);
        glDisableClientState(array);
    }
}

TEST(ConstantPool, EqualValuesShareAnEntryAndNoEntryEverMoves) {
    test::GlBitmap bitmap;
    k::GLContext& ctx = *k::CurrentContext();
    const float* third = k::InternFloatConstant(ctx, 1 / 3.0f);
    EXPECT_EQ(k::InternFloatConstant(ctx, 1 / 3.0f), third);
    // As many new values as the pool holds at first, each different from 1/3, so that the pool has
    // to grow while third is still in use.
    for (int i = 0; i < k::INITIAL_CONSTANT_CAPACITY; ++i)
        ASSERT_EQ(*k::InternFloatConstant(ctx, i + 0.5f), i + 0.5f);
    EXPECT_EQ(ctx.constantPool.capacity, 2 * k::INITIAL_CONSTANT_CAPACITY);
    EXPECT_EQ(*third, 1 / 3.0f);
}

}  // namespace
