// The pixel formats: every kind of colour buffer with every choice of depth, stencil and
// accumulation.
#include <algorithm>
#include <bit>
#include <cstdlib>
#include <optional>
#include <tuple>

#include "board/video_memory.h"
#include "common/machine_state.h"
#include "win32/gdi.h"
#include "win32/user.h"

using namespace machine;

namespace {

// Treats a pixel format as a number from 1 to FORMAT_COUNT that encodes one choice from each of
// four tables, and decodes it on demand instead of storing a list. FormatOf decodes, Suits checks
// the result against a device context, Mismatch ranks it against a request and Describe puts it in
// Win32 form. ChoosePixelFormat tries all numbers this way; SetPixelFormat stores one where
// FormatSlot points, and GetPixelFormat reads it back. Since a window format takes its colour
// depth from the current display mode, the same number can describe different pixels after a mode
// change.
constexpr DWORD WINDOW = PFD_DRAW_TO_WINDOW;
constexpr DWORD DOUBLE_BUFFERED = PFD_DRAW_TO_WINDOW | PFD_DOUBLEBUFFER | PFD_SWAP_COPY;
constexpr DWORD BITMAP_ONLY = PFD_DRAW_TO_BITMAP | PFD_SUPPORT_GDI;

struct ColorKind {
    DWORD flags;
    bool alpha;
    int bits = 0;        // a window's follow the display mode, so that its format outlives a change
    ColorMasks masks{};  // none for colour indices
};

// The order is part of the numbering: moving or inserting a row changes what existing numbers
// mean, and also which of two equally good formats is chosen.
constexpr ColorKind COLOR_KINDS[] = {
    {WINDOW, false},
    {WINDOW, true},
    {DOUBLE_BUFFERED, false},
    {DOUBLE_BUFFERED, true},
    {BITMAP_ONLY, false, 32, RGB_888},
    {BITMAP_ONLY, true, 32, RGB_888},
    {BITMAP_ONLY, false, 16, RGB_565},
    {BITMAP_ONLY, false, 16, RGB_555},
    {BITMAP_ONLY, false, 8},
    {BITMAP_ONLY, false, 16},
    {BITMAP_ONLY, false, 32},
};
constexpr BYTE DEPTH_BITS[] = {0, 16, 24};
constexpr BYTE STENCIL_BITS[] = {0, 8};
constexpr BYTE ACCUM_CHANNEL_BITS[] = {0, 16};
// 11 colour kinds, 3 depths, 2 stencils and 2 accumulation choices make 132 formats.
constexpr int FORMAT_COUNT = std::size(COLOR_KINDS) * std::size(DEPTH_BITS) *
                             std::size(STENCIL_BITS) * std::size(ACCUM_CHANNEL_BITS);

struct Format {
    ColorKind color;
    BYTE depthBits;
    BYTE stencilBits;
    BYTE accumChannelBits;
};

std::optional<Format> FormatOf(int number) {
    // Zero is kept out of the range because it stands for "no format set".
    if (number < 1 || number > FORMAT_COUNT) return {};
    // Takes number - 1 apart like digits of mixed base, the depth choice varying fastest. For
    // number 18, 17 % 3 = 2 gives 24 depth bits and leaves 5; 5 % 2 = 1 gives 8 stencil bits and
    // leaves 2; 2 % 2 = 0 gives no accumulation and leaves 1, the window kind with alpha.
    auto nextDigit = [rest = size_t(number - 1)](const auto& choices) mutable {
        const auto choice = choices[rest % std::size(choices)];
        rest /= std::size(choices);
        return choice;
    };
    Format format;
    format.depthBits = nextDigit(DEPTH_BITS);
    format.stencilBits = nextDigit(STENCIL_BITS);
    format.accumChannelBits = nextDigit(ACCUM_CHANNEL_BITS);
    // A reference into the result, so the corrections below change the format that is returned.
    ColorKind& color = format.color = nextDigit(COLOR_KINDS);
    if (color.flags & PFD_DRAW_TO_WINDOW) {
        color.bits = CurrentDisplayMode().bitsPerPixel;
        color.masks = ScreenMasks();
    }
    // Only 32-bit pixels keep alpha. In a 16-bit mode the window kinds with and without it
    // therefore decode to the same format under two numbers.
    if (color.bits != 32) color.alpha = false;
    if (!color.masks.red) format.accumChannelBits = 0;
    return format;
}

bool Suits(const Format& format, const DeviceContext& dc) {
    const ColorKind& color = format.color;
    if (color.flags & PFD_DRAW_TO_WINDOW)
        return !dc.bitmap && (color.bits == 16 || color.bits == 32);
    // For colour indices only the depth has to agree, so a 16-bit RGB_565 section suits both the
    // RGB_565 kind and the 16-bit index kind.
    const Dib* dib = SelectedDib(dc);
    return dib && dib->BitsPerPixel() == color.bits &&
           (!color.masks.red || dib->Masks() == color.masks);
}

// Mask 0xF800 gives 5 bits and shift 11. An empty mask needs its own case, as countr_zero would
// return 32 for it.
void DescribeChannel(DWORD mask, BYTE& bits, BYTE& shift) {
    bits = std::popcount(mask);
    shift = mask ? std::countr_zero(mask) : 0;
}

PIXELFORMATDESCRIPTOR Describe(const Format& format) {
    const ColorKind& color = format.color;
    PIXELFORMATDESCRIPTOR pfd{};
    pfd.nSize = sizeof pfd;
    pfd.nVersion = 1;
    pfd.dwFlags = PFD_SUPPORT_OPENGL | color.flags;
    pfd.iPixelType = color.masks.red ? PFD_TYPE_RGBA : PFD_TYPE_COLORINDEX;
    pfd.cColorBits = color.bits;
    DescribeChannel(color.masks.red, pfd.cRedBits, pfd.cRedShift);
    DescribeChannel(color.masks.green, pfd.cGreenBits, pfd.cGreenShift);
    DescribeChannel(color.masks.blue, pfd.cBlueBits, pfd.cBlueShift);
    DescribeChannel(color.alpha ? ALPHA_MASK : 0, pfd.cAlphaBits, pfd.cAlphaShift);
    pfd.cAccumRedBits = pfd.cAccumGreenBits = pfd.cAccumBlueBits = pfd.cAccumAlphaBits =
        format.accumChannelBits;
    // The total over four channels: 16 bits each are reported as 64.
    pfd.cAccumBits = 4 * format.accumChannelBits;
    pfd.cDepthBits = format.depthBits;
    pfd.cStencilBits = format.stencilBits;
    return pfd;
}

// Lower is better: first the right kind of pixel, then the right buffers, then enough depth bits,
// then no more than are needed.
auto Mismatch(const Format& format, const PIXELFORMATDESCRIPTOR& wanted) {
    // Compares presence, not size: a request for 1 stencil bit and one for 8 both match the 8-bit
    // buffer. The tuple is compared from the left, so a later entry counts only when all earlier
    // ones tie.
    const auto differs = [](bool has, bool wants) { return int(has != wants); };
    return std::tuple(
        differs(format.color.masks.red, wanted.iPixelType == PFD_TYPE_RGBA),
        differs(format.color.flags & PFD_DOUBLEBUFFER, wanted.dwFlags & PFD_DOUBLEBUFFER) +
            differs(format.color.alpha, wanted.cAlphaBits) +
            differs(format.stencilBits, wanted.cStencilBits) +
            differs(format.accumChannelBits, wanted.cAccumBits),
        std::max(wanted.cDepthBits - format.depthBits, 0), format.depthBits);
}

// Where the DC's format number is kept; null for the screen.
int* FormatSlot(HDC handle) {
    DeviceContext* dc = FindDc(handle);
    if (!dc) return nullptr;
    // A memory DC has its own number, while all DCs of a window share the window's, so a format
    // set through one shows through the others. The pointer is good only while the machine lock is
    // held.
    if (dc->bitmap) return &dc->pixelFormat;
    Window* window = FindWindow(dc->window);
    return window ? &window->pixelFormat : nullptr;
}

}  // namespace

int WINAPI ChoosePixelFormat(HDC handle, const PIXELFORMATDESCRIPTOR* wanted) {
    MachineLock lock;
    const DeviceContext* dc = FindDc(handle);
    if (!dc) return 0;
    int best = 0;
    for (int number = 1; number <= FORMAT_COUNT; ++number) {
        const Format format = *FormatOf(number);
        // The strict comparison keeps the lowest number among equals. The result stays 0 if
        // nothing suits the DC, for example a memory DC without a DIB section.
        if (Suits(format, *dc) &&
            (best == 0 || Mismatch(format, *wanted) < Mismatch(*FormatOf(best), *wanted)))
            best = number;
    }
    return best;
}

int WINAPI DescribePixelFormat(HDC dc, int number, UINT bytes, LPPIXELFORMATDESCRIPTOR descriptor) {
    MachineLock lock;
    if (!FindDc(dc)) return 0;
    // Without a descriptor the number is not checked, and the call just reports how many formats
    // there are.
    if (descriptor) {
        const std::optional<Format> format = FormatOf(number);
        if (!format || bytes < sizeof *descriptor) return 0;
        *descriptor = Describe(*format);
    }
    return FORMAT_COUNT;
}

int WINAPI GetPixelFormat(HDC dc) {
    MachineLock lock;
    const int* slot = FormatSlot(dc);
    return slot ? *slot : 0;
}

// A format, once set, stays.
BOOL WINAPI SetPixelFormat(HDC dc, int number, const PIXELFORMATDESCRIPTOR*) {
    MachineLock lock;
    int* slot = FormatSlot(dc);
    const std::optional<Format> format = FormatOf(number);
    // The slot is tested first: if it is not null, FindDc has found the DC, so dereferencing it
    // here is sound.
    if (!slot || !format || !Suits(*format, *FindDc(dc))) return FALSE;
    // Setting the same number again succeeds; a different one leaves the slot alone and returns
    // FALSE.
    if (*slot == 0) *slot = number;
    return *slot == number;
}
