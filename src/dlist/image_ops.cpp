// The recorded commands that take an image. It is read when the command is compiled, under the
// unpack modes of that moment, and kept tightly packed.
#include "core/protocol.h"
#include "dlist/list_op.h"
#include "geometry/geometry.h"
#include "pixel/pixel.h"
#include "pixel/pixel_formats.h"
#include "pixel/texture.h"

namespace kestrel {
namespace {

struct ClientImage {
    GLsizei width, height;
    GLenum format, type;
    const void* pixels;
};

// The data are the command's arguments, the size of the image and the image. A command that was
// given no pixels gets none when it runs.
template <ListOpcode Opcode, class... Args>
class ImageOp {
    using Layout = OpLayout<Args..., uint32_t>;

public:
    static void Record(const ClientImage& image, Args... args) {
        GLContext& ctx = *CurrentContext();
        const auto [width, height, format, type, pixels] = image;
        size_t bytes = 0;
        if (pixels && !ImageByteSize(width, height, format, type, bytes))
            return RecordError(GL_OUT_OF_MEMORY);
        ListOp* op = Layout::New(ctx, Opcode, bytes, args..., bytes);
        if (op && (bytes == 0 || CopyImageFromClient(ctx, width, height, format, type, pixels,
                                                     Layout::Payload(*op))))
            AppendListOp(ctx, *op);
    }

    // For bytes to which no unpack mode applies.
    static void RecordRaw(const void* image, size_t bytes, Args... args) {
        Layout::RecordValues(*CurrentContext(), Opcode, static_cast<const uint8_t*>(image), bytes,
                             args..., bytes);
    }

    template <class Run>
    static const uint8_t* Execute(const uint8_t* data, Run run) {
        return Layout::ExecuteWithPayload(
            data, [run](Args... args, uint32_t bytes, const uint8_t* image) {
                run(args..., bytes ? image : nullptr);
                return bytes;
            });
    }
};

using BitmapOp = ImageOp<ListOpcode::Bitmap, GLsizei, GLsizei, GLfloat, GLfloat, GLfloat, GLfloat>;
using StippleOp = ImageOp<ListOpcode::PolygonStipple>;
using DrawPixelsOp = ImageOp<ListOpcode::DrawPixels, GLsizei, GLsizei, GLenum, GLenum>;
using TexImage1DOp =
    ImageOp<ListOpcode::TexImage1D, GLenum, GLint, GLint, GLsizei, GLint, GLenum, GLenum>;
using TexImage2DOp =
    ImageOp<ListOpcode::TexImage2D, GLenum, GLint, GLint, GLsizei, GLsizei, GLint, GLenum, GLenum>;
using TexSubImage1DOp =
    ImageOp<ListOpcode::TexSubImage1D, GLenum, GLint, GLint, GLsizei, GLenum, GLenum>;
using TexSubImage2DOp = ImageOp<ListOpcode::TexSubImage2D, GLenum, GLint, GLint, GLint, GLsizei,
                                GLsizei, GLenum, GLenum>;
using ColorTableOp = ImageOp<ListOpcode::ColorTableEXT, GLenum, GLenum, GLsizei, GLenum, GLenum>;
using ColorSubTableOp =
    ImageOp<ListOpcode::ColorSubTableEXT, GLenum, GLsizei, GLsizei, GLenum, GLenum>;

using DrawnFormats = ClientColorFormatsAnd<GL_COLOR_INDEX, GL_STENCIL_INDEX, GL_DEPTH_COMPONENT>;
using TextureFormats = ClientColorFormatsAnd<GL_COLOR_INDEX>;
using DefiningFormats = ClientColorFormatsAnd<GL_COLOR_INDEX, GL_RGB_QZTC, GL_RGB4_QZTC>;

// Only what it takes to read the image; the command checks the rest when it runs. The error is
// deferred, unless it is that of a packed type with a format that it does not fit.
template <class Formats>
bool CheckImage(const ClientImage& image) {
    GLenum error;
    if (image.width < 0 || image.height < 0)
        error = GL_INVALID_VALUE;
    else if (!Formats::Has(image.format))
        error = GL_INVALID_ENUM;
    else
        error = CheckTypeAgainstFormat(image.format, image.type);

    if (error == GL_INVALID_OPERATION)
        RecordError(error);
    else if (error)
        RecordErrorOp(*CurrentContext(), error);
    return !error;
}

template <class Op, class... Args>
void RecordTexImage(const ClientImage& image, GLint level, Args... args) {
    if (!CheckImage<DefiningFormats>(image)) return;
    if (!IsQztcFormat(image.format) || !image.pixels) return Op::Record(image, args...);
    Op::RecordRaw(image.pixels, QztcChainSize(level, image.width, image.height), args...);
}

GLContext* BeginImageDrawing() { return BeginStateChange() ? BeginDrawing() : nullptr; }

}  // namespace

void APIENTRY CompileBitmap(GLsizei width, GLsizei height, GLfloat xOrigin, GLfloat yOrigin,
                            GLfloat xMove, GLfloat yMove, const GLubyte* bits) {
    const ClientImage image = {width, height, GL_COLOR_INDEX, GL_BITMAP, bits};
    if (CheckImage<IndexFormats>(image))
        BitmapOp::Record(image, width, height, xOrigin, yOrigin, xMove, yMove);
}

const uint8_t* ExecuteBitmap(const uint8_t* data) {
    return BitmapOp::Execute(data, [](int width, int height, float xOrigin, float yOrigin,
                                      float xMove, float yMove, const uint8_t* bits) {
        if (GLContext* ctx = BeginImageDrawing())
            ctx->rasterBitmap(*ctx, {width, height, xOrigin, yOrigin, xMove, yMove}, bits);
    });
}

void APIENTRY CompilePolygonStipple(const GLubyte* mask) {
    StippleOp::Record({STIPPLE_SIZE, STIPPLE_SIZE, GL_COLOR_INDEX, GL_BITMAP, mask});
}

const uint8_t* ExecutePolygonStipple(const uint8_t* data) {
    return StippleOp::Execute(data, [](const uint8_t* pattern) {
        GLContext* ctx = BeginStateChange();
        if (!ctx || !pattern) return;
        ctx->state.polygonStipple = ReadData<PolygonStippleAttribs>(pattern);
        ctx->updateStipple(*ctx);
        MarkDirty(*ctx, DIRTY_POLYGON);
    });
}

void APIENTRY CompileDrawPixels(GLsizei width, GLsizei height, GLenum format, GLenum type,
                                const GLvoid* pixels) {
    const ClientImage image = {width, height, format, type, pixels};
    if (CheckImage<DrawnFormats>(image)) DrawPixelsOp::Record(image, width, height, format, type);
}

const uint8_t* ExecuteDrawPixels(const uint8_t* data) {
    return DrawPixelsOp::Execute(
        data, [](int width, int height, GLenum format, GLenum type, const uint8_t* pixels) {
            GLContext* ctx = BeginImageDrawing();
            if (!ctx || !CheckDrawPixelsArgs(*ctx, width, height, format, type)) return;
            if (!ctx->state.current.rasterValid) return;
            if (ctx->renderMode == GL_FEEDBACK) WriteDrawPixelToken(*ctx);
            if (ctx->renderMode == GL_RENDER && pixels)
                ctx->drawPixels(*ctx, width, height, format, type, pixels, true);
        });
}

void APIENTRY CompileTexImage1D(GLenum target, GLint level, GLint internalFormat, GLsizei width,
                                GLint border, GLenum format, GLenum type, const GLvoid* pixels) {
    if (target == GL_PROXY_TEXTURE_1D)
        return CurrentContext()->executeTable->TexImage1D(target, level, internalFormat, width,
                                                          border, format, type, pixels);
    RecordTexImage<TexImage1DOp>({width, 1, format, type, pixels}, level, target, level,
                                 internalFormat, width, border, format, type);
}

const uint8_t* ExecuteTexImage1D(const uint8_t* data) {
    return TexImage1DOp::Execute(data, ExecTexImage1D);
}

void APIENTRY CompileTexImage2D(GLenum target, GLint level, GLint internalFormat, GLsizei width,
                                GLsizei height, GLint border, GLenum format, GLenum type,
                                const GLvoid* pixels) {
    if (target == GL_PROXY_TEXTURE_2D)
        return CurrentContext()->executeTable->TexImage2D(target, level, internalFormat, width,
                                                          height, border, format, type, pixels);
    RecordTexImage<TexImage2DOp>({width, height, format, type, pixels}, level, target, level,
                                 internalFormat, width, height, border, format, type);
}

const uint8_t* ExecuteTexImage2D(const uint8_t* data) {
    return TexImage2DOp::Execute(data, ExecTexImage2D);
}

void APIENTRY CompileTexSubImage1D(GLenum target, GLint level, GLint x, GLsizei width,
                                   GLenum format, GLenum type, const GLvoid* pixels) {
    const ClientImage image = {width, 1, format, type, pixels};
    if (CheckImage<TextureFormats>(image))
        TexSubImage1DOp::Record(image, target, level, x, width, format, type);
}

const uint8_t* ExecuteTexSubImage1D(const uint8_t* data) {
    return TexSubImage1DOp::Execute(data, ExecTexSubImage1D);
}

void APIENTRY CompileTexSubImage2D(GLenum target, GLint level, GLint x, GLint y, GLsizei width,
                                   GLsizei height, GLenum format, GLenum type,
                                   const GLvoid* pixels) {
    const ClientImage image = {width, height, format, type, pixels};
    if (CheckImage<TextureFormats>(image))
        TexSubImage2DOp::Record(image, target, level, x, y, width, height, format, type);
}

const uint8_t* ExecuteTexSubImage2D(const uint8_t* data) {
    return TexSubImage2DOp::Execute(data, ExecTexSubImage2D);
}

// A table that is too large is recorded without its entries: what becomes of it depends on whether
// the target is a proxy.
void APIENTRY CompileColorTableEXT(GLenum target, GLenum internalFormat, GLsizei width,
                                   GLenum format, GLenum type, const GLvoid* table) {
    GLContext* ctx = BeginDrawing();
    if (!ctx) return;
    const GLenum error = CheckColorTableArgs(target, internalFormat, width, format, type);
    if (error && error != GL_TABLE_TOO_LARGE_EXT) return RecordInvalidEnumOp(*ctx);
    ColorTableOp::Record({width, 1, format, type, error ? nullptr : table}, target, internalFormat,
                         width, format, type);
}

const uint8_t* ExecuteColorTableEXT(const uint8_t* data) {
    return ColorTableOp::Execute(data, ExecColorTable);
}

void APIENTRY CompileColorSubTableEXT(GLenum target, GLsizei start, GLsizei count, GLenum format,
                                      GLenum type, const GLvoid* entries) {
    GLContext* ctx = BeginDrawing();
    if (!ctx) return;
    if (CheckColorSubTableArgs(target, start, count, format, type))
        return RecordInvalidEnumOp(*ctx);
    ColorSubTableOp::Record({count, 1, format, type, entries}, target, start, count, format, type);
}

const uint8_t* ExecuteColorSubTableEXT(const uint8_t* data) {
    return ColorSubTableOp::Execute(data, ExecColorSubTable);
}

}  // namespace kestrel
