/*
 * Runs a drawing callback and turns what came of it into a list of primitives, either from GL's
 * feedback buffer or from the command words recorded on their way to the chip. Both routes fill
 * the same corner type, so one comparison and the same area and length sums serve for them.
 * Feedback gives full positions, colours and texture coordinates, whereas chip vertices may lack
 * fields, which then stay zero. Both need a current context and call the callback once.
 */
#include "geometry/primitives.h"

#include <bit>
#include <cmath>
#include <utility>

#include "machine.h"

namespace test {
namespace {

constexpr uint32_t STATE_OPENER = 0xC0010000, REGISTER_WRITE = 0x96;
constexpr uint32_t RUN_CONTINUES = 1 << 24, RUN_STRIP = 1 << 25, RUN_FAN = 1 << 26;
// A set bit means that the vertex lacks the field, so the size of a vertex depends on its header.
constexpr uint32_t NO_Z = 0x01, NO_W = 0x02, NO_FOG = 0x08, NO_ST = 0x30;

// Moves `word` past exactly one vertex; a miscounted field would shift whatever is read after it.
Corner ReadChipVertex(uint32_t header, const uint32_t*& word) {
    const auto real = [&] { return std::bit_cast<float>(*word++); };
    Corner corner;
    corner.position[0] = real();
    corner.position[1] = real();
    if (!(header & NO_Z)) corner.position[2] = real();
    if (!(header & NO_W)) word++;
    // Channel 0 sits in bits 16 to 23: 0xFF8000 gives 1, 0.502 and 0. Alpha is not read and stays
    // 0.
    for (int channel = 0; channel < 3; channel++)
        corner.color[channel] = uint8_t(*word >> (16 - 8 * channel)) / 255.0f;
    word += header & NO_FOG ? 1 : 2;
    // A braced list is evaluated from left to right, so s is taken before t.
    if (!(header & NO_ST)) corner.texCoord = {real(), real()};
    return corner;
}

bool Close(const Float4& a, const Float4& b, float tolerance) {
    // The negated comparison makes a NaN count as different.
    for (size_t i = 0; i < a.size(); i++)
        if (!(std::abs(a[i] - b[i]) <= tolerance)) return false;
    return true;
}

}  // namespace

// Shoelace formula: (0,0), (4,0), (4,3) add up to 12, an area of 6. In reverse order they give -6.
double Primitive::Area() const {
    double twice = 0;
    for (size_t i = 0; i < corners.size(); i++) {
        const Corner &from = corners[i], &to = corners[(i + 1) % corners.size()];
        twice += double(from.x()) * to.y() - double(to.x()) * from.y();
    }
    return twice / 2;
}

double TotalLength(const Primitives& lines) {
    double length = 0;
    for (const Primitive& line : lines) {
        const Corner &from = line.corners.at(0), &to = line.corners.at(1);
        length += std::hypot(to.x() - from.x(), to.y() - from.y());
    }
    return length;
}

std::ostream& operator<<(std::ostream& out, const Primitive& primitive) {
    out << "token " << primitive.token;
    for (const Corner& corner : primitive.corners)
        out << "\n  at " << testing::PrintToString(corner.position) << " colour "
            << testing::PrintToString(corner.color) << " texture "
            << testing::PrintToString(corner.texCoord);
    return out;
}

Primitives FeedbackOf(const Drawing& draw, size_t floats) {
    GLboolean rgba;
    glGetBooleanv(GL_RGBA_MODE, &rgba);
    std::vector<float> buffer(floats);
    glFeedbackBuffer(buffer.size(), GL_4D_COLOR_TEXTURE, buffer.data());
    glRenderMode(GL_FEEDBACK);
    draw();
    // Leaving feedback mode returns the number of floats written, or a negative number if they did
    // not fit.
    const int used = glRenderMode(GL_RENDER);
    EXPECT_GE(used, 0) << "the feedback buffer overflowed";

    Primitives primitives;
    for (const float *next = buffer.data(), *end = next + used; next < end;) {
        const GLenum token = GLenum(*next++);
        const bool line = token == GL_LINE_TOKEN || token == GL_LINE_RESET_TOKEN;
        // A polygon's token is followed by its vertex count. An RGBA triangle takes 2 + 3 * 12 =
        // 38 floats.
        const int count = token == GL_POLYGON_TOKEN ? int(*next++) : line ? 2 : 1;
        const auto take = [&](Float4& to, int n) {
            std::copy_n(std::exchange(next, next + n), n, to.begin());
        };
        primitives.push_back({token, std::vector<Corner>(count)});
        for (Corner& corner : primitives.back().corners) {
            take(corner.position, 4);
            take(corner.color, rgba ? 4 : 1);
            take(corner.texCoord, 4);
        }
    }
    return primitives;
}

Primitives ChipTrianglesOf(const Drawing& draw) {
    // Drains earlier commands, which would otherwise be recorded as part of the drawing.
    glFinish();
    machine::RecordCommands();
    machine::DiscardCommands(true);
    draw();
    // Has to precede the end of discarding, or buffered commands would still reach the chip.
    glFinish();
    machine::DiscardCommands(false);
    // The chip never saw the registers that went with the discarded words: they are sent again.
    machine::UseChipFromAnotherProcess();
    const machine::CommandWords words = machine::TakeCommandWords();

    Primitives triangles;
    std::vector<Corner> run;
    for (const uint32_t *word = words.data(), *end = word + words.size(); word < end;) {
        const uint32_t header = *word++;
        const int count = uint8_t(header >> 16);
        // The opener's count byte is 1, so it would otherwise be taken for the header of one
        // vertex.
        if (header == STATE_OPENER) continue;
        // Tested before the run flags, because 0x96 also sets the bits of a strip and a fan.
        if (header >> 24 == REGISTER_WRITE) {
            word += count;
            continue;
        }
        // A run may span several headers, so its vertices are kept until a header starts a new
        // one.
        if (!(header & RUN_CONTINUES)) run.clear();
        for (int i = 0; i < count; i++) {
            run.push_back(ReadChipVertex(header, word));
            const size_t n = run.size();
            // Separate triangles end at each third vertex; strips and fans yield one per vertex
            // from the third on. Four vertices give 012 and 123 as a strip, 012 and 023 as a fan.
            if (n < 3 || (!(header & (RUN_STRIP | RUN_FAN)) && n % 3 != 0)) continue;
            triangles.push_back(
                {GL_POLYGON_TOKEN, {run[header & RUN_FAN ? 0 : n - 3], run[n - 2], run[n - 1]}});
        }
    }
    return triangles;
}

testing::AssertionResult SamePrimitives(const Primitives& expected, const Primitives& actual,
                                        float colorTolerance) {
    const auto same = [&](const Corner& a, const Corner& b) {
        return Close(a.position, b.position, PIXEL_TOLERANCE) &&
               Close(a.color, b.color, colorTolerance) && Close(a.texCoord, b.texCoord, 1e-3f);
    };
    // Compares the common part first, so a failure names the first differing primitive rather than
    // just the counts.
    for (size_t i = 0; i < std::min(expected.size(), actual.size()); i++)
        if (expected[i].token != actual[i].token ||
            !std::ranges::equal(expected[i].corners, actual[i].corners, same))
            return testing::AssertionFailure()
                   << "primitive " << i << " is " << actual[i] << "\ninstead of " << expected[i];
    if (expected.size() == actual.size()) return testing::AssertionSuccess();
    return testing::AssertionFailure()
           << actual.size() << " primitives instead of " << expected.size();
}

void Draw(GLenum mode, std::initializer_list<std::array<float, 2>> vertices) {
    glBegin(mode);
    for (const auto& vertex : vertices) glVertex2fv(vertex.data());
    glEnd();
}

Float4 GetFloats(GLenum name) {
    // Components that the query does not write stay 0. A name with more than four values, such as
    // a matrix, would overrun the array.
    Float4 values{};
    glGetFloatv(name, values.data());
    return values;
}

}  // namespace test
