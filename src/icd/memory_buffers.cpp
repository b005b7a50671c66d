// Buffers that the CPU can always reach: DIB sections, a memory DC's bitmap and plain memory.
#include "icd/drawable_buffers.h"
#include "icd/os_services.h"
#include "swrast/swrast.h"

namespace kestrel {
namespace {

// Bytes; each row's pitch is a multiple of this.
constexpr int ROW_ALIGNMENT = 16;
constexpr int SYSTEM_BUFFER_ALIGNMENT = 2048;

// What a DIB buffer keeps in its privateBlock. `previous` is the bitmap that the DC held before
// ours, and `width` is the padded width, not the one asked for.
struct Dib {
    HDC dc;
    HBITMAP bitmap;
    HGDIOBJ previous;
    int width, height;
};

// Memory stays where it is between resizes, so locking only tells whether there is any; no count
// is kept and unlocking does nothing.
bool LockMemory(DrawableBuffer& buffer) { return buffer.base; }

void FillInMemory(DrawableBuffer& buffer, const Box& wanted, uint32_t value) {
    const DriverMutexLock lock;  // another thread's context may be resizing the buffer
    const Box box = Intersect(wanted, WholeDrawable(*buffer.core));
    if (!buffer.base || box.empty()) return;
    GLContext& ctx = *CurrentContext();
    uint8_t* first = buffer.base + box.y0 * buffer.pitch + box.x0 * buffer.bytesPerPixel;
    // The bytes from the end of one filled row to the start of the next: with a pitch of 64 and a
    // box 10 pixels wide at 32 bits, 64 - 40 = 24.
    const int gap = buffer.pitch - box.width() * buffer.bytesPerPixel;
    switch (buffer.bits) {
        case 8: return FillRect8(ctx, first, box.width(), box.height(), gap, uint8_t(value));
        case 16: return FillRect16(ctx, first, box.width(), box.height(), gap, uint16_t(value));
        case 32: return FillRect32(ctx, first, box.width(), box.height(), gap, value);
    }
}

// `self` is the caller's own initializer. It is kept as `reinit`, by which a later resize can set
// the buffer up afresh.
void InitMemoryBuffer(DrawableBuffer& buffer, int bits, void (*self)(DrawableBuffer&, int)) {
    InitBuffer(buffer, bits);
    buffer.lock = LockMemory;
    buffer.unlock = DoNothing;
    buffer.fillRect = FillInMemory;
    buffer.reinit = self;
}

int RowBytes(const DrawableBuffer& buffer, int width) {
    // For example, 100 pixels of 16 bits take 200 bytes, rounded up to 208.
    return RoundUp((width * buffer.bits + 7) / 8, ROW_ALIGNMENT);
}

// The size is recorded even when there is no memory behind it; the result tells the caller which
// it is.
Storage Sized(DrawableBuffer& buffer, int width, int height) {
    buffer.width = width;
    buffer.height = height;
    return buffer.base ? Storage::PLAIN : Storage::NONE;
}

void ReleaseSystemMemory(DrawableBuffer& buffer) {
    // `block` is what the allocator returned, while `base` is an aligned address within it and
    // must not be freed.
    buffer.core->free(buffer.block);
    buffer.block = buffer.base = nullptr;
    buffer.size = 0;
}

Storage ResizeSystemMemory(DrawableBuffer& buffer, int width, int height) {
    // Where it only stands in for a surface, a new size is the occasion to try for one again.
    const bool resized = width != buffer.width || height != buffer.height;
    // A surface buffer that fell back to memory keeps the surface's `reinit`, which is how it is
    // told from a buffer meant for memory. Should the surface fail again, the fallback returns
    // here with a null base, so this branch is not taken twice.
    if (buffer.base && resized && buffer.reinit != InitSystemMemoryBuffer) {
        ReleaseSystemMemory(buffer);
        buffer.reinit(buffer, buffer.bits);
        return buffer.resize(buffer, width, height);
    }

    buffer.pitch = RowBytes(buffer, width);
    const uint64_t size = uint64_t(buffer.pitch) * height;
    // A block is replaced only when it is too small, and its contents are not carried over. At 32
    // bits, 100 x 50 takes 400 * 50 = 20000 bytes; a later 80 x 60 needs 320 * 60 = 19200 and
    // keeps the block.
    if (size > buffer.size) {
        ReleaseSystemMemory(buffer);
        // A size beyond this limit is not tried: the base stays null and the result is
        // Storage::NONE.
        if (size <= INT32_MAX)
            buffer.block = buffer.core->alloc(size + SYSTEM_BUFFER_ALIGNMENT - 1);
        if (buffer.block) {
            // The extra 2047 bytes leave room to move the start up to the boundary.
            buffer.base = AlignUp<uint8_t>(buffer.block, SYSTEM_BUFFER_ALIGNMENT);
            buffer.size = size;
        }
    }
    return Sized(buffer, width, height);
}

// Also clears up after a CreateDib that stopped halfway, since a step not reached left its field
// zero.
void ReleaseDib(DrawableBuffer& buffer) {
    buffer.base = nullptr;
    auto* dib = static_cast<Dib*>(buffer.privateBlock);
    if (!dib) return;
    // GDI does not delete a bitmap that is still selected into a DC, so the old one goes back
    // first.
    if (dib->previous) SelectObject(dib->dc, dib->previous);
    if (dib->bitmap) DeleteObject(dib->bitmap);
    if (dib->dc) DeleteDC(dib->dc);
    FreeBlock(dib);
    buffer.privateBlock = nullptr;
}

bool CreateDib(DrawableBuffer& buffer, int width, int height) {
    Dib* dib = AllocateRecord<Dib>();
    // Stored before anything can fail, so that ReleaseDib finds the partial record.
    buffer.privateBlock = dib;
    if (!dib || !(dib->dc = CreateCompatibleDC(nullptr))) return false;
    buffer.pitch = RowBytes(buffer, width);
    // The bitmap is widened to fill the pitch, so that GDI's own row length agrees with it: 100
    // pixels of 16 bits give a pitch of 208 and a width of 104.
    dib->width = buffer.pitch * 8 / buffer.bits;
    dib->height = height;

    struct {
        BITMAPINFOHEADER header;
        DWORD table[256];
    } info = {};
    info.header.biSize = sizeof info.header;
    info.header.biWidth = dib->width;
    // A negative height puts the top row first in memory. The bitmap has one row more than asked
    // for, which neither dib->height nor buffer.size counts.
    info.header.biHeight = -(height + 1);
    info.header.biPlanes = 1;
    info.header.biBitCount = buffer.bits;
    // Beyond 8 bits the DIB holds depth values, which GDI is never asked to understand.
    if (buffer.bits <= 8) {
        const int last = (1 << buffer.bits) - 1;
        for (int i = 0; i <= last; i++) {
            // Spreads the indices evenly from black to white: with 4 bits, index 1 becomes 17 and
            // index 15 becomes 255. Equal components make the order of red and blue irrelevant.
            const int grey = i * 255 / last;
            info.table[i] = RGB(grey, grey, grey);
        }
    }

    void* pixels = nullptr;
    dib->bitmap = CreateDIBSection(dib->dc, reinterpret_cast<BITMAPINFO*>(&info), DIB_RGB_COLORS,
                                   &pixels, nullptr, 0);
    if (!dib->bitmap || !(dib->previous = SelectObject(dib->dc, dib->bitmap))) return false;
    buffer.base = static_cast<uint8_t*>(pixels);
    buffer.size = size_t(buffer.pitch) * height;
    return true;
}

Storage ResizeDib(DrawableBuffer& buffer, int width, int height) {
    const auto* dib = static_cast<Dib*>(buffer.privateBlock);
    // The DIB only grows. After a shrink it stays, along with its pitch, and growth within the
    // padded width needs no new one.
    if (!dib || dib->width < width || dib->height < height) {
        ReleaseDib(buffer);
        if (!CreateDib(buffer, width, height)) ReleaseDib(buffer);
    }
    return Sized(buffer, width, height);
}

// The size asked for is ignored: the application's selected bitmap decides, and it is read anew
// each time because another may have been selected. Without a usable one the base is null.
Storage ResizeMemoryDcColor(DrawableBuffer& buffer, int, int) {
    const Drawable& drawable = *buffer.core->drawable;
    const SelectedBitmap bitmap = ReadSelectedBitmap(drawable.dc, drawable.visual);
    buffer.base = bitmap.pixels;
    buffer.pitch = bitmap.pitch;
    return Sized(buffer, bitmap.width, bitmap.height);
}

}  // namespace

void InitSystemMemoryBuffer(DrawableBuffer& buffer, int bits) {
    InitMemoryBuffer(buffer, bits, InitSystemMemoryBuffer);
    buffer.resize = ResizeSystemMemory;
    buffer.release = ReleaseSystemMemory;
}

void InitDibBuffer(DrawableBuffer& buffer, int bits) {
    InitMemoryBuffer(buffer, bits, InitDibBuffer);
    buffer.resize = ResizeDib;
    buffer.release = ReleaseDib;
}

void InitMemoryDcColorBuffer(DrawableBuffer& buffer, int bits) {
    InitMemoryBuffer(buffer, bits, InitMemoryDcColorBuffer);
    buffer.resize = ResizeMemoryDcColor;
}

HDC DibBufferDc(const DrawableBuffer& buffer) {
    return buffer.privateBlock ? static_cast<Dib*>(buffer.privateBlock)->dc : nullptr;
}

SelectedBitmap ReadSelectedBitmap(HDC dc, const Visual& visual) {
    DIBSECTION section;
    const HGDIOBJ selected = GetCurrentObject(dc, OBJ_BITMAP);
    // GetObject fills a whole DIBSECTION only for a DIB section; for other bitmaps it returns a
    // smaller size, and their pixels cannot be reached directly.
    if (!selected || GetObjectA(selected, sizeof section, &section) != sizeof section) return {};
    const BITMAP& bitmap = section.dsBm;
    if (!bitmap.bmBits || bitmap.bmBitsPixel != visual.colorBits) return {};
    // DIB rows are padded to 32 bits: 5 pixels of 24 bits are 120 bits, rounded to 128, so 16
    // bytes.
    const int pitch = RoundUp<int>(bitmap.bmWidth * bitmap.bmBitsPixel, 32) / 8;
    return {static_cast<uint8_t*>(bitmap.bmBits), bitmap.bmWidth, bitmap.bmHeight, pitch,
            section.dsBmih.biHeight < 0};
}

}  // namespace kestrel
