/*
 * Collects GL state, pixels and feedback as labelled rows of floats, so that two runs can be
 * compared row by row. Query reads one value into a zeroed buffer, drops whatever error is pending
 * and passes the buffer to Add, which appends it to items_. Matches pairs items by position, so
 * both observations must be built by the same calls in the same order. Feedback stores nothing
 * itself: it returns what the commands wrote, for the caller to Add.
 */
#include "dlist/observation.h"

#include <algorithm>
#include <cmath>
#include <ranges>

namespace test {
namespace {

constexpr size_t MATRIX_VALUES = 16;
// The GL calls that fill these buffers are not told their size, so the bound must hold: 256 floats
// take 64 RGBA texels, a level of 8 by 8.
constexpr size_t TABLE_VALUES = 256;  // more than any map, palette or texture of the tests has

// Both ends are included, while iota leaves out its upper bound: Names(0x2A00, 0x2A02) yields
// three names.
auto Names(GLenum first, GLenum last) { return std::views::iota(first, last + 1); }

// The names that glGet answers.
const std::vector<GLenum>& StateNames() {
    // Probed once, at the first call, which needs a current context. Later observations ask for
    // the same names, so their items line up.
    static const std::vector<GLenum> names = [] {
        std::vector<GLenum> found;
        for (const auto range :
             {Names(0x0B00, 0x0DFF), Names(0x2A00, 0x2A02), Names(0x3000, 0x3005),
              Names(0x4000, 0x4007), Names(0x8000, 0x81FF)})
            for (const GLenum name : range) {
                float values[MATRIX_VALUES];
                glGetFloatv(name, values);
                // Reading the error also clears it, so one refused name does not count against the
                // next.
                if (glGetError() == GL_NO_ERROR) found.push_back(name);
            }
        return found;
    }();
    return names;
}

}  // namespace

void Observation::Add(const char* what, GLenum name, std::vector<float> values) {
    items_.push_back({what, name, std::move(values)});
}

void Observation::Query(const char* what, GLenum name, size_t count,
                        const std::function<void(float*)>& get) {
    // Zeroed because GL may write fewer values than count, or none for a refused name.
    // GL_SHININESS fills one of its four and leaves three zeros, which compare equal in both runs.
    std::vector<float> values(count);
    get(values.data());
    // This also discards an error raised before the query, so AddError has to come first if that
    // error matters.
    glGetError();
    Add(what, name, std::move(values));
}

void Observation::AddError() { Add("error", 0, {float(glGetError())}); }

void Observation::AddCurrentState() {
    for (const GLenum name : Names(GL_CURRENT_COLOR, GL_CURRENT_RASTER_DISTANCE))
        Query("current", name, 4, [&](float* v) { glGetFloatv(name, v); });
    Query("edge flag", 0, 1, [](float* v) { glGetFloatv(GL_EDGE_FLAG, v); });
    for (const GLenum face : {GL_FRONT, GL_BACK})
        for (const GLenum name :
             {GL_AMBIENT, GL_DIFFUSE, GL_SPECULAR, GL_EMISSION, GL_SHININESS, GL_COLOR_INDEXES})
            Query("material", name, 4, [&](float* v) { glGetMaterialfv(face, name, v); });
}

void Observation::AddAllState() {
    // Its queries also clear a pending error, which StateNames would take for a refusal of the
    // first name it probes.
    AddCurrentState();
    for (const GLenum name : StateNames())
        Query("state", name, MATRIX_VALUES, [&](float* v) { glGetFloatv(name, v); });
    for (const GLenum light : {GL_LIGHT0, GL_LIGHT1, GL_LIGHT7})
        for (const GLenum name : Names(GL_AMBIENT, GL_QUADRATIC_ATTENUATION))
            Query("light", name, 4, [&](float* v) { glGetLightfv(light, name, v); });
    Query("clip plane", GL_CLIP_PLANE1, 4, [](float* v) {
        double plane[4];
        glGetClipPlane(GL_CLIP_PLANE1, plane);
        std::ranges::copy(plane, v);
    });
    Query("stipple", 0, 128, [](float* v) {
        GLubyte pattern[128];
        glGetPolygonStipple(pattern);
        std::ranges::copy(pattern, v);
    });
    for (const GLenum map : {GL_PIXEL_MAP_I_TO_I, GL_PIXEL_MAP_R_TO_R})
        Query("pixel map", map, TABLE_VALUES, [&](float* v) { glGetPixelMapfv(map, v); });
    for (const GLenum map : {GL_MAP1_VERTEX_3, GL_MAP2_VERTEX_3})
        for (const GLenum name : {GL_COEFF, GL_ORDER, GL_DOMAIN})
            Query("map", name, TABLE_VALUES, [&](float* v) { glGetMapfv(map, name, v); });

    for (const GLenum name : {GL_TEXTURE_ENV_MODE, GL_TEXTURE_ENV_COLOR})
        Query("environment", name, 4, [&](float* v) { glGetTexEnvfv(GL_TEXTURE_ENV, name, v); });
    for (const GLenum name : Names(GL_TEXTURE_GEN_MODE, GL_EYE_PLANE))
        Query("generation", name, 4, [&](float* v) { glGetTexGenfv(GL_T, name, v); });
    for (const GLenum target : {GL_TEXTURE_1D, GL_TEXTURE_2D}) {
        for (const GLenum name : {GL_TEXTURE_WRAP_S, GL_TEXTURE_BORDER_COLOR, GL_TEXTURE_PRIORITY})
            Query("texture", name, 4, [&](float* v) { glGetTexParameterfv(target, name, v); });
        for (const int level : {0, 1})
            Query("texels", target, TABLE_VALUES,
                  [&](float* v) { glGetTexImage(target, level, GL_RGBA, GL_FLOAT, v); });
        Query("palette", target, TABLE_VALUES,
              [&](float* v) { glGetColorTableEXT(target, GL_RGBA, GL_FLOAT, v); });
    }
    Query("proxy", 0, 1,
          [](float* v) { glGetTexLevelParameterfv(GL_PROXY_TEXTURE_2D, 0, GL_TEXTURE_WIDTH, v); });
}

// Whole words are read, and kept in halves, which floats hold exactly.
void Observation::AddPixels(const GlTarget& target, GLenum format) {
    // Both formats take four bytes a pixel, hence two halves. A 32-bit index kept as one float
    // would lose bits beyond the 24 that a float holds.
    std::vector<uint16_t> halves(2 * target.Width() * target.Height());
    glReadPixels(0, 0, target.Width(), target.Height(), format,
                 format == GL_RGBA ? GL_UNSIGNED_BYTE : GL_UNSIGNED_INT, halves.data());
    EXPECT_EQ(glGetError(), GLenum(GL_NO_ERROR));
    Add("pixels", format, {halves.begin(), halves.end()});
}

testing::AssertionResult Observation::Matches(const Observation& expected) const {
    if (items_.size() != expected.items_.size())
        return testing::AssertionFailure() << "different things were observed";
    for (size_t i = 0; i < items_.size(); i++) {
        const auto& [what, name, values] = items_[i];
        const std::vector<float>& wanted = expected.items_[i].values;
        // Comparing bits lets a NaN equal the same NaN and tells -0 from 0. With rows of unequal
        // length, mismatch stops at the end of the shorter one.
        const auto [mine, theirs] = std::ranges::mismatch(
            values, wanted, {}, std::bit_cast<uint32_t, float>, std::bit_cast<uint32_t, float>);
        if (mine == values.end() && theirs == wanted.end()) continue;
        testing::Message where;
        where << "item " << i << ", " << what << " 0x" << std::hex << name << std::dec;
        if (mine == values.end() || theirs == wanted.end())
            where << " has " << values.size() << " values, not " << wanted.size();
        else
            where << " [" << mine - values.begin() << "] is " << *mine << ", not " << *theirs;
        return testing::AssertionFailure() << where;
    }
    return testing::AssertionSuccess();
}

std::vector<float> Feedback(const Commands& commands) {
    // One buffer for each thread, since threads may collect feedback at the same time.
    thread_local std::vector<float> buffer(1 << 16);
    glFeedbackBuffer(buffer.size(), GL_4D_COLOR_TEXTURE, buffer.data());
    glRenderMode(GL_FEEDBACK);
    commands();
    // Leaving feedback mode returns the number of values written, or a negative number if the
    // buffer overflowed; that fails the check and gives an empty result.
    const int used = glRenderMode(GL_RENDER);
    EXPECT_GE(used, 0);
    return {buffer.begin(), buffer.begin() + std::max(used, 0)};
}

}  // namespace test
