// Images in memory: their sizes, their addressing under the store modes, and the tight copy.
#include <cstring>

#include "core/protocol.h"
#include "pixel/pixel.h"
#include "pixel/span_stages.h"

namespace kestrel {
namespace {

// Addresses are 32 bits wide, so ends are summed in 64 bits, where passing this limit shows
// instead of wrapping.
constexpr uint64_t ADDRESS_SPACE_BYTES = uint64_t(1) << 32;
// No block or row is larger, so that sizes survive being rounded up or signed.
constexpr uint64_t MAX_IMAGE_BYTES = INT32_MAX;

// The bytes that `pixels` of one row touch.
uint64_t RowBytes(uint64_t pixels, GLenum format, GLenum type) {
    const uint64_t elements = pixels * PixelComponentCount(format, type);
    // A bitmap's last byte counts even when partly used: 10 pixels take 17 / 8 = 2 bytes.
    return type == GL_BITMAP ? (elements + 7) / 8 : elements * PixelElementSize(type);
}

PixelStoreModes ModesForWidth(PixelStoreModes modes, int width) {
    if (modes.rowLength == 0) modes.rowLength = width;
    return modes;
}

// Needs the side's modes, format, type and base set first, with rowLength already resolved by
// ModesForWidth. On failure `row` and `rowStride` are left unset.
bool SetupLayout(ImageSide& side, int width, int height) {
    const PixelStoreModes& modes = side.modes;
    const bool bitmap = side.type == GL_BITMAP;
    side.components = PixelComponentCount(side.format, side.type);
    side.elementSize = PixelElementSize(side.type);
    side.bytesPerPixel = side.components * side.elementSize;
    // A bitmap's skip splits into whole bytes, added to `row` below, and the bits left over:
    // skipping 11 pixels gives one byte and a start bit of 3.
    side.startBit = bitmap ? modes.skipPixels % 8 : 0;
    // Swapping does nothing to one-byte elements, so they can still be copied as they lie.
    side.direct = side.startBit == 0 && !(modes.swapBytes && side.elementSize > 1);

    // Three RGB byte pixels with an alignment of 4 take 9 bytes, rounded up to a stride of 12.
    const uint64_t stride =
        RoundUp(RowBytes(modes.rowLength, side.format, side.type), modes.alignment);
    const uint64_t lastRow = uint64_t(modes.skipRows) + Max(height - 1, 0);
    // The last row is measured to its last pixel, not to its stride, so padding after the image
    // need not fit in the address space.
    const uint64_t rowEnd = RowBytes(uint64_t(modes.skipPixels) + width, side.format, side.type);
    const uintptr_t base = reinterpret_cast<uintptr_t>(side.base);
    // The stride is tested first: once it is below 2^31, its product with a row number below 2^32
    // cannot overflow 64 bits.
    if (stride > MAX_IMAGE_BYTES || base + lastRow * stride + rowEnd > ADDRESS_SPACE_BYTES) {
        RecordError(GL_OUT_OF_MEMORY);
        return false;
    }
    const size_t skipped =
        bitmap ? modes.skipPixels / 8 : size_t(modes.skipPixels) * side.bytesPerPixel;
    side.rowStride = int32_t(stride);
    side.row = reinterpret_cast<uint8_t*>(base + size_t(modes.skipRows * stride) + skipped);
    return true;
}

uint8_t ReverseBits(uint8_t byte) {
    uint8_t reversed = 0;
    for (int bit = 0; bit < 8; bit++) reversed |= (byte >> bit & 1) << (7 - bit);
    return reversed;
}

// Makes a row start at the top bit of its first byte, and clears the bits after its end.
void CopyBitmapRow(GLContext&, const SpanInfo& info, const void* in, void* out) {
    const ImageSide& source = info.source;
    const int sourceBytes = int(RowBytes(uint64_t(source.startBit) + info.width, 0, GL_BITMAP));
    const auto byteAt = [&](int i) -> unsigned {
        // With a start bit, the last output byte may ask for one byte more than the source row
        // has. For start bit 3 and 13 pixels the row touches 2 bytes, and byte 2 reads as 0 rather
        // than from beyond the row.
        if (i >= sourceBytes) return 0;
        const uint8_t byte = static_cast<const uint8_t*>(in)[i];
        return source.modes.lsbFirst ? ReverseBits(byte) : byte;
    };
    auto* to = static_cast<uint8_t*>(out);
    const int bytes = BitmapRowBytes(info.width);
    for (int i = 0; i < bytes; i++) {
        // For a start bit of 3, the low five bits of this byte move to the top and the upper three
        // of the next fill the rest; storing to a byte drops the skipped bits.
        to[i] = byteAt(i) << source.startBit;
        if (source.startBit) to[i] |= byteAt(i + 1) >> (8 - source.startBit);
    }
    // For 13 pixels, 5 bits of the last byte are used and the mask's low byte is 0xF8. A width
    // that is a multiple of 8 has nothing to clear.
    if (const int used = info.width % 8) to[bytes - 1] &= UINT8_MAX << (8 - used);
}

void CopyImageRows(GLContext& ctx, const SpanInfo& info, uint8_t* destination) {
    const ImageSide& source = info.source;
    const size_t rowBytes = size_t(RowBytes(info.width, source.format, source.type));
    SpanProc copyRow = CopySpan;
    if (source.type == GL_BITMAP) {
        copyRow = CopyBitmapRow;
    } else if (!source.direct) {
        // Only swapped elements of more than one byte get here, since the start bit is 0 for all
        // but bitmaps.
        copyRow = ChooseGatherStage(source, false);
    } else if (rowBytes == size_t(source.rowStride)) {
        // Source rows without padding lie end to end, just as the destination's do, so one copy
        // takes them all.
        std::memcpy(destination, source.row, rowBytes * info.height);
        return;
    }
    for (int y = 0; y < info.height; y++)
        copyRow(ctx, info, source.rowAt(y), destination + y * rowBytes);
}

}  // namespace

int PixelComponentCount(GLenum format, GLenum type) {
    return PackedTypes::Has(type) || TexelTypes::Has(type) ? 1 : LayoutOfFormat(format).components;
}

int PixelElementSize(GLenum type) { return SizeOfType(type); }

// Packed types need one field per component: 3_3_2 suits GL_RGB, but with GL_RGBA it has 3 fields
// for 4 components and is an invalid operation. The texel types are refused as unknown enums.
GLenum CheckTypeAgainstFormat(GLenum format, GLenum type) {
    if (IntegerTypes::Has(type) || type == GL_FLOAT) return GL_NO_ERROR;
    if (type == GL_BITMAP) return IndexFormats::Has(format) ? GL_NO_ERROR : GL_INVALID_ENUM;
    if (!PackedTypes::Has(type)) return GL_INVALID_ENUM;
    const bool fits = LayoutOfPackedType(type).fieldCount == LayoutOfFormat(format).components;
    return fits ? GL_NO_ERROR : GL_INVALID_OPERATION;
}

// `info.width` must be set already, as it stands in for a row length of 0. `tight` ignores the
// client's unpack modes.
void SetupUnpackModes(GLContext& ctx, SpanInfo& info, bool tight) {
    constexpr PixelStoreModes TIGHT_MODES{false, false, 0, 0, 0, 1};
    info.source.modes = ModesForWidth(tight ? TIGHT_MODES : ctx.unpackModes, info.width);
}

void SetupPackModes(GLContext& ctx, SpanInfo& info) {
    info.dest.modes = ModesForWidth(ctx.packModes, info.width);
}

bool SetupSourceLayout(SpanInfo& info) { return SetupLayout(info.source, info.width, info.height); }
bool SetupDestLayout(SpanInfo& info) { return SetupLayout(info.dest, info.width, info.height); }

// `bytes` is written only on success. An image of no height has size 0 however wide it is.
bool ImageByteSize(int width, int height, GLenum format, GLenum type, size_t& bytes) {
    if (width < 0 || height < 0) return false;
    const uint64_t rowBytes = height ? RowBytes(width, format, type) : 0;
    // The row is tested before it is multiplied, which keeps the product within 64 bits. An RGBA
    // byte image of 30000 x 30000 needs 3.6 x 10^9 bytes and is refused.
    if (rowBytes > MAX_IMAGE_BYTES || rowBytes * height > MAX_IMAGE_BYTES) return false;
    bytes = size_t(rowBytes * height);
    return true;
}

// An empty image succeeds without touching either pointer. Otherwise `destination` must have room
// for the size that ImageByteSize gives.
bool CopyImageFromClient(GLContext& ctx, int width, int height, GLenum format, GLenum type,
                         const void* source, void* destination) {
    if (width <= 0 || height <= 0) return true;
    SpanInfo info{};
    info.width = width;
    info.height = height;
    SetImage(info.source, format, type, source);
    SetupUnpackModes(ctx, info, false);
    if (!SetupSourceLayout(info)) return false;
    CopyImageRows(ctx, info, static_cast<uint8_t*>(destination));
    return true;
}

}  // namespace kestrel
