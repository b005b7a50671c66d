// The layouts in which texels are kept in system memory, and the life of a level.
#include "pixel/texture_level.h"

#include "core/protocol.h"
#include "icd/icd.h"
#include "swrast/swrast.h"

namespace kestrel {
namespace {

// Lets a texel be read as a wider word.
constexpr size_t SPARE_BYTES = 8;

// clang-format off
constexpr TextureStorageFormat
    LUMINANCE8{GL_LUMINANCE8,        {0, 0, 0, 0, 8, 0},  8, GL_RED,               GL_UNSIGNED_BYTE,  1, TexelLayout::L8},
    LUM_ALPHA8{GL_LUMINANCE8_ALPHA8, {0, 0, 0, 8, 8, 0}, 16, FORMAT_TWO_COMPONENT, GL_UNSIGNED_BYTE,  1, TexelLayout::LA8},
    RGB8      {GL_RGB8,              {8, 8, 8, 0, 0, 0}, 24, GL_RGB,               GL_UNSIGNED_BYTE,  1, TexelLayout::RGB8},
    RGBA8     {GL_RGBA8,             {8, 8, 8, 8, 0, 0}, 32, GL_RGBA,              GL_UNSIGNED_BYTE,  1, TexelLayout::RGBA8},
    ALPHA8    {GL_ALPHA8,            {0, 0, 0, 8, 0, 0},  8, GL_ALPHA,             GL_UNSIGNED_BYTE,  1, TexelLayout::A8},
    INTENSITY8{GL_INTENSITY8,        {0, 0, 0, 0, 0, 8},  8, GL_RED,               GL_UNSIGNED_BYTE,  1, TexelLayout::I8},
    INDEX8    {GL_COLOR_INDEX8_EXT,  {0, 0, 0, 0, 0, 0},  8, GL_COLOR_INDEX,       GL_UNSIGNED_BYTE,  1, TexelLayout::INDEX8},
    INDEX16   {GL_COLOR_INDEX16_EXT, {0, 0, 0, 0, 0, 0}, 16, GL_COLOR_INDEX,       GL_UNSIGNED_SHORT, 2, TexelLayout::INDEX16};
// clang-format on

struct RequestedFormats {
    // Both ends belong to the range. It relies on the GL values of related formats being
    // consecutive.
    GLenum first, last;
    GLenum baseFormat;
    const TextureStorageFormat& storage;
};

// Searched from the top, and the first range that holds the value wins. The requested precision
// does not matter for colours: GL_RGB4 and GL_RGB16 both become RGB8. The entries 1 to 4 are the
// old component counts.
constexpr RequestedFormats REQUESTED_FORMATS[] = {
    {1, 1, GL_LUMINANCE, LUMINANCE8},
    {GL_LUMINANCE, GL_LUMINANCE, GL_LUMINANCE, LUMINANCE8},
    {GL_LUMINANCE4, GL_LUMINANCE16, GL_LUMINANCE, LUMINANCE8},
    {2, 2, GL_LUMINANCE_ALPHA, LUM_ALPHA8},
    {GL_LUMINANCE_ALPHA, GL_LUMINANCE_ALPHA, GL_LUMINANCE_ALPHA, LUM_ALPHA8},
    {GL_LUMINANCE4_ALPHA4, GL_LUMINANCE16_ALPHA16, GL_LUMINANCE_ALPHA, LUM_ALPHA8},
    {3, 3, GL_RGB, RGB8},
    {GL_RGB, GL_RGB, GL_RGB, RGB8},
    {GL_R3_G3_B2, GL_R3_G3_B2, GL_RGB, RGB8},
    {GL_RGB4, GL_RGB16, GL_RGB, RGB8},
    {GL_RGB_QZTC, GL_RGB4_QZTC, GL_RGB, RGB8},
    {4, 4, GL_RGBA, RGBA8},
    {GL_RGBA, GL_RGBA, GL_RGBA, RGBA8},
    {GL_RGBA2, GL_RGBA16, GL_RGBA, RGBA8},
    {GL_ALPHA, GL_ALPHA, GL_ALPHA, ALPHA8},
    {GL_ALPHA4, GL_ALPHA16, GL_ALPHA, ALPHA8},
    {GL_INTENSITY, GL_INTENSITY16, GL_INTENSITY, INTENSITY8},
    {GL_COLOR_INDEX1_EXT, GL_COLOR_INDEX8_EXT, GL_COLOR_INDEX, INDEX8},
    {GL_COLOR_INDEX12_EXT, GL_COLOR_INDEX16_EXT, GL_COLOR_INDEX, INDEX16},
};

// Everything is zero but the format mark and the fetch procedure, which can thus be called without
// a test for null. The inner size of 0 makes IsTextureComplete refuse such a level 0.
TextureLevel UnsetLevel() {
    TextureLevel level{};
    level.requestedFormat = UNSET_LEVEL_FORMAT;
    level.fetchTexel = DoNothing;
    return level;
}

// A level without texels.
TextureLevel DescribeLevel(GLenum requestedFormat, int width, int height, int border) {
    TextureLevel level = UnsetLevel();
    level.width = width;
    level.height = height;
    level.border = border;
    // The inner size is what mipmap rules and completeness go by. A width of 66 with a border of 1
    // gives 64, and a widthLog2 of 6.
    level.innerWidth = width - 2 * border;
    level.innerHeight = height - 2 * border;
    level.innerWidthFloat = float(level.innerWidth);
    level.innerHeightFloat = float(level.innerHeight);
    level.widthLog2 = FloorLog2(level.innerWidth);
    level.heightLog2 = FloorLog2(level.innerHeight);
    level.requestedFormat = requestedFormat;
    // The result is used without a test, so the format must be one that the argument checks have
    // accepted. The call also fills in `baseFormat`.
    level.storageFormat = deviceProcs.chooseTextureFormat(requestedFormat, level.baseFormat);
    level.sizedFormat = level.storageFormat->sizedFormat;
    level.bits = level.storageFormat->bits;
    return level;
}

}  // namespace

const TextureStorageFormat* ChooseTextureStorageFormat(GLenum requested, GLenum& baseFormat) {
    for (const RequestedFormats& formats : REQUESTED_FORMATS) {
        if (requested < formats.first || requested > formats.last) continue;
        // Written only on a match; after a null result the caller's variable is unchanged.
        baseFormat = formats.baseFormat;
        return &formats.storage;
    }
    return nullptr;
}

bool FitsTextureLimit(int level, int width, int height, int border) {
    // The limit halves with each level. Were it 1024, level 2 could be 256 wide, or 258 with a
    // border of 1.
    return Max(width, height) - 2 * border <= MAX_TEXTURE_SIZE >> level;
}

uint8_t* AllocTextureLevel(GLContext& ctx, TextureObject& object, int index, GLenum requestedFormat,
                           int width, int height, int border) {
    if (!FitsTextureLimit(index, width, height, border)) {
        RecordError(GL_INVALID_VALUE);
        return nullptr;
    }
    // Must come before the level is overwritten below, which would lose the pointer to the old
    // texels. It also makes their memory available to the new ones.
    object.freeStorage(ctx, object, index);

    TextureLevel level = DescribeLevel(requestedFormat, width, height, border);
    // Widened before multiplying, so the product is not limited to int. 66 x 66 texels in RGB8
    // take 13068 bytes, plus the spare ones. A size of zero skips the allocation and records no
    // error.
    if (const size_t size = size_t(width) * height * (level.storageFormat->bitsPerTexel / 8)) {
        level.texels = Allocate<uint8_t>(ctx, size + SPARE_BYTES);
        level.fetchTexel = ChooseTexelFetch(level.storageFormat->layout, border != 0);
        if (!level.texels) RecordError(GL_OUT_OF_MEMORY);
    }
    // Covers both a failed allocation and a size of zero, so a level either has texels or is
    // wholly unset.
    if (!level.texels) level = UnsetLevel();

    object.levels[index] = level;
    // The chain ends where the larger side reaches 1: 64 x 16 gives Max(6, 4) = 6, so levels 0 to
    // 6 are needed. An unset level 0 gives 0.
    if (index == 0) object.lastLevel = Max(level.widthLog2, level.heightLog2);
    return level.texels;
}

// The answer lies in the level's description, which the application queries. The result is null in
// both cases, so that callers store no image.
uint8_t* CheckProxyTextureLevel(GLContext&, TextureObject& object, int index,
                                GLenum requestedFormat, int width, int height, int border) {
    TextureLevel& level = object.levels[index];
    if (FitsTextureLimit(index, width, height, border)) {
        level = DescribeLevel(requestedFormat, width, height, border);
    } else {
        level = UnsetLevel();
        level.requestedFormat = 0;  // applications test the format, too, for the refusal
    }
    return nullptr;
}

void FreeTextureLevelStorage(GLContext& ctx, TextureObject& object, int level) {
    Free(ctx, object.levels[level].texels);
}

void FreeTextureObject(GLContext& ctx, TextureObject& object) {
    // Goes through the object's own procedure, as storage may have been set up by something other
    // than AllocTextureLevel.
    for (int level = 0; level < MAX_TEXTURE_LEVELS; ++level) object.freeStorage(ctx, object, level);
    Free(ctx, object.ownTable.data);
    // Last, since the object holds the pointers that the lines above free.
    ctx.os.free(&ctx, &object);
}

void SetTextureObjectDefaults(TextureObject& object, GLuint name, TextureTarget target) {
    // In the order of TextureTarget: 1D, 2D, their two proxies, and the shared palette, whose 0
    // keeps image commands away from it.
    constexpr int DIMENSIONS[TARGET_COUNT] = {1, 2, 1, 2, 0};
    // The creator's reference. It belongs to the context for a default object and to the name for
    // any other.
    object.refcount = 1;
    object.params = {GL_REPEAT, GL_REPEAT, GL_NEAREST_MIPMAP_LINEAR, GL_LINEAR, {}};
    object.name = name;
    object.priority = 1;
    object.target = target;
    object.dimensions = DIMENSIONS[target];
    // Zero-filling is not enough, as each level needs its format mark and a fetch procedure that
    // can be called.
    for (TextureLevel& level : object.levels) level = UnsetLevel();
}

}  // namespace kestrel
