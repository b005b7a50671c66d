// Rectangle fills in plain memory, with the widest stores that the processor and the value allow.
#include "swrast/swrast.h"
#include "vertexgen/vertexgen.h"

namespace kestrel {
namespace {

using WordFill = void (*)(GLContext&, uint32_t* destination, uint32_t count, uint32_t value);

// True when two copies of the word make a double that the floating-point unit moves unchanged and
// at full speed.
bool IsOrdinaryDouble(uint32_t word) {
    // The word becomes the upper half of the double, so its exponent field decides. 0x00FF00FF has
    // a nonzero exponent and qualifies; 0x000000FF would make a denormal and 0xFFFFFFFF a NaN, so
    // both are filled as integers. Zero is let through by its own test.
    constexpr uint32_t EXPONENT = 0x7FF00000, LOWEST = 0x00100000, HIGHEST = 0x7FC00000;
    return word == 0 || ((word & EXPONENT) >= LOWEST && (word & EXPONENT) <= HIGHEST);
}

// Needs a count of at least 1, as the aligning store does not check it. Six words from an address
// ending in 4 go as one word, two doubles and one word.
void FillWordsAsDoubles(GLContext&, uint32_t* destination, uint32_t count, uint32_t value) {
    const double pair = std::bit_cast<double>(uint64_t(value) << 32 | value);
    uint32_t* const end = destination + count;
    if (uintptr_t(destination) % sizeof pair) *destination++ = value;
    for (; end - destination >= 2; destination += 2) *reinterpret_cast<double*>(destination) = pair;
    if (destination != end) *destination = value;
}

void FillWordsAsIntegers(GLContext&, uint32_t* destination, uint32_t count, uint32_t value) {
#pragma GCC unroll 8
    for (uint32_t i = 0; i < count; i++) destination[i] = value;
}

template <class Pixel>
void FillRect(GLContext& ctx, void* destination, int width, int height, int rowGap, Pixel value) {
    if (width <= 0 || height <= 0) return;
    constexpr int PIXELS_PER_WORD = sizeof(uint32_t) / sizeof(Pixel);
    // The quotient has a 1 at the bottom of every pixel in the word: 0x01010101 for bytes, so 0xAB
    // becomes 0xABABABAB, and 0x00010001 for 16-bit pixels.
    const uint32_t word = value * (~0u / Pixel(~0u));
    const bool mmx = IsMmxAvailable();
    const WordFill fillWords = mmx                      ? MmxFillWords
                               : IsOrdinaryDouble(word) ? FillWordsAsDoubles
                                                        : FillWordsAsIntegers;

    // The gap counts the bytes from the end of one row to the start of the next. Without one the
    // rows are contiguous and are filled as a single run.
    const int runs = rowGap ? height : 1;
    const size_t runLength = rowGap ? width : size_t(width) * height;
    auto* run = static_cast<uint8_t*>(destination);
    for (int i = 0; i < runs; i++, run += runLength * sizeof(Pixel) + rowGap) {
        Pixel* pixel = reinterpret_cast<Pixel*>(run);
        Pixel* const end = pixel + runLength;
        while (pixel != end && uintptr_t(pixel) % sizeof word) *pixel++ = value;
        // The loop before this reaches word alignment and the one after finishes the rest. Ten
        // bytes from an address ending in 3 take one byte, two words and one byte.
        if (const uint32_t words = (end - pixel) / PIXELS_PER_WORD) {
            fillWords(ctx, reinterpret_cast<uint32_t*>(pixel), words, word);
            pixel += words * PIXELS_PER_WORD;
        }
        while (pixel != end) *pixel++ = value;
    }
    // MMX shares its registers with the x87 unit, so its state is ended once, after the last run.
    if (mmx) EndMmxFill();
}

}  // namespace

void FillRect32(GLContext& ctx, void* destination, int width, int height, int rowGap,
                uint32_t value) {
    FillRect(ctx, destination, width, height, rowGap, value);
}

void FillRect16(GLContext& ctx, void* destination, int width, int height, int rowGap,
                uint16_t value) {
    FillRect(ctx, destination, width, height, rowGap, value);
}

void FillRect8(GLContext& ctx, void* destination, int width, int height, int rowGap,
               uint8_t value) {
    FillRect(ctx, destination, width, height, rowGap, value);
}

}  // namespace kestrel
