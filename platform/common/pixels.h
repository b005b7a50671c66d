// Rectangles, regions, and the filling and copying of rows of pixels.
#pragma once

#include <windows.h>

#include <cstdint>
#include <vector>

namespace machine {

inline int Width(const RECT& rect) { return rect.right - rect.left; }
inline int Height(const RECT& rect) { return rect.bottom - rect.top; }
inline bool IsEmpty(const RECT& rect) { return rect.left >= rect.right || rect.top >= rect.bottom; }
bool Contains(const RECT& outer, const RECT& inner);
bool Contains(const RECT& rect, POINT point);
RECT Intersect(const RECT& a, const RECT& b);
RECT Offset(const RECT& rect, int dx, int dy);

// Rectangles that are not empty.
using Region = std::vector<RECT>;

Region Intersect(const Region& region, const RECT& rect);
Region Subtract(const Region& region, const RECT& hole);

struct PixelRows {
    uint8_t* pixels;
    int pitch;
    int width;
    int height;
    int bytesPerPixel;

    RECT Bounds() const { return {0, 0, width, height}; }
    uint8_t* At(int x, int y) const { return pixels + y * pitch + x * bytesPerPixel; }
    uint32_t Load(int x, int y) const;
};

// Both leave out what lies outside the rows.
void FillPixels(const PixelRows& rows, const RECT& rect, uint32_t value);
// Pixel (x, y) of `rect` comes from (x + shift.x, y + shift.y) of `source`.
void CopyPixels(const PixelRows& rows, const RECT& rect, const PixelRows& source, POINT shift);

// Where the colour lies in a pixel.
struct ColorMasks {
    DWORD red, green, blue;

    uint32_t Pack(COLORREF color) const;
    COLORREF Unpack(uint32_t pixel) const;
    bool operator==(const ColorMasks&) const = default;
};

inline constexpr ColorMasks RGB_332{0xE0, 0x1C, 0x03};
inline constexpr ColorMasks RGB_555{0x7C00, 0x03E0, 0x001F};
inline constexpr ColorMasks RGB_565{0xF800, 0x07E0, 0x001F};
inline constexpr ColorMasks RGB_888{0xFF0000, 0xFF00, 0xFF};
inline constexpr uint32_t ALPHA_MASK = 0xFF000000;

}  // namespace machine
