// Conversion to the chip's 16-bit texel types, which no client can ask for.
#include <gtest/gtest.h>

#include "pixel/span_info.h"
#include "support/gl_window.h"

namespace kestrel {
namespace {

// Sends one pixel through the context's own conversion, with the local texel as its destination. A
// context must be current, which the bitmap in the test provides.
uint16_t ToTexel(GLenum format, GLenum type, const void* pixel, GLenum texelType) {
    GLContext& ctx = *CurrentContext();
    uint16_t texel = 0;
    SpanInfo info{};
    info.width = info.height = 1;
    SetImage(info.source, format, type, pixel);
    SetImage(info.dest, GL_RGBA, texelType, &texel);
    SetupUnpackModes(ctx, info, true);
    SetupPackModes(ctx, info);
    // The && keeps the order: both layouts must be set up before the conversion runs, and it is
    // skipped if either fails.
    EXPECT_TRUE(SetupSourceLayout(info) && SetupDestLayout(info) &&
                ctx.convertImage(ctx, info, false));
    return texel;
}

TEST(TexelTypes, BytesDropTheirLowBitsAndFloatsAreScaled) {
    test::GlBitmap bitmap;
    const GLubyte bytes[] = {0xFF, 0x47, 0x17, 0x80};
    const float floats[] = {1, 0.28f, 0.09f, 0.99f};
    // For 565, the bytes FF, 47 and 17 shift down to 31, 17 and 2, giving 0xFA22; the floats scale
    // to 31, 17.64 and 2.79 and round to 31, 18 and 3, giving 0xFA43. In 1555, alpha 0.99 becomes
    // 0.
    const struct {
        GLenum texelType, format;
        uint16_t fromBytes, fromFloats;
    } cases[] = {
        {TYPE_TEXEL_565, GL_RGB, 0xFA22, 0xFA43},
        {TYPE_TEXEL_X555, GL_RGBA, 0xFD02, 0xFD02},
        {TYPE_TEXEL_X555, GL_LUMINANCE, 0xFFFF, 0xFFFF},
        {TYPE_TEXEL_1555, GL_RGBA, 0xFD02, 0x7D02},
        {TYPE_TEXEL_4444, GL_RGBA, 0x8F41, 0xFF41},
        {TYPE_TEXEL_4444, GL_LUMINANCE_ALPHA, 0x4FFF, 0x4FFF},
        {TYPE_TEXEL_4444, GL_BGRA_EXT, 0x814F, 0xF14F},
    };
    for (const auto& [texelType, format, fromBytes, fromFloats] : cases) {
        SCOPED_TRACE(testing::Message() << "texel type " << texelType << ", format " << format);
        EXPECT_EQ(ToTexel(format, GL_UNSIGNED_BYTE, bytes, texelType), fromBytes);
        EXPECT_EQ(ToTexel(format, GL_FLOAT, floats, texelType), fromFloats);
    }
}

}  // namespace
}  // namespace kestrel
