// A plain per-pixel model of client images and of pixel transfer, after GL's rules.
#pragma once

#include <array>
#include <random>
#include <string>
#include <vector>

#include "support/gl_window.h"
#include "support/guarded_buffer.h"

namespace test {

using Channels = std::array<double, 4>;

struct StoreModes {
    int alignment = 1, rowLength = 0, skipRows = 0, skipPixels = 0;
    bool swapBytes = false, lsbFirst = false, oddAddress = false;

    // As both the pack and the unpack modes.
    void Apply() const;
};

extern const std::vector<StoreModes> STORE_MODES;

struct ImageKind {
    GLenum format, type;
};
std::ostream& operator<<(std::ostream& out, ImageKind kind);

// Every colour format with every type that suits it.
std::vector<ImageKind> ColorKinds();
// The format with the seven plain types, and with GL_BITMAP if it is an index format.
std::vector<ImageKind> KindsOf(GLenum format);

// Filled with noise, and ending at a guard page (or a byte before it, at an odd address).
class ClientImage {
public:
    ClientImage(ImageKind kind, int width, int height, const StoreModes& modes = {});

    uint8_t* Data() { return bytes_.data(); }
    bool IsFloat() const { return kind_.type == GL_FLOAT; }
    // One letter for each component: R, G, B, A, L, or I for an index or a depth.
    const std::string& Components() const { return components_; }

    // As stored, and the stored value that stands for 1.
    double Stored(int x, int y, int component = 0) const;
    double One(int component = 0) const;
    double Unit(int x, int y, int component = 0) const {
        return Stored(x, y, component) / One(component);
    }
    Channels Color(int x, int y) const;

    // Whether every bit outside the given pixels is as it was at first.
    bool UntouchedOutside(int x, int y, int width, int height) const;

private:
    size_t BitOffset(int x, int y) const;
    size_t SizeFor(int width, int height) const;
    uint32_t Element(int x, int y, int index) const;

    ImageKind kind_;
    StoreModes modes_;
    std::string components_;
    std::vector<int> fieldBits_;  // of a packed type
    int elementBits_, pixelBits_, rowLength_;
    GuardedBuffer<> bytes_;
    std::vector<uint8_t> original_;
};

struct Transfer {
    Channels scale{1, 1, 1, 1}, bias{};
    int shift = 0, offset = 0;
    bool map = false;

    // Also loads all ten maps. Depth takes red's scale and bias.
    void Apply() const;

    Channels OfColor(Channels color) const;
    double OfDepth(double depth) const;
    int32_t OfIndex(double index, bool drawnByte = false) const;  // or of a stencil value
    Channels ColorOfIndex(double index, bool drawnByte = false) const;

private:
    // An index that is drawn from an unsigned byte is rounded after a right shift; others are cut.
    uint32_t Shifted(double index, bool drawnByte) const;
};

extern const std::vector<Transfer> TRANSFERS;

// Anywhere, also outside the window; the matrices must be those of PixelOrtho.
void SetRasterPosition(float x, float y, float depth = 0.5f);

Image NoiseImage(int width, int height);
// Replaces the pixels, under default modes.
void DrawImage(Image image, int x = 0, int y = 0);

}  // namespace test
