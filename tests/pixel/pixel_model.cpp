/*
 * Predicts, pixel by pixel, what GL should make of a client image, so that tests can compare.
 * ClientImage fills a buffer with noise laid out by StoreModes and reads it back along one chain:
 * BitOffset finds a pixel, Element gathers its bits, Stored turns them into a number, and Unit and
 * Color scale that number. Transfer computes shift, scale, bias and maps on such values, while its
 * Apply hands the same settings to GL. Both sides take their map entries from ColorMapEntry and
 * IndexMapEntry, so the tables cannot drift apart. The noise comes from one shared generator, so
 * an image depends on what was drawn from it earlier in the test.
 */
#include "pixel/pixel_model.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <bit>
#include <cmath>
#include <map>
#include <numeric>

namespace test {
namespace {

// The letters stand in memory order, and a string's length is the number of components: BGR puts
// blue at component 0.
const std::map<GLenum, std::string> COLOR_COMPONENTS = {
    {GL_RED, "R"},         {GL_GREEN, "G"},      {GL_BLUE, "B"},
    {GL_ALPHA, "A"},       {GL_RGB, "RGB"},      {GL_RGBA, "RGBA"},
    {GL_LUMINANCE, "L"},   {GL_BGR_EXT, "BGR"},  {GL_LUMINANCE_ALPHA, "LA"},
    {GL_BGRA_EXT, "BGRA"}, {GL_ABGR_EXT, "ABGR"}};

const std::map<GLenum, int> PLAIN_BITS = {
    {GL_BYTE, 8}, {GL_UNSIGNED_BYTE, 8}, {GL_SHORT, 16}, {GL_UNSIGNED_SHORT, 16},
    {GL_INT, 32}, {GL_UNSIGNED_INT, 32}, {GL_FLOAT, 32}};

// Field widths from the most significant bits down. Stored relies on that order, and ColorKinds
// matches the number of fields with the number of components.
const std::map<GLenum, std::vector<int>> PACKED_FIELDS = {
    {GL_UNSIGNED_BYTE_3_3_2_EXT, {3, 3, 2}},
    {GL_UNSIGNED_SHORT_4_4_4_4_EXT, {4, 4, 4, 4}},
    {GL_UNSIGNED_SHORT_5_5_5_1_EXT, {5, 5, 5, 1}},
    {GL_UNSIGNED_INT_8_8_8_8_EXT, {8, 8, 8, 8}},
    {GL_UNSIGNED_INT_10_10_10_2_EXT, {10, 10, 10, 2}}};

template <class Table>
auto Lookup(const Table& table, GLenum key, const typename Table::mapped_type& otherwise) {
    // Returned by value, because otherwise may be a temporary, such as the {} that the ClientImage
    // constructor passes.
    return table.contains(key) ? table.at(key) : otherwise;
}

bool IsSigned(GLenum type) { return type == GL_BYTE || type == GL_SHORT || type == GL_INT; }
bool IsIndex(GLenum format) { return format == GL_COLOR_INDEX || format == GL_STENCIL_INDEX; }

// Starts again with each test, so that a test sees the same images whichever ran before it.
uint32_t Noise() {
    static std::minstd_rand noise;
    static const testing::TestInfo* test = nullptr;
    const testing::TestInfo* current = testing::UnitTest::GetInstance()->current_test_info();
    if (current != test) noise.seed();
    test = current;
    return noise();
}

uint8_t NoiseByte() { return Noise() >> 8; }

// The maps: each has a size of its own, so that a mix-up shows.
constexpr int INDEX_MAP_SIZE = 32;
// The index is unsigned, so a negative one wraps as a bit mask would: -5 gives entry 27, and 27 *
// 11 + 3 = 300.
int32_t IndexMapEntry(uint32_t index) { return index % INDEX_MAP_SIZE * 11 + 3; }
// Sizes 8, 16, 32 and 64. They must stay powers of two, since Apply also loads these tables as the
// I_TO_R to I_TO_A maps, where GL refuses other sizes.
int ColorMapSize(int channel) { return 8 << channel; }
float ColorMapEntry(int channel, uint32_t index) {
    // The remainder runs from 0 to 22, so entries span 0 to 1. For channel 1 and index 5: (35 + 1)
    // % 23 = 13, and 13 / 22 is about 0.59.
    return float((index % ColorMapSize(channel) * 7 + channel) % 23) / 22;
}

}  // namespace

// The default entry has alignment 1, not GL's initial 4. The 13 skipped pixels make a bitmap start
// in the middle of a byte. Tests also pick entries by position, so new ones belong at the end.
const std::vector<StoreModes> STORE_MODES = {
    {},
    {.alignment = 4, .skipRows = 1, .lsbFirst = true},
    {.alignment = 8, .rowLength = 29, .skipPixels = 3, .swapBytes = true},
    {.alignment = 2,
     .rowLength = 33,
     .skipRows = 2,
     .skipPixels = 13,
     .lsbFirst = true,
     .oddAddress = true},
    {.swapBytes = true, .oddAddress = true},
};

// The second entry drives values past both limits: red 0.1 becomes -0.05 and red 1 becomes 1.75,
// so clamping matters. Its negative scale reverses blue.
const std::vector<Transfer> TRANSFERS = {
    {},
    {.scale = {2, 0.5, -1, 0.75}, .bias = {-0.25, 0.125, 0.875, 0.0625}, .shift = 2, .offset = -5},
    {.scale = {0.6171, 1.317, 1, 0.713},
     .bias = {0.31, -0.113, 0, 0},
     .shift = -1,
     .offset = 3,
     .map = true},
};

void StoreModes::Apply() const {
    // The order is that of GL's consecutive enums, from SWAP_BYTES to ALIGNMENT; the loop adds i
    // to the first. oddAddress is no GL mode and only affects the buffer's size.
    const int values[] = {swapBytes, lsbFirst, rowLength, skipRows, skipPixels, alignment};
    for (int i = 0; i < 6; i++) {
        glPixelStorei(GL_UNPACK_SWAP_BYTES + i, values[i]);
        glPixelStorei(GL_PACK_SWAP_BYTES + i, values[i]);
    }
}

std::ostream& operator<<(std::ostream& out, ImageKind kind) {
    // Back to decimal at the end, or numbers that a test prints after the kind would come out in
    // hex.
    return out << std::hex << "format " << kind.format << " type " << kind.type << std::dec;
}

std::vector<ImageKind> KindsOf(GLenum format) {
    std::vector<ImageKind> kinds;
    for (const auto& [type, bits] : PLAIN_BITS) kinds.push_back({format, type});
    if (IsIndex(format)) kinds.push_back({format, GL_BITMAP});
    return kinds;
}

std::vector<ImageKind> ColorKinds() {
    std::vector<ImageKind> kinds;
    for (const auto& [format, components] : COLOR_COMPONENTS) {
        std::ranges::copy(KindsOf(format), std::back_inserter(kinds));
        for (const auto& [type, fields] : PACKED_FIELDS)
            if (fields.size() == components.size()) kinds.push_back({format, type});
    }
    return kinds;
}

// The members are initialised in the order of their declaration, and SizeFor needs all those
// before bytes_, so that order must be kept. A packed pixel is a single element: GL_RGB as 3_3_2
// has 8 bits for both, while as GL_UNSIGNED_SHORT it has elements of 16 bits and pixels of 48.
ClientImage::ClientImage(ImageKind kind, int width, int height, const StoreModes& modes)
    : kind_(kind),
      modes_(modes),
      components_(Lookup(COLOR_COMPONENTS, kind.format, "I")),
      fieldBits_(Lookup(PACKED_FIELDS, kind.type, {})),
      elementBits_(fieldBits_.empty() ? Lookup(PLAIN_BITS, kind.type, 1)
                                      : std::reduce(fieldBits_.begin(), fieldBits_.end())),
      pixelBits_(elementBits_ * (fieldBits_.empty() ? components_.size() : 1)),
      rowLength_(modes.rowLength ? modes.rowLength : width),
      bytes_(SizeFor(width, height)) {
    std::ranges::generate(bytes_, NoiseByte);
    // Floats reach a little beyond 0 and 1. A float holds an index exactly only up to 24 bits.
    for (size_t at = 0; elementBits_ == 32 && at + 4 <= bytes_.size(); at += 4) {
        // Float colours and depths run from -0.2 to about 1.23, and 32-bit indices stay below
        // 1000. Other 32-bit kinds leave the loop and keep the raw noise.
        uint32_t word = Noise() % 1000;
        if (kind.type == GL_FLOAT)
            word = std::bit_cast<uint32_t>(IsIndex(kind.format) ? word : word / 701.0f - 0.2f);
        else if (!IsIndex(kind.format))
            break;
        for (int i = 0; i < 4; i++) bytes_[at + (modes.swapBytes ? 3 - i : i)] = word >> 8 * i;
    }
    // Must follow the last write above, since UntouchedOutside compares with this copy.
    original_.assign(bytes_.begin(), bytes_.end());
}

size_t ClientImage::BitOffset(int x, int y) const {
    const size_t unit = 8 * modes_.alignment;
    // Rounds a row up to the alignment: 7 RGB pixels of bytes take 168 bits, which alignment 4
    // makes 192. Where elements are wider than the alignment, the row is a multiple already and
    // nothing changes.
    const size_t rowBits = (rowLength_ * pixelBits_ + unit - 1) / unit * unit;
    return (y + modes_.skipRows) * rowBits + (x + modes_.skipPixels) * pixelBits_;
}

size_t ClientImage::SizeFor(int width, int height) const {
    // Ends with the last pixel of the last row, without that row's padding, so that reading any
    // padding there runs into the guard. The extra byte shifts the start to an odd address;
    // elements of a byte or less have no alignment to upset.
    return (BitOffset(width, height - 1) + 7) / 8 + (modes_.oddAddress && elementBits_ > 8);
}

uint32_t ClientImage::Element(int x, int y, int index) const {
    const size_t bit = BitOffset(x, y) + index * elementBits_;
    // The leftmost pixel is the top bit unless lsbFirst is set: bit 10 lies in byte 1, shifted
    // down by 5, or by 2 with lsbFirst.
    if (elementBits_ == 1) return bytes_[bit / 8] >> (modes_.lsbFirst ? bit % 8 : 7 - bit % 8) & 1;
    const int size = elementBits_ / 8;
    uint32_t value = 0;
    for (int i = 0; i < size; i++)
        value |= uint32_t(bytes_[bit / 8 + (modes_.swapBytes ? size - 1 - i : i)]) << 8 * i;
    return value;
}

double ClientImage::Stored(int x, int y, int component) const {
    if (!fieldBits_.empty()) {
        // Counts the bits under the field: component 1 of 5_5_5_1 has 5 + 1 = 6 below it. For the
        // last component the range is empty and the sum 0.
        const int below = std::reduce(fieldBits_.begin() + component + 1, fieldBits_.end());
        return Element(x, y, 0) >> below & ((1 << fieldBits_[component]) - 1);
    }
    const uint32_t value = Element(x, y, component);
    if (kind_.type == GL_FLOAT) return std::bit_cast<float>(value);
    if (!IsSigned(kind_.type)) return value;
    // Moves the sign bit to the top and back down to extend it: the byte 0xFF becomes -1.
    return int32_t(value << (32 - elementBits_)) >> (32 - elementBits_);
}

double ClientImage::One(int component) const {
    if (kind_.type == GL_FLOAT) return 1;
    // A signed type gives up its sign bit, so a byte's 1 is 127 and an unsigned byte's 255. The
    // shift below is done in 64 bits because GL_UNSIGNED_INT needs 1 << 32.
    const int bits =
        fieldBits_.empty() ? elementBits_ - IsSigned(kind_.type) : fieldBits_[component];
    return double((uint64_t(1) << bits) - 1);
}

Channels ClientImage::Color(int x, int y) const {
    Channels color{0, 0, 0, 1};
    for (size_t i = 0; i < components_.size(); i++) {
        if (components_[i] == 'L')
            color[0] = color[1] = color[2] = Unit(x, y, i);
        else
            color[std::string_view("RGBA").find(components_[i])] = Unit(x, y, i);
    }
    return color;
}

bool ClientImage::UntouchedOutside(int x, int y, int width, int height) const {
    // Holds a one for each bit that differs from the original. The bits of the given pixels are
    // then cleared, so whatever remains was changed outside them.
    std::vector<uint8_t> changed(bytes_.size());
    std::ranges::transform(bytes_, original_, changed.begin(), std::bit_xor());
    for (int row = y; row < y + height; row++)
        for (size_t bit = BitOffset(x, row), end = BitOffset(x + width, row); bit < end; bit++)
            changed[bit / 8] &= ~(1 << (modes_.lsbFirst ? bit % 8 : 7 - bit % 8));
    return std::ranges::count(changed, 0) == std::ssize(changed);
}

void Transfer::Apply() const {
    const GLenum scales[] = {GL_RED_SCALE, GL_GREEN_SCALE, GL_BLUE_SCALE, GL_ALPHA_SCALE};
    const GLenum biases[] = {GL_RED_BIAS, GL_GREEN_BIAS, GL_BLUE_BIAS, GL_ALPHA_BIAS};
    for (int channel = 0; channel < 4; channel++) {
        glPixelTransferf(scales[channel], scale[channel]);
        glPixelTransferf(biases[channel], bias[channel]);
        std::vector<float> entries;
        for (int i = 0; i < ColorMapSize(channel); i++)
            entries.push_back(ColorMapEntry(channel, i));
        // Relies on the R, G, B and A enums being consecutive in both families of maps.
        glPixelMapfv(GL_PIXEL_MAP_R_TO_R + channel, entries.size(), entries.data());
        glPixelMapfv(GL_PIXEL_MAP_I_TO_R + channel, entries.size(), entries.data());
    }
    GLuint indices[INDEX_MAP_SIZE];
    for (int i = 0; i < INDEX_MAP_SIZE; i++) indices[i] = IndexMapEntry(i);
    // Index and stencil entries are loaded as integers, which GL takes unscaled; in a colour map
    // they would be divided by the type's maximum.
    glPixelMapuiv(GL_PIXEL_MAP_I_TO_I, INDEX_MAP_SIZE, indices);
    glPixelMapuiv(GL_PIXEL_MAP_S_TO_S, INDEX_MAP_SIZE, indices);
    glPixelTransferf(GL_DEPTH_SCALE, scale[0]);
    glPixelTransferf(GL_DEPTH_BIAS, bias[0]);
    glPixelTransferi(GL_INDEX_SHIFT, shift);
    glPixelTransferi(GL_INDEX_OFFSET, offset);
    glPixelTransferi(GL_MAP_COLOR, map);
    glPixelTransferi(GL_MAP_STENCIL, map);
}

Channels Transfer::OfColor(Channels color) const {
    for (int channel = 0; channel < 4; channel++) {
        double& value = color[channel];
        // The clamp must precede the lookup, as it keeps the map index in range. With 8 entries,
        // 0.5 then picks entry int(3.5 + 0.5) = 4.
        value = std::clamp(value * scale[channel] + bias[channel], 0.0, 1.0);
        if (map)
            value = ColorMapEntry(channel, uint32_t(value * (ColorMapSize(channel) - 1) + 0.5));
    }
    return color;
}

double Transfer::OfDepth(double depth) const {
    return std::clamp(depth * scale[0] + bias[0], 0.0, 1.0);
}

uint32_t Transfer::Shifted(double index, bool drawnByte) const {
    // Rounded once, after the offset is added. With shift -1 and offset 3, index 5 gives 5.5 and
    // so 6, while the line below cuts 2.5 to 2 and gives 5.
    if (drawnByte) return std::lrint(std::ldexp(index, shift) + offset);
    return (shift >= 0 ? int32_t(index) << shift : int32_t(index) >> -shift) + offset;
}

int32_t Transfer::OfIndex(double index, bool drawnByte) const {
    return map ? IndexMapEntry(Shifted(index, drawnByte)) : Shifted(index, drawnByte);
}

// Does not look at map: GL turns indices into colours through the I_TO maps whether GL_MAP_COLOR
// is set or not. Scale and bias play no part.
Channels Transfer::ColorOfIndex(double index, bool drawnByte) const {
    Channels color;
    for (int channel = 0; channel < 4; channel++)
        color[channel] = ColorMapEntry(channel, Shifted(index, drawnByte));
    return color;
}

void SetRasterPosition(float x, float y, float depth) {
    // glRasterPos would make a position outside the view volume invalid, so it is set inside, and
    // the empty bitmap below moves it on without clipping. z goes from 1 at depth 0 to -1 at depth
    // 1.
    glRasterPos3f(0.5f, 0.5f, 1 - 2 * depth);
    glBitmap(0, 0, 0, 0, x - 0.5f, y - 0.5f, nullptr);
}

Image NoiseImage(int width, int height) {
    Image image(width, height);
    std::generate_n(image.Data(), width * height, [] {
        // Braces fix the order of the three calls from left to right, so the colours do not depend
        // on the compiler.
        return Rgba{NoiseByte(), NoiseByte(), NoiseByte()};
    });
    return image;
}

void DrawImage(Image image, int x, int y) {
    SetRasterPosition(x, y);
    glDrawPixels(image.Width(), image.Height(), GL_RGBA, GL_UNSIGNED_BYTE, image.Data());
}

}  // namespace test
