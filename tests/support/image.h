// Pictures for tests to look at and compare. Row 0 is the bottom row, as in GL, whatever the
// source.
#pragma once

#include <GL/gl.h>
#include <windows.h>

#include <cstdint>
#include <ostream>
#include <string>
#include <vector>

namespace test {

struct Rgba {
    uint8_t r = 0, g = 0, b = 0, a = 255;

    bool operator==(const Rgba&) const = default;
};
std::ostream& operator<<(std::ostream& out, Rgba color);

inline constexpr Rgba BLACK{0, 0, 0}, WHITE{255, 255, 255};
inline constexpr Rgba RED{255, 0, 0}, GREEN{0, 255, 0}, BLUE{0, 0, 255};
inline constexpr Rgba YELLOW{255, 255, 0}, CYAN{0, 255, 255}, MAGENTA{255, 0, 255};

// The largest difference of any channel.
int Difference(Rgba left, Rgba right);

class Image {
public:
    Image(int width, int height, Rgba color = BLACK);

    // By glReadPixels from the current read buffer, under the current pack and transfer modes.
    static Image ReadPixels(int x, int y, int width, int height);
    // Straight from the screen, without flushing any context. Alpha is 255.
    static Image FromScreen(const RECT& screenRect);

    int Width() const { return width_; }
    int Height() const { return height_; }
    Rgba& At(int x, int y);
    Rgba At(int x, int y) const;
    Rgba* Data() { return pixels_.data(); }
    const std::vector<Rgba>& Pixels() const { return pixels_; }

    Image Crop(int x, int y, int width, int height) const;
    void Fill(int x, int y, int width, int height, Rgba color);
    // How many pixels are within `tolerance` of `color`.
    int Count(Rgba color, int tolerance = 0) const;
    // Each pixel becomes a square of `zoom` pixels a side.
    void WritePng(const std::string& path, int zoom = 1) const;

    bool operator==(const Image&) const = default;

private:
    size_t IndexOf(int x, int y) const;

    int width_;
    int height_;
    std::vector<Rgba> pixels_;
};

// Draws a small image as text, a letter for each colour, so that a failed EXPECT_EQ shows both.
std::ostream& operator<<(std::ostream& out, const Image& image);

// Both take images of one size.
int MaxDifference(const Image& left, const Image& right);
int CountDifferences(const Image& left, const Image& right, int tolerance = 0);

}  // namespace test
