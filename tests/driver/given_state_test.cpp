// A query gives back what was set: colours bit for bit as given (or as GL clamps them), integers of
// other state as the nearest integer, 2D maps in the order that glMap2 takes back, and a program
// that saves state with glGet and restores it with the matching command changes nothing.
#include <gtest/gtest.h>

#include <algorithm>
#include <array>
#include <bit>
#include <climits>
#include <cmath>
#include <cstdint>
#include <random>
#include <vector>

#include "support/float_mode.h"
#include "support/gl_window.h"

namespace test {
namespace {

using Color4 = std::array<GLfloat, 4>;

// GL's integer form of a colour: the integer nearest to ((2^32 - 1) v - 1) / 2, halves up, which
// long double holds exactly enough.
GLint IntegerOfColor(float unit) {
    // At 1 the formula below gives 2147483647.5, whose floor is INT_MAX, and at -1 it gives
    // INT_MIN. Beyond these ends the result would not fit a GLint and the cast would be undefined,
    // so both ends saturate.
    if (unit >= 1) return INT_MAX;
    if (unit <= -1) return INT_MIN;
    // Rounding halves up adds 1/2 before the floor, which cancels the -1/2 in GL's formula and
    // leaves floor((2^32 - 1) v / 2). For 0.5 that is 1073741823.75, so 1073741823.
    return GLint(std::floor((long double)unit * 4294967295.0L / 2));
}

// One colour of GL's state with the command that sets it and the queries that read it. The tests
// run the same checks over a table of these.
struct ColorParameter {
    const char* name;
    bool clamped;  // to [0, 1], as GL keeps it
    void (*set)(const GLfloat*);
    void (*getFloats)(GLfloat*);
    void (*getIntegers)(GLint*);
    void (*getDoubles)(GLdouble*);  // null where there is no double form
};

// The raster colour has no setter of its own: glRasterPos2f copies the current colour into it, so
// glColor4fv has to come first. The current colour changes along with it.
void SetRasterColor(const GLfloat* c) {
    glColor4fv(c);
    glRasterPos2f(0, 0);
}

// Expands to the last three fields of a ColorParameter, in their order. The lambdas capture
// nothing, so they convert to plain function pointers.
#define STATE_QUERIES(Name)                                                             \
    [](GLfloat* c) { glGetFloatv(Name, c); }, [](GLint* c) { glGetIntegerv(Name, c); }, \
        [](GLdouble* c) { glGetDoublev(Name, c); }
// GL has no double query for lights, hence the null. The light has to be the one that the row's
// setter writes.
#define LIGHT_QUERIES(Name)                               \
    [](GLfloat* c) { glGetLightfv(GL_LIGHT1, Name, c); }, \
        [](GLint* c) { glGetLightiv(GL_LIGHT1, Name, c); }, nullptr
// The face has to match the row's setter, and can only be GL_FRONT or GL_BACK, since a material
// query refuses GL_FRONT_AND_BACK.
#define MATERIAL_QUERIES(Face, Name)                    \
    [](GLfloat* c) { glGetMaterialfv(Face, Name, c); }, \
        [](GLint* c) { glGetMaterialiv(Face, Name, c); }, nullptr

// The flag must follow GL's own rule for each colour: a row with the wrong one fails on the
// generated values outside [0, 1], which are then expected clamped where GL keeps them, or the
// reverse.
const ColorParameter COLOR_PARAMETERS[] = {
    {"light ambient", false, [](const GLfloat* c) { glLightfv(GL_LIGHT1, GL_AMBIENT, c); },
     LIGHT_QUERIES(GL_AMBIENT)},
    {"light diffuse", false, [](const GLfloat* c) { glLightfv(GL_LIGHT1, GL_DIFFUSE, c); },
     LIGHT_QUERIES(GL_DIFFUSE)},
    {"light specular", false, [](const GLfloat* c) { glLightfv(GL_LIGHT1, GL_SPECULAR, c); },
     LIGHT_QUERIES(GL_SPECULAR)},
    {"material emission", false, [](const GLfloat* c) { glMaterialfv(GL_FRONT, GL_EMISSION, c); },
     MATERIAL_QUERIES(GL_FRONT, GL_EMISSION)},
    {"material ambient", false, [](const GLfloat* c) { glMaterialfv(GL_BACK, GL_AMBIENT, c); },
     MATERIAL_QUERIES(GL_BACK, GL_AMBIENT)},
    {"light-model ambient", false,
     [](const GLfloat* c) { glLightModelfv(GL_LIGHT_MODEL_AMBIENT, c); },
     STATE_QUERIES(GL_LIGHT_MODEL_AMBIENT)},
    {"fog colour", true, [](const GLfloat* c) { glFogfv(GL_FOG_COLOR, c); },
     STATE_QUERIES(GL_FOG_COLOR)},
    {"texture environment colour", true,
     [](const GLfloat* c) { glTexEnvfv(GL_TEXTURE_ENV, GL_TEXTURE_ENV_COLOR, c); },
     [](GLfloat* c) { glGetTexEnvfv(GL_TEXTURE_ENV, GL_TEXTURE_ENV_COLOR, c); },
     [](GLint* c) { glGetTexEnviv(GL_TEXTURE_ENV, GL_TEXTURE_ENV_COLOR, c); }, nullptr},
    {"raster colour", true, SetRasterColor, STATE_QUERIES(GL_CURRENT_RASTER_COLOR)},
    {"current colour", false, [](const GLfloat* c) { glColor4fv(c); },
     STATE_QUERIES(GL_CURRENT_COLOR)},
    {"clear colour", true, [](const GLfloat* c) { glClearColor(c[0], c[1], c[2], c[3]); },
     STATE_QUERIES(GL_COLOR_CLEAR_VALUE)},
};

#undef STATE_QUERIES
#undef LIGHT_QUERIES
#undef MATERIAL_QUERIES

// Floats a unit or two beside the middle of two colour levels, where a value that is kept in the
// colour scale and divided back reads another float; plain ones in [0, 1]; and some beyond it.
class Colors {
public:
    // The sequence depends on the seed alone, so a failure comes back on the next run.
    explicit Colors(unsigned seed) : random_(seed) {}

    // Picks one of the three kinds with equal chance for each channel, so one colour usually mixes
    // them.
    float Channel() {
        switch (random_() % 3) {
            case 0: {
                // Level k and level k + 1 meet at (k + 0.5) / 255, with k from 0 to 254; for k =
                // 127 that is 0.5.
                const float middle = (float(random_() % 255) + 0.5f) / 255;
                const int units = int(random_() % 7) - 3;
                // Adding to the bits of a positive float steps through its neighbours, here by -3
                // to 3. A negative step wraps in unsigned arithmetic and so subtracts. The
                // smallest middle, 0.5 / 255, is far enough from zero that the sign cannot change.
                return std::bit_cast<float>(std::bit_cast<uint32_t>(middle) + units);
            }
            case 1: return std::uniform_real_distribution<float>(0, 1)(random_);
            // About half of these fall outside [0, 1], which is what tells a clamped colour from
            // an unclamped one.
            default: return std::uniform_real_distribution<float>(-0.5f, 1.5f)(random_);
        }
    }

    // A braced list is evaluated from left to right, so the channels take their random numbers in
    // a fixed order.
    Color4 Next() { return {Channel(), Channel(), Channel(), Channel()}; }

private:
    std::mt19937 random_;
};

// What a float query has to return for a colour that was set, and the base from which the integer
// and double answers are worked out.
Color4 Expected(const ColorParameter& parameter, const Color4& given) {
    Color4 expected = given;
    if (parameter.clamped)
        for (float& c : expected) c = std::clamp(c, 0.0f, 1.0f);
    return expected;
}

// Compares bits because == would take 0.0 and -0.0 for equal.
bool SameBits(const Color4& a, const Color4& b) {
    for (int i = 0; i < 4; i++)
        if (std::bit_cast<uint32_t>(a[i]) != std::bit_cast<uint32_t>(b[i])) return false;
    return true;
}

// The largest distance of the four channels, counted in neighbouring floats; it serves only the
// failure messages. Floats of one sign are ordered like their bits, so the difference of the bits
// counts the steps. It is taken in 64 bits because opposite signs lie up to 2^32 apart: 0.0 and
// -0.0 already give 2^31, too much for an int32_t.
int64_t UnitsApart(const Color4& a, const Color4& b) {
    int64_t most = 0;
    for (int i = 0; i < 4; i++)
        most = std::max<int64_t>(
            most, std::abs(int64_t(std::bit_cast<int32_t>(a[i])) - std::bit_cast<int32_t>(b[i])));
    return most;
}

// Every parameter in a context of its own, lit by nothing, so that the raster colour is the current
// colour.
class GivenColors : public testing::Test {
protected:
    // Runs before the fixture's members are destroyed, so the window still exists when the error
    // is read.
    void TearDown() override { EXPECT_EQ(glGetError(), GLenum(GL_NO_ERROR)); }

    GlWindow window{{.width = 16, .height = 16}};
};

// Sets each colour once and compares the three query forms with it. Misses are counted and
// reported once per parameter, instead of failing up to 3000 times.
TEST_F(GivenColors, ReadBackAsGivenByEveryForm) {
    constexpr int VALUES = 3000;
    for (const ColorParameter& parameter : COLOR_PARAMETERS) {
        // Seeded anew for each parameter, so that all of them see the same colours and their
        // counts can be compared.
        Colors colors(7);
        int floatsOff = 0, doublesOff = 0, integersOff = 0;
        int64_t mostUnits = 0;
        for (int n = 0; n < VALUES; n++) {
            const Color4 given = colors.Next(), expected = Expected(parameter, given);
            // Every tenth colour goes through a display list, which has to keep the floats as
            // exactly as a direct call does.
            const bool inList = n % 10 == 0;
            // GL_COMPILE records without executing, so the colour takes effect only through
            // glCallList. The same list number is replaced each time.
            if (inList) glNewList(1, GL_COMPILE);
            parameter.set(given.data());
            if (inList) {
                glEndList();
                glCallList(1);
            }

            Color4 floats;
            parameter.getFloats(floats.data());
            floatsOff += !SameBits(floats, expected);
            mostUnits = std::max(mostUnits, UnitsApart(floats, expected));
            std::array<GLint, 4> integers;
            parameter.getIntegers(integers.data());
            // Counts a colour once, however many of its channels are wrong.
            bool integerOff = false;
            for (int i = 0; i < 4; i++) integerOff |= integers[i] != IntegerOfColor(expected[i]);
            integersOff += integerOff;
            if (parameter.getDoubles) {
                std::array<GLdouble, 4> doubles;
                parameter.getDoubles(doubles.data());
                bool doubleOff = false;
                // A float converts to double exactly, so plain equality is the right test here.
                for (int i = 0; i < 4; i++) doubleOff |= doubles[i] != double(expected[i]);
                doublesOff += doubleOff;
            }
        }
        EXPECT_EQ(floatsOff, 0) << parameter.name << ": of " << VALUES << ", up to " << mostUnits
                                << " units";
        EXPECT_EQ(doublesOff, 0) << parameter.name;
        EXPECT_EQ(integersOff, 0) << parameter.name;
    }
    glDeleteLists(1, 1);
}

// A query that is off by one unit may pass for rounding, but a program that saves and restores
// each frame would let the colour creep. A thousand cycles make such a drift visible.
TEST_F(GivenColors, GetThenSetChangesNothingAndTheStacksKeepThem) {
    constexpr int VALUES = 40, CYCLES = 1000;
    for (const ColorParameter& parameter : COLOR_PARAMETERS) {
        Colors colors(11);
        int walked = 0, notRestored = 0;
        int64_t mostUnits = 0;
        for (int n = 0; n < VALUES; n++) {
            const Color4 given = colors.Next(), expected = Expected(parameter, given);
            parameter.set(given.data());
            Color4 got;
            for (int cycle = 0; cycle < CYCLES; cycle++) {
                parameter.getFloats(got.data());
                parameter.set(got.data());
            }
            parameter.getFloats(got.data());
            walked += !SameBits(got, expected);
            mostUnits = std::max(mostUnits, UnitsApart(got, expected));

            // After the cycles the state should still equal the given colour. Another colour is
            // set between push and pop, so a pop that restored nothing, or only a rounded copy,
            // would show in the comparison.
            glPushAttrib(GL_ALL_ATTRIB_BITS);
            const Color4 other = colors.Next();
            parameter.set(other.data());
            glPopAttrib();
            parameter.getFloats(got.data());
            notRestored += !SameBits(got, expected);
        }
        EXPECT_EQ(walked, 0) << parameter.name << ": of " << VALUES << ", up to " << mostUnits
                             << " units after " << CYCLES << " cycles";
        EXPECT_EQ(notRestored, 0) << parameter.name;
    }
}

// A colour that lighting alone gives, just beside the middle of two levels.
struct LitSource {
    // The name goes into the failure message.
    const char* name;
    void (*set)(const GLfloat*);
    void (*get)(GLfloat*);
};

const LitSource LIT_SOURCES[] = {
    {"light ambient", [](const GLfloat* c) { glLightfv(GL_LIGHT0, GL_AMBIENT, c); },
     [](GLfloat* c) { glGetLightfv(GL_LIGHT0, GL_AMBIENT, c); }},
    {"light-model ambient", [](const GLfloat* c) { glLightModelfv(GL_LIGHT_MODEL_AMBIENT, c); },
     [](GLfloat* c) { glGetFloatv(GL_LIGHT_MODEL_AMBIENT, c); }},
    {"material emission", [](const GLfloat* c) { glMaterialfv(GL_FRONT, GL_EMISSION, c); },
     [](GLfloat* c) { glGetMaterialfv(GL_FRONT, GL_EMISSION, c); }},
};

// Each column shows one colour twice: row 0 is drawn as the colour was first set, row 1 after a
// thousand get and set cycles. Two units from the middle of two levels, a small drift is enough to
// tip the pixel to the other level, so the rows would differ.
TEST(LitColors, StayAfterGetSetCycles) {
    constexpr int LEVELS = 255, CYCLES = 1000;
    constexpr int32_t BESIDE[] = {-2, 2};  // units of the float below and above a level's middle
    GlWindow window({.width = 2 * LEVELS, .height = 2});
    PixelOrtho(window);
    const Color4 black = {0, 0, 0, 1}, white = {1, 1, 1, 1};
    // With diffuse light and material black and the material's ambient white, the lit colour is
    // emission + model ambient + light ambient, each with factor 1. Whichever source is tested
    // therefore reaches the pixel unscaled.
    glEnable(GL_LIGHTING);
    glEnable(GL_LIGHT0);
    glLightfv(GL_LIGHT0, GL_DIFFUSE, black.data());
    glLightfv(GL_LIGHT0, GL_SPECULAR, black.data());
    glMaterialfv(GL_FRONT, GL_AMBIENT, white.data());
    glMaterialfv(GL_FRONT, GL_DIFFUSE, black.data());
    for (const LitSource& source : LIT_SOURCES) {
        // Blackens all three sources, the tested one included, so that nothing left from the
        // previous round adds to the sum.
        for (const LitSource& other : LIT_SOURCES) other.set(black.data());
        for (int column = 0; column < 2 * LEVELS; column++) {
            // Two columns share a level: columns 4 and 5 both give 2.5 / 255, and the parity then
            // picks the float below or above.
            const float middle = (column / 2 + 0.5f) / LEVELS;
            const float beside =
                std::bit_cast<float>(std::bit_cast<int32_t>(middle) + BESIDE[column % 2]);
            const Color4 color = {beside, beside, beside, 1};
            source.set(color.data());
            for (int row = 0; row < 2; row++) {
                // Lights cannot be set or queried between glBegin and glEnd, so each point has a
                // pair of its own.
                glBegin(GL_POINTS);
                glVertex2f(column + 0.5f, row + 0.5f);
                glEnd();
                Color4 got;
                for (int cycle = 0; cycle < CYCLES; cycle++) {
                    source.get(got.data());
                    source.set(got.data());
                }
            }
        }
        const Image image = window.Read();
        int changed = 0;
        for (int column = 0; column < 2 * LEVELS; column++)
            changed += !(image.At(column, 0) == image.At(column, 1));
        EXPECT_EQ(changed, 0) << source.name << ": of " << 2 * LEVELS << " colours";
    }
    EXPECT_EQ(glGetError(), GLenum(GL_NO_ERROR));
}

// The integer nearest to a float, halves away from zero, saturated; a NaN gives 0.
GLint NearestInteger(float value) {
    // Must come first: a NaN fails both comparisons below and would reach the cast, which is
    // undefined for it.
    if (std::isnan(value)) return 0;
    // In float, 0.49999997 + 0.5 rounds to 1 and would give 1 instead of 0; long double holds the
    // sum exactly.
    const long double x = value;
    if (x >= 2147483647.0L) return INT_MAX;
    if (x <= -2147483648.0L) return INT_MIN;
    // Negative values are mirrored so that halves move away from zero: -2.5 becomes -floor(3.0),
    // which is -3.
    return GLint(x < 0 ? -std::floor(-x + 0.5L) : std::floor(x + 0.5L));
}

// A float parameter, given as the first of four values (the others 0 0 1), and its integer query.
struct FloatParameter {
    const char* name;
    void (*set)(const GLfloat*);
    void (*get)(GLint*);
};

// The scalar commands take only the first of the four values. The map has order 1, so its single
// control point with one component is that value too.
const FloatParameter FLOAT_PARAMETERS[] = {
    {"glGetIntegerv fog start", [](const GLfloat* v) { glFogf(GL_FOG_START, *v); },
     [](GLint* v) { glGetIntegerv(GL_FOG_START, v); }},
    {"glGetIntegerv polygon offset", [](const GLfloat* v) { glPolygonOffset(*v, 0); },
     [](GLint* v) { glGetIntegerv(GL_POLYGON_OFFSET_FACTOR, v); }},
    {"glGetLightiv position", [](const GLfloat* v) { glLightfv(GL_LIGHT1, GL_POSITION, v); },
     [](GLint* v) { glGetLightiv(GL_LIGHT1, GL_POSITION, v); }},
    {"glGetMaterialiv colour indexes",
     [](const GLfloat* v) { glMaterialfv(GL_FRONT, GL_COLOR_INDEXES, v); },
     [](GLint* v) { glGetMaterialiv(GL_FRONT, GL_COLOR_INDEXES, v); }},
    {"glGetTexGeniv object plane", [](const GLfloat* v) { glTexGenfv(GL_S, GL_OBJECT_PLANE, v); },
     [](GLint* v) { glGetTexGeniv(GL_S, GL_OBJECT_PLANE, v); }},
    {"glGetMapiv coefficient", [](const GLfloat* v) { glMap1f(GL_MAP1_INDEX, 0, 1, 1, 1, v); },
     [](GLint* v) { glGetMapiv(GL_MAP1_INDEX, GL_COEFF, v); }},
};

// The fixed values sit where rounding goes wrong: just beside a half, at the largest floats that
// still hold a half, where adding 0.5 in float would round, and at both ends of the int range.
std::vector<float> HardFloats() {
    std::vector<float> values = {0.49999997f,    -0.49999997f,  0.5f,          -0.5f,
                                 1.5f,           -2.5f,         2.4999998f,    8388607.5f,
                                 -8388607.5f,    8388609,       16777215,      -16777215,
                                 16777216,       2147483520.0f, 2147483648.0f, -2147483648.0f,
                                 -2147483904.0f, 4e9f,          1e30f,         -1e30f,
                                 INFINITY,       -INFINITY,     NAN,           1e-40f,
                                 -1e-40f,        -0.0f};
    std::mt19937 random(5);
    for (int n = 0; n < 2000; n++) {
        // Any sign, exponent and mantissa up to 2^32, NaNs aside, with a bias to the halves.
        const uint32_t bits = random() % 0x4F800000 | (random() & 0x80000000);
        // Below the bit pattern 0x4F800000, which is 2^32, there is no infinity or NaN, so those
        // come only from the fixed list.
        const float value = std::bit_cast<float>(bits);
        // Every fourth value becomes a half: -3.7 is cut to -3 and gives -2.5. Large floats have
        // no room for the half and stay whole.
        values.push_back(n % 4 ? value : std::trunc(value) + 0.5f);
    }
    return values;
}

// Float to integer conversion on the x87 follows the rounding and precision set in its control
// word, yet the answer must not depend on what the program has set there.
TEST(IntegerQueries, GiveTheNearestIntegerUnderEveryWord) {
    GlWindow window;
    const std::vector<float> values = HardFloats();
    std::vector<GLint> expected;
    // Worked out before a control word is changed, so the reference itself cannot be affected.
    for (const float value : values) expected.push_back(NearestInteger(value));
    for (const uint16_t word : {USUAL_WORD, SINGLE_WORD, TOWARD_ZERO_WORD, TRAPPING_WORD}) {
        for (const FloatParameter& parameter : FLOAT_PARAMETERS) {
            std::vector<GLint> got;
            // Reserved beforehand so that push_back does not allocate while the changed control
            // word is in force.
            got.reserve(values.size());
            EXPECT_TRUE(RunsUnder(word, [&] {
                for (const float value : values) {
                    const GLfloat given[4] = {value, 0, 0, 1};
                    GLint integers[4];
                    parameter.set(given);
                    parameter.get(integers);
                    got.push_back(integers[0]);
                }
            }));
            int off = 0;
            float first = 0;
            // The counter rises only on a mismatch, and it is still 0 at the first one, which is
            // the value kept for the message.
            for (size_t n = 0; n < values.size(); n++)
                if (got[n] != expected[n] && !off++) first = values[n];
            EXPECT_EQ(off, 0) << parameter.name << " under " << std::hex << word << std::dec
                              << ": of " << values.size() << ", first " << first;
        }
    }
    EXPECT_EQ(glGetError(), GLenum(GL_NO_ERROR));
}

// An index is neither clamped nor wrapped like a colour. The values are whole, so the float and
// integer forms must agree exactly, whichever command set them.
TEST(FogIndex, ReadsBackNegative) {
    GlWindow window;
    for (const GLfloat index : {-1.0f, -300.0f, 7.0f}) {
        glFogf(GL_FOG_INDEX, index);
        GLint integer;
        GLfloat real;
        glGetIntegerv(GL_FOG_INDEX, &integer);
        glGetFloatv(GL_FOG_INDEX, &real);
        EXPECT_EQ(integer, GLint(index));
        EXPECT_EQ(real, index);
        glFogi(GL_FOG_INDEX, GLint(index));
        glGetIntegerv(GL_FOG_INDEX, &integer);
        EXPECT_EQ(integer, GLint(index));
    }
}

// A patch of 3 x 2 points of three components that differ everywhere.
constexpr int U_ORDER = 3, V_ORDER = 2, K = 3;

// Small whole numbers, exact as float, double and int alike, so the three query forms can be
// compared with ==. Point (1, 0) is (11, 3, -1).
float PatchPoint(int i, int j, int c) {
    const int coordinates[K] = {10 * i + 3 * j + 1, 2 * i + 7 * j + 1, j - (i == 1)};
    return float(coordinates[c]);
}

// Gives the window coordinates of the patch at the given parameters. GL_MAP2_VERTEX_3 must be
// enabled, or glEvalCoord2f makes no vertex.
std::vector<float> Evaluated(const std::vector<std::array<float, 2>>& at) {
    // A GL_3D point takes four floats, the token and x, y, z, so eight per point leave room to
    // spare.
    std::vector<GLfloat> feedback(8 * at.size());
    // The buffer has to be given before feedback mode is entered.
    glFeedbackBuffer(GLsizei(feedback.size()), GL_3D, feedback.data());
    glRenderMode(GL_FEEDBACK);
    glBegin(GL_POINTS);
    for (const auto& [u, v] : at) glEvalCoord2f(u, v);
    glEnd();
    // Leaving feedback mode returns the number of floats written, and the vector is cut to it.
    feedback.resize(glRenderMode(GL_RENDER));
    return feedback;
}

// Picks the query by element type at compile time, so the cycle check is written once for the
// three forms.
template <class T>
void GetCoefficients(T* out) {
    if constexpr (std::is_same_v<T, GLfloat>) glGetMapfv(GL_MAP2_VERTEX_3, GL_COEFF, out);
    if constexpr (std::is_same_v<T, GLdouble>) glGetMapdv(GL_MAP2_VERTEX_3, GL_COEFF, out);
    if constexpr (std::is_same_v<T, GLint>) glGetMapiv(GL_MAP2_VERTEX_3, GL_COEFF, out);
}

// Sets the map as a program would that takes the query's order as it comes: u neighbours lie 3
// floats apart and v neighbours 9. The points go through float because glMap2f takes nothing else.
template <class T>
void SetWithRowStrides(const T* points) {
    std::vector<float> floats(points, points + U_ORDER * V_ORDER * K);
    glMap2f(GL_MAP2_VERTEX_3, 0, 1, K, U_ORDER, 0, 1, K * U_ORDER, V_ORDER, floats.data());
}

// Checks the order of the queried points directly, then puts them back three times and evaluates
// the surface again.
template <class T>
void CheckMapCycle(const char* form) {
    // Given with v fastest, so that the order of the answer is not that of the question.
    float given[U_ORDER][V_ORDER][K];
    for (int i = 0; i < U_ORDER; i++)
        for (int j = 0; j < V_ORDER; j++)
            for (int c = 0; c < K; c++) given[i][j][c] = PatchPoint(i, j, c);
    // Here u has stride 6 and v stride 3, so point (1, 0) starts at float 6; in the query's answer
    // it starts at element 3.
    glMap2f(GL_MAP2_VERTEX_3, 0, 1, V_ORDER * K, U_ORDER, 0, 1, K, V_ORDER, &given[0][0][0]);
    glEnable(GL_MAP2_VERTEX_3);
    // No pair has u equal to v, so a patch with its directions swapped evaluates to other points.
    const std::vector<std::array<float, 2>> at = {{0.1f, 0.7f}, {0.7f, 0.1f}, {0.25f, 0.9f}};
    const std::vector<float> before = Evaluated(at);

    T points[U_ORDER * V_ORDER * K];
    GetCoefficients(points);
    int misplaced = 0;
    for (int j = 0; j < V_ORDER; j++)
        for (int i = 0; i < U_ORDER; i++)
            for (int c = 0; c < K; c++)
                misplaced += points[(j * U_ORDER + i) * K + c] != T(PatchPoint(i, j, c));
    EXPECT_EQ(misplaced, 0) << form;

    for (int cycle = 0; cycle < 3; cycle++) {
        GetCoefficients(points);
        SetWithRowStrides(points);
    }
    // The same control points must give the same floats, so the comparison allows no tolerance.
    EXPECT_EQ(Evaluated(at), before) << form;
    glDisable(GL_MAP2_VERTEX_3);
}

TEST(MapQueries, TwoDimensionalPointsComeRowByRow) {
    GlWindow window;
    PixelOrtho(window);
    CheckMapCycle<GLfloat>("glGetMapfv");
    CheckMapCycle<GLdouble>("glGetMapdv");
    CheckMapCycle<GLint>("glGetMapiv");
    EXPECT_EQ(glGetError(), GLenum(GL_NO_ERROR));
}

}  // namespace
}  // namespace test
