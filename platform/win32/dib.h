// A device-independent bitmap of 1, 8, 16, 24 or 32 bits a pixel. Row 0 is the top row here,
// however the rows are stored.
#pragma once

#include <memory>
#include <vector>

#include "common/pixels.h"

namespace machine {

class Dib {
public:
    // Null if the description is not valid or the pixels find no memory.
    static std::unique_ptr<Dib> Create(const BITMAPINFO& info);

    RECT Bounds() const { return rows_.Bounds(); }
    int BitsPerPixel() const { return header_.biBitCount; }
    ColorMasks Masks() const { return masks_; }
    DIBSECTION Describe() const;

    void Fill(const RECT& rect, COLORREF color);
    COLORREF ColorAt(int x, int y) const;

private:
    uint32_t ValueOf(COLORREF color) const;

    BITMAPINFOHEADER header_;
    ColorMasks masks_{};
    std::vector<RGBQUAD> palette_;
    std::unique_ptr<uint8_t[]> bits_;
    PixelRows rows_;
};

}  // namespace machine
