// The render procedures: a finished span into fragments, or stencil values, over its zoomed rows.
#include <cmath>

#include "pixel/depth_words.h"
#include "pixel/rectangles.h"
#include "pixel/span_stages.h"

namespace kestrel {
namespace {

// ---- What a span holds. Each gives the fragment its part of span pixel `i`, or a stencil value.

struct RgbaFloats {
    // The chain has already made whole colours in buffer units, so they are taken as they are.
    // Only the colour is set: the depth stays that of the raster position.
    static void Load(const GLContext&, const void* span, int i, Fragment& fragment) {
        fragment.color = static_cast<const Color*>(span)[i];
    }
};

// Through the render lookup; one component stands for all four channels.
template <int Components>
struct LookedUpBytes {
    // A three-component pixel has no alpha byte, so its alpha comes from entry 255. Full alpha
    // thus goes through the same table as an alpha that the client supplies.
    static void Load(const GLContext& ctx, const void* span, int i, Fragment& fragment) {
        const Color* lookup = ctx.pixelLookups.renderLookup;
        const uint8_t* bytes = static_cast<const uint8_t*>(span) + i * Components;
        if constexpr (Components == 1)
            fragment.color = lookup[*bytes];
        else
            fragment.color = {lookup[bytes[RED]].r, lookup[bytes[GREEN]].g, lookup[bytes[BLUE]].b,
                              lookup[Components > ALPHA ? bytes[ALPHA] : UINT8_MAX].a};
    }
};

template <class Element>
uint32_t IndexAt(const void* span, int i) {
    const Element value = static_cast<const Element*>(span)[i];
    // A float of any size is cut to its low 32 bits, while unsigned elements merely widen and lose
    // nothing.
    if constexpr (std::is_same_v<Element, float>)
        return TruncateIndex(value);
    else
        return value;
}

template <class Element>
struct Indices {
    static void Load(const GLContext& ctx, const void* span, int i, Fragment& fragment) {
        // An index travels in the red channel. It is masked while still an integer, since a float
        // could not hold all the low bits of a large one. With a mask of 255, index 300 becomes
        // 44.
        fragment.color.r = float(IndexAt<Element>(span, i) & IndexMask(ctx));
    }
};

// At the level of the buffer nearest to the depth; TYPE_DEPTH_LEVELS are the levels themselves.
template <GLenum Type>
struct DepthElements {
    static void Load(const GLContext& ctx, const void* span, int i, Fragment& fragment) {
        const DepthBuffer& buffer = ctx.depthBuffer;
        const auto value = static_cast<const DepthElement<Type>*>(span)[i];
        // Client elements are first brought to a level of this buffer, so that they take the same
        // steps as depths that were read from it.
        if constexpr (Type == TYPE_DEPTH_LEVELS)
            fragment.z = LevelToWindowDepth(buffer, value);
        else
            fragment.z =
                LevelToWindowDepth(buffer, ElementToLevel<Type>(value, DepthLevels(buffer)));
    }
};

// ---- The walk

// Calls `load` for each span pixel of each row, then `put` for each drawable pixel that it covers.
template <bool Zoomed, class Load, class Put>
void WalkSpan(const SpanInfo& info, Load load, Put put) {
    // `x` moves only when a pixel is put. With runs of 2, 0 and 3 from column 10 and a step of 1,
    // pixel 0 covers 10 and 11, pixel 1 is loaded but covers nothing, and pixel 2 covers 12 to 14.
    // When the image shrinks, `runs` counts source pixels instead, so the walk must then be the
    // unzoomed one, with one column for each span pixel.
    const int step = info.columns.step;
    int y = info.row;
    for (int rows = info.rowCount; rows > 0; rows--, y += info.rows.step) {
        int x = info.columns.first;
        for (int i = 0; i < info.width; i++) {
            load(i);
            for (int run = Zoomed ? info.runs[i] : 1; run > 0; run--, x += step) put(x, y);
        }
    }
}

template <class Span, bool Zoomed>
void RenderFragmentSpan(GLContext& ctx, SpanInfo& info, const void* span) {
    // One copy serves the whole span. Each load replaces only the colour or only the depth, and
    // the raster position's value remains for the other.
    Fragment fragment = info.rasterFragment;
    WalkSpan<Zoomed>(
        info, [&](int i) { Span::Load(ctx, span, i, fragment); },
        [&](int x, int y) {
            fragment.x = x;
            fragment.y = y;
            ctx.storePixelFragment(*ctx.drawColorBuffer, fragment);
        });
}

template <class Element, bool Zoomed>
void RenderStencilSpan(GLContext& ctx, SpanInfo& info, const void* span) {
    StencilBuffer& buffer = ctx.stencilBuffer;
    // With 8 stencil bits the mask is 255, so a value of 300 is written as 44.
    const uint32_t mask = (1u << ctx.visual.stencilBits) - 1;
    uint8_t value = 0;
    // Stencil values go straight to the buffer's writer, past `storePixelFragment`, so neither
    // texture nor fog touches them.
    WalkSpan<Zoomed>(
        info, [&](int i) { value = IndexAt<Element>(span, i) & mask; },
        [&](int x, int y) { buffer.writePixel(buffer, x, y, value); });
}

template <class Span>
RenderSpanProc FragmentRenderer(bool zoomed) {
    return zoomed ? RenderFragmentSpan<Span, true> : RenderFragmentSpan<Span, false>;
}

template <class Element>
RenderSpanProc StencilRenderer(bool zoomed) {
    return zoomed ? RenderStencilSpan<Element, true> : RenderStencilSpan<Element, false>;
}

// ---- Unsigned bytes

template <int Components, bool Zoomed>
constexpr RenderSpanProc RenderByteSpan = RenderFragmentSpan<LookedUpBytes<Components>, Zoomed>;

template <int Components>
RenderSpanProc ByteRenderer(GLContext& ctx, const ByteLookup& lookup, bool zoomed) {
    // The procedure finds its table through the context when it runs. Choosing another byte
    // renderer replaces the pointer, so a choice must be used before the next one is made.
    ctx.pixelLookups.renderLookup = lookup.entries;
    return zoomed ? RenderByteSpan<Components, true> : RenderByteSpan<Components, false>;
}

const ByteLookup& ColorByteLookup(GLContext& ctx, PixelLookups& lookups) {
    if (!lookups.colorTransfer) return lookups.plainBytes;
    // The table is built on first need and then kept for as long as its `valid` flag stands.
    if (!lookups.byteRgba.valid) BuildByteRgbaLookup(ctx, lookups);
    return lookups.byteRgba;
}

const ByteLookup& IndexByteLookup(GLContext& ctx, PixelLookups& lookups) {
    if (!lookups.indexTransfer) return lookups.plainBytes;
    // In RGBA mode an index must come out as a colour, in index mode as another index, hence two
    // separate tables.
    if (ctx.visual.rgba) {
        if (!lookups.indexRgba.valid) BuildIndexRgbaLookup(ctx, lookups);
        return lookups.indexRgba;
    }
    if (!lookups.byteIndex.valid) BuildByteIndexLookup(ctx, lookups);
    return lookups.byteIndex;
}

void StorePixelFragment(ColorBuffer& buffer, const Fragment& fragment) {
    GLContext& ctx = *buffer.ctx;
    // The caller uses one fragment for every pixel of a run, so the shading works on a copy.
    // Shading in place would texture and fog the second pixel twice.
    Fragment shaded = fragment;
    ShadeRasterFragment(ctx, shaded);
    ctx.storeFragment(buffer, shaded);
}

}  // namespace

RenderSpanProc ChooseElementRenderer(GLContext& ctx, const ImageSide& source, bool zoomed) {
    PixelLookups& lookups = ctx.pixelLookups;
    const GLenum format = source.format;
    // Only bytes have lookups that include the transfer. Wider indices and all stencil values are
    // taken here only when the transfer leaves them alone.
    const bool plainIndex = format == GL_COLOR_INDEX && !lookups.indexTransfer;
    const bool plainStencil = format == GL_STENCIL_INDEX && !lookups.stencilTransfer;
    if (format == GL_DEPTH_COMPONENT) {
        if (lookups.depthTransfer) return nullptr;
        return DepthTypes::Pick(source.type, [zoomed]<GLenum Type> {
            return FragmentRenderer<DepthElements<Type>>(zoomed);
        });
    }
    switch (source.type) {
        case GL_UNSIGNED_BYTE:
            if (format == GL_RGB)
                return ByteRenderer<3>(ctx, ColorByteLookup(ctx, lookups), zoomed);
            if (format == GL_RGBA)
                return ByteRenderer<4>(ctx, ColorByteLookup(ctx, lookups), zoomed);
            if (format == GL_COLOR_INDEX)
                return ByteRenderer<1>(ctx, IndexByteLookup(ctx, lookups), zoomed);
            // Byte formats not handled above, such as GL_LUMINANCE, also arrive here and get null,
            // which sends them down the general road.
            return plainStencil ? StencilRenderer<uint8_t>(zoomed) : nullptr;
        case GL_UNSIGNED_SHORT:
            if (plainIndex) return FragmentRenderer<Indices<uint16_t>>(zoomed);
            return plainStencil ? StencilRenderer<uint16_t>(zoomed) : nullptr;
        case GL_UNSIGNED_INT:
            return plainIndex ? FragmentRenderer<Indices<uint32_t>>(zoomed) : nullptr;
        default: return nullptr;
    }
}

void InstallRenderSpanProcs(GLContext& ctx) {
    // These take what the general chain leaves: whole colours, float indices and stencil values,
    // or depth levels.
    ctx.renderRgbaSpan = FragmentRenderer<RgbaFloats>(false);
    ctx.renderRgbaSpanZoomed = FragmentRenderer<RgbaFloats>(true);
    ctx.renderIndexSpan = FragmentRenderer<Indices<float>>(false);
    ctx.renderIndexSpanZoomed = FragmentRenderer<Indices<float>>(true);
    ctx.renderDepthSpan = FragmentRenderer<DepthElements<TYPE_DEPTH_LEVELS>>(false);
    ctx.renderDepthSpanZoomed = FragmentRenderer<DepthElements<TYPE_DEPTH_LEVELS>>(true);
    ctx.renderStencilSpan = StencilRenderer<float>(false);
    ctx.renderStencilSpanZoomed = StencilRenderer<float>(true);
}

Fragment RasterFragment(const GLContext& ctx) {
    const Vertex& raster = ctx.state.current.rasterVertex;
    const double depth = Clamp(raster.window.z, 0.0f, ctx.depthMaximum);
    // The position is filled in for each pixel later. The colour is scaled to buffer units only in
    // RGBA mode; in index mode it is kept unscaled.
    return {0, 0, TruncateToUnsigned(depth * ctx.depthBuffer.maxDepth),
            ctx.visual.rgba ? raster.frontColor * ctx.colorToBuffer : raster.frontColor};
}

void ShadeRasterFragment(GLContext& ctx, Fragment& fragment) {
    const Vertex& raster = ctx.state.current.rasterVertex;
    // The whole image takes the texture coordinates and eye distance of the raster position.
    // Texture comes before fog, so that the fog covers the textured colour.
    if (ctx.featureFlags & FEATURE_TEXTURE) {
        const TexCoord& at = raster.texCoord;
        ctx.textureRasterFragment(ctx, fragment.color, at.s / at.q, at.t / at.q, 1);
    }
    if (ctx.state.enables & ENABLE_FOG) ctx.fogColor(ctx, fragment, std::fabs(raster.eye.z));
}

void PickPixelFragmentStore(GLContext& ctx) {
    const bool shaded = (ctx.featureFlags & FEATURE_TEXTURE) || (ctx.state.enables & ENABLE_FOG);
    // The choice is stored, so it must be made again when texture, fog or `storeFragment` changes:
    // without shading, the pointer is copied as it is now.
    ctx.storePixelFragment = shaded ? StorePixelFragment : ctx.storeFragment;
}

}  // namespace kestrel
