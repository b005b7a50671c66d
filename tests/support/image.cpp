// Reading, comparing and dumping test pictures.
#include "support/image.h"

#include <algorithm>
#include <cstdlib>
#include <stdexcept>
#include <string_view>

#include "machine.h"

#define STB_IMAGE_WRITE_IMPLEMENTATION
#include <stb/stb_image_write.h>

namespace test {
namespace {

// Equal pixel counts would not do: 2 x 8 and 4 x 4 both hold 16 pixels, and a walk over the two
// vectors would pair unrelated ones.
void RequireSameSize(const Image& left, const Image& right) {
    if (left.Width() != right.Width() || left.Height() != right.Height())
        throw std::invalid_argument("the images differ in size");
}

}  // namespace

std::ostream& operator<<(std::ostream& out, Rgba color) {
    // The unary plus promotes each uint8_t to int; without it the stream would print characters,
    // so 65 would come out as A.
    return out << '(' << +color.r << ", " << +color.g << ", " << +color.b << ", " << +color.a
               << ')';
}

int Difference(Rgba left, Rgba right) {
    // The channels promote to int before the subtraction, so 10 - 200 gives -190 and then 190,
    // with no wrap at 256.
    return std::max({std::abs(left.r - right.r), std::abs(left.g - right.g),
                     std::abs(left.b - right.b), std::abs(left.a - right.a)});
}

Image::Image(int width, int height, Rgba color)
    : width_(width), height_(height), pixels_(width * height, color) {}

Image Image::ReadPixels(int x, int y, int width, int height) {
    // Pixels that GL leaves unwritten, as after an error, keep this odd colour instead of passing
    // for black.
    constexpr Rgba UNREAD{1, 2, 3, 4};
    Image image(width, height, UNREAD);
    // RGBA bytes match the layout of Rgba. A row takes 4 * width bytes, so a pack alignment of up
    // to 4 adds no padding that would overrun the vector.
    glReadPixels(x, y, width, height, GL_RGBA, GL_UNSIGNED_BYTE, image.Data());
    return image;
}

Image Image::FromScreen(const RECT& screenRect) {
    Image image(screenRect.right - screenRect.left, screenRect.bottom - screenRect.top);
    const std::vector<uint32_t> screen = machine::ReadScreen(screenRect);
    auto pixel = screen.begin();
    // The screen's pixels are taken top row first, so y runs downwards: at a height of 3 the first
    // row read becomes row 2. Each word holds red in bits 16 to 23, green in 8 to 15 and blue in
    // the lowest eight.
    for (int y = image.height_ - 1; y >= 0; --y)
        for (int x = 0; x < image.width_; ++x, ++pixel)
            image.At(x, y) = {uint8_t(*pixel >> 16), uint8_t(*pixel >> 8), uint8_t(*pixel)};
    return image;
}

size_t Image::IndexOf(int x, int y) const {
    // Each coordinate is checked by itself, because x == width_ would otherwise quietly name the
    // first pixel of the next row.
    if (x < 0 || x >= width_ || y < 0 || y >= height_)
        throw std::out_of_range("no pixel at " + std::to_string(x) + ", " + std::to_string(y));
    return y * width_ + x;
}

Rgba& Image::At(int x, int y) { return pixels_[IndexOf(x, y)]; }

Rgba Image::At(int x, int y) const { return pixels_[IndexOf(x, y)]; }

Image Image::Crop(int x, int y, int width, int height) const {
    Image part(width, height);
    // Reading through At makes a rectangle that reaches outside the image throw, whereas Fill
    // clips.
    for (int row = 0; row < height; ++row)
        for (int column = 0; column < width; ++column)
            part.At(column, row) = At(x + column, y + row);
    return part;
}

void Image::Fill(int x, int y, int width, int height, Rgba color) {
    // The rectangle is clipped to the image: with x = -2 and width = 5, columns 0 to 2 are
    // painted.
    for (int row = std::max(y, 0); row < std::min(y + height, height_); ++row)
        for (int column = std::max(x, 0); column < std::min(x + width, width_); ++column)
            At(column, row) = color;
}

// Alpha counts like any other channel, so at tolerance 0 a pixel of the right colour but another
// alpha is left out.
int Image::Count(Rgba color, int tolerance) const {
    return std::ranges::count_if(pixels_,
                                 [&](Rgba pixel) { return Difference(pixel, color) <= tolerance; });
}

void Image::WritePng(const std::string& path, int zoom) const {
    constexpr int CHANNELS = 3;
    std::vector<uint8_t> bytes;
    // A PNG starts with its top row, which is the last one here.
    for (int y = height_ * zoom - 1; y >= 0; --y) {
        for (int x = 0; x < width_ * zoom; ++x) {
            // The division repeats pixels: at zoom 3, output columns 3 to 5 all show column 1.
            const Rgba pixel = At(x / zoom, y / zoom);
            bytes.insert(bytes.end(), {pixel.r, pixel.g, pixel.b});
        }
    }
    if (!stbi_write_png(path.c_str(), width_ * zoom, height_ * zoom, CHANNELS, bytes.data(), 0))
        throw std::runtime_error("cannot write " + path);
}

std::ostream& operator<<(std::ostream& out, const Image& image) {
    constexpr int LARGEST_DRAWN = 100;
    constexpr std::string_view LETTERS = ".#abcdefghijklmn";
    out << image.Width() << " x " << image.Height() << '\n';
    if (std::max(image.Width(), image.Height()) > LARGEST_DRAWN) return out;

    std::vector<Rgba> colors;
    for (int y = image.Height() - 1; y >= 0; --y) {
        for (int x = 0; x < image.Width(); ++x) {
            // For a new colour the index equals the old size, which is the place it is then added
            // at, so its letter is already right. There are 16 letters; the seventeenth colour and
            // later ones show as question marks.
            const size_t index = std::ranges::find(colors, image.At(x, y)) - colors.begin();
            if (index == colors.size() && index < LETTERS.size()) colors.push_back(image.At(x, y));
            out << (index < LETTERS.size() ? LETTERS[index] : '?');
        }
        out << '\n';
    }
    for (size_t i = 0; i < colors.size(); ++i) out << LETTERS[i] << ' ' << colors[i] << '\n';
    return out;
}

int MaxDifference(const Image& left, const Image& right) {
    RequireSameSize(left, right);
    int largest = 0;
    for (size_t i = 0; i < left.Pixels().size(); ++i)
        largest = std::max(largest, Difference(left.Pixels()[i], right.Pixels()[i]));
    return largest;
}

int CountDifferences(const Image& left, const Image& right, int tolerance) {
    RequireSameSize(left, right);
    int count = 0;
    for (size_t i = 0; i < left.Pixels().size(); ++i)
        count += Difference(left.Pixels()[i], right.Pixels()[i]) > tolerance;
    return count;
}

}  // namespace test
