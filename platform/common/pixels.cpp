// Rectangles, regions, and the filling and copying of rows of pixels.
#include "common/pixels.h"

#include <algorithm>
#include <bit>

namespace machine {
namespace {

// Dropping empty rectangles here keeps the promise of Region, so the callers can add pieces
// without checking them.
void Add(Region& region, const RECT& rect) {
    if (!IsEmpty(rect)) region.push_back(rect);
}

// Scales 0..255 to the channel's range, rounding to nearest. For 128 and mask 0x07E0 the shift is
// 5 and the largest value 63: (128 * 63 + 127) / 255 = 32, stored as 0x400. The mask must not be
// zero.
uint32_t PackChannel(uint32_t value, uint32_t mask) {
    const int shift = std::countr_zero(mask);
    return (value * (mask >> shift) + UINT8_MAX / 2) / UINT8_MAX << shift;
}

// The way back, also rounded: 32 of 63 gives (32 * 255 + 31) / 63 = 130, so a colour packed as 128
// does not return exactly.
uint32_t UnpackChannel(uint32_t pixel, uint32_t mask) {
    const int shift = std::countr_zero(mask);
    const uint32_t largest = mask >> shift;
    return ((pixel >> shift & largest) * UINT8_MAX + largest / 2) / largest;
}

}  // namespace

bool Contains(const RECT& outer, const RECT& inner) {
    return inner.left >= outer.left && inner.top >= outer.top && inner.right <= outer.right &&
           inner.bottom <= outer.bottom;
}

// The right and bottom edges are outside: a rectangle from 0 to 10 holds x = 9 but not x = 10.
bool Contains(const RECT& rect, POINT point) {
    return point.x >= rect.left && point.x < rect.right && point.y >= rect.top &&
           point.y < rect.bottom;
}

RECT Intersect(const RECT& a, const RECT& b) {
    const RECT both{std::max(a.left, b.left), std::max(a.top, b.top), std::min(a.right, b.right),
                    std::min(a.bottom, b.bottom)};
    // Rectangles that do not meet would give crossed edges here; callers get all zeros instead.
    return IsEmpty(both) ? RECT{} : both;
}

RECT Offset(const RECT& rect, int dx, int dy) {
    return {rect.left + dx, rect.top + dy, rect.right + dx, rect.bottom + dy};
}

Region Intersect(const Region& region, const RECT& rect) {
    Region result;
    for (const RECT& part : region) Add(result, Intersect(part, rect));
    return result;
}

Region Subtract(const Region& region, const RECT& hole) {
    Region result;
    for (const RECT& part : region) {
        const RECT cut = Intersect(part, hole);
        if (IsEmpty(cut)) {
            Add(result, part);
            continue;
        }
        // What is left is a full-width strip above the cut, the pieces left and right of it, and a
        // full-width strip below, so no two overlap. Cutting (2,3,5,6) from (0,0,10,10) leaves
        // areas of 30, 6, 15 and 40, which is 100 - 9.
        Add(result, {part.left, part.top, part.right, cut.top});
        Add(result, {part.left, cut.top, cut.left, cut.bottom});
        Add(result, {cut.right, cut.top, part.right, cut.bottom});
        Add(result, {part.left, cut.bottom, part.right, part.bottom});
    }
    return result;
}

uint32_t PixelRows::Load(int x, int y) const {
    uint32_t value = 0;
    memcpy(&value, At(x, y), bytesPerPixel);
    return value;
}

void FillPixels(const PixelRows& rows, const RECT& rect, uint32_t value) {
    const RECT area = Intersect(rect, rows.Bounds());
    // Needed because the first pixel is written below without a further check.
    if (IsEmpty(area)) return;

    uint8_t* firstRow = rows.At(area.left, area.top);
    const int rowBytes = Width(area) * rows.bytesPerPixel;
    memcpy(firstRow, &value, rows.bytesPerPixel);
    // The filled part of the row doubles each time. With 3-byte pixels and 15 bytes to fill, the
    // copies are 3, 6 and then only the last 3 bytes.
    for (int done = rows.bytesPerPixel; done < rowBytes; done *= 2)
        memcpy(firstRow + done, firstRow, std::min(done, rowBytes - done));
    for (int y = area.top + 1; y < area.bottom; ++y)
        memcpy(rows.At(area.left, y), firstRow, rowBytes);
}

void CopyPixels(const PixelRows& rows, const RECT& rect, const PixelRows& source, POINT shift) {
    // The source's bounds are moved back into the coordinates of `rows`, so one rectangle is
    // clipped against both sides.
    const RECT area =
        Intersect(Intersect(rect, rows.Bounds()), Offset(source.Bounds(), -shift.x, -shift.y));
    for (int i = 0; i < Height(area); ++i) {
        // Within one surface, a row is read before it is overwritten.
        const int y = shift.y >= 0 ? area.top + i : area.bottom - 1 - i;
        // With shift.y of 0 a row may be copied onto itself sideways, which memcpy does not allow.
        // Both sides must have the same bytes per pixel.
        memmove(rows.At(area.left, y), source.At(area.left + shift.x, y + shift.y),
                Width(area) * rows.bytesPerPixel);
    }
}

uint32_t ColorMasks::Pack(COLORREF color) const {
    return PackChannel(GetRValue(color), red) | PackChannel(GetGValue(color), green) |
           PackChannel(GetBValue(color), blue);
}

COLORREF ColorMasks::Unpack(uint32_t pixel) const {
    return RGB(UnpackChannel(pixel, red), UnpackChannel(pixel, green), UnpackChannel(pixel, blue));
}

}  // namespace machine
