// Client arrays: their description, the reading of elements, locked ranges and merged strips.
#include <climits>
#include <cstring>

#include "geometry/primitives.h"
#include "machine.h"
#include "support/guarded_buffer.h"

namespace test {
namespace {

constexpr float SQUARE[] = {8, 8, 24, 8, 8, 24, 24, 24};  // as a strip
// The strip spans 8 to 24 both ways, so it fills 16 by 16 pixels.
constexpr int SQUARE_AREA = 256;

using Arrays = PixelWindow;

// The value passes through a float, so it is exact only up to 2^24; the sizes, strides and counts
// asked for here stay far below that.
GLint GetInteger(GLenum name) { return GLint(GetFloats(name)[0]); }

// The cases share one context and run in order, which matters for the last four. Unlocking fails
// while nothing is locked, a negative count takes no lock, a count of 0 is accepted and does lock,
// and so the next lock is refused although its own arguments are good.
TEST_F(Arrays, BadArgumentsAreRefused) {
    const std::pair<Drawing, GLenum> cases[] = {
        {[] { glVertexPointer(1, GL_FLOAT, 0, SQUARE); }, GL_INVALID_VALUE},
        {[] { glVertexPointer(2, GL_UNSIGNED_BYTE, 0, SQUARE); }, GL_INVALID_ENUM},
        {[] { glVertexPointer(2, GL_2_BYTES, -1, SQUARE); }, GL_INVALID_VALUE},
        {[] { glVertexPointerEXT(2, GL_FLOAT, 0, -1, SQUARE); }, GL_INVALID_VALUE},
        {[] { glColorPointer(2, GL_FLOAT, 0, SQUARE); }, GL_INVALID_VALUE},
        {[] { glColorPointer(3, GL_3_BYTES, 0, SQUARE); }, GL_INVALID_ENUM},
        {[] { glNormalPointer(GL_UNSIGNED_INT, 0, SQUARE); }, GL_INVALID_ENUM},
        {[] { glIndexPointer(GL_BYTE, 0, SQUARE); }, GL_INVALID_ENUM},
        {[] { glTexCoordPointer(5, GL_FLOAT, 0, SQUARE); }, GL_INVALID_VALUE},
        {[] { glEdgeFlagPointer(-1, SQUARE); }, GL_INVALID_VALUE},
        {[] { glInterleavedArrays(GL_V2F - 1, 0, SQUARE); }, GL_INVALID_ENUM},
        {[] { glInterleavedArrays(GL_V2F, -1, SQUARE); }, GL_INVALID_VALUE},
        {[] { glDrawArrays(GL_POINTS, -1, 1); }, GL_INVALID_VALUE},
        {[] { glDrawArrays(GL_POLYGON + 1, 0, 0); }, GL_INVALID_ENUM},
        {[] { glDrawElements(GL_POINTS, -1, GL_UNSIGNED_INT, SQUARE); }, GL_INVALID_VALUE},
        {[] { glDrawElements(GL_POINTS, 1, GL_INT, SQUARE); }, GL_INVALID_ENUM},
        {[] { glUnlockArraysEXT(); }, GL_INVALID_OPERATION},
        {[] { glLockArraysEXT(0, -1); }, GL_INVALID_VALUE},
        {[] { glLockArraysEXT(0, 0); }, GL_NO_ERROR},
        {[] { glLockArraysEXT(0, 1); }, GL_INVALID_OPERATION},
    };
    // Each error is read straight after its call, because glGetError also clears it; an error left
    // unread would be charged to a later case.
    for (const auto& entry : cases) {
        entry.first();
        EXPECT_EQ(glGetError(), entry.second) << "case " << &entry - cases;
    }
    // 4 is the initial size, so this shows that none of the refused vertex pointer calls, with
    // their sizes of 1 and 2, changed the array's state.
    EXPECT_EQ(GetInteger(GL_VERTEX_ARRAY_SIZE), 4);
}

TEST_F(Arrays, OnlyANewPointerClearsTheCount) {
    glVertexPointerEXT(2, GL_FLOAT, 0, 4, SQUARE);
    // The same address again keeps the count of 4, although this form of the call passes none; two
    // floats further on is a new address, and the count falls to 0.
    glVertexPointer(2, GL_FLOAT, 0, SQUARE);
    EXPECT_EQ(GetInteger(GL_VERTEX_ARRAY_COUNT_EXT), 4);
    glVertexPointer(2, GL_FLOAT, 0, SQUARE + 2);
    EXPECT_EQ(GetInteger(GL_VERTEX_ARRAY_COUNT_EXT), 0);
}

// Each format is set with stride 0 and then read back part by part. The stride reported must be
// the packed one: GL_T4F_C4F_N3F_V4F takes 16 + 16 + 12 + 16 = 60 bytes.
TEST_F(Arrays, InterleavedFormatsPlaceTheirParts) {
    // Marks a part that the format lacks, whose array must be disabled. No real offset is
    // negative, so the two cannot be confused.
    constexpr int NONE = -1;
    const struct {
        GLenum format;
        int offsets[5];  // of texture coordinates, colour, index, normal and vertex
        int vertexSize, stride;
    } cases[] = {
        {GL_T4F_C4F_N3F_V4F, {0, 16, NONE, 32, 44}, 4, 60},
        {GL_V2F, {NONE, NONE, NONE, NONE, 0}, 2, 8},
        {GL_C4UB_V3F, {NONE, 0, NONE, NONE, 4}, 3, 16},
        {GL_C4F_N3F_V3F, {NONE, 0, NONE, 16, 28}, 3, 40},
        {GL_T2F_C3F_V3F, {0, 8, NONE, NONE, 20}, 3, 32},
        {GL_T2F_IUI_V2F_SGI, {0, NONE, 8, NONE, 12}, 2, 20},
        {GL_IUI_N3F_V3F_SGI, {NONE, NONE, 0, 4, 16}, 3, 28},
    };
    // The rows stand in the order of the offsets in each case, since one index walks both.
    const GLenum arrays[][2] = {{GL_TEXTURE_COORD_ARRAY, GL_TEXTURE_COORD_ARRAY_POINTER},
                                {GL_COLOR_ARRAY, GL_COLOR_ARRAY_POINTER},
                                {GL_INDEX_ARRAY, GL_INDEX_ARRAY_POINTER},
                                {GL_NORMAL_ARRAY, GL_NORMAL_ARRAY_POINTER},
                                {GL_VERTEX_ARRAY, GL_VERTEX_ARRAY_POINTER}};
    // Only the address is used, to turn pointers back into offsets; no element is read from it.
    char data[64] = {};
    for (const auto& [format, offsets, vertexSize, stride] : cases) {
        SCOPED_TRACE(format);
        // No format has edge flags, so glInterleavedArrays must switch this array off. It is
        // enabled anew for each case, or only the first would test that.
        glEnableClientState(GL_EDGE_FLAG_ARRAY);
        glInterleavedArrays(format, 0, data);
        for (int i = 0; i < 5; i++) {
            void* pointer;
            glGetPointerv(arrays[i][1], &pointer);
            EXPECT_EQ(glIsEnabled(arrays[i][0]) ? static_cast<char*>(pointer) - data : NONE,
                      offsets[i]);
        }
        EXPECT_EQ(GetInteger(GL_VERTEX_ARRAY_SIZE), vertexSize);
        EXPECT_EQ(GetInteger(GL_VERTEX_ARRAY_STRIDE), stride);
        EXPECT_FALSE(glIsEnabled(GL_EDGE_FLAG_ARRAY));
    }
}

// The second of two packed elements, which ends at a guard page, has the values given.
template <class T>
void ExpectElementsRead(GLenum type, T full, T half) {
    // Both lambdas fetch element 1, one through glDrawArrays and the other through glArrayElement,
    // and return its corner from feedback, so that the two ways of reading are held to the same
    // values.
    const auto point = [] {
        return FeedbackOf([] { glDrawArrays(GL_POINTS, 1, 1); }).at(0).corners[0];
    };
    const auto element = [] {
        return FeedbackOf([] {
                   glBegin(GL_POINTS);
                   glArrayElement(1);
                   glEnd();
               })
            .at(0)
            .corners[0];
    };
    // Besides giving positions, this disables the colour and texture coordinate arrays and moves
    // the vertex pointer. The buffers that the previous type's call left behind are gone by now,
    // so no enabled array may still point at them.
    glInterleavedArrays(GL_V2F, 0, SQUARE);
    const GuardedBuffer<T> colors = {0, 0, 0, full, half, full};
    glColorPointer(3, type, 0, colors.data());
    glEnableClientState(GL_COLOR_ARRAY);
    // The tolerance covers halves that a type cannot express: the signed byte 63 becomes (2 * 63 +
    // 1) / 255 = 0.498, and the unsigned byte 128 becomes 0.502. A float of 7 must come back
    // clamped to 1.
    EXPECT_TRUE(Near(point().color, {1, 0.5, 1, 1}, 0.005)) << type;
    EXPECT_TRUE(Near(element().color, {1, 0.5, 1, 1}, 0.005)) << type;
    // Vertex and texture coordinate arrays take only short, int, float and double, so the unsigned
    // and the one-byte types end here.
    if (std::is_unsigned_v<T> || sizeof(T) == 1) return;

    const GuardedBuffer<T> coordinates = {0, 0, 0, 20, 30, T(-1)};
    glVertexPointer(3, type, 0, coordinates.data());
    glTexCoordPointer(3, type, 0, coordinates.data());
    glEnableClientState(GL_TEXTURE_COORD_ARRAY);
    for (const Corner& corner : {point(), element()}) {
        // The z of -1 lies on the far plane, whose window depth is 1, while the same -1 as a
        // texture coordinate comes through unchanged.
        EXPECT_TRUE(Near(corner.position, {20, 30, 1, 1})) << type;
        EXPECT_TRUE(Near(corner.texCoord, {20, 30, -1, 1})) << type;
    }
}

TEST_F(Arrays, ElementsOfEveryTypeAreRead) {
    ExpectElementsRead<GLbyte>(GL_BYTE, 127, 63);
    ExpectElementsRead<GLubyte>(GL_UNSIGNED_BYTE, 255, 128);
    ExpectElementsRead<GLshort>(GL_SHORT, 32767, 16384);
    ExpectElementsRead<GLushort>(GL_UNSIGNED_SHORT, 65535, 32768);
    ExpectElementsRead<GLint>(GL_INT, INT_MAX, INT_MAX / 2);
    ExpectElementsRead<GLuint>(GL_UNSIGNED_INT, UINT_MAX, UINT_MAX / 2);
    ExpectElementsRead<GLfloat>(GL_FLOAT, 7, 0.5);
    ExpectElementsRead<GLdouble>(GL_DOUBLE, 1, 0.5);
}

// Under flat shading a triangle takes the index of its last vertex. The strip's first triangle
// ends with vertex 2 and shows 5, the second ends with vertex 3 and shows 9; the two pixels lie on
// either side of the diagonal x + y = 32.
TEST(IndexArrays, GiveEachVertexItsIndex) {
    GlBitmap bitmap({.colorBits = 8});
    PixelOrtho(bitmap);
    const GLshort indexes[] = {5, 5, 5, 9};
    glShadeModel(GL_FLAT);
    glInterleavedArrays(GL_V2F, 0, SQUARE);
    glIndexPointer(GL_SHORT, 0, indexes);
    glEnableClientState(GL_INDEX_ARRAY);
    glDrawArrays(GL_TRIANGLE_STRIP, 0, 4);
    EXPECT_EQ(bitmap.Raw(9, 9), 5u);
    EXPECT_EQ(bitmap.Raw(22, 22), 9u);

    glDisableClientState(GL_INDEX_ARRAY);
    // With the array off, the current index applies. It is set after the array drawing, which may
    // leave the current index undefined. In this mode feedback gives one value for the colour, the
    // index itself.
    glIndexi(77);
    EXPECT_EQ(FeedbackOf([] { glDrawArrays(GL_POINTS, 0, 1); }).at(0).corners[0].color[0], 77);
}

TEST_F(Arrays, WithoutVerticesNothingIsDrawn) {
    const GLbyte values[] = {1, 2, 3, 0, 0, -128};
    glColorPointer(3, GL_BYTE, 0, values);
    glEnableClientState(GL_COLOR_ARRAY);
    glDrawArrays(GL_POINTS, 0, 2);
    // No vertex array is enabled, and the current colour must stay white, whereas the normal below
    // must take the value of the last element.
    EXPECT_TRUE(Near(GetFloats(GL_CURRENT_COLOR), {1, 1, 1, 1}));

    glDisableClientState(GL_COLOR_ARRAY);
    glNormalPointer(GL_BYTE, 0, values);
    glEnableClientState(GL_NORMAL_ARRAY);
    glDrawArrays(GL_POINTS, 0, 2);
    // The last element is {0, 0, -128}. A signed byte c becomes (2c + 1) / 255, so 0 gives 1 / 255
    // and -128 gives exactly -1.
    EXPECT_TRUE(Near(GetFloats(GL_CURRENT_NORMAL), {1 / 255.0, 1 / 255.0, -1}, 1e-6));

    glEnableClientState(GL_VERTEX_ARRAY);  // it points nowhere
    glDrawArrays(GL_POINTS, 0, 2);
    EXPECT_EQ(window.Read().Count(BLACK), 64 * 64);
}

// The indices describe separate triangles that follow one another as a strip would. What is sent
// must be the same triangles, in far fewer words than separate ones need.
TEST_F(Arrays, TrianglesInStripOrderAreSentAsStrips) {
    constexpr int TRIANGLES = 1500;  // more than the merge buffer holds
    std::vector<float> vertices;
    std::vector<GLuint> indices;
    // A zigzag between y = 5 and y = 14 that moves 1/25 to the right at each step. The last vertex
    // is at x = 61.04, still inside the window, so nothing is clipped.
    for (int i = 0; i < TRIANGLES + 2; i++)
        vertices.insert(vertices.end(), {1 + i / 25.0f, 5.0f + i % 2 * 9});
    // Odd triangles swap their first two indices, as a strip does to keep the winding: 0 1 2, then
    // 2 1 3, then 2 3 4.
    for (GLuint i = 0; i < TRIANGLES; i++)
        indices.insert(indices.end(), {i + i % 2, i + 1 - i % 2, i + 2});
    indices.insert(indices.end(), {0, 1, 700, 3});  // one that stands apart, and a stray index
    glInterleavedArrays(GL_V2F, 0, vertices.data());
    // The zigzag runs clockwise, so with culling on a triangle whose winding was turned round by
    // the merging would vanish and the count below would fall short.
    glFrontFace(GL_CW);
    glEnable(GL_CULL_FACE);
    const Drawing draw = [&] {
        glDrawElements(GL_TRIANGLES, indices.size(), GL_UNSIGNED_INT, indices.data());
    };

    const Primitives sent = ChipTrianglesOf(draw);
    // The extra one is the triangle that stands apart; the stray index completes no triangle and
    // must be dropped.
    ASSERT_EQ(sent.size(), TRIANGLES + 1u);
    // Each triangle has a base of 2/25 and a height of 9, hence an area of 9/25. The absolute
    // value is taken because this check is about size and order, not winding.
    for (int i = 0; i < TRIANGLES; i++) ASSERT_NEAR(std::abs(sent[i].Area()), 9 / 25.0, 1e-3) << i;

    draw();
    glFinish();
    constexpr size_t WORDS_PER_VERTEX = 3;
    // Separate triangles would take 3 vertices of 3 words, 13500 words in all. A strip takes about
    // one vertex for each triangle, so the limit of 5625 leaves a quarter for restarts and state.
    EXPECT_LT(machine::TakeCommandWords().size(), TRIANGLES * WORDS_PER_VERTEX * 5 / 4);
}

// The two triangles could go out as one strip, but the outline must still follow the flags. Only
// vertex 0 has its flag set, so the one edge drawn is that from vertex 0 to vertex 1, 16 pixels
// long.
TEST_F(Arrays, TrianglesInStripOrderKeepTheirEdgeFlags) {
    const GLboolean edges[] = {GL_TRUE, GL_FALSE, GL_FALSE, GL_FALSE};
    const GLubyte indices[] = {0, 1, 2, 2, 1, 3};
    glInterleavedArrays(GL_V2F, 0, SQUARE);
    glEdgeFlagPointer(0, edges);
    glEnableClientState(GL_EDGE_FLAG_ARRAY);
    glPolygonMode(GL_FRONT_AND_BACK, GL_LINE);
    glDrawElements(GL_TRIANGLES, std::size(indices), GL_UNSIGNED_BYTE, indices);
    EXPECT_EQ(window.Read().Count(WHITE), 16);
}

// A strip's chunks have an odd length, which would split a quad.
TEST_F(Arrays, AreCutIntoChunksByTheirOwnMode) {
    std::vector<float> quads;
    for (int i = 0; i < 40; i++)
        quads.insert(quads.end(), {8, 8, 0, 24, 8, 0, 24, 24, 0, 8, 24, 0});
    glInterleavedArrays(GL_V3F, 0, quads.data());
    // Strips come first, from the array and then through Draw, so that a chunk length remembered
    // from their mode would spoil the quads that follow.
    glDrawArrays(GL_TRIANGLE_STRIP, 0, 4);
    Draw(GL_TRIANGLE_STRIP, {{1, 1}, {2, 1}, {1, 2}});
    const Primitives sent = ChipTrianglesOf([] { glDrawArrays(GL_QUADS, 0, 160); });
    // The 160 vertices make 40 quads of two triangles each.
    EXPECT_EQ(sent.size(), 80u);
}

TEST_F(Arrays, ALockedRangeIsReadOnceAndOutlastsOtherDrawing) {
    float vertices[8];
    std::memcpy(vertices, SQUARE, sizeof vertices);
    glInterleavedArrays(GL_V2F, 0, vertices);
    glLockArraysEXT(0, 4);
    // Drawing one point must be enough to read all four locked vertices, because the array is
    // wiped on the next line.
    glDrawArrays(GL_POINTS, 0, 1);
    std::memset(vertices, 0, sizeof vertices);
    glVertex2i(60, 60);
    // These lines lie outside the window and leave no pixels, but they put other vertices through
    // the pipeline between the two uses of the locked range.
    Draw(GL_LINES, {{-5, -5}, {-9, -9}});
    glDrawArrays(GL_TRIANGLE_STRIP, 0, 4);
    // Had the wiped array been read again, the four corners would coincide and the square would be
    // missing. The crop leaves out whatever the point drew beyond the square.
    EXPECT_EQ(window.Read().Crop(8, 8, 16, 16).Count(WHITE), SQUARE_AREA);
}

TEST_F(Arrays, ALockedRangeFollowsChangesThatBringNoValidation) {
    glInterleavedArrays(GL_V2F, 0, SQUARE);
    glEnable(GL_LIGHT0);
    const Drawing draw = [] { glDrawArrays(GL_TRIANGLE_STRIP, 0, 4); };
    const float blue[] = {0, 0, 1, 1};
    // A single texel is a complete texture even under the default mipmapping filter, so texturing
    // takes effect once it is enabled.
    glTexImage2D(GL_TEXTURE_2D, 0, GL_RGBA, 1, 1, 0, GL_RGBA, GL_UNSIGNED_BYTE, &WHITE);
    // The changes pile up, so their order matters: the normal and the material need the lighting
    // enabled before them, and the texture coordinate and matrix need the texture.
    const Drawing changes[] = {
        [] { SetColor(RED); },
        [] { glTranslatef(3, 4, 0); },
        [] { glViewport(5, 5, 40, 40); },
        [&] { window.Move(90, 33); },
        [] { glPolygonMode(GL_FRONT, GL_LINE); },
        [] { glEnable(GL_LIGHTING); },
        [] { glNormal3f(0, 0.8f, 0.6f); },
        [&] { glMaterialfv(GL_FRONT, GL_DIFFUSE, blue); },
        [] { glPolygonMode(GL_FRONT, GL_FILL), glEnable(GL_TEXTURE_2D); },
        [] { glTexCoord2f(0.25f, 0.5f); },
        [] { glMatrixMode(GL_TEXTURE), glScalef(2, 2, 1); },
    };
    for (const Drawing& change : changes) {
        glLockArraysEXT(0, 4);
        // This first drawing processes the locked vertices under the old state; without it the
        // change would find nothing stale to expose.
        draw();
        change();
        const Primitives locked = ChipTrianglesOf(draw);
        glUnlockArraysEXT();
        // After unlocking, the same drawing starts afresh from the array and serves as the
        // reference for what the locked range gave.
        EXPECT_TRUE(SamePrimitives(ChipTrianglesOf(draw), locked))
            << "change " << &change - changes;
    }
}

TEST_F(Arrays, ARangeThatCannotBeHeldIsDrawnUnlocked) {
    // Only four vertices exist before the guard page, so neither the failed lock nor the drawing
    // may touch the rest of the promised range.
    const GuardedBuffer<float> vertices{std::span<const float>(SQUARE)};
    // At 160 bytes a record the second count is 26843546, which needs 2^32 + 64 bytes; a 32-bit
    // size would see 64 and wrongly succeed.
    glInterleavedArrays(GL_V2F, 0, vertices.data());
    // The second count's size in bytes wraps round to a small one.
    for (const int count : {INT_MAX, int((1ull << 32) / 160 + 1), 1000}) {
        // 1000 records would normally fit, so here the allocation itself is made to fail.
        if (count == 1000) machine::Fail(machine::Call::ALLOCATION);
        glLockArraysEXT(0, count);
        EXPECT_EQ(glGetError(), GLenum(GL_OUT_OF_MEMORY));
        ClearTo(BLACK);
        glDrawArrays(GL_TRIANGLE_STRIP, 0, 4);
        // The unlock must raise no error even though the lock ran out of memory: glGetError would
        // report it in the next round in place of GL_OUT_OF_MEMORY.
        glUnlockArraysEXT();
        EXPECT_EQ(window.Read().Count(WHITE), SQUARE_AREA);
    }
}

TEST_F(Arrays, IndicesThatCannotBeWidenedAreOutOfMemory) {
    glInterleavedArrays(GL_V2F, 0, SQUARE);
    const GuardedBuffer<GLubyte> indices = {0, 1, 2, 3};
    // At four bytes an index, 2^30 + 1 of them need 2^32 + 4 bytes, which a 32-bit size would hold
    // as 4. The buffer has only four indices, so the call must fail before it reads them.
    glDrawElements(GL_TRIANGLE_STRIP, (1 << 30) + 1, GL_UNSIGNED_BYTE, indices.data());
    EXPECT_EQ(glGetError(), GLenum(GL_OUT_OF_MEMORY));
    // The failure must leave nothing behind that hinders the next, ordinary call.
    glDrawElements(GL_TRIANGLE_STRIP, 4, GL_UNSIGNED_BYTE, indices.data());
    EXPECT_EQ(window.Read().Count(WHITE), SQUARE_AREA);
}

TEST_F(Arrays, ALockedRangeFillsItsStorageToTheLastRecord) {
    // Around the counts that fill whole pages of records.
    for (const int count : {25, 26, 127, 128, 129}) {
        std::vector<float> vertices(2 * (1000 + count), 9);
        glInterleavedArrays(GL_V2F, 0, vertices.data());
        glLockArraysEXT(1000, count);
        EXPECT_EQ(FeedbackOf([&] { glDrawArrays(GL_POINTS, 1000, count); }).size(), size_t(count));
        // This range starts one vertex before the locked one, so it cannot come from the locked
        // records alone, yet every point must still arrive.
        EXPECT_EQ(FeedbackOf([&] { glDrawArrays(GL_POINTS, 999, count); }).size(), size_t(count));
        glUnlockArraysEXT();
    }
}

}  // namespace
}  // namespace test
