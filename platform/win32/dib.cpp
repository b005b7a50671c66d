// The pixels of DIB sections.
#include "win32/dib.h"

#include <algorithm>
#include <cstdlib>
#include <new>

namespace machine {
namespace {

// Builds an in-memory bitmap from a caller's BITMAPINFO, fills rectangles in it and reads colours
// back. Create checks the description, takes over its palette or masks and sets up rows_, through
// which the other methods reach the pixels. ValueOf turns a colour into a stored value, and
// ColorAt goes the other way. One-bit pixels are picked out of their bytes here, while deeper ones
// go through PixelRows and FillPixels.
constexpr int DEPTHS[] = {1, 8, 16, 24, 32};
constexpr int64_t LARGEST_BYTES = 256 << 20;
constexpr uint8_t LEFTMOST_BIT = 0x80;

}  // namespace

std::unique_ptr<Dib> Dib::Create(const BITMAPINFO& info) {
    const BITMAPINFOHEADER& header = info.bmiHeader;
    const int bits = header.biBitCount;
    const bool hasMasks = header.biCompression == BI_BITFIELDS && (bits == 16 || bits == 32);
    if (header.biSize < sizeof header || header.biWidth < 1 || header.biHeight == 0 ||
        header.biPlanes != 1 || std::ranges::count(DEPTHS, bits) == 0 ||
        (header.biCompression != BI_RGB && !hasMasks))
        return nullptr;
    // Rows are padded to whole 32-bit words: 3 pixels of 24 bits give (72 + 31) / 32 = 3 words, or
    // 12 bytes.
    const int64_t pitch = (int64_t(header.biWidth) * bits + 31) / 32 * 4;
    const int64_t height = std::abs(int64_t(header.biHeight));
    // Dividing the limit avoids an overflowing product. Past this test, pitch * height fits
    // biSizeImage and the int fields of rows_.
    if (height > LARGEST_BYTES / pitch) return nullptr;

    auto dib = std::make_unique<Dib>();
    dib->header_ = header;
    dib->header_.biSizeImage = pitch * height;
    const auto* colors = reinterpret_cast<const uint8_t*>(&info) + header.biSize;
    if (bits <= 8) {
        const DWORD most = 1u << bits;
        dib->palette_.resize(most);
        // Entries beyond biClrUsed stay zero, so any index that a pixel can hold has an entry.
        memcpy(dib->palette_.data(), colors,
               (header.biClrUsed ? std::min(header.biClrUsed, most) : most) * sizeof(RGBQUAD));
    } else if (hasMasks) {
        memcpy(&dib->masks_, colors, sizeof dib->masks_);
        if (!dib->masks_.red || !dib->masks_.green || !dib->masks_.blue) return nullptr;
    } else {
        dib->masks_ = bits == 16 ? RGB_555 : RGB_888;
    }

    dib->bits_.reset(new (std::nothrow) uint8_t[dib->header_.biSizeImage]());
    if (!dib->bits_) return nullptr;
    PixelRows& rows = dib->rows_;
    rows = {dib->bits_.get(), int(pitch), header.biWidth, int(height), bits / 8};
    // A positive biHeight stores the bottom row first, so rows_ starts at the last row and steps
    // backwards. bits_ keeps the start of the buffer, which is what Describe reports.
    if (header.biHeight > 0) {
        rows.pixels = rows.At(0, rows.height - 1);
        rows.pitch = -rows.pitch;
    }
    return dib;
}

DIBSECTION Dib::Describe() const {
    return {
        {0, rows_.width, rows_.height, std::abs(rows_.pitch), 1, header_.biBitCount, bits_.get()},
        header_,
        {masks_.red, masks_.green, masks_.blue},
        nullptr,
        0};
}

uint32_t Dib::ValueOf(COLORREF color) const {
    if (palette_.empty()) return masks_.Pack(color);
    const auto distance = [&](const RGBQUAD& entry) {
        return std::abs(entry.rgbRed - GetRValue(color)) +
               std::abs(entry.rgbGreen - GetGValue(color)) +
               std::abs(entry.rgbBlue - GetBValue(color));
    };
    // The nearest palette entry wins, and the lowest index on a tie.
    return std::ranges::min_element(palette_, {}, distance) - palette_.begin();
}

void Dib::Fill(const RECT& rect, COLORREF color) {
    const uint32_t value = ValueOf(color);
    if (BitsPerPixel() != 1) return FillPixels(rows_, rect, value);

    const RECT area = Intersect(rect, Bounds());
    if (IsEmpty(area)) return;
    const int first = area.left / 8, last = (area.right - 1) / 8;
    // With left 3 and right 13, first is 0, last is 1, fromLeft is 0x1F and toRight is 0xF8.
    const uint8_t fromLeft = UINT8_MAX >> area.left % 8;
    const uint8_t toRight = UINT8_MAX << (7 - (area.right - 1) % 8);
    for (int y = area.top; y < area.bottom; ++y) {
        uint8_t* row = rows_.At(0, y);
        // Both edge bytes are saved before memset overwrites them. When first equals last, the two
        // merges below apply to the same byte in turn and still restore both sides.
        const uint8_t oldFirst = row[first], oldLast = row[last];
        memset(row + first, value ? UINT8_MAX : 0, last - first + 1);
        row[first] = (row[first] & fromLeft) | (oldFirst & ~fromLeft);
        row[last] = (row[last] & toRight) | (oldLast & ~toRight);
    }
}

COLORREF Dib::ColorAt(int x, int y) const {
    const uint32_t value = BitsPerPixel() == 1
                               ? (rows_.At(0, y)[x / 8] & LEFTMOST_BIT >> x % 8) != 0
                               : rows_.Load(x, y);
    if (palette_.empty()) return masks_.Unpack(value);
    return RGB(palette_[value].rgbRed, palette_[value].rgbGreen, palette_[value].rgbBlue);
}

}  // namespace machine
