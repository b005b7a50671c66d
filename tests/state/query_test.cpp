// Queries: their conversions, the limits and strings, and what a refused one leaves alone.
#include <gtest/gtest.h>

#include <array>
#include <climits>
#include <cstring>

#include "settings.h"

namespace test {
namespace {

constexpr GLenum NONSENSE = 0x7777;

// Has room for a matrix, the longest answer. A refused query yields 0 and leaves its error
// pending.
GLint Integer(GLenum pname, int index = 0) {
    GLint values[16] = {};
    glGetIntegerv(pname, values);
    return values[index];
}

class Queries : public testing::Test {
protected:
    // A test has to read the errors it provokes, or it fails here. The window still exists at this
    // point, as members are destroyed after TearDown.
    void TearDown() override { EXPECT_EQ(glGetError(), GLenum(GL_NO_ERROR)); }

    GlWindow window{SETTINGS_WINDOW};
};

TEST_F(Queries, EveryNameAnswersAlikeInAllFourTypes) {
    for (const Setting& setting : AllSettings()) setting.set(setting.other);
    int names = 0;
    for (GLenum pname = 0; pname < 0x8600; ++pname) {
        GLboolean booleans[17];
        // 7 is neither GL_TRUE nor GL_FALSE, so an element that was not written can be told. The
        // 17th element keeps a guard even behind a 16-value matrix.
        std::memset(booleans, 7, sizeof booleans);
        glGetBooleanv(pname, booleans);
        // Reading the error also clears it, so a refused name does not count against the next one.
        if (glGetError() == GL_INVALID_ENUM) continue;
        ++names;

        const Values doubles = Get(pname);
        GLfloat floats[16];
        glGetFloatv(pname, floats);
        ASSERT_FALSE(doubles.empty());
        EXPECT_EQ(booleans[doubles.size()], 7);
        for (size_t i = 0; i < doubles.size(); ++i) {
            EXPECT_EQ(floats[i], float(doubles[i])) << pname;
            EXPECT_EQ(booleans[i], doubles[i] != 0) << pname;
            // Only the signs are compared, since integers may be rounded or scaled: a color
            // component of 1 is returned as INT_MAX.
            EXPECT_TRUE(Integer(pname, i) * doubles[i] >= 0) << pname;
        }
    }
    // Pins how many names are accepted, so a name added to or dropped from the queries changes
    // this number.
    EXPECT_EQ(names, 257);
}

TEST_F(Queries, FloatsRoundAwayFromZeroAndColorsSpanTheIntegers) {
    // Halves go away from zero, and values beyond the range of an integer are clamped to its ends.
    for (const auto& [index, rounded] : {std::pair(2.5f, 3),
                                         {1.49f, 1},
                                         {-2.5f, -3},
                                         {-0.0f, 0},
                                         {1e30f, INT_MAX},
                                         {-1e30f, INT_MIN}}) {
        glIndexf(index);
        EXPECT_EQ(Integer(GL_CURRENT_INDEX), rounded);
    }

    const GLfloat color[] = {1, -1, 0.5f, 4};
    glColor4fv(color);
    glFogfv(GL_FOG_COLOR, color);
    glMaterialfv(GL_FRONT, GL_DIFFUSE, color);
    glLightfv(GL_LIGHT2, GL_POSITION, color);
    // Color components map 1 to INT_MAX and -1 to INT_MIN, so 0.5 gives half of INT_MAX, and 4 is
    // clamped.
    const std::array<GLint, 4> spanned = {INT_MAX, INT_MIN, INT_MAX / 2, INT_MAX};
    std::array<GLint, 4> got;
    glGetIntegerv(GL_CURRENT_COLOR, got.data());
    EXPECT_EQ(got, spanned);
    glGetMaterialiv(GL_FRONT, GL_DIFFUSE, got.data());
    EXPECT_EQ(got, spanned);
    glGetLightiv(GL_LIGHT2, GL_POSITION, got.data());
    // A position is no color and is merely rounded, 0.5 to 1. The modelview is still the identity,
    // so eye coordinates equal those given.
    EXPECT_EQ(got, (std::array{1, -1, 1, 4}));
    EXPECT_EQ(Integer(GL_FOG_COLOR), INT_MAX);
    EXPECT_EQ(Get(GL_FOG_COLOR)[0], 1);
    // The depth range is scaled as colors are: its default far value of 1 reads as INT_MAX.
    EXPECT_EQ(Integer(GL_DEPTH_RANGE, 1), INT_MAX);
}

TEST_F(Queries, LimitsFormatAndStrings) {
    const std::pair<GLenum, Values> answers[] = {
        {GL_MAX_LIGHTS, {8}},
        {GL_MAX_CLIP_PLANES, {6}},
        {GL_MAX_TEXTURE_SIZE, {2048}},
        {GL_MAX_VIEWPORT_DIMS, {2048, 2048}},
        {GL_MAX_EVAL_ORDER, {30}},
        {GL_MAX_PIXEL_MAP_TABLE, {65536}},
        {GL_MAX_LIST_NESTING, {64}},
        {GL_MAX_NAME_STACK_DEPTH, {128}},
        {GL_MAX_ATTRIB_STACK_DEPTH, {16}},
        {GL_MAX_CLIENT_ATTRIB_STACK_DEPTH, {16}},
        {GL_SUBPIXEL_BITS, {3}},
        {GL_POINT_SIZE_RANGE, {0.5, 10}},
        {GL_LINE_WIDTH_GRANULARITY, {0.125}},
        {GL_RGBA_MODE, {1}},
        {GL_INDEX_MODE, {0}},
        {GL_DOUBLEBUFFER, {1}},
        {GL_STEREO, {0}},
        {GL_GREEN_BITS, {8}},
        {GL_DEPTH_BITS, {16}},
        {GL_STENCIL_BITS, {8}},
    };
    // Whole lists are compared, so the number of values returned must be right as well.
    for (const auto& [name, values] : answers) EXPECT_EQ(Get(name), values) << std::hex << name;

    // Only for names that are accepted: a std::string cannot be built from the null pointer that a
    // refused name returns.
    const auto text = [](GLenum name) { return std::string((const char*)glGetString(name)); };
    EXPECT_EQ(text(GL_VENDOR), "QZ");
    EXPECT_EQ(text(GL_RENDERER), "Kestrel");
    EXPECT_EQ(text(GL_VERSION), "1.1 813.0002");
    // Only the length is pinned, so a change to the list of extensions normally calls for a new
    // number here.
    EXPECT_EQ(text(GL_EXTENSIONS).size(), 294u);
    EXPECT_EQ(glGetString(GL_EXTENSIONS + 1), nullptr);
    EXPECT_EQ(glGetError(), GLenum(GL_INVALID_ENUM));
}

// Converts to whatever a query writes to.
struct Out {
    void* address;
    template <class T>
    operator T*() const {
        // T is deduced from the parameter that the argument is passed to, so one object fits
        // GLint*, GLfloat* and the rest. For glGetPointerv, which takes a void**, T is void*.
        return static_cast<T*>(address);
    }
};

// Makes one row of the table: the call as text for messages, the call itself, and the error
// expected. The lambda captures nothing, so it converts to a plain function pointer, and the call
// has to name its destination `out`.
#define CASE(call, error)                   \
    {                                       \
#call, [](Out out) { call; }, error \
    }

TEST_F(Queries, RefusedOnesWriteNothing) {
    // Some rows hold two errors and so fix the order of the checks. A bad target is reported
    // before level -1, and level 12 before a bad name. Level 11 is the last valid one, as 2048 is
    // 2 to the 11th, so there the name is what is refused.
    const struct {
        const char* text;
        void (*call)(Out);
        GLenum error;
    } cases[] = {
        CASE(glGetIntegerv(NONSENSE, out), GL_INVALID_ENUM),
        CASE(glGetPointerv(GL_VERTEX_ARRAY, out), GL_INVALID_ENUM),
        CASE(glGetClipPlane(GL_CLIP_PLANE5 + 1, out), GL_INVALID_ENUM),
        CASE(glGetLightfv(GL_LIGHT7 + 1, GL_DIFFUSE, out), GL_INVALID_ENUM),
        CASE(glGetLightiv(GL_LIGHT0, GL_EMISSION, out), GL_INVALID_ENUM),
        CASE(glGetMaterialfv(GL_FRONT_AND_BACK, GL_AMBIENT, out), GL_INVALID_ENUM),
        CASE(glGetMaterialiv(GL_FRONT, GL_AMBIENT_AND_DIFFUSE, out), GL_INVALID_ENUM),
        CASE(glGetTexEnvfv(GL_TEXTURE_2D, GL_TEXTURE_ENV_MODE, out), GL_INVALID_ENUM),
        CASE(glGetTexEnviv(GL_TEXTURE_ENV, NONSENSE, out), GL_INVALID_ENUM),
        CASE(glGetTexGendv(GL_Q + 1, GL_EYE_PLANE, out), GL_INVALID_ENUM),
        CASE(glGetTexGeniv(GL_S, NONSENSE, out), GL_INVALID_ENUM),
        CASE(glGetTexParameterfv(GL_PROXY_TEXTURE_2D, GL_TEXTURE_WRAP_S, out), GL_INVALID_ENUM),
        CASE(glGetTexParameteriv(GL_TEXTURE_2D, GL_TEXTURE_WIDTH, out), GL_INVALID_ENUM),
        CASE(glGetTexLevelParameteriv(NONSENSE, -1, GL_TEXTURE_WIDTH, out), GL_INVALID_ENUM),
        CASE(glGetTexLevelParameteriv(GL_TEXTURE_2D, 12, NONSENSE, out), GL_INVALID_VALUE),
        CASE(glGetTexLevelParameterfv(GL_TEXTURE_2D, 11, NONSENSE, out), GL_INVALID_ENUM),
        CASE(glGetMapfv(GL_MAP1_VERTEX_4 + 1, GL_ORDER, out), GL_INVALID_ENUM),
        CASE(glGetMapiv(GL_MAP2_NORMAL, NONSENSE, out), GL_INVALID_ENUM),
        CASE(glGetPixelMapusv(GL_PIXEL_MAP_A_TO_A + 1, out), GL_INVALID_ENUM),
    };
    std::array<double, 16> untouched;
    // No byte of this double is zero, so even a stray zero written by a query shows.
    untouched.fill(1.0 / 3);
    for (const auto& query : cases) {
        auto buffer = untouched;
        query.call({buffer.data()});
        EXPECT_EQ(glGetError(), query.error) << query.text;
        // Between glBegin and glEnd the same call must fail for its place, not its arguments: had
        // the bad name been recorded first, GL_INVALID_ENUM would be the error read. The viewport
        // query, valid elsewhere, must be refused here too.
        glBegin(GL_POINTS);
        query.call({buffer.data()});
        glGetDoublev(GL_VIEWPORT, buffer.data());
        glEnd();
        // Read only after glEnd, because glGetError is itself not allowed between glBegin and
        // glEnd.
        EXPECT_EQ(glGetError(), GLenum(GL_INVALID_OPERATION)) << query.text;
        EXPECT_EQ(buffer, untouched) << query.text;
    }
}

TEST_F(Queries, TextureLevelsAndResidency) {
    const auto level = [](GLenum target, GLenum pname) {
        // Starts at -1, so a refused query cannot pass for an answer of 0.
        GLfloat value = -1;
        glGetTexLevelParameterfv(target, 0, pname, &value);
        return value;
    };
    const auto resident = [] {
        GLint value = -1;
        glGetTexParameteriv(GL_TEXTURE_2D, GL_TEXTURE_RESIDENT, &value);
        return value;
    };
    EXPECT_EQ(level(GL_TEXTURE_2D, GL_TEXTURE_WIDTH), 0);
    // A level without an image has no width, yet reports 1 component.
    EXPECT_EQ(level(GL_TEXTURE_2D, GL_TEXTURE_COMPONENTS), 1);
    EXPECT_EQ(resident(), GL_FALSE);

    const GLubyte texels[6 * 4 * 4] = {};
    glTexImage1D(GL_TEXTURE_1D, 0, GL_LUMINANCE_ALPHA, 6, 1, GL_RGBA, GL_UNSIGNED_BYTE, texels);
    // The width includes the border: 4 texels and one more at either end.
    EXPECT_EQ(level(GL_TEXTURE_1D, GL_TEXTURE_WIDTH), 6);
    EXPECT_EQ(level(GL_TEXTURE_1D, GL_TEXTURE_HEIGHT), 1);
    EXPECT_EQ(level(GL_TEXTURE_1D, GL_TEXTURE_BORDER), 1);
    EXPECT_EQ(level(GL_TEXTURE_1D, GL_TEXTURE_LUMINANCE_SIZE), 8);
    EXPECT_EQ(level(GL_TEXTURE_1D, GL_TEXTURE_RED_SIZE), 0);
    glTexImage2D(GL_PROXY_TEXTURE_2D, 0, GL_RGB8, 6, 4, 1, GL_RGBA, GL_UNSIGNED_BYTE, nullptr);
    EXPECT_EQ(level(GL_PROXY_TEXTURE_2D, GL_TEXTURE_HEIGHT), 4);
    EXPECT_EQ(level(GL_PROXY_TEXTURE_2D, GL_TEXTURE_COMPONENTS), GL_RGB8);

    // A single texel is a complete texture even under the default mipmapping filter, since no
    // smaller levels exist. The rectangle drawn with it must leave it resident.
    glTexImage2D(GL_TEXTURE_2D, 0, GL_RGB, 1, 1, 0, GL_RGBA, GL_UNSIGNED_BYTE, texels);
    glEnable(GL_TEXTURE_2D);
    glRectf(0, 0, 1, 1);
    EXPECT_EQ(resident(), GL_TRUE);
}

TEST_F(Queries, EvaluatorAndPixelMaps) {
    std::array<GLint, 6> integers = {};
    glGetMapiv(GL_MAP1_COLOR_4, GL_COEFF, integers.data());
    // Map coefficients are rounded, not scaled as colors are, even for a color map. The two
    // trailing zeros show that no more than four were written.
    EXPECT_EQ(integers, (std::array{1, 1, 1, 1, 0, 0}));

    const GLfloat points[] = {0.5f, 1.25f, -2.5f, 3, 4, 5};
    // The strides are 3 for u and 1 for v, so the points for the first u are 0.5, 1.25, -2.5 and
    // for the second 3, 4, 5. The query returns them with u running fastest: 0.5, 3, 1.25, 4,
    // -2.5, 5, each then rounded.
    glMap2f(GL_MAP2_INDEX, 1, 2, 3, 2, -1, 7, 1, 3, points);
    glGetMapiv(GL_MAP2_INDEX, GL_COEFF, integers.data());
    EXPECT_EQ(integers, (std::array{1, 3, 1, 4, -3, 5}));  // row by row, u fastest
    std::array<GLdouble, 4> doubles = {};
    glGetMapdv(GL_MAP2_INDEX, GL_ORDER, doubles.data());
    EXPECT_EQ(doubles, (std::array{2.0, 3.0, 0.0, 0.0}));
    glGetMapdv(GL_MAP2_INDEX, GL_DOMAIN, doubles.data());
    EXPECT_EQ(doubles, (std::array{1.0, 2.0, -1.0, 7.0}));

    // Four entries, because these two maps take only sizes that are powers of two.
    const std::array<GLushort, 4> given = {0, 1, 0x8000, 0xFFFF};
    for (const GLenum map : {GL_PIXEL_MAP_S_TO_S, GL_PIXEL_MAP_I_TO_R}) {
        std::array<GLushort, 4> shorts;
        std::array<GLuint, 4> words;
        std::array<GLfloat, 4> floats;
        glPixelMapusv(map, 4, given.data());
        glGetPixelMapusv(map, shorts.data());
        glGetPixelMapuiv(map, words.data());
        glGetPixelMapfv(map, floats.data());
        EXPECT_EQ(shorts, given);
        // S_TO_S holds indices, which keep their value in every type. I_TO_R holds color
        // components, so 0xFFFF stands for 1 and spans the full range of the type asked for.
        EXPECT_EQ(words[3], map == GL_PIXEL_MAP_S_TO_S ? 0xFFFF : UINT_MAX);
        EXPECT_EQ(floats[3], map == GL_PIXEL_MAP_S_TO_S ? 0xFFFF : 1);
    }
}

TEST(IndexModeQueries, TheRasterPositionHasAnIndexAndNoColor) {
    GlBitmap bitmap({.colorBits = 8});
    EXPECT_EQ(Get(GL_CURRENT_RASTER_INDEX), Values{1});
    EXPECT_EQ(Get(GL_INDEX_WRITEMASK), Values{255});
    // Must precede glRasterPos2f, which copies the current index into the raster position.
    glIndexi(42);
    glRasterPos2f(0, 0);
    glFogf(GL_FOG_INDEX, 259.5f);
    EXPECT_EQ(Get(GL_CURRENT_RASTER_INDEX), Values{42});
    EXPECT_EQ(Get(GL_CURRENT_RASTER_COLOR), (Values{1, 1, 1, 1}));
    // The fraction is dropped and the index masked to the 8 bits of the bitmap: 259.5 becomes 259,
    // and 259 - 256 is 3.
    EXPECT_EQ(Get(GL_FOG_INDEX), Values{3});
}

}  // namespace
}  // namespace test
