// The commands that give a texture level its image, from the client or from the read buffer, and
// the one that reads it back. The 1D forms are the 2D forms with one row.
#include "chip/qztc.h"
#include "core/protocol.h"
#include "pixel/pixel.h"
#include "pixel/pixel_formats.h"
#include "pixel/texture_level.h"

namespace kestrel {
namespace {

// The level that a command addresses.
struct LevelName {
    // Compared with the dimensions of the object bound to `target`, so a 1D command given
    // GL_TEXTURE_2D is refused with GL_INVALID_ENUM.
    int dimensions;
    GLenum target;
    // Negative only for a chain of compressed levels given by the client. It must not index
    // TextureObject::levels before IsLevel has accepted it or Max(level, 0) has been applied.
    int level;
};

// An image as a command describes it. `pixels` is the caller's memory; null is allowed, and then a
// level is defined without being filled.
struct ClientImage {
    GLenum format;
    GLenum type;
    const void* pixels;
    // True for the Exec forms, which display lists use, and false for the gl forms. It is only
    // handed on to SetupUnpackModes.
    bool tight;
    // Needed because READ_BUFFER_IMAGE names GL_RGBA whatever the visual is. With this set,
    // CheckTexSubImageArgs asks the visual, and not the format, whether the image holds indices.
    bool inReadBuffer = false;
};

struct ReadPosition {
    int x, y;
};

// What the argument checks are told of a copy from the read buffer.
constexpr ClientImage READ_BUFFER_IMAGE{GL_RGBA, GL_FLOAT, nullptr, false, true};

// The null result also serves functions that return bool, where it converts to false. So `return
// Refuse(error)` records the error and fails in one step in both kinds of check.
TextureObject* Refuse(GLenum error) {
    RecordError(error);
    return nullptr;
}

// The pixel transfer must be valid. And as a level's video memory may be given up, nothing that
// names it may stay queued.
GLContext* BeginImageChange() {
    // Null when the command must not go on; callers then return without touching any state. The
    // flush comes before any argument is checked, so a refused command flushes too.
    GLContext* ctx = BeginDrawing();
    if (ctx) ctx->flushCommands(*ctx);
    return ctx;
}

bool IsLevel(int level) { return level >= 0 && level < MAX_TEXTURE_LEVELS; }

// A negative level stands for all the levels from 0 to its magnitude.
bool IsLevelChain(int level) { return level < 0 && level > -MAX_TEXTURE_LEVELS; }

bool IsImageFormat(GLenum format) {
    return format == GL_COLOR_INDEX || ClientColorFormats::Has(format);
}

// Gives the error to record, or GL_NO_ERROR. An unknown name is GL_INVALID_ENUM; two known formats
// that do not go together are GL_INVALID_VALUE.
GLenum CheckInternalFormat(GLenum internalFormat, GLenum format, GLenum type) {
    // Compressed data goes only into a compressed internal format. It is settled first, as such a
    // format need not be among the formats that IsImageFormat knows.
    if (IsQztcFormat(format)) return IsQztcFormat(internalFormat) ? GL_NO_ERROR : GL_INVALID_VALUE;
    GLenum baseFormat;
    if (!IsImageFormat(format) || !ChooseTextureStorageFormat(internalFormat, baseFormat))
        return GL_INVALID_ENUM;

    // Index textures take only indices of an integer type, and compressed textures only the four
    // colour formats with all of red, green and blue. Other pairs pass: the internal format
    // GL_LUMINANCE with GL_RGBA data, for example.
    bool suits = true;
    if (baseFormat == GL_COLOR_INDEX)
        suits = format == GL_COLOR_INDEX && IntegerTypes::Has(type);
    else if (IsQztcFormat(internalFormat))
        suits =
            format == GL_RGB || format == GL_RGBA || format == GL_BGR_EXT || format == GL_BGRA_EXT;
    return suits ? GL_NO_ERROR : GL_INVALID_VALUE;
}

// Returns the bound object, or null with the error recorded. Proxies pass, as glTexImage is how
// they are asked; CopyTexImage refuses them itself. Sizes are left to MayDefineLevel, which must
// run under the object's lock.
TextureObject* CheckTexImageArgs(GLContext& ctx, const LevelName& name, GLenum internalFormat,
                                 int border, const ClientImage& image) {
    // The shared palette has a binding as well, but its object has 0 dimensions, so it matches
    // neither the 1D nor the 2D commands.
    TextureObject* object = BoundTextureObject(ctx, name.target);
    if (!object || object->dimensions != name.dimensions) return Refuse(GL_INVALID_ENUM);

    // A chain needs compressed data, a compressed internal format, two dimensions and no border.
    // Level -3 with GL_RGB data therefore fails like any other level out of range.
    const bool chain = IsLevelChain(name.level) && IsQztcFormat(image.format) &&
                       IsQztcFormat(internalFormat) && name.dimensions == 2 && border == 0;
    if ((border != 0 && border != 1) || !(IsLevel(name.level) || chain))
        return Refuse(GL_INVALID_VALUE);
    if (const GLenum error = CheckTypeAgainstFormat(image.format, image.type)) return Refuse(error);
    if (const GLenum error = CheckInternalFormat(internalFormat, image.format, image.type))
        return Refuse(error);
    return object;
}

// The last checks before a level is defined anew.
bool MayDefineLevel(const TextureObject& object, int width, int height, int border) {
    // Sizes include the border on both sides. With a border of 1, a width of 66 leaves 64 and
    // passes, 2 leaves 0 and passes, and 1 leaves -1 and is refused.
    auto isSize = [&](int size) { return size >= 0 && IsPowerOfTwoOrZero(size - 2 * border); };
    // The height of a 1D image is not checked: its commands pass 1, which with a border of 1 would
    // come out as -1.
    if (!isSize(width) || (object.dimensions == 2 && !isSize(height)))
        return Refuse(GL_INVALID_VALUE);
    // Meaningful only while the caller holds changeLock, and the caller must keep it until the
    // level is stored. Otherwise another context could bind the object after this test.
    if (IsBoundElsewhere(object)) return Refuse(GL_INVALID_OPERATION);
    return true;
}

// A sub-image changes an existing level, so proxies and chains are refused here, and the level
// must already have texels.
TextureObject* CheckTexSubImageArgs(GLContext& ctx, const LevelName& name, const WindowRect& rect,
                                    const ClientImage& image) {
    TextureObject* object = BoundTextureObject(ctx, name.target);
    if (!object || IsProxy(*object) || object->dimensions != name.dimensions)
        return Refuse(GL_INVALID_ENUM);
    if (const GLenum error = CheckTypeAgainstFormat(image.format, image.type)) return Refuse(error);
    if (!IsImageFormat(image.format)) return Refuse(GL_INVALID_ENUM);
    if (!IsLevel(name.level)) return Refuse(GL_INVALID_VALUE);

    const TextureLevel& level = object->levels[name.level];
    // Null for a level that was never defined, that was defined with a size of zero, or whose
    // allocation failed.
    if (!level.texels) return Refuse(GL_INVALID_OPERATION);
    // Offsets count from the first texel inside the border. For a stored width of 66 with a border
    // of 1, a size of 64 allows offsets from -1 to 1, and a size of 66 only -1. The size is
    // subtracted from the limit, not added to the offset, so that a huge offset from the client
    // cannot overflow.
    auto fits = [&](int offset, int size, int limit) {
        return size >= 0 && offset >= -level.border && offset <= limit - level.border - size;
    };
    if (!fits(rect.x, rect.width, level.width) || !fits(rect.y, rect.height, level.height))
        return Refuse(GL_INVALID_VALUE);
    // Colours have no meaning as indices.
    const bool givesIndices =
        image.inReadBuffer ? !ctx.visual.rgba : image.format == GL_COLOR_INDEX;
    if (level.baseFormat == GL_COLOR_INDEX && !givesIndices) return Refuse(GL_INVALID_OPERATION);
    return object;
}

// The level's storage from texel (x, y) on, where the border is at -1.
ImageSide LevelSide(const TextureLevel& level, int x, int y) {
    // The row length is the stored width, border included. With a border of 1, x = -1 becomes
    // column 0 and x = 0 becomes column 1.
    return StorageSide(*level.storageFormat, level.texels, level.width, x + level.border,
                       y + level.border);
}

// The one row of a 1D image lies between two rows of border, which nothing reads.
ImageSide WholeLevelSide(const TextureObject& object, const TextureLevel& level) {
    // A 2D image starts at its border's corner, storage row 0. A 1D image with a border of 1 is
    // stored in three rows, and y = 0 picks the middle one.
    return LevelSide(level, -level.border, object.dimensions == 2 ? -level.border : 0);
}

void SetupTexImageSource(SpanInfo& info, const TextureObject& object, const TextureLevel& level) {
    info.source = WholeLevelSide(object, level);
}

// By the level being defined, which no other context holds meanwhile.
void PickStoreProc(GLContext& ctx, TextureObject& object, const TextureLevel& level) {
    // The requested format decides, as the storage format cannot tell: REQUESTED_FORMATS gives the
    // compressed formats the same RGB8 storage as GL_RGB.
    object.storeLevel =
        IsQztcFormat(level.requestedFormat) ? ctx.storeCompressedLevel : ctx.storeTextureLevel;
}

// By the level, as a chain may have levels of both kinds. It is not kept in the object: another
// context that holds the texture may be storing a sub-image of another level at the same time.
StoreTextureProc SubImageStoreProc(const GLContext& ctx, const TextureLevel& level) {
    return IsQztcFormat(level.requestedFormat) ? ctx.storeCompressedSubImage
                                               : ctx.storeTextureSubImage;
}

// Whether there is storage for the image.
bool DefineLevels(GLContext& ctx, TextureObject& object, int level, GLenum internalFormat,
                  int width, int height, int border) {
    // Marked before any level is touched, since a chain that fails half way has already replaced
    // its first levels.
    MarkDirty(ctx, DIRTY_GENERAL);
    // A 1D level gets one row plus its border: 1 row without a border, 3 rows with one. The inner
    // height is then 1 in both cases, which the mipmap rules rely on.
    if (object.dimensions == 1) height = 2 * border + 1;
    if (level >= 0)
        return object.defineLevel(ctx, object, level, internalFormat, width, height, border);

    bool stored = false;
    // Level -3 with 64 x 16 defines levels 0 to 3 as 64 x 16, 32 x 8, 16 x 4 and 8 x 2.
    for (int i = 0; i <= -level; ++i) {
        stored = object.defineLevel(ctx, object, i, internalFormat, MipmapSize(width, i),
                                    MipmapSize(height, i), border);
        // A proxy's defineLevel returns null even when the size fits, so null ends the loop only
        // for a real texture. A proxy goes through its whole chain.
        if (!stored && !IsProxy(object)) return Refuse(GL_INVALID_OPERATION);
    }
    return stored;
}

void TexImage(const LevelName& name, GLenum internalFormat, int width, int height, int border,
              const ClientImage& image) {
    GLContext* ctx = BeginImageChange();
    if (!ctx) return;
    TextureObject* object = CheckTexImageArgs(*ctx, name, internalFormat, border, image);
    if (!object) return;
    // Held to the end of the function, so that the test for other bindings, the new storage and
    // the stored image are one step to a context that wants to bind the object.
    const SpinLockGuard lock(object->changeLock);
    if (!MayDefineLevel(*object, width, height, border)) return;
    // Also false without an error: for a proxy, and for a level of size zero, neither of which has
    // texels to fill.
    if (!DefineLevels(*ctx, *object, name.level, internalFormat, width, height, border)) return;
    if (!image.pixels) return;

    // For a chain the destination is set up for level 0 only. The store procedure gets the
    // negative level itself, from which it can tell that more levels follow in the client's data.
    const TextureLevel& level = object->levels[Max(name.level, 0)];
    SpanInfo info{};
    info.dest = WholeLevelSide(*object, level);
    SetupClientSource(*ctx, info, width, height, image.format, image.type, image.pixels,
                      image.tight);
    PickStoreProc(*ctx, *object, level);
    object->storeLevel(*ctx, info, *object, name.level);
}

void TexSubImage(const LevelName& name, const WindowRect& rect, const ClientImage& image) {
    GLContext* ctx = BeginImageChange();
    if (!ctx) return;
    TextureObject* object = CheckTexSubImageArgs(*ctx, name, rect, image);
    // Null pixels and empty rectangles are dropped only after the checks, so that wrong arguments
    // still record their errors.
    if (!object || !image.pixels || rect.width == 0 || rect.height == 0) return;

    const TextureLevel& level = object->levels[name.level];
    SpanInfo info{};
    info.dest = LevelSide(level, rect.x, rect.y);
    SetupClientSource(*ctx, info, rect.width, rect.height, image.format, image.type, image.pixels,
                      image.tight);
    SubImageStoreProc(*ctx, level)(*ctx, info, *object, name.level);
    MarkDirty(*ctx, DIRTY_GENERAL);
}

// The caller holds the object's changeLock and has made sure that the level has texels, unless the
// rectangle is empty.
void CopyIntoLevel(GLContext& ctx, TextureObject& object, int level, const ImageSide& dest,
                   ReadPosition from, int width, int height) {
    if (width == 0 || height == 0) return;
    SpanInfo info{};
    info.dest = dest;
    // `info.dest` must be set before this call, which derives the destination's layout before it
    // runs the lambda. The lambda takes `info` by reference and so sees the rectangle as clipped
    // to the read buffer. It does not run at all when nothing of the rectangle is visible.
    CopyFromReadBuffer(ctx, info, from.x, from.y, width, height,
                       [&] { object.copyLevel(ctx, info, object, level); });
    MarkDirty(ctx, DIRTY_GENERAL);
}

void CopyTexImage(const LevelName& name, GLenum internalFormat, ReadPosition from, int width,
                  int height, int border) {
    GLContext* ctx = BeginImageChange();
    if (!ctx) return;
    TextureObject* object =
        CheckTexImageArgs(*ctx, name, internalFormat, border, READ_BUFFER_IMAGE);
    if (!object) return;
    // ChooseTextureStorageFormat knows the counts 1 to 4, so CheckTexImageArgs lets them pass and
    // they have to be refused here.
    if (IsProxy(*object) || IsComponentCount(internalFormat)) return RecordError(GL_INVALID_ENUM);
    const SpinLockGuard lock(object->changeLock);
    if (!MayDefineLevel(*object, width, height, border)) return;
    if (!DefineLevels(*ctx, *object, name.level, internalFormat, width, height, border)) return;
    // The level can be used as an index: READ_BUFFER_IMAGE is not compressed, so CheckTexImageArgs
    // has refused negative levels.
    CopyIntoLevel(*ctx, *object, name.level, WholeLevelSide(*object, object->levels[name.level]),
                  from, width, height);
}

void CopyTexSubImage(const LevelName& name, const WindowRect& rect, ReadPosition from) {
    GLContext* ctx = BeginImageChange();
    if (!ctx) return;
    TextureObject* object = CheckTexSubImageArgs(*ctx, name, rect, READ_BUFFER_IMAGE);
    if (!object) return;
    const SpinLockGuard lock(object->changeLock);
    if (IsBoundElsewhere(*object)) return RecordError(GL_INVALID_OPERATION);
    const TextureLevel& level = object->levels[name.level];
    if (IsQztcFormat(level.requestedFormat)) return;  // takes no sub-images
    CopyIntoLevel(*ctx, *object, name.level, LevelSide(level, rect.x, rect.y), from, rect.width,
                  rect.height);
}

}  // namespace

// Size, format and pointer go into `info` before SetupUnpackModes, which completes the source with
// the modes for reading it. The destination is left to the caller.
void SetupClientSource(GLContext& ctx, SpanInfo& info, int width, int height, GLenum format,
                       GLenum type, const void* pixels, bool tight) {
    info.width = width;
    info.height = height;
    SetImage(info.source, format, type, pixels);
    SetupUnpackModes(ctx, info, tight);
}

// The counterpart for reading back, with the pack modes in place of the unpack modes. The source
// is set separately, by SetupTexImageSource for a texture level.
void SetupTexImageDest(GLContext& ctx, SpanInfo& info, int width, int height, GLenum format,
                       GLenum type, void* pixels) {
    info.width = width;
    info.height = height;
    SetImage(info.dest, format, type, pixels);
    SetupPackModes(ctx, info);
}

ImageSide StorageSide(const TextureStorageFormat& format, uint8_t* texels, int rowLength, int x,
                      int y) {
    ImageSide side{};
    SetImage(side, format.layoutFormat, format.layoutType, texels);
    // Fixed modes, so the client's pixel store settings do not reach the texture's own memory.
    // With a row length of 66, (1, 1) is texel 67, which is byte 201 in RGB8. The alignment equals
    // the element size so that rows are not padded: five RGB8 texels take 15 bytes, where an
    // alignment of 4 would make it 16.
    side.modes = {.swapBytes = false,
                  .lsbFirst = true,
                  .rowLength = rowLength,
                  .skipRows = y,
                  .skipPixels = x,
                  .alignment = format.elementSize};
    return side;
}

// The bytes of compressed data that a command's level and size stand for, or 0 when they are out
// of range.
size_t QztcChainSize(int level, int width, int height) {
    if (!(IsLevel(level) || IsLevelChain(level)) || width < 0 || height < 0) return 0;
    // Called with a border of 1, the limit admits sizes up to MAX_TEXTURE_SIZE + 2. The test also
    // bounds the sum below.
    if (!FitsTextureLimit(0, width, height, 1)) return 0;
    size_t size = 0;
    // A level of 0 or more counts one image of the given size. Level -2 with 16 x 4 adds up 16 x
    // 4, 8 x 2 and 4 x 1.
    for (int i = 0; i <= Max(-level, 0); ++i)
        size += QztcImageSize(MipmapSize(width, i), MipmapSize(height, i));
    return size;
}

// Each command that takes an image from the client, and its form for display lists.
#define KESTREL_IMAGE_COMMANDS(prefix, tight)                                                      \
    void APIENTRY prefix##TexImage1D(GLenum target, GLint level, GLint internalFormat,             \
                                     GLsizei width, GLint border, GLenum format, GLenum type,      \
                                     const GLvoid* pixels) {                                       \
        TexImage({1, target, level}, internalFormat, width, 1, border,                             \
                 {format, type, pixels, tight});                                                   \
    }                                                                                              \
    void APIENTRY prefix##TexImage2D(GLenum target, GLint level, GLint internalFormat,             \
                                     GLsizei width, GLsizei height, GLint border, GLenum format,   \
                                     GLenum type, const GLvoid* pixels) {                          \
        TexImage({2, target, level}, internalFormat, width, height, border,                        \
                 {format, type, pixels, tight});                                                   \
    }                                                                                              \
    void APIENTRY prefix##TexSubImage1D(GLenum target, GLint level, GLint xOffset, GLsizei width,  \
                                        GLenum format, GLenum type, const GLvoid* pixels) {        \
        TexSubImage({1, target, level}, {xOffset, 0, width, 1}, {format, type, pixels, tight});    \
    }                                                                                              \
    void APIENTRY prefix##TexSubImage2D(GLenum target, GLint level, GLint xOffset, GLint yOffset,  \
                                        GLsizei width, GLsizei height, GLenum format, GLenum type, \
                                        const GLvoid* pixels) {                                    \
        TexSubImage({2, target, level}, {xOffset, yOffset, width, height},                         \
                    {format, type, pixels, tight});                                                \
    }

// Both sets run the same code and differ only in `tight`.
KESTREL_IMAGE_COMMANDS(gl, false)
KESTREL_IMAGE_COMMANDS(Exec, true)

void APIENTRY glCopyTexImage1D(GLenum target, GLint level, GLenum internalFormat, GLint x, GLint y,
                               GLsizei width, GLint border) {
    CopyTexImage({1, target, level}, internalFormat, {x, y}, width, 1, border);
}

void APIENTRY glCopyTexImage2D(GLenum target, GLint level, GLenum internalFormat, GLint x, GLint y,
                               GLsizei width, GLsizei height, GLint border) {
    CopyTexImage({2, target, level}, internalFormat, {x, y}, width, height, border);
}

void APIENTRY glCopyTexSubImage1D(GLenum target, GLint level, GLint xOffset, GLint x, GLint y,
                                  GLsizei width) {
    // Row 0 with a height of 1 passes the vertical check with or without a border, as a 1D level
    // is stored with 2 * border + 1 rows.
    CopyTexSubImage({1, target, level}, {xOffset, 0, width, 1}, {x, y});
}

void APIENTRY glCopyTexSubImage2D(GLenum target, GLint level, GLint xOffset, GLint yOffset, GLint x,
                                  GLint y, GLsizei width, GLsizei height) {
    CopyTexSubImage({2, target, level}, {xOffset, yOffset, width, height}, {x, y});
}

// Unlike the other queries it validates, because the pixel transfer applies.
void APIENTRY glGetTexImage(GLenum target, GLint index, GLenum format, GLenum type,
                            GLvoid* pixels) {
    GLContext* ctx = BeginDrawing();
    if (!ctx) return;
    TextureObject* object = BoundTextureObject(*ctx, target);
    if (!object || IsProxy(*object)) return RecordError(GL_INVALID_ENUM);
    if (!IsLevel(index)) return RecordError(GL_INVALID_VALUE);
    if (!ClientColorFormats::Has(format)) return RecordError(GL_INVALID_ENUM);
    if (const GLenum error = CheckTypeAgainstFormat(format, type)) return RecordError(error);

    const TextureLevel& level = object->levels[index];
    // An undefined level is no error; the client's memory is left as it was.
    if (!level.texels) return;
    SpanInfo info{};
    // The stored width includes the border, so the border is returned too. For a 1D texture the
    // stored height may be 3, of which only the middle row is image.
    SetupTexImageDest(*ctx, info, level.width, object->dimensions == 2 ? level.height : 1, format,
                      type, pixels);
    SetupTexImageSource(info, *object, level);
    // Both layouts are worked out from what the two setup calls put into `info`, so this has to
    // come after them.
    if (SetupDestLayout(info) && SetupSourceLayout(info))
        ctx->fetchTexImage(*ctx, *object, info, true);
}

}  // namespace kestrel
