// The palettes of colour-index textures: one in each texture object, and the shared one.
#include <iterator>

#include "chip/texture.h"
#include "core/protocol.h"
#include "pixel/pixel_formats.h"
#include "pixel/texture_level.h"

namespace kestrel {
namespace {

// Of the client's data, were it in the table's base format.
constexpr int MAX_TABLE_BYTES = 32768;
// Lets an entry be read as a wider word.
constexpr size_t SPARE_BYTES = 4;

// Entries are stored like the texels of the same internal format.
const TextureStorageFormat* TableStorageFormat(GLenum internalFormat, GLenum& baseFormat) {
    // On this early return baseFormat is left unset, so a caller may read it only after a result
    // that is not null.
    if (IsComponentCount(internalFormat) || IsQztcFormat(internalFormat)) return nullptr;
    const TextureStorageFormat* storage = ChooseTextureStorageFormat(internalFormat, baseFormat);
    return storage && baseFormat != GL_COLOR_INDEX ? storage : nullptr;
}

ImageSide TableSide(const ColorTable& table, int start) {
    GLenum baseFormat;
    // The result of the lookup is used without a test, so the table must hold a format that was
    // accepted before. The callers see to that by coming here only for tables with at least one
    // entry.
    return StorageSide(*TableStorageFormat(table.internalFormat, baseFormat), table.data,
                       table.width, start, 0);
}

bool IsPlainPixelType(GLenum type) { return IntegerTypes::Has(type) || type == GL_FLOAT; }

bool IsTableTarget(GLenum target) { return BoundTextureObject(*CurrentContext(), target); }

bool HasShape(const ColorTable& table, GLenum internalFormat, int width) {
    return internalFormat == table.internalFormat && width == table.width;
}

// Another context that holds the texture may be reading the table's memory and layout, which a
// table of another format or width would change. One of the same shape is written in place, as a
// sub-table is.
bool MayDefineTable(const TextureObject& object, GLenum internalFormat, int width) {
    // Removing a table arrives as format 0 and is judged like any other change of shape. An object
    // that no other context holds may take any shape.
    if (!IsBoundElsewhere(object) || HasShape(object.ownTable, internalFormat, width)) return true;
    RecordError(GL_INVALID_OPERATION);
    return false;
}

// Gives the table a format and room for its entries, or leaves it as it was. A table that has the
// format and width already is left alone.
bool DefineTable(GLContext& ctx, TextureObject& object, GLenum internalFormat, int width) {
    ColorTable& table = object.ownTable;
    if (HasShape(table, internalFormat, width)) return true;
    GLenum baseFormat;
    // Used without a null test: the format must have passed CheckColorTableArgs.
    const TextureStorageFormat& storage = *TableStorageFormat(internalFormat, baseFormat);
    const int components = storage.bitsPerTexel / 8;

    // A table of 256 entries at 32 bits per texel needs 256 * 4 = 1024 bytes, and 1028 are
    // allocated with the spare ones. The capacity is recorded without the spare bytes, and a later
    // table that fits in it reuses the memory. A proxy gets the description only, never memory.
    const size_t size = size_t(width) * components;
    if (!IsProxy(object) && size > table.capacity) {
        uint8_t* data = Allocate<uint8_t>(ctx, size + SPARE_BYTES);
        // The new memory is obtained before the old is freed and before any field changes, which
        // is what leaves the table as it was on failure.
        if (!data) {
            RecordError(GL_OUT_OF_MEMORY);
            return false;
        }
        Free(ctx, table.data);
        table.data = data;
        table.capacity = size;
    }
    table.internalFormat = internalFormat;
    table.width = width;
    table.bits = storage.bits;
    table.baseFormat = baseFormat;
    table.components = components;
    // Takes the table itself, so it comes after the fields above are filled in.
    ChooseTexelConverter(table);
    return true;
}

// Converts between a table and the client's memory, to which the pixel transfer never applies.
void ForwardTextureProc(GLContext& ctx, SpanInfo& info, bool clearAlpha) {
    if (!SetupSourceLayout(info) || !SetupDestLayout(info)) return;
    info.scaled = false;
    info.clearAlpha = clearAlpha;
    ctx.convertImage(ctx, info, false);
}

void StoreEntries(GLContext& ctx, TextureObject& object, int start, int count, GLenum format,
                  GLenum type, const void* entries, bool tight) {
    // Null entries define a table without filling it, and a count of 0 leaves nothing to copy.
    if (entries && count > 0) {
        SpanInfo info{};
        SetupClientSource(ctx, info, count, 1, format, type, entries, tight);
        info.dest = TableSide(object.ownTable, start);
        ForwardTextureProc(ctx, info, false);
    }
    // Done even when no entries were copied, since DefineTable may just have changed the table's
    // format, width or memory.
    object.loadPalette(ctx, object);
}

void ColorTableCommand(GLenum target, GLenum internalFormat, int width, GLenum format, GLenum type,
                       const void* entries, bool tight) {
    GLContext* ctx = BeginDrawing();
    if (!ctx) return;
    // Commands already queued must go out before the table they were issued under is changed.
    ctx->flushCommands(*ctx);
    if (const GLenum error = CheckColorTableArgs(target, internalFormat, width, format, type)) {
        // A proxy answers a table that is too large by becoming empty instead of raising an error,
        // and format 0 asks for that. The object can be used without a null test because
        // CheckColorTableArgs reports this error only after the target has passed.
        if (error != GL_TABLE_TOO_LARGE_EXT || !IsProxy(*BoundTextureObject(*ctx, target)))
            return RecordError(error);
        internalFormat = 0;
    }
    ctx->colorTable(*ctx, target, internalFormat, width, format, type, entries, tight);
    MarkDirty(*ctx, DIRTY_GENERAL | DIRTY_PIXEL);
}

void ColorSubTableCommand(GLenum target, int start, int count, GLenum format, GLenum type,
                          const void* entries, bool tight) {
    GLContext* ctx = BeginDrawing();
    if (!ctx) return;
    ctx->flushCommands(*ctx);
    // Checks only what can be told without the table; whether the range fits its width is tested
    // in ColorSubTableImpl.
    if (const GLenum error = CheckColorSubTableArgs(target, start, count, format, type))
        return RecordError(error);
    ctx->colorSubTable(*ctx, target, start, count, format, type, entries, tight);
    MarkDirty(*ctx, DIRTY_GENERAL | DIRTY_PIXEL);
}

template <class T>
void GetColorTableParameter(GLenum target, GLenum pname, T* value) {
    const TextureObject* object = BoundTextureObject(*CurrentContext(), target);
    if (!object) return RecordError(GL_INVALID_ENUM);
    const ColorTable& table = object->ownTable;
    const ComponentBits& bits = table.bits;
    // The order must follow the numbering of the query names, which run on from
    // GL_COLOR_TABLE_FORMAT_EXT: GL_COLOR_TABLE_WIDTH_EXT is one above it and so picks the second
    // value.
    const int values[] = {int(table.internalFormat),
                          table.width,
                          bits.red,
                          bits.green,
                          bits.blue,
                          bits.alpha,
                          bits.luminance,
                          bits.intensity};
    // The subtraction is unsigned, so a name below the first one wraps to a huge index and fails
    // the same test as one that is too high.
    const GLenum index = pname - GL_COLOR_TABLE_FORMAT_EXT;
    if (index >= std::size(values)) return RecordError(GL_INVALID_ENUM);
    if (value) *value = T(values[index]);
}

}  // namespace

GLenum CheckColorTableArgs(GLenum target, GLenum internalFormat, int width, GLenum format,
                           GLenum type) {
    GLenum baseFormat;
    const TextureStorageFormat* storage = TableStorageFormat(internalFormat, baseFormat);
    // The order of the tests decides which error is reported when several arguments are bad. In
    // particular, the size is judged before the client's format.
    if (!IsTableTarget(target) || !storage) return GL_INVALID_ENUM;
    if (!IsPowerOfTwoOrZero(width)) return GL_INVALID_VALUE;
    if (!IsPlainPixelType(type)) return GL_INVALID_ENUM;
    // For a four-byte type and 32 bits per texel the divisor is 4 * 32 / 8 = 16, so 32768 / 16 =
    // 2048 entries are allowed and 4096 are too many. Dividing the limit, rather than multiplying
    // the width, keeps a huge width from overflowing.
    if (width > MAX_TABLE_BYTES / (PixelElementSize(type) * storage->bitsPerTexel / 8))
        return GL_TABLE_TOO_LARGE_EXT;
    return ClientColorFormats::Has(format) ? GL_NO_ERROR : GL_INVALID_ENUM;
}

GLenum CheckColorSubTableArgs(GLenum target, int start, int count, GLenum format, GLenum type) {
    // Narrower than IsTableTarget: proxies are refused here, as they have no entries to replace.
    if (target != GL_TEXTURE_1D && target != GL_TEXTURE_2D) return GL_INVALID_ENUM;
    if (start < 0 || count < 0) return GL_INVALID_VALUE;
    return ClientColorFormats::Has(format) && IsPlainPixelType(type) ? GL_NO_ERROR
                                                                     : GL_INVALID_ENUM;
}

void ColorTableImpl(GLContext& ctx, GLenum target, GLenum internalFormat, int width, GLenum format,
                    GLenum type, const void* entries, bool tight) {
    TextureObject& object = *BoundTextureObject(ctx, target);
    // Held from the shape test to the loading of the palette, so that the table does not change
    // between the steps for others who take this lock.
    const SpinLockGuard lock(object.changeLock);
    if (!MayDefineTable(object, internalFormat, width)) return;
    if (internalFormat == 0) {
        Free(ctx, object.ownTable.data);
        // Clears the capacity along with the pointer, so the next definition allocates anew
        // instead of writing to freed memory.
        object.ownTable = {};
    } else if (DefineTable(ctx, object, internalFormat, width) && !IsProxy(object)) {
        StoreEntries(ctx, object, 0, width, format, type, entries, tight);
    }
}

void ColorSubTableImpl(GLContext& ctx, GLenum target, int start, int count, GLenum format,
                       GLenum type, const void* entries, bool tight) {
    TextureObject& object = *BoundTextureObject(ctx, target);
    // Start and count are known not to be negative, so the subtraction cannot overflow as start +
    // count could. With width 256 and start 250, a count of 6 passes and 7 fails; a start beyond
    // the width fails even with a count of 0.
    if (count > object.ownTable.width - start) return RecordError(GL_INVALID_VALUE);
    StoreEntries(ctx, object, start, count, format, type, entries, tight);
}

void APIENTRY glColorTableEXT(GLenum target, GLenum internalFormat, GLsizei width, GLenum format,
                              GLenum type, const GLvoid* table) {
    ColorTableCommand(target, internalFormat, width, format, type, table, false);
}

void APIENTRY ExecColorTable(GLenum target, GLenum internalFormat, GLsizei width, GLenum format,
                             GLenum type, const GLvoid* table) {
    // Differs from glColorTableEXT only in tight, which StoreEntries hands to SetupClientSource
    // when it describes the entries.
    ColorTableCommand(target, internalFormat, width, format, type, table, true);
}

void APIENTRY glColorSubTableEXT(GLenum target, GLsizei start, GLsizei count, GLenum format,
                                 GLenum type, const GLvoid* data) {
    ColorSubTableCommand(target, start, count, format, type, data, false);
}

void APIENTRY ExecColorSubTable(GLenum target, GLsizei start, GLsizei count, GLenum format,
                                GLenum type, const GLvoid* data) {
    ColorSubTableCommand(target, start, count, format, type, data, true);
}

void APIENTRY glCopyColorTableEXT(GLenum target, GLenum internalFormat, GLint x, GLint y,
                                  GLsizei width) {
    GLContext* ctx = BeginDrawing();
    if (!ctx) return;
    // No client data is involved, so GL_RGBA and GL_FLOAT merely fill the places of format and
    // type. They still count towards the size limit, which is thus the one for float data.
    if (const GLenum error = CheckColorTableArgs(target, internalFormat, width, GL_RGBA, GL_FLOAT))
        return RecordError(error);
    TextureObject& object = *BoundTextureObject(*ctx, target);
    // A proxy has no memory to copy into. Its size was already judged above, so one that is too
    // large gets that error instead of being emptied.
    if (IsProxy(object)) return RecordError(GL_INVALID_ENUM);
    ctx->flushCommands(*ctx);
    const SpinLockGuard lock(object.changeLock);
    // The shape test comes first, because DefineTable would replace memory that another context
    // may be reading.
    if (!MayDefineTable(object, internalFormat, width) ||
        !DefineTable(*ctx, object, internalFormat, width))
        return;

    if (width > 0) {
        SpanInfo info{};
        info.dest = TableSide(object.ownTable, 0);
        CopyFromReadBuffer(*ctx, info, x, y, width, 1,
                           [&] { ctx->copyFramebufferToImage(*ctx, object, info); });
    }
    // Needed for a width of 0 too, as the table has then changed without any copy. The lock is
    // still held.
    object.loadPalette(*ctx, object);
    MarkDirty(*ctx, DIRTY_GENERAL | DIRTY_PIXEL);
}

void APIENTRY glGetColorTableEXT(GLenum target, GLenum format, GLenum type, GLvoid* entries) {
    GLContext* ctx = BeginDrawing();
    if (!ctx) return;
    // Only target, format and type are in question, so a fixed internal format and a width of 0,
    // which cannot exceed the limit, stand in for the rest. Whatever the check finds is reported
    // as GL_INVALID_ENUM.
    if (CheckColorTableArgs(target, GL_RGB, 0, format, type) != GL_NO_ERROR ||
        IsProxy(*BoundTextureObject(*ctx, target)))
        return RecordError(GL_INVALID_ENUM);
    const ColorTable& table = BoundTextureObject(*ctx, target)->ownTable;
    // An empty table leaves the client's memory untouched, and it may have no format for TableSide
    // to look up.
    if (table.width == 0) return;

    SpanInfo info{};
    SetupTexImageDest(*ctx, info, table.width, 1, format, type, entries);
    info.source = TableSide(table, 0);
    // Reading back is the one use that passes true for clearAlpha; storing entries passes false.
    ForwardTextureProc(*ctx, info, true);
}

void APIENTRY glGetColorTableParameterivEXT(GLenum target, GLenum pname, GLint* value) {
    GetColorTableParameter(target, pname, value);
}

void APIENTRY glGetColorTableParameterfvEXT(GLenum target, GLenum pname, GLfloat* value) {
    GetColorTableParameter(target, pname, value);
}

}  // namespace kestrel
