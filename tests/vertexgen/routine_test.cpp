// Generated vertex routines against the plain C++ procedures, record by record.
#include <gtest/gtest.h>

#include <cmath>
#include <cstring>
#include <list>
#include <random>
#include <vector>

#include "core/primitive.h"
#include "core/protocol.h"
#include "geometry/transform.h"
#include "support/gl_window.h"
#include "support/guarded_buffer.h"
#include "vertexgen/generator.h"
#include "vertexgen/routine_cache.h"
#include "vertexgen/vertexgen.h"

namespace k = kestrel;
using k::Vertex;

// Calls a routine with 1, 2, 3 and 4 in ebx, esi, edi and ebp, and stores those four and ecx as it
// leaves them. A wrong stack pointer does not survive the return.
extern "C" void CallWithMarkedRegisters(k::VertexRoutine routine, k::GLContext* ctx,
                                        int destination, int first, int count,
                                        uintptr_t* registers);
// Four pushes and 4 bytes of padding put the arguments at 24(%esp) onwards and keep the stack
// aligned to 16 at the call. The context goes in ecx and the destination in edx. The same pushl
// twice pushes count and then first, because the first push moves esp by 4. The routine must pop
// these two itself: only then does 44(%esp) find registers again after the call.
asm(R"(
    .pushsection .text
CallWithMarkedRegisters:
    push %ebx; push %esi; push %edi; push %ebp; sub $4, %esp
    mov 24(%esp), %eax; mov 28(%esp), %ecx; mov 32(%esp), %edx
    pushl 40(%esp); pushl 40(%esp)
    mov $1, %ebx; mov $2, %esi; mov $3, %edi; mov $4, %ebp
    call *%eax
    mov 44(%esp), %eax
    mov %ebx, (%eax); mov %esi, 4(%eax); mov %edi, 8(%eax); mov %ebp, 12(%eax); mov %ecx, 16(%eax)
    add $4, %esp; pop %ebp; pop %edi; pop %esi; pop %ebx
    ret
    .popsection
)");

namespace {

using Records = std::vector<Vertex>;

// GL_FLOAT stands twice so that a random pick takes it twice as often as another type.
constexpr GLenum COORDINATE_TYPES[] = {GL_FLOAT, GL_FLOAT, GL_SHORT, GL_INT, GL_DOUBLE};
constexpr GLenum NORMAL_TYPES[] = {GL_FLOAT, GL_FLOAT, GL_BYTE, GL_SHORT, GL_INT, GL_DOUBLE};
constexpr GLenum COLOR_TYPES[] = {GL_BYTE, GL_UNSIGNED_BYTE, GL_SHORT, GL_UNSIGNED_SHORT,
                                  GL_INT,  GL_UNSIGNED_INT,  GL_FLOAT, GL_DOUBLE};

// The control word, the top of the stack and the register tags.
std::array<uint16_t, 3> X87State() {
    struct {
        uint32_t control, status, tags, rest[4];
    } env;
    // fnstenv masks the exceptions after storing the environment, so fldenv loads it back at once
    // and the reading leaves no trace.
    asm volatile("fnstenv %0; fldenv %0" : "=m"(env));
    // The stack top and the stack fault flag. The other status bits, such as the inexact flag,
    // change with ordinary arithmetic and are left out.
    constexpr uint32_t STACK_TOP_AND_FAULT = 0x3840;
    return {uint16_t(env.control), uint16_t(env.status & STACK_TOP_AND_FAULT), uint16_t(env.tags)};
}

k::GLContext& Validated() { return *k::BeginDrawing(); }

// The flags with which a routine for the current arrays is compiled: the needed attributes, cut
// down to the two that the compiler takes.
uint32_t ArrayFlags(const k::GLContext& ctx) {
    return ctx.arrays.neededAttributes & (k::COMPILE_COLOR_NEEDED | k::COMPILE_TEXCOORD_NEEDED);
}

void RunRoutine(k::VertexRoutine routine, std::span<Vertex> records, int first) {
    // Not zero, so that a routine that ignores its destination writes to the wrong record. The
    // record start is moved back by the same 3, which makes record 3 the first of records.
    constexpr int DESTINATION = 3;
    k::GLContext& ctx = *k::CurrentContext();
    const k::ScopedValue start(ctx.arrays.recordStart, records.data() - DESTINATION);
    const auto x87 = X87State();
    std::array<uintptr_t, 5> registers;
    CallWithMarkedRegisters(routine, &ctx, DESTINATION, first, records.size(), registers.data());
    // ebx, esi, edi and ebp must keep their marks, and ecx must still hold the context on return.
    EXPECT_EQ(registers, (std::array<uintptr_t, 5>{1, 2, 3, 4, uintptr_t(&ctx)}));
    EXPECT_EQ(X87State(), x87);
}

// The records end at a guard page, and start out full of NaNs unless `sources` fills them.
Records Generated(int first, int count, const Records* sources = nullptr) {
    k::GLContext& ctx = Validated();
    test::GuardedBuffer<Vertex> records(count);
    // Bytes of 0xFF make each float a NaN, which is near to nothing, so a field that the routine
    // forgot to write fails its comparison.
    std::memset(records.data(), 0xFF, records.size_bytes());
    if (sources) std::ranges::copy(*sources, records.begin());
    const uint32_t flags = sources ? uint32_t(k::COMPILE_IMMEDIATE_SOURCE) : ArrayFlags(ctx);
    RunRoutine(k::CompileVertexRoutine(ctx, ctx.arrays.vertex.size, flags), records, first);
    return {records.begin(), records.end()};
}

// As the vertex commands would leave them.
Records Fetched(int first, int count) {
    k::GLContext& ctx = Validated();
    const k::VertexArrayState& arrays = ctx.arrays;
    const k::CurrentAttribs& current = ctx.state.current;
    Records records(count);
    for (int i = 0; i < count; ++i) {
        Vertex& v = records[i];
        // Each record starts from the current attributes, and the enabled arrays then overwrite
        // their own. An array that is disabled thus leaves the current value, as in GL.
        v.normal = current.normal;
        v.texCoord = current.texCoord;
        v.frontColor = ctx.visual.rgba ? current.scaledColor : k::Color{current.index, 0, 0, 0};
        const auto fetch = [&](const k::ClientArray& array, uint32_t bit) {
            if (arrays.enabledMask & bit)
                array.fetch(ctx, array.pointer + (first + i) * array.stride, v);
        };
        fetch(arrays.vertex, k::ARRAY_VERTEX);
        fetch(arrays.normal, k::ARRAY_NORMAL);
        fetch(arrays.texCoord, k::ARRAY_TEXCOORD);
        // In color index mode the red component holds the index, which a color array must not
        // overwrite.
        if (ctx.visual.rgba) fetch(arrays.color, k::ARRAY_COLOR);
        // Packed after the fetches, so that a color from the array is the one that gets packed.
        v.packedColor = k::PackColor(v.frontColor);
        v.flags = k::VertexSizeCode(arrays.vertex.size);
    }
    return records;
}

// Index 1 of cullCodes is for a vertex that faces away or is seen edge on. With the eye at (0, 0,
// 5, 1), a vertex at z 2 and a normal along z, the product is 3 and index 0 is taken. If w is 0
// the eye is a direction, and the vertex's position drops out.
uint32_t CullCode(const k::GLContext& ctx, const Vertex& v) {
    if (!(ctx.state.enables & k::ENABLE_CULL_VERTEX)) return 0;
    const k::Vec4& eye = ctx.cullPosition;
    const float finite = eye.w != 0;
    const k::Vec3 toEye = {eye.x - finite * v.object.x, eye.y - finite * v.object.y,
                           eye.z - finite * v.object.z};
    return ctx.arrays.cullCodes[k::Dot(toEye, v.normal) <= 0];
}

// The reference: culls, transforms, then clips and projects one record at a time with the C++
// procedures.
Records Plain(Records records) {
    k::GLContext& ctx = Validated();
    const int size = ctx.arrays.vertex.size;
    const k::Matrix& composite = k::ModelviewWithInverse(ctx).composite;
    for (Vertex& v : records) {
        v.flags |= CullCode(ctx, v);
        // A culled vertex gets no clip or window position, so ExpectSameVertex must not compare
        // those.
        if (v.flags & k::CLIP_CULLED) continue;
        composite.transform(size)(v.clip, &v.object.x, composite);
        // The table starts at two coordinates, hence size - 2.
        const uint32_t code = ctx.clipAndProject[size - 2](ctx, v);
        v.flags |= code;
    }
    return records;
}

void ExpectClose(const char* what, const float* actual, const float* expected, int count) {
    // The tolerance is absolute near zero and relative for large values: 0.0002 at 0, about 0.2 at
    // 1000.
    for (int i = 0; i < count; ++i)
        EXPECT_NEAR(actual[i], expected[i], 2e-4 * (1 + std::abs(expected[i]))) << what << " " << i;
}

// Completion lights a vertex exactly as a routine that lights it inline does.
void ExpectSameColor(const k::GLContext& ctx, const Vertex& actual, const Vertex& expected,
                     bool litInline) {
    if (!ctx.visual.rgba) {
        if (litInline)
            EXPECT_EQ(k::FloatBits(actual.frontColor.r), k::FloatBits(expected.frontColor.r))
                << actual.frontColor.r << " for " << expected.frontColor.r;
        else
            EXPECT_NEAR(actual.frontColor.r, expected.frontColor.r, 0.1);
        return;
    }
    // Alpha is compared only where blending or an alpha buffer can use it; otherwise a routine may
    // leave it out.
    const bool alpha = (ctx.state.enables & k::ENABLE_BLEND) || ctx.visual.channelBits[3];
    // Where red, green, blue and alpha lie in the packed word: 0xAARRGGBB.
    constexpr int PACKED_SHIFT[] = {16, 8, 0, 24};
    // Colors lit inline must be equal. For the others, rounding may make a difference of one step
    // in 255.
    const float tolerance = litInline ? 0 : 1;
    for (int i = 0; i < (alpha ? 4 : 3); ++i) {
        EXPECT_NEAR(actual.frontColor[i], expected.frontColor[i], tolerance) << "channel " << i;
        EXPECT_NEAR(uint8_t(actual.packedColor >> PACKED_SHIFT[i]),
                    uint8_t(expected.packedColor >> PACKED_SHIFT[i]), tolerance)
            << "packed channel " << i;
    }
}

// What a sweep met, so that it cannot pass by meeting nothing.
struct Tally {
    int inside = 0, outside = 0, behindEye = 0, culled = 0, litInline = 0;
};

// Compares all that a primitive procedure or the clipper may read, after completing both.
void ExpectSameVertex(Vertex actual, Vertex expected, Tally& tally) {
    k::GLContext& ctx = *k::CurrentContext();
    uint32_t compared = k::CLIP_CODE_MASK | k::VERTEX_SIZE_MASK;
    // Subtracting one single bit from a higher one gives the bits from the lower up to just below
    // the higher, as 64 - 1 = 63. Here these are the six frustum codes, which are not compared
    // under the GL_FASTEST hint.
    if (ctx.state.hints.clipVolume == GL_FASTEST)
        compared &= ~(k::CLIP_USER_PLANE0 - k::CLIP_LEFT);  // all but the frustum
    ASSERT_EQ(actual.flags & compared, expected.flags & compared);
    if (expected.flags & k::CLIP_CULLED) return void(++tally.culled);

    const bool inside = !(expected.flags & k::CLIP_CODE_MASK);
    ++(inside ? tally.inside : tally.outside);
    tally.behindEye += expected.clip.w <= 0;
    // Read before CompleteVertex runs, since afterwards the record no longer tells who lit it.
    const bool litInline = actual.flags & k::VERTEX_FRONT_LIT;
    tally.litInline += litInline;
    if (actual.flags & k::VERTEX_WINDOW) ExpectClose("clip", &actual.clip.x, &expected.clip.x, 4);
    // With a w of 0 there is no projected position to compare.
    if (inside && expected.clip.w != 0) {
        const bool depth = ctx.state.enables & (k::ENABLE_DEPTH_TEST | k::ENABLE_FOG);
        ExpectClose("window", &actual.window.x, &expected.window.x, depth ? 3 : 2);
        ExpectClose("1/w", &actual.invW, &expected.invW, 1);
    }

    const uint32_t needs = ctx.vertexNeeds.face[k::FACE_FRONT];
    // Both are completed for the same needs, so fields that a routine may put off until later are
    // filled before they are compared.
    for (Vertex* v : {&actual, &expected}) k::CompleteVertex(ctx, *v, needs);
    ExpectSameColor(ctx, actual, expected, litInline);
    if (needs & k::VERTEX_EYE) ExpectClose("eye", &actual.eye.x, &expected.eye.x, 4);
    if (needs & k::VERTEX_FOG) ExpectClose("fog", &actual.fog, &expected.fog, 1);
    if (needs & k::VERTEX_TEXCOORD)
        ExpectClose("texture", &actual.texCoord.s, &expected.texCoord.s, 4);
}

// Random GL state and arrays. Each array's last element ends at a guard page.
class Scene {
public:
    // Starting at element 2 shows whether a routine adds first to its array pointers.
    static constexpr int FIRST = 2, COUNT = 12;

    explicit Scene(unsigned seed) : random_(seed) {
        // The saved attributes do not include the contents of the matrices, which is why
        // SetMatrices and Everything start from the identity.
        glPushAttrib(GL_ALL_ATTRIB_BITS);
        glPushClientAttrib(GL_CLIENT_ALL_ATTRIB_BITS);
    }
    ~Scene() {
        // The body runs before the members are destroyed, so GL goes back to its former pointers
        // before arrays_ frees the memory behind the present ones.
        glPopClientAttrib();
        glPopAttrib();
    }

    void Randomise() {
        SetMatrices();  // the lights and planes are given under other matrices than the vertices
        // A third of the lit scenes have a single light, the rest a random set of the eight, which
        // may be empty.
        if (OneIn(2)) SetLights(OneIn(3) ? 1u << Below(8) : Below(256));
        if (OneIn(4)) SetPlanes(Below(64));
        if (OneIn(5)) SetCulling();
        if (OneIn(2)) SetTexture();
        SetMatrices();
        SetFeatures();
        const Vector color = RandomVector(0, 1);
        glColor4fv(color.data());
        glIndexf(Uniform(0, 200));
        glNormal3fv(RandomVector(-1, 1).data());
        glTexCoord4fv(RandomVector(1, 2).data());
        SetVertexArray(2 + Below(3), Pick(COORDINATE_TYPES));
        if (!OneIn(4)) SetNormalArray(Pick(NORMAL_TYPES));
        if (!OneIn(4)) SetColorArray(3 + Below(2), Pick(COLOR_TYPES));
        if (!OneIn(4)) SetTexCoordArray(1 + Below(4), Pick(COORDINATE_TYPES));
    }

    // The state with the most code. Where the matrix keeps w, a routine of four coordinates holds
    // the code for three as well.
    void Everything(bool keepsW) {
        glMatrixMode(GL_PROJECTION);
        glLoadIdentity();
        keepsW ? glOrtho(-1, 1, -1, 1, 1, 30) : glFrustum(-1, 1, -1, 1, 1, 30);
        glMatrixMode(GL_MODELVIEW);
        glLoadIdentity();
        glTranslatef(0, 0, -12);
        SetLights(0xFF);
        SetPlanes(0x3F);
        SetCulling();
        SetTexture();
        for (GLenum feature : {GL_BLEND, GL_DEPTH_TEST, GL_POLYGON_OFFSET_LINE}) glEnable(feature);
        glPolygonOffset(1, 2);
        glPolygonMode(GL_FRONT_AND_BACK, GL_LINE);
    }

    void SetVertexArray(int size, GLenum type) {
        const auto [stride, data] = NewArray(size, type, 4);
        glVertexPointer(size, type, stride, data);
        glEnableClientState(GL_VERTEX_ARRAY);
    }
    void SetNormalArray(GLenum type) {
        const auto [stride, data] = NewArray(3, type, 0);
        glNormalPointer(type, stride, data);
        glEnableClientState(GL_NORMAL_ARRAY);
    }
    void SetColorArray(int size, GLenum type) {
        const auto [stride, data] = NewArray(size, type, 0);
        glColorPointer(size, type, stride, data);
        glEnableClientState(GL_COLOR_ARRAY);
    }
    void SetTexCoordArray(int size, GLenum type) {
        const auto [stride, data] = NewArray(size, type, 9);
        glTexCoordPointer(size, type, stride, data);
        glEnableClientState(GL_TEXTURE_COORD_ARRAY);
    }

    // The generated routine goes first, so that it is the one to find the inverse stale.
    static void ExpectAgreement(bool immediate, Tally& tally) {
        // The same fetched records are the input of the plain procedures and, for an immediate
        // routine, of the generated code too.
        const Records sources = Fetched(FIRST, COUNT);
        const Records actual = Generated(FIRST, COUNT, immediate ? &sources : nullptr);
        const Records expected = Plain(sources);
        for (int i = 0; i < COUNT; ++i) ExpectSameVertex(actual[i], expected[i], tally);
    }

    bool OneIn(unsigned n) { return Below(n) == 0; }

private:
    using Vector = std::array<float, 4>;

    // n must not be 0.
    unsigned Below(unsigned n) { return random_() % n; }
    // Moves in 100003 equal steps from low and stays one step short of high.
    float Uniform(float low, float high) { return low + (high - low) * Below(100003) / 100003; }
    // Braces evaluate their elements from left to right, so a seed gives the same vector with each
    // compiler; function arguments would not promise that.
    Vector RandomVector(float low, float high) {
        return {Uniform(low, high), Uniform(low, high), Uniform(low, high), Uniform(low, high)};
    }
    GLenum Pick(std::span<const GLenum> choices) { return choices[Below(choices.size())]; }

    // Components lie within `range` of 0; a range of 0 is the whole of an integer type, or a little
    // more than -1 to 1.
    template <class T>
    std::pair<int, const void*> NewArrayOf(int size, float range) {
        // Up to two unused components lie between elements, so a routine that takes arrays for
        // tightly packed reads wrong values.
        const int stride = (size + Below(3)) * sizeof(T);
        // The last element has no padding after it, so reading past it touches the guard page.
        // Three shorts with a stride of 8 take 13 * 8 + 6 = 110 bytes.
        auto& bytes = arrays_.emplace_back((FIRST + COUNT - 1) * stride + size * sizeof(T));
        // Integers are made positive before the fraction is cut off, and moved back afterwards.
        // With a range of 4, -3.5 becomes 0.5, then 0, then -4. Cutting -0.5 and 0.5 directly
        // would give 0 for both and make 0 twice as frequent.
        for (T& component : std::span(reinterpret_cast<T*>(bytes.data()), bytes.size() / sizeof(T)))
            component = range                   ? T(int(range) + Uniform(-range, range)) - T(range)
                        : std::is_integral_v<T> ? T(random_())
                                                : T(Uniform(-1.2f, 1.2f));
        return {stride, bytes.data()};
    }

    std::pair<int, const void*> NewArray(int size, GLenum type, float range) {
        switch (type) {
            case GL_BYTE: return NewArrayOf<GLbyte>(size, range);
            case GL_UNSIGNED_BYTE: return NewArrayOf<GLubyte>(size, range);
            case GL_SHORT: return NewArrayOf<GLshort>(size, range);
            case GL_UNSIGNED_SHORT: return NewArrayOf<GLushort>(size, range);
            case GL_INT: return NewArrayOf<GLint>(size, range);
            case GL_UNSIGNED_INT: return NewArrayOf<GLuint>(size, range);
            case GL_FLOAT: return NewArrayOf<GLfloat>(size, range);
            default: return NewArrayOf<GLdouble>(size, range);
        }
    }

    // Between them, the choices give every kind of matrix.
    void SetMatrices() {
        glMatrixMode(GL_PROJECTION);
        glLoadIdentity();
        // A 5 leaves the identity.
        const unsigned projection = Below(6);
        if (projection == 0) glOrtho(0, 64, 0, 64, -9, 9);
        if (projection == 1 || projection == 2) glOrtho(-4.1, 4.3, -4.2, 4.4, -3.3, 3.7);
        if (projection == 3 || projection == 4) glFrustum(-1.1, 1.2, -1.3, 1.4, 0.53, 11);
        glMatrixMode(GL_MODELVIEW);
        glLoadIdentity();
        // The steps add up: 0 is the identity, 1 a translation, 2 adds a scale, 3 a turn about z,
        // 4 and more a turn about a general axis, and 6 a projective part as well.
        const unsigned modelview = Below(7);
        // Kept between 0.6 and 1.2, so that no scale comes near 0 and the matrix can be inverted.
        const Vector v = RandomVector(0.6f, 1.2f);
        if (modelview >= 1) glTranslatef(v[0], -v[1], Uniform(-5, 1));
        if (modelview >= 2) glScalef(v[1], v[2], v[3]);
        if (modelview == 3) glRotatef(Uniform(0, 360), 0, 0, 1);
        if (modelview >= 4) glRotatef(Uniform(0, 360), v[0], v[1], v[2]);
        // Stored by columns, so the fourth of each four goes into w: w' = 0.07x + 0.03z + w. A
        // point with x 2, z 1 and w 1 gets 1.17.
        const float projective[16] = {1, 0, 0, 0.07f, 0, 1, 0, 0, 0, 0, 1, 0.03f, 0, 0, 0, 1};
        if (modelview == 6) glMultMatrixf(projective);
    }

    void SetLights(unsigned mask) {
        glEnable(GL_LIGHTING);
        // Shares the light out among the lamps, so that many of them do not simply saturate: 1 for
        // a single light, about 0.22 for eight.
        const float brightness = 2.0f / (1 + std::popcount(mask));
        for (int i = 0; i < 8; ++i) {
            if (!(mask & 1 << i)) continue;
            Vector direction = RandomVector(-1, 1);
            // A w of 0 makes the light directional.
            direction[3] = 0;
            glEnable(GL_LIGHT0 + i);
            glLightfv(GL_LIGHT0 + i, GL_POSITION, direction.data());
            glLightfv(GL_LIGHT0 + i, GL_AMBIENT, RandomVector(0, 0.05f).data());
            glLightfv(GL_LIGHT0 + i, GL_DIFFUSE, RandomVector(-0.3f, 2 * brightness).data());
            glLightfv(GL_LIGHT0 + i, GL_SPECULAR, RandomVector(0, 2 * brightness).data());
        }
        for (GLenum color : {GL_AMBIENT, GL_DIFFUSE, GL_SPECULAR})
            glMaterialfv(GL_FRONT, color, RandomVector(0, 1).data());
        // The ends lie beyond 0 and 1, so that sums of both signs reach the clamping.
        glMaterialfv(GL_FRONT, GL_EMISSION, RandomVector(-0.6f, OneIn(4) ? 1.5f : 0.4f).data());
        glMaterialf(GL_FRONT, GL_SHININESS, 5 * Below(4));
        const float indexes[] = {Uniform(0, 20), Uniform(30, 60), Uniform(50, 90)};
        glMaterialfv(GL_FRONT, GL_COLOR_INDEXES, indexes);
    }

    void SetPlanes(unsigned mask) {
        for (int i = 0; i < 6; ++i) {
            // The last coefficient is positive, so the origin lies on the kept side and a plane
            // does not cut off the whole scene by itself.
            const GLdouble plane[] = {Uniform(-1, 1), Uniform(-1, 1), Uniform(-1, 0),
                                      Uniform(2, 6)};
            glClipPlane(GL_CLIP_PLANE0 + i, plane);
            if (mask & 1 << i) glEnable(GL_CLIP_PLANE0 + i);
        }
    }

    void SetCulling() {
        Vector eye = RandomVector(-3, 3);
        // Either a viewer at a point or one at infinity, which are the two cases of CullCode.
        eye[3] = OneIn(2);
        glEnable(GL_CULL_VERTEX_SGI);
        glCullFace(OneIn(2) ? GL_FRONT : GL_BACK);
        glCullParameterfvSGI(
            OneIn(2) ? GL_CULL_VERTEX_EYE_POSITION_SGI : GL_CULL_VERTEX_OBJECT_POSITION_SGI,
            eye.data());
    }

    void SetTexture() {
        // A texture of one texel is complete with this level alone, whatever the filter.
        const GLubyte texel[4] = {};
        glTexImage2D(GL_TEXTURE_2D, 0, GL_RGBA, 1, 1, 0, GL_RGBA, GL_UNSIGNED_BYTE, texel);
        glEnable(GL_TEXTURE_2D);
        if (OneIn(2)) return;
        const GLenum mode = Pick({{GL_OBJECT_LINEAR, GL_EYE_LINEAR, GL_SPHERE_MAP}});
        for (GLenum coordinate : {GL_S, GL_T}) glTexGeni(coordinate, GL_TEXTURE_GEN_MODE, mode);
        glEnable(GL_TEXTURE_GEN_S);
        if (OneIn(2)) glEnable(GL_TEXTURE_GEN_T);
    }

    void SetFeatures() {
        for (GLenum feature : {GL_BLEND, GL_DEPTH_TEST, GL_POLYGON_OFFSET_FILL})
            if (OneIn(2)) glEnable(feature);
        for (GLenum feature : {GL_FOG, GL_NORMALIZE})
            if (OneIn(8)) glEnable(feature);
        glFogf(GL_FOG_DENSITY, 0.2f);
        glPolygonOffset(100, 200);
        if (OneIn(8)) glHint(GL_CLIP_VOLUME_CLIPPING_HINT_EXT, GL_FASTEST);
        if (OneIn(8)) glPolygonMode(GL_FRONT_AND_BACK, GL_LINE);
        if (OneIn(8)) glMaterialf(GL_FRONT, GL_INDEX_SHIFT, 1);
        if (OneIn(10)) glLightModeli(GL_LIGHT_MODEL_LOCAL_VIEWER, GL_TRUE);
    }

    std::mt19937 random_;
    // GL holds raw pointers into these buffers. A list does not move its elements when another is
    // added, so arrays given earlier stay valid.
    std::list<test::GuardedBuffer<>> arrays_;
};

// All in one context, so that a decision missing from the key shows as a wrong routine.
void Sweep(const test::BitmapOptions& options, unsigned seeds) {
    test::GlBitmap bitmap(options);
    Tally tally;
    for (unsigned seed = 0; seed < seeds && !testing::Test::HasFailure(); ++seed) {
        SCOPED_TRACE(testing::Message() << "seed " << seed);
        // The bit counts add up to less than 64, so the three sweeps draw different scenes and no
        // two seeds overlap.
        Scene scene(seed * 64 + options.colorBits + options.alphaBits);
        scene.Randomise();
        scene.ExpectAgreement(scene.OneIn(3), tally);
        EXPECT_EQ(glGetError(), GLenum(GL_NO_ERROR));
    }
    // Each sort of vertex must turn up more often than a quarter of the seeds, for example more
    // than 200 times among the 9600 vertices of 800 scenes.
    for (int met : {tally.inside, tally.outside, tally.behindEye, tally.culled, tally.litInline})
        EXPECT_GT(met, int(seeds / 4));
}

TEST(VertexRoutine, AgreesWithThePlainProceduresInRgbaMode) {
    Sweep({.colorBits = 16, .depthBits = 16}, 800);
}

TEST(VertexRoutine, AgreesWithThePlainProceduresWithAnAlphaBuffer) {
    Sweep({.colorBits = 32, .depthBits = 24, .alphaBits = 8}, 200);
}

TEST(VertexRoutine, AgreesWithThePlainProceduresInColorIndexMode) {
    Sweep({.colorBits = 8, .depthBits = 16}, 400);
}

TEST(VertexRoutine, TheLargestStatesFitOrLeaveTheirLightingToCompletion) {
    test::GlBitmap bitmap({.depthBits = 16});
    size_t largestLit = 0, largestUnlit = 0;
    Tally tally;
    Scene scene(1);
    for (bool keepsW : {false, true}) {
        scene.Everything(keepsW);
        for (GLenum coordinates : {GL_FLOAT, GL_SHORT}) {
            for (GLenum color : COLOR_TYPES) {
                for (GLenum normal : NORMAL_TYPES) {
                    scene.SetVertexArray(4, coordinates);
                    scene.SetTexCoordArray(4, coordinates);
                    scene.SetColorArray(4, color);
                    scene.SetNormalArray(normal);
                    scene.ExpectAgreement(false, tally);

                    k::GLContext& ctx = Validated();
                    const k::RoutinePlan plan = k::PlanRoutine(ctx, 4, ArrayFlags(ctx));
                    ASSERT_TRUE(plan.inlineLighting);
                    // Twice the cache's buffer, so that a routine too long for the cache can still
                    // be generated here and measured.
                    std::vector<uint8_t> room(2 * k::ROUTINE_BUFFER_BYTES);
                    largestLit = std::max(largestLit, k::GenerateVertexRoutine(ctx, plan, room));
                    largestUnlit = std::max(
                        largestUnlit,
                        k::GenerateVertexRoutine(ctx, k::WithoutInlineLighting(plan), room));
                }
            }
        }
    }
    RecordProperty("largestLitBytes", largestLit);
    RecordProperty("largestUnlitBytes", largestUnlit);
    // Only when a lit routine outgrows the buffer have the comparisons above run one without
    // inline lighting.
    EXPECT_GT(largestLit, k::ROUTINE_BUFFER_BYTES) << "the fallback is no longer tested here";
    EXPECT_LT(largestUnlit, k::ROUTINE_BUFFER_BYTES * 3 / 4);
}

class OneVertex : public testing::Test {
protected:
    // GL keeps a pointer to the list's storage, which lasts no longer than the caller's statement,
    // so the vertex is processed before this returns. The matrices start as the identity, so a
    // position is also its clip position.
    Vertex Process(std::initializer_list<float> position) {
        glVertexPointer(position.size(), GL_FLOAT, 0, position.begin());
        glEnableClientState(GL_VERTEX_ARRAY);
        return Generated(0, 1)[0];
    }
    uint32_t CodeOf(std::initializer_list<float> position) {
        return Process(position).flags & k::CLIP_CODE_MASK;
    }
    template <class T>
    Vertex WithColor(GLenum type, std::initializer_list<T> color) {
        const test::GuardedBuffer<T> guarded(color);
        glColorPointer(color.size(), type, 0, guarded.data());
        glEnableClientState(GL_COLOR_ARRAY);
        return Process({0, 0});
    }

    test::GlBitmap bitmap{{.colorBits = 16}};
};

TEST_F(OneVertex, ColorsAreClampedRoundedAndPackedExactly) {
    // Without blending or an alpha buffer the top byte stays 0. Once blending is on, as in the
    // next lines, the missing alpha counts as 1 and gives FF.
    EXPECT_EQ(WithColor<GLubyte>(GL_UNSIGNED_BYTE, {255, 128, 0}).packedColor, 0x00FF8000u);
    glEnable(GL_BLEND);
    EXPECT_EQ(WithColor<GLubyte>(GL_UNSIGNED_BYTE, {255, 128, 0}).packedColor, 0xFFFF8000u);
    // A signed byte c stands for (2c + 1) / 255: -128 gives -1 and is clamped to 0, 127 gives 255,
    // 0 gives 1, and 63 gives 127, which is 7F.
    EXPECT_EQ(WithColor<GLbyte>(GL_BYTE, {-128, 127, 0, 63}).packedColor, 0x7F00FF01u);
    EXPECT_EQ(WithColor<GLushort>(GL_UNSIGNED_SHORT, {65535, 0, 257}).packedColor, 0xFFFF0001u);
    EXPECT_EQ(WithColor<GLuint>(GL_UNSIGNED_INT, {~0u, 0, 0, ~0u}).packedColor, 0xFFFF0000u);
    EXPECT_EQ(WithColor<GLfloat>(GL_FLOAT, {INFINITY, -INFINITY, -0.0f}).packedColor, 0xFFFF0000u);

    const Vertex v = WithColor<GLfloat>(GL_FLOAT, {0.5f, 1.5f, 0.25f});
    EXPECT_EQ(v.packedColor, 0xFF80FF40u);
    // The float color is clamped but not rounded: 127.5 stays here, while its packed byte above is
    // 80.
    EXPECT_EQ((std::array{v.frontColor.r, v.frontColor.g, v.frontColor.b, v.frontColor.a}),
              (std::array{127.5f, 255.0f, 63.75f, 255.0f}));
}

TEST_F(OneVertex, ClipCodesAtTheBoundaries) {
    EXPECT_EQ(CodeOf({1, -1, 1}), 0u);
    EXPECT_EQ(CodeOf({1, -1}), 0u);
    EXPECT_EQ(CodeOf({std::nextafter(1.0f, 2.0f), -1}), k::CLIP_RIGHT);
    // With a negative w, 0 lies beyond both limits on each axis, so all six codes are set.
    EXPECT_EQ(CodeOf({0, 0, 0, -1}), k::CLIP_USER_PLANE0 - k::CLIP_LEFT);
    // With a w of 0, both limits are 0: x lies on them and passes, y is above and z below.
    EXPECT_EQ(CodeOf({0, 1, -1, 0}), k::CLIP_TOP | k::CLIP_NEAR);
    EXPECT_EQ(CodeOf({0, 1, 0, -0.0f}), k::CLIP_TOP);
    for (float nan : {NAN, -NAN}) {
        EXPECT_NE(CodeOf({nan, 0, 0}), 0u);
        EXPECT_NE(CodeOf({nan, nan, nan, nan}), 0u);
    }
    // Two coordinates imply z = 0, which the matrix moves to 2, so the code must come from the
    // transformed z.
    glTranslatef(0, 0, 2);
    EXPECT_EQ(CodeOf({0.5f, 0.5f}), k::CLIP_FAR);
}

TEST_F(OneVertex, AVertexSeenEdgeOnFacesAwayWithEitherZero) {
    glEnable(GL_CULL_VERTEX_SGI);
    for (float zero : {0.0f, -0.0f}) {
        // A zero normal makes the product a zero of either sign, and both must count as facing
        // away.
        glNormal3f(zero, zero, zero);
        EXPECT_EQ(CodeOf({0, 0}), k::CLIP_CULLED);
    }
}

TEST_F(OneVertex, AnImmediateRoutineIgnoresTheSizeOfTheVertexArray) {
    // Sets a vertex array of two coordinates, while the routine below is compiled for four. Had it
    // taken the array's size, the flags would hold the code for 2.
    Records records = {Process({0, 0})};
    records[0].object = {1, 0, 0, 2};
    RunRoutine(k::CompileVertexRoutine(Validated(), 4, k::COMPILE_IMMEDIATE_SOURCE), records, 0);
    EXPECT_EQ(records[0].flags, k::VertexSizeCode(4));
}

TEST_F(OneVertex, WildNormalsStayInsideTheSpecularTable) {
    glEnable(GL_LIGHTING);
    glEnable(GL_LIGHT0);
    glMaterialfv(GL_FRONT, GL_SPECULAR, std::array{0.0f, 0.0f, 1.0f, 1.0f}.data());
    glMaterialfv(GL_FRONT, GL_AMBIENT_AND_DIFFUSE, std::array{0.0f, 0.0f, 0.0f, 1.0f}.data());
    glMaterialf(GL_FRONT, GL_SHININESS, 10);
    for (float z : {1.0f, 2.0f, 1e30f}) {
        // Without GL_NORMALIZE the cosine of the highlight is z itself, so 2 and 1e30 lie far
        // beyond the end of the table. They must give the full highlight, blue 255, as 1 does.
        glNormal3f(0, 0, z);
        const Vertex v = Process({0, 0});
        // Makes sure that the generated code did the lighting, and not completion later on.
        ASSERT_TRUE(v.flags & k::VERTEX_FRONT_LIT);
        EXPECT_EQ(v.packedColor, 0xFFu) << z;
    }
}

}  // namespace
