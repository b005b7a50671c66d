// Two witnesses of what the geometry pipeline hands on: feedback, and the chip's command stream.
#pragma once

#include <gtest/gtest.h>

#include <array>
#include <cmath>
#include <functional>
#include <ostream>
#include <vector>

#include "support/gl_window.h"

namespace test {

using Float4 = std::array<float, 4>;
using Drawing = std::function<void()>;

struct Corner {
    Float4 position{};  // window x, y, z and clip w
    Float4 color{};     // or the index
    Float4 texCoord{};

    float x() const { return position[0]; }
    float y() const { return position[1]; }
    float z() const { return position[2]; }
};

struct Primitive {
    GLenum token;
    std::vector<Corner> corners;

    // Positive when a polygon is counter-clockwise.
    double Area() const;
};

using Primitives = std::vector<Primitive>;

std::ostream& operator<<(std::ostream& out, const Primitive& primitive);

double TotalLength(const Primitives& lines);

// Feedback's y lies this little below the exact value in a drawable that is stored top-down.
inline constexpr float PIXEL_TOLERANCE = 2e-3f;

Primitives FeedbackOf(const Drawing& draw, size_t floats = 1 << 14);

// The triangles that the chip is sent and does not draw, in its coordinates, with their colours.
Primitives ChipTrianglesOf(const Drawing& draw);

testing::AssertionResult SamePrimitives(const Primitives& expected, const Primitives& actual,
                                        float colorTolerance = 1e-3f);

template <class Actual>
testing::AssertionResult Near(const Actual& actual, std::initializer_list<double> expected,
                              double tolerance = PIXEL_TOLERANCE) {
    size_t i = 0;
    for (const double value : expected) {
        if (!(std::abs(actual[i] - value) <= tolerance))
            return testing::AssertionFailure()
                   << "component " << i << " is " << actual[i] << ", not " << value;
        i++;
    }
    return testing::AssertionSuccess();
}

// One primitive of two-coordinate vertices.
void Draw(GLenum mode, std::initializer_list<std::array<float, 2>> vertices);

Float4 GetFloats(GLenum name);

// A black window in which vertices are given in pixels.
class PixelWindow : public testing::Test {
protected:
    PixelWindow() {
        PixelOrtho(window);
        ClearTo(BLACK);
    }
    void TearDown() override { EXPECT_EQ(glGetError(), GLenum(GL_NO_ERROR)); }

    GlWindow window{{.depthBits = 16}};
};

}  // namespace test
