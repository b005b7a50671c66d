// The words that primitives become, and how they are split across packets and buffers.
#include <cmath>
#include <numbers>

#include "chip_support.h"

namespace test {
namespace {

using Words = std::vector<uint32_t>;

// Pins down the exact words sent for small drawings, then checks that long primitives look the
// same wherever packets and buffers split them. RunsOf keeps the vertex runs of a recording; a
// run's header holds the vertex count in bits 16 to 23 and, in its low byte, bits that each take
// one word off a full vertex of ten. Coordinates travel as float bits, so these comparisons are
// exact. The LongRuns tests shrink the command buffer and compare pictures instead.
uint32_t F(float value) { return std::bit_cast<uint32_t>(value); }

// The window's corner is at (5, 5) of its tile, and chip y runs downward from there.
class Stream : public testing::Test {
protected:
    Stream() { PixelOrtho(window); }

    // The tile offset of 5 less half a pixel puts pixel centres on whole numbers: 0.5 becomes 5.
    static uint32_t X(float x) { return F(x + 4.5f); }
    // GL's upward y is flipped in a window 64 high and nudged by 1 / 2048. The order of the
    // operations matters, because the rounded result must match bit for bit.
    static uint32_t Y(float y) { return F(64 - 1.0f / 2048 - y + 4.5f); }

    static void ExpectRun(const std::function<void()>& draw, uint32_t header, const Words& data) {
        const std::vector<Command> runs = RunsOf(draw);
        ASSERT_EQ(runs.size(), 1u);
        EXPECT_EQ(runs[0].header, header);
        EXPECT_EQ(runs[0].data, data);
    }

    GlWindow window{{.depthBits = 16, .alphaBits = 8}};
};

TEST_F(Stream, FlatStripCarriesEachTrianglesProvokingColour) {
    // The last vertex colours a flat strip triangle, so colour 2 goes on the first three vertices,
    // and 3 and 4 on the ones that follow. 0xFB has seven bits set, which leaves 10 - 7 = 3 words
    // a vertex: x, y and colour.
    glShadeModel(GL_FLAT);
    ExpectRun(
        [] {
            glBegin(GL_TRIANGLE_STRIP);
            for (int i = 0; i < 5; ++i) {
                glColor3ub(0, 0, i);
                glVertex2i(8 * (i / 2), 8 * (i % 2));
            }
            glEnd();
        },
        0x820500FB,
        {X(0), Y(0), 0xFF000002, X(0), Y(8), 0xFF000002, X(8), Y(0), 0xFF000002,  //
         X(8), Y(8), 0xFF000003, X(16), Y(0), 0xFF000004});
}

// Its area of +0 gives the empty triangle the sign of the front-facing ones around it.
TEST_F(Stream, AnEmptyTriangleBreaksTheStripThoughItFacesLikeTheRun) {
    // Corners 2, 3 and 4 lie on one line. Corner 3 ends the first run and is sent again to begin
    // the second, so both hold four vertices and two real triangles.
    static constexpr int CORNERS[][2] = {{0, 8}, {8, 8}, {0, 0}, {8, 0}, {16, 0}, {16, 8}, {24, 0}};
    const std::vector<Command> runs = RunsOf([] {
        glBegin(GL_TRIANGLE_STRIP);
        for (int i = 0; const auto& [x, y] : CORNERS) {
            glColor3ub(0, 0, i++);
            glVertex2i(x, y);
        }
        glEnd();
    });
    const auto corner = [](int i) {
        return Words{X(CORNERS[i][0]), Y(CORNERS[i][1]), 0xFF000000 | uint32_t(i)};
    };
    const auto join = [](std::initializer_list<Words> parts) {
        Words all;
        for (const Words& part : parts) all.insert(all.end(), part.begin(), part.end());
        return all;
    };
    ASSERT_EQ(runs.size(), 2u);
    EXPECT_EQ(runs[0].header, 0x820400FBu);
    EXPECT_EQ(runs[0].data, join({corner(0), corner(1), corner(2), corner(3)}));
    EXPECT_EQ(runs[1].header, 0x820400FBu);
    EXPECT_EQ(runs[1].data, join({corner(3), corner(4), corner(5), corner(6)}));
}

// 0xC8 leaves seven words a vertex: x, y, depth, q, colour with alpha on top, s / q and t / q. The
// last corner's (1, 3, 0, 2) thus becomes 2, 0.5 and 1.5, and z = 0.5 becomes depth 0.25. The
// second corner inherits the first one's coordinates.
TEST_F(Stream, TexturedTriangleWithDepth) {
    EnableQuarteredTexture();
    glEnable(GL_DEPTH_TEST);
    glColor4ub(1, 2, 3, 4);
    ExpectRun(
        [] {
            glBegin(GL_TRIANGLES);
            glTexCoord2f(0.25f, 0.75f);
            glVertex3f(0, 0, 0.5f);
            glVertex3f(8, 0, 0);
            glTexCoord4f(1, 3, 0, 2);
            glVertex3f(0, 8, 0);
            glEnd();
        },
        0x800300C8, {X(0), Y(0), F(0.25f), F(1), 0x04010203, F(0.25f), F(0.75f),  //
                     X(8), Y(0), F(0.5f),  F(1), 0x04010203, F(0.25f), F(0.75f),  //
                     X(0), Y(8), F(0.5f),  F(2), 0x04010203, F(0.5f),  F(1.5f)});
}

TEST_F(Stream, LinesAndPointsAreQuads) {
    const auto line = [] {
        glBegin(GL_LINES);
        glVertex2i(10, 20);
        glVertex2i(30, 20);
        glEnd();
    };
    constexpr uint32_t OPAQUE = 0xFFFFFFFF, CLEAR = 0x00FFFFFF;
    const uint32_t one = F(1);

    glLineWidth(3);
    ExpectRun(line, 0x820400C0, {X(10), Y(21.5f), one, one, OPAQUE, 0, one, one,  //
                                 X(30), Y(21.5f), one, one, OPAQUE, 0, one, one,  //
                                 X(10), Y(18.5f), one, one, OPAQUE, 0, one, one,  //
                                 X(30), Y(18.5f), one, one, OPAQUE, 0, one, one});
    // The smooth line is solid in the middle and clear at y = 23 and 17, a full width of 3 away,
    // and the alpha between them makes the fade.
    glEnable(GL_LINE_SMOOTH);
    ExpectRun(line, 0x820600FB,
              {X(10), Y(23), CLEAR, X(30), Y(23), CLEAR, X(10), Y(20), OPAQUE,  //
               X(30), Y(20), OPAQUE, X(10), Y(17), CLEAR, X(30), Y(17), CLEAR});

    glPointSize(3);
    glEnable(GL_DEPTH_TEST);
    const uint32_t z = F(0.5f);
    ExpectRun(
        [] {
            // A size of 3 about (5.3, 7.2) would start at (3.8, 5.7); the corners are rounded to
            // whole pixels, from (4, 6) to (7, 9).
            glBegin(GL_POINTS);
            glVertex3f(0.8f, 61.3f, 0);  // the chip's (5.3, 7.2)
            glEnd();
        },
        0x820400F0, {F(4), F(6), z, one, OPAQUE, 0, F(7), F(6), z, one, OPAQUE, 0,  //
                     F(7), F(9), z, one, OPAQUE, 0, F(4), F(9), z, one, OPAQUE, 0});
}

// Here the eye distance is the window depth.
TEST_F(Stream, FogTableStartsAtItsDepthScale) {
    glMatrixMode(GL_PROJECTION);
    glLoadIdentity();
    glOrtho(0, 64, 0, 64, 0, 1);
    glEnable(GL_FOG);
    glHint(GL_FOG_HINT, GL_NICEST);
    glFogi(GL_FOG_MODE, GL_LINEAR);
    glFogf(GL_FOG_END, 1.5f);
    for (auto [start, scale] : {std::pair{0.5f, 1u}, {1.0f, 7u}}) {
        glFogf(GL_FOG_START, start);
        Words table, control;
        for (const Command& command : Parse(WordsOf([] { glRecti(0, 0, 4, 4); }))) {
            if (command.header == 0x96080028) table = command.data;
            if (command.IsRegisterWrite() && command.Low() == 0x30) control = command.data;
        }
        ASSERT_FALSE(control.empty());
        EXPECT_EQ(control[0], 0x10000000 | scale << 24);
        ASSERT_EQ(table.size(), 8u);
        for (int i = 0; i < 32; ++i) {
            // With a start of 0.5 the entries run from depth 0.5 towards 63 / 64: entry 16 lies at
            // about 0.742, where the factor is 0.758 and the byte 193. With a start of 1 no depth
            // gets past the start, so the bytes stay at 255. Four entries share a word, lowest
            // byte first.
            const float factor = scale == 1 ? 1 - i * (63.0f / 64 - 0.5f) / 32 : 1;
            EXPECT_EQ(table[i / 4] >> i % 4 * 8 & 0xFF, uint32_t(std::lround(255 * factor))) << i;
        }
    }
}

TEST_F(Stream, EachBufferOpensWithItsSurfacesAndAnEmptyOneIsNotSubmitted) {
    glRecti(0, 0, 4, 4);
    const Words words = WordsOf([] { glRecti(0, 0, 4, 4); });
    ASSERT_GT(words.size(), 4u);
    EXPECT_EQ(words[0], 0xC0010000);
    EXPECT_EQ(words[1], 0x96020033);
    // 32 bits a pixel, 25 tiles a row, the second tile of the second row.
    EXPECT_EQ(words[3], 0x80000000 | 26 << 8 | 25);
    EXPECT_TRUE(WordsOf([] {}).empty());
}

TEST_F(Stream, UnchangedStateSendsNoRegisterGroupAgain) {
    glEnable(GL_DEPTH_TEST);
    glEnable(GL_FOG);
    EnableQuarteredTexture();
    // This sends the state ahead of the recording, because WordsOf flushes before it starts to
    // record.
    glRecti(0, 0, 4, 4);
    const auto commands = Parse(WordsOf([] {
        for (int i = 0; i < 5; ++i) {
            glBegin(GL_TRIANGLES);
            glVertex2i(0, 0), glVertex2i(4, 0), glVertex2i(0, 4);
            glEnd();
        }
    }));
    EXPECT_EQ(commands.size(), 2u + 5);  // the opening, and a packet each
}

TEST_F(Stream, VisibleStripCostsAVertexATriangle) {
    constexpr int TRIANGLES = 2000, WORDS_PER_VERTEX = 3;
    glRecti(0, 0, 4, 4);
    const Words words = WordsOf([] {
        glBegin(GL_TRIANGLE_STRIP);
        for (int i = 0; i < TRIANGLES + 2; ++i) glVertex2f(1 + i / 2 * 0.06f, 1 + i % 2);
        glEnd();
    });
    // 2002 vertices of three words make 6006. The limit of 6420 leaves room for headers and
    // vertices repeated at splits, while separate triangles would need 18000.
    EXPECT_GE(words.size(), size_t(TRIANGLES * WORDS_PER_VERTEX));
    EXPECT_LE(words.size(), size_t(TRIANGLES * WORDS_PER_VERTEX * 1.07));
}

// A long primitive in a locked array is one batch, and so one run, however long.
void DrawLong(GLenum mode) {
    constexpr int COUNT = 600;
    std::vector<float> positions;
    std::vector<Rgba> colors;
    for (int i = 0; i < COUNT; ++i) {
        const float angle = 2 * std::numbers::pi_v<float> * i / COUNT;
        // A fan has its hub at the centre and the rest on a rim of radius 31; the other modes
        // alternate between radii 31 and 12 to form a ring.
        const bool inner = mode == GL_TRIANGLE_FAN ? i == 0 : i % 2;
        const float radius = !inner ? 31 : mode == GL_TRIANGLE_FAN ? 0 : 12;
        positions.insert(positions.end(),
                         {32 + radius * std::cos(angle), 32 + radius * std::sin(angle)});
        colors.push_back({uint8_t(i * 37), uint8_t(i * 11), uint8_t(i)});
    }
    glVertexPointer(2, GL_FLOAT, 0, positions.data());
    glColorPointer(4, GL_UNSIGNED_BYTE, 0, colors.data());
    glEnableClientState(GL_VERTEX_ARRAY);
    glEnableClientState(GL_COLOR_ARRAY);
    glLockArraysEXT(0, COUNT);
    glDrawArrays(mode, 0, COUNT);
    glUnlockArraysEXT();
}

TEST(LongRuns, DrawTheSameWhereverTheBufferEnds) {
    const SteeringGuard restore;
    for (GLenum mode : {GL_TRIANGLE_STRIP, GL_TRIANGLE_FAN, GL_TRIANGLES}) {
        Image expected(0, 0);
        {
            GlWindow window({.stencilBits = 8});
            PixelOrtho(window);
            expected = DrawOnChip(window, [&] { DrawLong(mode); });
            EXPECT_LE(
                CountDifferences(expected, DrawInSoftware(window, [&] { DrawLong(mode); }), 3), 8);
            const auto runs = RunsOf([&] { DrawLong(mode); });
            // 255 is the most that the eight-bit count can hold. It is also 85 whole triangles, so
            // separate triangles need no continuation bit in the next header, while strips and
            // fans do.
            ASSERT_EQ(runs[0].Count(), 255u);
            EXPECT_EQ(bool(runs[1].header & 0x1000000), mode != GL_TRIANGLES);
        }
        // Around 820 words, the end comes just before, at and after the first continuation.
        for (unsigned words : {64, 65, 66, 301, 812, 815, 818, 821, 824, 827, 830, 900}) {
            machine::SetCommandBufferWords(words);
            GlWindow window;
            PixelOrtho(window);
            EXPECT_EQ(DrawOnChip(window, [&] { DrawLong(mode); }), expected)
                << mode << " " << words;
        }
        // Reset here so that the next mode's reference is not drawn with a 900-word buffer.
        machine::SetCommandBufferWords(0);
    }
}

TEST(LongRuns, AreReplayedInPiecesThatFitTheBuffer) {
    const SteeringGuard restore;
    machine::SetCommandBufferWords(200);
    GlWindow window;
    PixelOrtho(window);
    for (GLenum mode : {GL_TRIANGLE_STRIP, GL_TRIANGLE_FAN}) {
        ClearTo(BLACK);
        DrawLong(mode);
        // The uncovered picture serves as the reference for the covered one. Its 600 vertices of
        // three words overflow a 200-word buffer several times.
        Image expected = window.Screen();
        expected.Fill(20, 24, 10, 30, MAGENTA);

        ClearTo(BLACK);
        const HWND cover = machine::Cover({37 + 20, 21 + 10, 37 + 30, 21 + 40});
        DrawLong(mode);
        EXPECT_EQ(window.Screen(), expected);
        DestroyWindow(cover);
    }
}

TEST(LongRuns, MixedPolygonModesStayWellFormedInASmallBuffer) {
    const SteeringGuard restore;
    machine::SetCommandBufferWords(64);
    GlWindow window({.stencilBits = 8});
    PixelOrtho(window);
    glPolygonMode(GL_BACK, GL_POINT);
    const auto zigzag = [] {
        glBegin(GL_TRIANGLE_STRIP);
        // After seven columns x jumps from 56.3 back to 8.3, which turns triangles the other way
        // round, so one strip mixes filled front faces with back faces drawn as points.
        for (int i = 0; i < 40; ++i) glVertex2f(8.3f + i / 2 % 7 * 8, 4.3f + i / 2 + i % 2 * 30);
        glEnd();
    };
    EXPECT_LE(CountDifferences(DrawOnChip(window, zigzag), DrawInSoftware(window, zigzag)), 2);
}

}  // namespace
}  // namespace test
