// The integer forms of colours and depths: 1.0 is the largest integer, -1.0 the smallest, and one
// value gives one integer on every road, whatever precision the processor computes in.
#include <gtest/gtest.h>

#include <algorithm>
#include <array>
#include <bit>
#include <climits>
#include <cmath>
#include <cstdio>
#include <random>
#include <string>
#include <vector>

#include "support/gl_window.h"

namespace test {
namespace {

// GL's mappings, in long double, which holds these 56-bit products exactly. Signed: the integer
// nearest to ((2^32 - 1) v - 1) / 2, halves up; unsigned: nearest to (2^32 - 1) v, ties to even.
GLint SignedOf(float unit) {
    // The two ends agree with the formula below: 1.0 gives floor(2147483647.5), which is INT_MAX,
    // and -1.0 gives floor(-2147483647.5), which is INT_MIN. Values beyond them must return here,
    // because casting an out-of-range number to GLint is undefined.
    if (unit >= 1) return INT_MAX;
    if (unit <= -1) return INT_MIN;
    // Adding the half that "halves up" needs cancels the -1 / 2 of the mapping, so a plain floor
    // of v (2^32 - 1) / 2 is left. For 0.5 that is floor(1073741823.75) = 1073741823, and a tiny
    // negative such as -1e-12 gives -1, not 0.
    return GLint(std::floor((long double)unit * 4294967295.0L / 2));
}

GLuint UnsignedOf(float unit) {
    // The clamp keeps the cast in range, and nearbyint breaks ties to even under the default
    // rounding mode: 0.5 gives 2147483647.5 and so 2147483648.
    return GLuint(std::nearbyint((long double)std::clamp(unit, 0.0f, 1.0f) * 4294967295.0L));
}

// The name is a template argument so that each instantiation is a plain function that fits
// ColorQuery::get. Both forms read the same state, which lets a test derive the expected integer
// from the float beside it.
template <GLenum Name>
void GetState(GLint* integers, GLfloat* floats) {
    glGetIntegerv(Name, integers);
    glGetFloatv(Name, floats);
}

// As GetState, for queries that also take a target. The two getters must be the integer and float
// forms of one query, in that order.
template <auto GetIntegers, auto GetFloats, GLenum Target, GLenum Name>
void GetOfObject(GLint* integers, GLfloat* floats) {
    GetIntegers(Target, Name, integers);
    GetFloats(Target, Name, floats);
}

// One piece of state with its setter and its paired getter. The setter is handed four floats
// whatever `count` is; `count` says how many the getter fills and how many may be compared, such
// as 3 for a normal and 2 for the depth range.
struct ColorQuery {
    const char* name;
    int count;
    void (*set)(const GLfloat*);
    void (*get)(GLint*, GLfloat*);
};

const ColorQuery COLOR_QUERIES[] = {
    {"current colour", 4, [](const GLfloat* c) { glColor4fv(c); }, GetState<GL_CURRENT_COLOR>},
    {"current normal", 3, [](const GLfloat* c) { glNormal3fv(c); }, GetState<GL_CURRENT_NORMAL>},
    {"fog colour", 4, [](const GLfloat* c) { glFogfv(GL_FOG_COLOR, c); }, GetState<GL_FOG_COLOR>},
    {"light-model ambient", 4, [](const GLfloat* c) { glLightModelfv(GL_LIGHT_MODEL_AMBIENT, c); },
     GetState<GL_LIGHT_MODEL_AMBIENT>},
    {"clear colour", 4, [](const GLfloat* c) { glClearColor(c[0], c[1], c[2], c[3]); },
     GetState<GL_COLOR_CLEAR_VALUE>},
    {"accumulation clear value", 4, [](const GLfloat* c) { glClearAccum(c[0], c[1], c[2], c[3]); },
     GetState<GL_ACCUM_CLEAR_VALUE>},
    {"depth range", 2, [](const GLfloat* c) { glDepthRange(c[0], c[1]); },
     GetState<GL_DEPTH_RANGE>},
    {"light specular", 4, [](const GLfloat* c) { glLightfv(GL_LIGHT3, GL_SPECULAR, c); },
     GetOfObject<glGetLightiv, glGetLightfv, GL_LIGHT3, GL_SPECULAR>},
    {"material diffuse", 4, [](const GLfloat* c) { glMaterialfv(GL_BACK, GL_DIFFUSE, c); },
     GetOfObject<glGetMaterialiv, glGetMaterialfv, GL_BACK, GL_DIFFUSE>},
    {"material emission", 4, [](const GLfloat* c) { glMaterialfv(GL_FRONT, GL_EMISSION, c); },
     GetOfObject<glGetMaterialiv, glGetMaterialfv, GL_FRONT, GL_EMISSION>},
    {"texture environment colour", 4,
     [](const GLfloat* c) { glTexEnvfv(GL_TEXTURE_ENV, GL_TEXTURE_ENV_COLOR, c); },
     GetOfObject<glGetTexEnviv, glGetTexEnvfv, GL_TEXTURE_ENV, GL_TEXTURE_ENV_COLOR>},
    {"texture border colour", 4,
     [](const GLfloat* c) { glTexParameterfv(GL_TEXTURE_2D, GL_TEXTURE_BORDER_COLOR, c); },
     GetOfObject<glGetTexParameteriv, glGetTexParameterfv, GL_TEXTURE_2D, GL_TEXTURE_BORDER_COLOR>},
};

// The expected integer comes from the float that GL reports, not from the one that was set,
// because some of this state is clamped when it is stored. The test therefore holds for clamped
// and unclamped state alike.
TEST(ColorQueries, SaturateAndSpanTheIntegers) {
    GlWindow window;
    // Values past both ends, both zeros, the largest float below 1 and tiny values of either sign.
    // The signs matter: where negatives are kept, -1e-12 must read as -1 while 1e-12 reads as 0.
    const std::array<GLfloat, 4> colors[] = {{2, 1.5f, 4, 1},
                                             {-1, -2.5f, 0.5f, 0.25f},
                                             {0, -0.0f, 1e-12f, 0.99999994f},
                                             {-1e-12f, 0.3f, 0.7f, 0.1f}};
    for (const ColorQuery& query : COLOR_QUERIES) {
        for (const auto& color : colors) {
            query.set(color.data());
            GLfloat floats[4];
            GLint integers[4];
            query.get(integers, floats);
            for (int i = 0; i < query.count; i++)
                EXPECT_EQ(integers[i], SignedOf(floats[i]))
                    << query.name << " of " << color[i] << ", read as " << floats[i];
        }
    }
    // GL keeps an error until it is read, so this one check covers every set and get in the loops
    // above.
    EXPECT_EQ(glGetError(), GLenum(GL_NO_ERROR));

    // The values that the float forms give for these are plain, so the integers can be stated.
    std::array<GLint, 4> got;
    glColor4f(2, 1.5f, 4, 1);
    glGetIntegerv(GL_CURRENT_COLOR, got.data());
    EXPECT_EQ(got, (std::array{INT_MAX, INT_MAX, INT_MAX, INT_MAX}));
    // Both -1 and -3 must end at INT_MIN, 0.5 at floor(1073741823.75), which equals INT_MAX / 2,
    // and 0 at exactly 0.
    glColor4f(-1, -3, 0.5f, 0);
    glGetIntegerv(GL_CURRENT_COLOR, got.data());
    EXPECT_EQ(got, (std::array{INT_MIN, INT_MIN, INT_MAX / 2, 0}));
    const GLfloat white[] = {1, 1, 1, 1};
    glFogfv(GL_FOG_COLOR, white);
    glGetIntegerv(GL_FOG_COLOR, got.data());
    EXPECT_EQ(got, (std::array{INT_MAX, INT_MAX, INT_MAX, INT_MAX}));
}

// The float nearest to numerator / (2^32 - 1). Long double holds the quotient to 64 bits, and no
// such quotient lies within 2^-56 of the middle of two floats (its binary fraction repeats its 32
// bits), so one more rounding to a float is the nearest; the two neighbours are checked as well.
float NearestUnit(int64_t numerator) {
    const long double exact = numerator / 4294967295.0L;
    const float nearest = float(exact);
    // The comparison is strict, so a tie with a neighbour fails as well. A failure is recorded
    // with the numerator, but the value is still returned and the calling test goes on. The
    // directions -2 and 2 lie outside the range of the quotients, so nextafter steps away from
    // `nearest` even at -1 and 1.
    for (const float neighbour : {std::nextafter(nearest, -2.0f), std::nextafter(nearest, 2.0f)}) {
        EXPECT_LT(std::fabs(nearest - exact), std::fabs(neighbour - exact)) << numerator;
    }
    return nearest;
}

// Comparing bit patterns is stricter than comparing floats, since it tells -0.0 from 0.0, and the
// hexadecimal text shows an error of one unit in the last place that decimal output could hide.
std::string Bits(float value) {
    char text[16];
    std::snprintf(text, sizeof text, "0x%08X", std::bit_cast<uint32_t>(value));
    return text;
}

// An integer setter paired with the float getter of the same state. `clamped` marks state whose
// expected value is limited to [0, 1] after the conversion; the others must keep negative values.
// `count` is how many components are compared, and the getter must not write more than four
// floats.
struct IntegerColorParameter {
    const char* name;
    int count;
    bool clamped;
    void (*set)(const GLint*);
    void (*get)(GLfloat*);
};

const IntegerColorParameter INTEGER_COLOR_PARAMETERS[] = {
    {"glColor4iv", 4, false, [](const GLint* c) { glColor4iv(c); },
     [](GLfloat* c) { glGetFloatv(GL_CURRENT_COLOR, c); }},
    {"glLightiv ambient", 4, false, [](const GLint* c) { glLightiv(GL_LIGHT2, GL_AMBIENT, c); },
     [](GLfloat* c) { glGetLightfv(GL_LIGHT2, GL_AMBIENT, c); }},
    {"glLightiv diffuse", 4, false, [](const GLint* c) { glLightiv(GL_LIGHT2, GL_DIFFUSE, c); },
     [](GLfloat* c) { glGetLightfv(GL_LIGHT2, GL_DIFFUSE, c); }},
    {"glLightiv specular", 4, false, [](const GLint* c) { glLightiv(GL_LIGHT2, GL_SPECULAR, c); },
     [](GLfloat* c) { glGetLightfv(GL_LIGHT2, GL_SPECULAR, c); }},
    {"glMaterialiv ambient", 4, false,
     [](const GLint* c) { glMaterialiv(GL_FRONT, GL_AMBIENT, c); },
     [](GLfloat* c) { glGetMaterialfv(GL_FRONT, GL_AMBIENT, c); }},
    {"glMaterialiv emission", 4, false,
     [](const GLint* c) { glMaterialiv(GL_BACK, GL_EMISSION, c); },
     [](GLfloat* c) { glGetMaterialfv(GL_BACK, GL_EMISSION, c); }},
    {"glLightModeliv", 4, false, [](const GLint* c) { glLightModeliv(GL_LIGHT_MODEL_AMBIENT, c); },
     [](GLfloat* c) { glGetFloatv(GL_LIGHT_MODEL_AMBIENT, c); }},
    {"glFogiv", 4, true, [](const GLint* c) { glFogiv(GL_FOG_COLOR, c); },
     [](GLfloat* c) { glGetFloatv(GL_FOG_COLOR, c); }},
    {"glTexEnviv", 4, true,
     [](const GLint* c) { glTexEnviv(GL_TEXTURE_ENV, GL_TEXTURE_ENV_COLOR, c); },
     [](GLfloat* c) { glGetTexEnvfv(GL_TEXTURE_ENV, GL_TEXTURE_ENV_COLOR, c); }},
    {"glTexParameteriv border", 4, true,
     [](const GLint* c) { glTexParameteriv(GL_TEXTURE_2D, GL_TEXTURE_BORDER_COLOR, c); },
     [](GLfloat* c) { glGetTexParameterfv(GL_TEXTURE_2D, GL_TEXTURE_BORDER_COLOR, c); }},
    {"glTexParameteriv priority", 1, true,
     [](const GLint* c) { glTexParameteriv(GL_TEXTURE_2D, GL_TEXTURE_PRIORITY, c); },
     [](GLfloat* c) { glGetTexParameterfv(GL_TEXTURE_2D, GL_TEXTURE_PRIORITY, c); }},
};

// Integers whose (2c + 1) / (2^32 - 1) lies just beside the middle of two floats, where rounding
// to a double first lands on the middle, the ends and small ones; then a random sweep.
std::vector<std::array<GLint, 4>> IntegerColors() {
    // 2147483583 shows what makes a value hard: 2c + 1 is 128 below 2^32 - 1, so the quotient lies
    // about 2^-57 below 1 - 2^-25, the middle between 1 and the float before it. A double there
    // has a spacing of 2^-53, so it lands on the middle, and rounding that to a float goes up to
    // 1.
    std::vector<GLint> hard = {0,           -1,         1,          -2,          1000,
                               INT_MAX,     INT_MIN,    2147483583, -2147483584, 2147483327,
                               -2147483328, 2147483455, 1 << 30,    -(1 << 30),  123456789,
                               7,           -7,         64,         -65};
    // The fixed seed makes the sequence the same on each run, so a reported failure can be
    // repeated.
    std::mt19937 random(3);
    // Beside the middles near 1, 1/2 and 1/4: (2c + 1) = 2^32 - 1 - 2^(8 + e) x odd.
    for (int n = 0; n < 64; n++) {
        const uint32_t odd = 2 * (random() % 1000) + 1;
        // Just below 1, neighbouring floats are 2^-24 apart, which is 256 in the numerator, so an
        // odd multiple of 128 (shift 7) falls next to a middle.
        for (const int shift : {7, 8, 9}) {
            // An odd number less an even one is odd, so both divisions by 2 below are exact. The
            // pair gives 2c + 1 = numerator and 2c + 1 = -numerator: odd = 1 with shift 7 gives
            // 4294967167, hence 2147483583 and -2147483584.
            const int64_t numerator = 4294967295LL - (int64_t(odd) << shift);
            hard.push_back(GLint((numerator - 1) / 2));
            hard.push_back(GLint(-(numerator + 1) / 2));
        }
    }
    for (int n = 0; n < 4000; n++) hard.push_back(GLint(random()));
    std::vector<std::array<GLint, 4>> colors;
    // Groups the values in fours, as the setters take them. Up to three left over at the end are
    // dropped; they come from the random tail, so no hand-picked value is lost.
    for (size_t i = 0; i + 4 <= hard.size(); i += 4)
        colors.push_back({hard[i], hard[i + 1], hard[i + 2], hard[i + 3]});
    return colors;
}

TEST(IntegerColorParameters, GiveTheFloatNearestTheExactValue) {
    GlWindow window;
    // The cases that the double rounding got wrong, by hand.
    EXPECT_EQ(Bits(NearestUnit(2 * 2147483583LL + 1)), "0x3F7FFFFF");
    // Here 2c + 1 is 640 below 2^32 - 1, which is just over 2.5 float steps below 1. The nearest
    // float is therefore three steps down, 0x3F7FFFFD; a tie broken to even would have given
    // 0x3F7FFFFE.
    EXPECT_EQ(Bits(NearestUnit(2 * 2147483327LL + 1)), "0x3F7FFFFD");
    // This is c = 1: 3 / (2^32 - 1) is very nearly 1.5 x 2^-31, which has the biased exponent 96
    // and only the top mantissa bit set.
    EXPECT_EQ(Bits(NearestUnit(3)), "0x30400000");

    const std::vector<std::array<GLint, 4>> colors = IntegerColors();
    for (const IntegerColorParameter& parameter : INTEGER_COLOR_PARAMETERS) {
        // Each parameter is set directly and then through a display list, since a list stores the
        // arguments and converts or replays them on a path of its own. Both must give the same
        // bits.
        for (const bool inList : {false, true}) {
            int off = 0;
            std::string first;
            for (const auto& color : colors) {
                // GL_COMPILE only records, so the state does not change until glCallList runs
                // after glEndList. Using list 1 again replaces its former contents, so one
                // glDeleteLists at the end is enough.
                if (inList) glNewList(1, GL_COMPILE);
                parameter.set(color.data());
                if (inList) {
                    glEndList();
                    glCallList(1);
                }
                GLfloat got[4];
                parameter.get(got);
                for (int i = 0; i < parameter.count; i++) {
                    // The widening to 64 bits must come before the doubling: 2 x 2147483647 + 1
                    // does not fit in an int. The results span -(2^32 - 1) to 2^32 - 1, that is
                    // exactly -1 to 1.
                    float unit = NearestUnit(2 * int64_t(color[i]) + 1);
                    if (parameter.clamped) unit = std::clamp(unit, 0.0f, 1.0f);
                    // The increment runs only when the bits differ, because && stops early, and
                    // `!off++` is true only for the first mismatch. One message with a count thus
                    // replaces thousands of failures.
                    if (Bits(got[i]) != Bits(unit) && !off++)
                        first = std::to_string(color[i]) + " gave " + Bits(got[i]) + " for " +
                                Bits(unit);
                }
            }
            EXPECT_EQ(off, 0) << parameter.name << (inList ? " in a list" : "") << " of "
                              << colors.size() * parameter.count << ": " << first;
        }
    }
    glDeleteLists(1, 1);
    EXPECT_EQ(glGetError(), GLenum(GL_NO_ERROR));
}

// glColor4uiv: c / (2^32 - 1).
TEST(IntegerColorParameters, UnsignedGiveTheFloatNearestTheExactValue) {
    GlWindow window;
    std::mt19937 random(4);
    int off = 0;
    std::string first;
    for (int n = 0; n < 3000; n++) {
        // Four kinds of component: anywhere in the range, within 4095 of the top, small numbers
        // counting up from 0, and words whose low 16 bits are zero.
        const GLuint c[4] = {GLuint(random()), UINT_MAX - GLuint(random() % 4096), GLuint(n),
                             GLuint(random() % 65536) << 16};
        glColor4uiv(c);
        GLfloat got[4];
        glGetFloatv(GL_CURRENT_COLOR, got);
        for (int i = 0; i < 4; i++) {
            // The unsigned value converts to int64_t without loss, so components above INT_MAX
            // stay positive. No doubling or added 1 is needed, as the unsigned mapping is a plain
            // quotient.
            const float unit = NearestUnit(c[i]);
            if (Bits(got[i]) != Bits(unit) && !off++)
                first = std::to_string(c[i]) + " gave " + Bits(got[i]) + " for " + Bits(unit);
        }
    }
    EXPECT_EQ(off, 0) << first;
}

// Unsigned-int components `apart` below and above the middle between two colour levels.
struct LevelCase {
    GLuint component;
    GLubyte level;
};

// `apart` is measured in colour levels, not in components. One level is 4294967295 / 255 =
// 16843009, so the middle above level 2 is 42107522.5; with 1e-4 the pair is 42105838, which must
// give 2, and 42109206, which must give 3. The two ends are added as exact cases.
std::vector<LevelCase> LevelCases(long double apart) {
    std::vector<LevelCase> cases = {{0, 0}, {UINT_MAX, 255}};
    for (int level = 2; level < 254; level += 4) {
        const long double middle = (level + 0.5L) / 255 * 4294967295.0L;
        const long double components = apart / 255 * 4294967295.0L;
        cases.push_back({GLuint(middle - components), GLubyte(level)});
        cases.push_back({GLuint(middle + components), GLubyte(level + 1)});
    }
    return cases;
}

// Repeats each component for red, green and blue, so that case i starts at index 3i and draws a
// grey.
std::vector<GLuint> Components(const std::vector<LevelCase>& cases) {
    std::vector<GLuint> components;
    for (const LevelCase& c : cases) components.insert(components.end(), 3, c.component);
    return components;
}

TEST(UnsignedIntColors, GiveOneLevelOnEveryRoad) {
    // A pixel store counts a value within 2^-13 below an integer as that integer, so its cases
    // lie a little farther from the middle.
    const std::vector<LevelCase> vertexCases = LevelCases(1e-4L), pixelCases = LevelCases(2e-4L);
    const std::vector<GLuint> vertexComponents = Components(vertexCases);
    const std::vector<GLuint> pixelComponents = Components(pixelCases);
    // The number of cases does not depend on `apart`, so this count serves both lists. It is also
    // the window's width: each case has a column and each road a row.
    const int count = int(vertexCases.size());
    GlWindow window({.width = count, .height = 3});
    PixelOrtho(window);

    glBegin(GL_POINTS);
    for (int i = 0; i < count; i++) {
        glColor3uiv(&vertexComponents[3 * i]);
        glVertex2f(i + 0.5f, 0.5f);
    }
    glEnd();
    std::vector<GLfloat> positions;
    // The array pointers set below refer to this client memory and GL reads it during
    // glDrawArrays, so both vectors must stay alive and unchanged until that call.
    for (int i = 0; i < count; i++) positions.insert(positions.end(), {i + 0.5f, 1.5f});
    glColorPointer(3, GL_UNSIGNED_INT, 0, vertexComponents.data());
    glVertexPointer(2, GL_FLOAT, 0, positions.data());
    glEnableClientState(GL_COLOR_ARRAY);
    glEnableClientState(GL_VERTEX_ARRAY);
    glDrawArrays(GL_POINTS, 0, count);
    glDisableClientState(GL_COLOR_ARRAY);
    glDisableClientState(GL_VERTEX_ARRAY);
    glRasterPos2i(0, 2);
    glDrawPixels(count, 1, GL_RGB, GL_UNSIGNED_INT, pixelComponents.data());

    const Image image = window.Read();
    const char* roads[] = {"glColor3uiv", "colour array", "glDrawPixels"};
    for (int road = 0; road < 3; road++) {
        for (int i = 0; i < count; i++) {
            // Rows 0 and 1 were drawn from the vertex cases and row 2 from the pixel cases, so the
            // expected level must come from the matching list.
            const LevelCase& c = road < 2 ? vertexCases[i] : pixelCases[i];
            EXPECT_EQ(image.At(i, road), (Rgba{c.level, c.level, c.level}))
                << roads[road] << " of " << c.component;
        }
    }
}

TEST(PixelPacking, IntegersFollowTheFloatsThatAreRead) {
    constexpr int WIDTH = 64, HEIGHT = 4;
    GlWindow window({.width = WIDTH, .height = HEIGHT});
    Image bytes(WIDTH, HEIGHT);
    for (int i = 0; i < WIDTH * HEIGHT; i++)
        bytes.Data()[i] = {GLubyte(i), GLubyte(255 - i), GLubyte(i * 7), 255};
    // A white first pixel gives component 0 the value 1.0, so the largest integers can be stated
    // below without working from the floats.
    bytes.Data()[0] = WHITE;
    PixelOrtho(window);
    glRasterPos2i(0, 0);
    glDrawPixels(WIDTH, HEIGHT, GL_RGBA, GL_UNSIGNED_BYTE, bytes.Data());

    constexpr int COUNT = WIDTH * HEIGHT * 4;
    std::vector<GLfloat> floats(COUNT);
    std::vector<GLuint> unsignedInts(COUNT);
    std::vector<GLint> ints(COUNT);
    glReadPixels(0, 0, WIDTH, HEIGHT, GL_RGBA, GL_FLOAT, floats.data());
    glReadPixels(0, 0, WIDTH, HEIGHT, GL_RGBA, GL_UNSIGNED_INT, unsignedInts.data());
    glReadPixels(0, 0, WIDTH, HEIGHT, GL_RGBA, GL_INT, ints.data());
    // The integers are compared with the floats read from the same pixels rather than with the
    // bytes drawn, so the window's own colour precision does not matter.
    for (int i = 0; i < COUNT; i++) {
        EXPECT_EQ(unsignedInts[i], UnsignedOf(floats[i])) << "component " << i;
        EXPECT_EQ(ints[i], SignedOf(floats[i])) << "component " << i;
    }
    EXPECT_EQ(unsignedInts[0], UINT_MAX);
    EXPECT_EQ(ints[0], INT_MAX);

    // A transfer that leaves white as it is leaves its integers alone too.
    glPixelTransferf(GL_RED_SCALE, 2);
    // Doubling red takes 1.0 to 2.0, which is clamped back to 1.0 before packing. The integers
    // must still be the largest, with no overflow or loss on the transfer path. The scale is put
    // back before the checks.
    glReadPixels(0, 0, 1, 1, GL_RGBA, GL_UNSIGNED_INT, unsignedInts.data());
    glReadPixels(0, 0, 1, 1, GL_RGBA, GL_INT, ints.data());
    glPixelTransferf(GL_RED_SCALE, 1);
    EXPECT_EQ(unsignedInts[0], UINT_MAX);
    EXPECT_EQ(ints[0], INT_MAX);
}

// A packed field that rounds takes the integer nearest to the exact product of its component and
// its maximum, as an unsigned byte does; the component is what GL_FLOAT reads. Each is the bias
// alone, over a black pixel: floats beside the middle of two levels of 8 and of 4 bits, whose
// float products with the maximum can land on the middle itself.
TEST(PixelPacking, RoundingFieldsTakeTheNearestLevelOfWhatIsRead) {
    GlWindow window({.width = 1, .height = 1});
    ClearTo(BLACK);
    std::vector<float> values;
    for (const int levels : {255, 15}) {
        for (int k = 0; k < levels; k++) {
            const float middle = float((k + 0.5) / levels);
            // Adding to the bit pattern of a positive float steps to its neighbours, so each
            // middle gives seven adjacent floats. For k = 127 of 255 levels the middle is 0.5
            // itself, where the product 127.5 is a true tie.
            for (int step = -3; step <= 3; step++)
                values.push_back(std::bit_cast<float>(std::bit_cast<uint32_t>(middle) + step));
        }
    }
    // A float has 24 significant bits and the maximum at most 8, so a double holds the product
    // exactly and nearbyint is the only rounding. A true tie goes to even: 127.5 gives 128.
    const auto nearest = [](float c, int bits) {
        return uint32_t(std::nearbyint(double(c) * ((1 << bits) - 1)));
    };
    constexpr GLenum BIASES[] = {GL_RED_BIAS, GL_GREEN_BIAS, GL_BLUE_BIAS};
    int wrong[3] = {};
    for (const float value : values) {
        for (const GLenum bias : BIASES) glPixelTransferf(bias, value);
        GLfloat components[3];
        GLubyte bytes[3];
        GLuint word;
        GLushort halfWord;
        // All four reads run under the same bias, so the floats are the very components that the
        // packed forms have to round.
        glReadPixels(0, 0, 1, 1, GL_RGB, GL_FLOAT, components);
        glReadPixels(0, 0, 1, 1, GL_RGB, GL_UNSIGNED_BYTE, bytes);
        glReadPixels(0, 0, 1, 1, GL_RGBA, GL_UNSIGNED_INT_8_8_8_8_EXT, &word);
        glReadPixels(0, 0, 1, 1, GL_RGBA, GL_UNSIGNED_SHORT_4_4_4_4_EXT, &halfWord);
        for (int i = 0; i < 3; i++) {
            const float c = components[i];
            wrong[0] += bytes[i] != nearest(c, 8);
            // Red sits in the highest field, so the shifts are 24, 16 and 8 here and 12, 8 and 4
            // below. The lowest field is alpha, which gets no bias and is not compared.
            wrong[1] += (word >> (24 - 8 * i) & 0xFF) != nearest(c, 8);
            wrong[2] += (halfWord >> (12 - 4 * i) & 0xF) != nearest(c, 4);
        }
    }
    for (const GLenum bias : BIASES) glPixelTransferf(bias, 0);
    EXPECT_EQ(wrong[0], 0) << "unsigned bytes, of " << 3 * values.size();
    EXPECT_EQ(wrong[1], 0) << "8_8_8_8";
    EXPECT_EQ(wrong[2], 0) << "4_4_4_4";
}

TEST(DepthReads, GiveOneIntegerWithOrWithoutATransfer) {
    for (const int bits : {16, 24}) {
        GlWindow window({.width = 8, .height = 2, .depthBits = bits});
        for (const GLclampd depth : {0.0, 0.25, 1 / 3.0, 0.5, 0.8, 1.0}) {
            glClearDepth(depth);
            glClear(GL_DEPTH_BUFFER_BIT);
            GLfloat unit;
            GLuint plain, transferred, biased;
            glReadPixels(2, 1, 1, 1, GL_DEPTH_COMPONENT, GL_FLOAT, &unit);
            glReadPixels(2, 1, 1, 1, GL_DEPTH_COMPONENT, GL_UNSIGNED_INT, &plain);
            // A bias that is not zero makes this read go through a transfer, yet it is far too
            // small to move a level, so the result must equal the plain read.
            glPixelTransferf(GL_DEPTH_BIAS, 1e-30f);  // too little to change any depth
            glReadPixels(2, 1, 1, 1, GL_DEPTH_COMPONENT, GL_UNSIGNED_INT, &transferred);
            // With a bias of 1 any depth reaches or passes 1.0, so the clamped result must be the
            // largest integer. The bias has to return to 0 before the next depth, whose first two
            // reads expect none.
            glPixelTransferf(GL_DEPTH_BIAS, 1);
            glReadPixels(2, 1, 1, 1, GL_DEPTH_COMPONENT, GL_UNSIGNED_INT, &biased);
            glPixelTransferf(GL_DEPTH_BIAS, 0);
            // The float is the nearest to the stored level, which gives the integer exactly.
            const long double levels = std::ldexp(1.0L, bits) - 1;
            // Multiplying by the number of levels and rounding recovers the stored level from the
            // float. With 16 bits, level 16384 must read as 16384 x 65537 = 1073758208, since
            // 4294967295 / 65535 is 65537.
            const long double level = std::nearbyint(unit * levels);
            EXPECT_EQ(plain, GLuint(std::nearbyint(level * 4294967295.0L / levels)))
                << bits << " bits, depth " << depth;
            EXPECT_EQ(transferred, plain) << bits << " bits, depth " << depth;
            EXPECT_EQ(biased, UINT_MAX) << bits << " bits, depth " << depth;
            // An implication: only a depth of 1 demands the largest integer; smaller depths pass.
            EXPECT_TRUE(depth < 1 || plain == UINT_MAX) << bits << " bits: " << plain;
        }
    }
}

// Integer depths against a buffer of 2^bits - 1 levels, by GL's rules worked out in long double,
// which holds every product here exactly: a value v of a type with `max` levels stands for v / max
// (a signed one for v / (2^(n - 1) - 1), nothing below 0), and each conversion takes the nearest.
constexpr long double WORD_MAX = 4294967295.0L;

// Source values for one glDrawPixels type. Long double holds the signed, unsigned and float values
// alike without loss, and AsType turns them into the real type just before the draw.
struct DepthDraw {
    GLenum type;
    long double max;  // the value that stands for 1.0
    std::vector<long double> values;
};

template <class T>
std::vector<T> AsType(const std::vector<long double>& values) {
    return std::vector<T>(values.begin(), values.end());
}

TEST(DepthPixels, ConvertOnceToTheNearestOnEveryRoad) {
    for (const int bits : {16, 24}) {
        const long double levels = std::ldexp(1.0L, bits) - 1;
        // Words just below and above the middle between two levels, and the ends.
        std::vector<long double> words = {0, 1, 0x00010000, 0x80000000, 0xFFFF0000, 0xFFFFFFFF};
        for (const long double level : {0.0L, 1.0L, 255.0L, levels / 2 - 0.5L, levels - 1}) {
            // The last word not above the middle between `level` and the next one; the word after
            // it lies above. With 16 bits and level 0 the middle is 32768.5, so 32768 must store 0
            // and 32769 must store 1.
            const long double middle = std::floor((2 * level + 1) * WORD_MAX / (2 * levels));
            words.insert(words.end(), {middle, middle + 1});
        }
        const DepthDraw draws[] = {
            {GL_UNSIGNED_INT, WORD_MAX, words},
            {GL_UNSIGNED_SHORT, 65535, {0, 1, 127, 128, 0x7FFF, 0x8000, 0xFFFE, 0xFFFF}},
            {GL_UNSIGNED_BYTE, 255, {0, 1, 127, 128, 254, 255}},
            {GL_INT, 2147483647, {-2147483648.0L, -1, 0, 1, 0x40000000, 2147483647}},
            {GL_SHORT, 32767, {-32768, -1, 0, 1, 16384, 32767}},
            {GL_BYTE, 127, {-128, -1, 0, 1, 64, 127}},
            {GL_FLOAT, 1, {-1, 0, 0x1p-24L, 0.25L, 0.5L, 0.75L, 1 - 0x1p-24L, 1, 2}},
        };
        // The word list is the longest of the draws, so its length makes every row fit.
        const int width = int(words.size());
        GlWindow window({.width = width, .height = 2, .depthBits = bits});
        PixelOrtho(window);
        // GL writes depth only while the depth test is enabled, and GL_ALWAYS lets each drawn or
        // copied value replace what is there.
        glEnable(GL_DEPTH_TEST);
        glDepthFunc(GL_ALWAYS);

        for (const DepthDraw& draw : draws) {
            for (const bool transfer : {false, true}) {
                const auto at = [&](int i) {
                    return std::to_string(bits) + " bits, type " + std::to_string(draw.type) +
                           (transfer ? " with a transfer" : "") + ", drawn " +
                           std::to_string(double(draw.values[i]));
                };
                // Neither the bias nor the copy may change a depth, but for the float of 0.
                const float bias = transfer ? 1e-30f : 0;
                glPixelTransferf(GL_DEPTH_BIAS, bias);
                const int count = int(draw.values.size());
                std::vector<GLuint> uints(count), ints(count);
                std::vector<GLushort> ushorts(count);
                std::vector<GLfloat> floats(count);
                glRasterPos2i(0, 0);
                // The vector's element type has to match draw.type, because GL reads the bytes by
                // that type; exactly one of the lines below applies to each draw.
                const auto drawAs = [&](auto values) {
                    glDrawPixels(count, 1, GL_DEPTH_COMPONENT, draw.type, values.data());
                };
                if (draw.type == GL_UNSIGNED_INT) drawAs(AsType<GLuint>(draw.values));
                if (draw.type == GL_UNSIGNED_SHORT) drawAs(AsType<GLushort>(draw.values));
                if (draw.type == GL_UNSIGNED_BYTE) drawAs(AsType<GLubyte>(draw.values));
                if (draw.type == GL_INT) drawAs(AsType<GLint>(draw.values));
                if (draw.type == GL_SHORT) drawAs(AsType<GLshort>(draw.values));
                if (draw.type == GL_BYTE) drawAs(AsType<GLbyte>(draw.values));
                if (draw.type == GL_FLOAT) drawAs(AsType<GLfloat>(draw.values));
                glRasterPos2i(0, 1);
                // Copies row 0 to row 1, so row 1 shows whether a trip from the buffer and back
                // keeps each level. The same expectations are used for both rows.
                glCopyPixels(0, 0, count, 1, GL_DEPTH);
                for (const int row : {0, 1}) {
                    glReadPixels(0, row, count, 1, GL_DEPTH_COMPONENT, GL_UNSIGNED_INT,
                                 uints.data());
                    glReadPixels(0, row, count, 1, GL_DEPTH_COMPONENT, GL_INT, ints.data());
                    glReadPixels(0, row, count, 1, GL_DEPTH_COMPONENT, GL_UNSIGNED_SHORT,
                                 ushorts.data());
                    glReadPixels(0, row, count, 1, GL_DEPTH_COMPONENT, GL_FLOAT, floats.data());
                    for (int i = 0; i < count; i++) {
                        // Negative values become 0 and floats above 1 become 1 before the single
                        // rounding to a level. The signed byte 64 in a 16-bit buffer is 64 / 127 x
                        // 65535 = 33025.51, so level 33026 is stored, and every later expectation
                        // starts from that level.
                        const long double unit =
                            std::clamp(std::max(draw.values[i], 0.0L) / draw.max, 0.0L, 1.0L);
                        const long double stored = std::nearbyint(unit * levels);
                        EXPECT_EQ(uints[i], GLuint(std::nearbyint(stored * WORD_MAX / levels)))
                            << at(i) << ", row " << row;
                        // SignedOf's floor done in whole numbers on the exact stored / levels. The
                        // product stays below 2^56, so it fits. Level 33026 of 65535 gives
                        // 1082212481, and the top level gives 4294967295 / 2 = 2147483647.
                        const uint64_t whole = uint64_t(stored) * 4294967295u;
                        EXPECT_EQ(ints[i], GLint(whole / (2 * uint64_t(levels))))
                            << at(i) << ", row " << row;
                        EXPECT_EQ(ushorts[i], GLushort(std::nearbyint(stored * 65535 / levels)))
                            << at(i) << ", row " << row;
                        // The bias shows only at level 0, where the sum is the bias itself; at any
                        // other level it is lost in rounding.
                        EXPECT_EQ(floats[i], float(stored / levels + bias))
                            << at(i) << ", row " << row;
                    }
                }
            }
        }
        glPixelTransferf(GL_DEPTH_BIAS, 0);
    }
}

TEST(SelectionHits, GiveTheDepthsThatFeedbackGives) {
    GlWindow window;
    PixelOrtho(window);
    glInitNames();
    for (const GLfloat z : {1.0f, 0.3f, 0.0f, -0.6f, -1.0f}) {
        // A GL_3D point in feedback takes four floats: the token, then x, y and z. That is why
        // glRenderMode must return 4 and why the window depth is at index 3.
        GLfloat feedback[4];
        glFeedbackBuffer(4, GL_3D, feedback);
        glRenderMode(GL_FEEDBACK);
        glBegin(GL_POINTS);
        glVertex3f(5, 5, z);
        glEnd();
        ASSERT_EQ(glRenderMode(GL_RENDER), 4);

        // Room for one hit record: the number of names, the smallest depth, the largest depth and
        // the one name. The buffer has to be set before selection mode is entered.
        GLuint hit[4];
        glSelectBuffer(4, hit);
        glRenderMode(GL_SELECT);
        glPushName(7);
        glBegin(GL_POINTS);
        glVertex3f(5, 5, z);
        glEnd();
        glPopName();
        ASSERT_EQ(glRenderMode(GL_RENDER), 1);
        EXPECT_EQ(hit[1], UnsignedOf(feedback[3])) << "eye z " << z;
        // A single point has one depth, so the smallest and largest must agree.
        EXPECT_EQ(hit[2], hit[1]) << "eye z " << z;
        // Eye z = -1 is at the far end of the depth range, window depth 1, so its hit must give
        // the largest integer; the other z values pass here.
        EXPECT_TRUE(z > -1 || hit[1] == UINT_MAX) << hit[1];
    }
}

}  // namespace
}  // namespace test
