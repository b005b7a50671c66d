// Defaults, setting and querying, and the two attribute stacks.
#include <gtest/gtest.h>

#include "machine.h"
#include "settings.h"

namespace test {
namespace {

// Each test gets a window and context of its own, so state begins at its defaults. A test must
// fetch the errors it provokes, since TearDown counts one left over as a failure; it runs before
// `window` is destroyed, while the context still exists.
class Attributes : public testing::Test {
protected:
    void TearDown() override { EXPECT_EQ(glGetError(), GLenum(GL_NO_ERROR)); }

    static void SetAll(Values Setting::*which) {
        for (const Setting& setting : AllSettings()) setting.set(setting.*which);
    }

    // Those that `chosen` picks have one value, all others the other.
    template <class Chosen>
    static void ExpectValues(Chosen chosen, Values Setting::*ifChosen, Values Setting::*otherwise) {
        for (const Setting& setting : AllSettings()) {
            // A predicate may return raw mask bits, since the conditional turns any non-zero
            // result into true.
            const Values& expected = setting.*(chosen(setting) ? ifChosen : otherwise);
            const Values actual = setting.get();
            if (!Near(actual, expected)) {
                EXPECT_EQ(actual, expected) << setting.name;
            }
        }
    }

    GlWindow window{SETTINGS_WINDOW};
};

TEST_F(Attributes, StartAtTheirDefaults) {
    ExpectValues([](auto&) { return true; }, &Setting::initial, &Setting::other);

    const Values identity = {1, 0, 0, 0, 0, 1, 0, 0, 0, 0, 1, 0, 0, 0, 0, 1};
    const std::pair<GLenum, Values> defaults[] = {
        {GL_CURRENT_RASTER_POSITION, {0, 0, 0, 1}},
        {GL_CURRENT_RASTER_COLOR, {1, 1, 1, 1}},
        {GL_CURRENT_RASTER_INDEX, {1}},
        {GL_CURRENT_RASTER_TEXTURE_COORDS, {0, 0, 0, 1}},
        {GL_CURRENT_RASTER_DISTANCE, {0}},
        {GL_MODELVIEW_MATRIX, identity},
        {GL_PROJECTION_MATRIX, identity},
        {GL_TEXTURE_MATRIX, identity},
        {GL_COLOR_MATERIAL, {0}},
        {GL_INDEX_MATERIAL_PARAMETER_SGI, {GL_INDEX_OFFSET}},
        {GL_RENDER_MODE, {GL_RENDER}},
        {GL_FEEDBACK_BUFFER_TYPE, {GL_2D}},
        {GL_TEXTURE_BINDING_1D, {0}},
        {GL_TEXTURE_BINDING_2D, {0}},
        {GL_PIXEL_MAP_I_TO_I_SIZE, {1}},
        {GL_PIXEL_MAP_A_TO_A_SIZE, {1}},
        {GL_LIST_INDEX, {0}},
        {GL_NAME_STACK_DEPTH, {0}},
    };
    for (const auto& [name, values] : defaults) EXPECT_PRED2(Near, Get(name), values) << name;
}

TEST_F(Attributes, EachCommandChangesItsOwnValueOnly) {
    const std::vector<Setting>& settings = AllSettings();
    std::vector<Values> expected = Snapshot();
    for (size_t i = 0; i < settings.size(); ++i) {
        settings[i].set(settings[i].other);
        // Takes the value as stored, not `other` itself: the snapshots are compared exactly, while
        // a stored value may differ from the given one by as much as Near allows.
        expected[i] = settings[i].get();
        EXPECT_PRED2(Near, expected[i], settings[i].other) << settings[i].name;
        // Settings changed in earlier passes keep their new values, so a later command that
        // disturbs one of them is caught too. The test stops at the first mismatch, because
        // `expected` no longer describes the state from there on.
        ASSERT_TRUE(Snapshot() == expected) << settings[i].name;
    }
}

TEST_F(Attributes, PopRestoresExactlyThePushedGroups) {
    std::vector<GLbitfield> masks = {0, GL_ALL_ATTRIB_BITS};
    // Adds the 20 single bits from GL_CURRENT_BIT (1) to GL_SCISSOR_BIT (0x80000). Mask 0 above
    // checks that an empty push brings nothing back.
    for (GLbitfield bit = 1; bit <= GL_SCISSOR_BIT; bit <<= 1) masks.push_back(bit);

    for (const GLbitfield mask : masks) {
        SCOPED_TRACE(mask);
        // Runs both ways round, as a pop that merely reset a group to its defaults would pass the
        // first way.
        for (const auto& [saved, later] : {std::pair(&Setting::initial, &Setting::other),
                                           std::pair(&Setting::other, &Setting::initial)}) {
            SetAll(saved);
            glPushAttrib(mask);
            SetAll(later);
            glPopAttrib();
            ExpectValues([=](auto& setting) { return setting.groups & mask; }, saved, later);
        }
    }
}

TEST_F(Attributes, ClientPopRestoresExactlyThePushedGroups) {
    // Masks 0 to 3 are all the combinations of the pixel store bit (1) and the vertex array bit
    // (2).
    for (GLbitfield mask = 0; mask < 4; ++mask) {
        SCOPED_TRACE(mask);
        SetAll(&Setting::other);
        glPushClientAttrib(mask);
        SetAll(&Setting::initial);
        glPopClientAttrib();
        ExpectValues([=](auto& setting) { return setting.clientGroups & mask; }, &Setting::other,
                     &Setting::initial);
    }
}

TEST_F(Attributes, StacksHoldSixteenLevelsAndOutlastAFailedAllocation) {
    const struct {
        void(APIENTRY* push)(GLbitfield);
        void(APIENTRY* pop)();
        GLenum depth, value;
        void(APIENTRY* set)(GLenum, GLint);
    } stacks[] = {
        {glPushAttrib, glPopAttrib, GL_ATTRIB_STACK_DEPTH, GL_INDEX_OFFSET, glPixelTransferi},
        {glPushClientAttrib, glPopClientAttrib, GL_CLIENT_ATTRIB_STACK_DEPTH, GL_PACK_ROW_LENGTH,
         glPixelStorei},
    };
    for (const auto& stack : stacks) {
        // The push that fails must leave no half-made level behind, so the depth still reads 0 and
        // the loop below has all 16 levels.
        machine::Fail(machine::Call::ALLOCATION);
        stack.push(~0u);
        EXPECT_EQ(glGetError(), GLenum(GL_OUT_OF_MEMORY));
        EXPECT_EQ(Get(stack.depth), Values{0});

        for (int level = 0; level <= 16; ++level) {
            // Marks each level with its own number. Levels 0 to 15 are pushed; at 16 the stack is
            // full and the push is refused.
            stack.set(stack.value, level);
            stack.push(~0u);
            EXPECT_EQ(glGetError(), GLenum(level < 16 ? GL_NO_ERROR : GL_STACK_OVERFLOW));
        }
        // The first pop yields depth 15 and value 15; the value 16 set before the refused push is
        // lost. `level` is a double because Values holds doubles and braces allow no narrowing
        // from int.
        for (double level = 15; level >= 0; --level) {
            stack.pop();
            EXPECT_EQ(Get(stack.depth), Values{level});
            EXPECT_EQ(Get(stack.value), Values{level});
        }
        stack.pop();
        EXPECT_EQ(glGetError(), GLenum(GL_STACK_UNDERFLOW));
    }
}

TEST_F(Attributes, PopRebindsTheSavedTextureWithItsSavedParameters) {
    const auto wrap = [] {
        GLint mode = 0;
        glGetTexParameteriv(GL_TEXTURE_2D, GL_TEXTURE_WRAP_S, &mode);
        return mode;
    };
    glBindTexture(GL_TEXTURE_2D, 1);
    glPushAttrib(GL_TEXTURE_BIT);
    for (const GLuint name : {1, 2}) {
        glBindTexture(GL_TEXTURE_2D, name);
        glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_WRAP_S, GL_CLAMP);
    }
    // Texture 1 was bound at the push with the default GL_REPEAT, so the pop undoes its GL_CLAMP.
    // Texture 2 was not bound then and keeps its own.
    glPopAttrib();
    EXPECT_EQ(Get(GL_TEXTURE_BINDING_2D), Values{1});
    EXPECT_EQ(wrap(), GL_REPEAT);
    glBindTexture(GL_TEXTURE_2D, 2);
    EXPECT_EQ(wrap(), GL_CLAMP);

    // The saved name has meanwhile become a 1D texture.
    const GLuint name = 2;
    glPushAttrib(GL_TEXTURE_BIT);
    // Deleting the bound texture frees the name, so the next line can create it anew as 1D. The
    // pop then cannot bind it to 2D and leaves texture 0 there, whose wrap mode was never changed.
    glDeleteTextures(1, &name);
    glBindTexture(GL_TEXTURE_1D, name);
    glPopAttrib();
    EXPECT_EQ(glGetError(), GLenum(GL_INVALID_OPERATION));
    EXPECT_EQ(Get(GL_TEXTURE_BINDING_2D), Values{0});
    EXPECT_EQ(wrap(), GL_REPEAT);
}

TEST_F(Attributes, SavedRasterPositionOutlastsAResize) {
    PixelOrtho(window);
    glRasterPos2f(5, 7);
    const Values position = Get(GL_CURRENT_RASTER_POSITION);
    glPushAttrib(GL_CURRENT_BIT);
    window.Move(37, 21, 48, 60);
    PixelOrtho(window);
    // Gives the current position another value, or the check would pass even if the pop did
    // nothing.
    glRasterPos2f(20, 50);
    glPopAttrib();
    EXPECT_PRED2(Near, Get(GL_CURRENT_RASTER_POSITION), position);
}

// The triangle faces +z. What the positions steer, down to the shape of the vertex routine, follows
// them back, and so does which of the two was given last.
TEST_F(Attributes, PopGivesBackTheCullVertexPositionInUse) {
    PixelOrtho(window);
    glEnable(GL_CULL_VERTEX_SGI);
    const auto pixelsDrawn = [this] {
        ClearTo(BLACK);
        glNormal3f(0, 0, 1);
        glBegin(GL_TRIANGLES);
        glVertex2i(10, 10);
        glVertex2i(30, 10);
        glVertex2i(10, 30);
        glEnd();
        return window.Read().Count(WHITE);
    };
    const auto give = [](GLenum pname, Values v) { glCullParameterdvSGI(pname, v.data()); };
    // The object position lies behind the triangle and the eye position in front of it. Both are
    // set and the triangle shows, so the one given last counts.
    give(GL_CULL_VERTEX_OBJECT_POSITION_SGI, {0, 0, -1, 0});
    give(GL_CULL_VERTEX_EYE_POSITION_SGI, {0, 0, 1, 0});
    const int facing = pixelsDrawn();
    // The legs are 20 pixels long, which makes 20 * 20 / 2 = 200 pixels; the margin is for those
    // on the edges.
    EXPECT_NEAR(facing, 200, 10);

    // The third row repeats the object position given above, so what it changes is which of the
    // two came last.
    const std::pair<GLenum, Values> fromBehind[] = {
        {GL_CULL_VERTEX_EYE_POSITION_SGI, {0, 0, -1, 0}},
        {GL_CULL_VERTEX_EYE_POSITION_SGI, {0, 0, -5, 1}},
        {GL_CULL_VERTEX_OBJECT_POSITION_SGI, {0, 0, -1, 0}},
    };
    for (const auto& [pname, position] : fromBehind) {
        SCOPED_TRACE(testing::Message() << pname << " w " << position[3]);
        glPushAttrib(GL_TRANSFORM_BIT);
        give(pname, position);
        EXPECT_EQ(pixelsDrawn(), 0);
        glPopAttrib();
        EXPECT_EQ(pixelsDrawn(), facing);
    }
}

TEST(AttributeStacks, GoWithTheContext) {
    const auto pushAndDestroy = [](int levels) {
        GlBitmap bitmap;
        for (int i = 0; i < levels; ++i) {
            glPushAttrib(GL_ALL_ATTRIB_BITS);
            glPushClientAttrib(GL_CLIENT_ALL_ATTRIB_BITS);
        }
    };
    // A first context without pushes comes before the count, so that whatever stays allocated
    // after it is not taken for something the stacks left behind.
    pushAndDestroy(0);
    const machine::Resources before = machine::LiveResources();
    pushAndDestroy(3);
    EXPECT_EQ(machine::LiveResources(), before);
}

}  // namespace
}  // namespace test
