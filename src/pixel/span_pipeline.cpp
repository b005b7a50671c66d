// The span picker, the span buffers, and the row loops whose destination is memory.
#include "pixel/span_pipeline.h"

#include "core/protocol.h"
#include "pixel/depth_words.h"
#include "pixel/rectangles.h"
#include "pixel/span_stages.h"

namespace kestrel {
namespace {

// Whether a row of the one format is, component for component, a row of the other.
bool SameComponents(GLenum a, GLenum b) {
    // Luminance is stored as red, so a GL_LUMINANCE row equals a GL_RED row and needs no trip
    // through whole colours.
    const auto stored = [](GLenum format) -> GLenum {
        if (format == GL_LUMINANCE) return GL_RED;
        return format == GL_LUMINANCE_ALPHA ? FORMAT_TWO_COMPONENT : format;
    };
    return stored(a) == stored(b);
}

bool TransferChanges(const PixelLookups& lookups, GLenum format) {
    switch (format) {
        case GL_COLOR_INDEX: return lookups.indexTransfer;
        case GL_STENCIL_INDEX: return lookups.stencilTransfer;
        case GL_DEPTH_COMPONENT: return lookups.depthTransfer;
        case GL_INTENSITY: return false;
        default: return lookups.colorTransfer;
    }
}

SpanProc ChooseTransferStage(GLenum format) {
    switch (format) {
        // Depth is not handled here: its transfer stage depends on the types at both ends, so
        // callers choose it before they come to this.
        case GL_COLOR_INDEX: return TransferIndexSpan;
        case GL_STENCIL_INDEX: return TransferStencilSpan;
        default: return ChooseColorTransferStage(format);
    }
}

// The constructor settles what the operation needs, each flag building on those before it, and
// `build` turns the flags into stages. The order of the assignments therefore matters: `expand`,
// `scaled` and `clamp` all read `transfer`, which reads `format`.
class ChainBuilder {
public:
    ChainBuilder(GLContext& ctx, SpanInfo& info, const PixelOpRequest& request)
        : ctx(ctx), info(info), source(info.source), dest(info.dest), request(request) {
        // The frame buffer holds every kind of value: the destination says which is wanted.
        format =
            request.fromMemory() || ColorFormats::Has(dest.format) ? source.format : dest.format;
        // Zoom belongs to drawing and copying; an operation that ends in memory keeps one pixel
        // for one.
        shrink = !request.toMemory() && Shrinks(info.zoomX);
        zoomed = !request.toMemory() && Magnifies(info.zoomX);
        // Indices become colours only through the maps.
        transfer = (request.applyTransfer && TransferChanges(ctx.pixelLookups, format)) ||
                   (format == GL_COLOR_INDEX && ColorFormats::Has(dest.format));
        expand = request.operation != PixelOp::MEMORY_TO_MEMORY || transfer ||
                 !SameComponents(source.format, dest.format);
        // Transferred colours and those of the frame buffer are in buffer units whatever the info
        // says. Its own wish counts only for untransferred colours from memory.
        scaled = info.scaled || transfer || !request.fromMemory();
        const bool mayLeaveRange = SignedTypes::Has(source.type) || source.type == GL_FLOAT ||
                                   PackedTypes::Has(source.type);
        // Depths are clamped as they become levels, or after their transfer.
        clamp = request.fromMemory() && mayLeaveRange && !IndexFormats::Has(format) &&
                format != GL_DEPTH_COMPONENT && !transfer;
    }

    void build() {
        info.chainLength = 0;
        // A short cut that declines must leave the chain empty, because the next one, or the
        // general road, appends to it.
        if (pickByteConverter() || pickElementRenderer() || pickElementReader()) return;
        if (request.fromMemory())
            addMemorySource();
        else
            addFrameBufferSource();
        if (request.toMemory())
            addMemoryDestination();
        else
            pickRenderProc();
    }

private:
    void add(SpanProc stage) {
        // A chooser's null means that no stage is needed, so it takes no place in the chain. The
        // longest road must fit in MAX_CHAIN_LENGTH.
        if (stage) info.chain[info.chainLength++] = stage;
    }

    // The three short cuts, which keep unsigned elements from becoming floats.

    bool pickByteConverter() {
        if (request.operation != PixelOp::MEMORY_TO_MEMORY || source.type != GL_UNSIGNED_BYTE ||
            transfer || ChooseRealignDestStage(dest))
            return false;
        // Bytes that already have the right components need no stage. The chain stays empty, and
        // `ConvertImage` then supplies a plain copy.
        if (dest.type == GL_UNSIGNED_BYTE && !expand) return true;
        add(ChooseByteConverter(format, dest));
        return info.chainLength > 0;
    }

    bool pickElementRenderer() {
        if (request.operation != PixelOp::DRAW) return false;
        info.render = ChooseElementRenderer(ctx, source, zoomed);
        // When there is nothing to gather the chain is empty, and `RunChain` hands the renderer
        // the client's own row.
        if (info.render) add(ChooseGatherStage(source, shrink));
        return info.render;
    }

    bool pickElementReader() {
        // Only READ and FRAME_BUFFER_TO_MEMORY pass, and only untransferred, since these readers
        // yield finished elements that no transfer stage could take.
        if (request.fromMemory() || !request.toMemory() || transfer) return false;
        if (format == GL_DEPTH_COMPONENT)
            info.read = ChooseDepthReader(dest.type);
        else if (format == GL_RGBA && dest.type == GL_UNSIGNED_BYTE)
            info.read = ChooseByteReader(ctx, dest.format);
        else
            info.read = nullptr;
        if (info.read) add(ChooseRealignDestStage(dest));
        return info.read;
    }

    // The general road.

    void addMemorySource() {
        add(ChooseGatherStage(source, shrink));
        add(ChooseUnpackStage(source, shrink));
        if (clamp) add(ClampUnpackedSpan);
        if (transfer && format == GL_DEPTH_COMPONENT)
            return add(ChooseDepthTransferStage(source.type, TYPE_DEPTH_LEVELS));
        // Transferred colours come out expanded and clamped, so the expansion and alpha stages
        // below must not follow.
        if (transfer) return add(ChooseTransferStage(format));
        if (!expand || !ColorFormats::Has(format)) return;
        add(ChooseExpandStage(format, scaled));
        // GL_INTENSITY counts as lacking alpha whatever its layout says, so `clearAlpha` applies
        // to it as it does to GL_RGB.
        const bool lacksAlpha =
            LayoutOfFormat(format).componentOf[ALPHA] == ABSENT || format == GL_INTENSITY;
        if (info.clearAlpha && lacksAlpha) add(ClearAlphaSpan);
    }

    void addFrameBufferSource() {
        if (format == GL_COLOR_INDEX)
            info.read = shrink ? ctx.readIndexSpanZoomed : ctx.readIndexSpan;
        else if (format == GL_STENCIL_INDEX)
            info.read = shrink ? ctx.readStencilSpanZoomed : ctx.readStencilSpan;
        else if (format == GL_DEPTH_COMPONENT)
            info.read = shrink ? ctx.readDepthSpanZoomed : ctx.readDepthSpan;
        else
            info.read = shrink ? ctx.readRgbaSpanZoomed : ctx.readRgbaSpan;
        if (!transfer) return;
        // A copy stays in levels at both ends, which is what the depth renderers take; towards
        // memory the transfer is chosen for the destination's type.
        if (format == GL_DEPTH_COMPONENT)
            return add(ChooseDepthTransferStage(
                TYPE_DEPTH_LEVELS, request.toMemory() ? dest.type : TYPE_DEPTH_LEVELS));
        // Frame buffer colours arrive in buffer units and are normalized before the transfer.
        // Indices skip this.
        if (format == GL_RGBA) add(NormalizeRgbaSpan);
        add(ChooseTransferStage(format));
    }

    void addMemoryDestination() {
        // Only READ sums a luminance: in unit terms, red 0.2, green 0.3 and blue 0.1 give 0.6,
        // where a copy to a texture keeps 0.2.
        if (expand) add(ChooseReduceStage(dest.format, scaled, request.operation == PixelOp::READ));
        // As `clamp` excludes a real transfer, this is reached only from memory to memory, when a
        // transfer was asked for but changes nothing.
        if (clamp && request.applyTransfer) {
            if (source.type == GL_FLOAT) add(ClampFloatSpan);
            if (SignedTypes::Has(source.type)) add(ClampSignedSpan);
        }
        add(ChoosePackStage(dest));
        // Realigning comes last because it works on the packed elements of the destination.
        add(ChooseRealignDestStage(dest));
    }

    void pickRenderProc() {
        // The destination's format decides, not the source's: indices that the maps turned into
        // colours need the colour renderer.
        if (dest.format == GL_COLOR_INDEX)
            info.render = zoomed ? ctx.renderIndexSpanZoomed : ctx.renderIndexSpan;
        else if (dest.format == GL_STENCIL_INDEX)
            info.render = zoomed ? ctx.renderStencilSpanZoomed : ctx.renderStencilSpan;
        else if (dest.format == GL_DEPTH_COMPONENT)
            info.render = zoomed ? ctx.renderDepthSpanZoomed : ctx.renderDepthSpan;
        else
            info.render = zoomed ? ctx.renderRgbaSpanZoomed : ctx.renderRgbaSpan;
    }

    GLContext& ctx;
    SpanInfo& info;
    const ImageSide& source;
    const ImageSide& dest;
    const PixelOpRequest request;

    GLenum format;  // of the values that enter the chain
    bool shrink, zoomed;
    bool transfer, expand, scaled, clamp;
};

void MemoryRows(GLContext& ctx, const SpanInfo& info) {
    Color* const* spans = ctx.spanBuffers.spans;
    // A chain of one stage goes directly from row to row and leaves the span buffers untouched, so
    // they need not have been reserved for it.
    for (int y = 0; y < info.height; y++)
        RunChain(ctx, info, info.source.rowAt(y), spans[0], spans[1], info.dest.rowAt(y));
}

}  // namespace

void PickSpanProcs(GLContext& ctx, SpanInfo& info, const PixelOpRequest& request) {
    ChainBuilder(ctx, info, request).build();
}

bool GrowSpanBuffers(GLContext& ctx, int entries) {
    SpanBuffers& buffers = ctx.spanBuffers;
    if (entries <= buffers.capacity) return true;
    constexpr size_t ENTRY_BYTES = SpanBuffers::SPAN_COUNT * sizeof(Color) + 2 * sizeof(int32_t);
    // One block holds everything: the colour spans, then `runs`, then `rowOrder`. For 100 entries,
    // each span has 100 colours and each of the last two 100 integers. The old block is freed only
    // after the new one is had, so a failure leaves the buffers and their capacity as they were.
    auto* next = static_cast<Color*>(ctx.os.allocArray(&ctx, entries, ENTRY_BYTES));
    if (!next) return false;
    // The first span is the start of the block, so freeing it frees all the arrays.
    Free(ctx, buffers.spans[0]);
    buffers.capacity = entries;
    for (Color*& span : buffers.spans) {
        span = next;
        next += entries;
    }
    buffers.runs = reinterpret_cast<int32_t*>(next);
    buffers.rowOrder = buffers.runs + entries;
    return true;
}

bool ReserveSpanBuffers(GLContext& ctx, int entries) {
    if (GrowSpanBuffers(ctx, entries)) return true;
    RecordError(GL_OUT_OF_MEMORY);
    return false;
}

const void* RunChain(GLContext& ctx, const SpanInfo& info, const void* in, void* first,
                     void* second, void* result) {
    for (int i = 0; i < info.chainLength; i++) {
        // Outputs alternate, so no stage writes over its own input. Three stages write to `first`,
        // `second` and `result`; stage 0 writes to `first`, which is why `in` may be `second`.
        // With no stages, `in` is returned and `result` is not written.
        void* out = result && i == info.chainLength - 1 ? result : i % 2 ? second : first;
        info.chain[i](ctx, info, in, out);
        in = out;
    }
    return in;
}

bool ReadRows(GLContext& ctx, SpanInfo& info, PixelOp operation) {
    if (!ReserveSpanBuffers(ctx, info.width)) return false;
    PickSpanProcs(ctx, info, {operation, true});
    Color* const* spans = ctx.spanBuffers.spans;
    const ScopedValue firstRow(info.readY);
    // The read procedure learns its row from the info, so `readY` itself moves with the loop, up
    // or down by `yDirection`.
    for (int y = 0; y < info.height; y++, info.readY += ctx.yDirection) {
        void* row = info.dest.rowAt(y);
        // Without stages the reader writes directly into the image, and the `RunChain` below does
        // nothing. Otherwise it fills `spans[1]`, as the first stage writes to `spans[0]`.
        info.read(ctx, info, info.chainLength ? spans[1] : row);
        RunChain(ctx, info, spans[1], spans[0], spans[1], row);
    }
    return true;
}

bool ConvertImage(GLContext& ctx, SpanInfo& info, bool applyTransfer) {
    if (info.width <= 0) return true;
    PickSpanProcs(ctx, info, {PixelOp::MEMORY_TO_MEMORY, applyTransfer});
    // An empty chain means that the rows are already right, but `MemoryRows` moves data only
    // through stages, so one must copy.
    if (info.chainLength == 0) info.chain[info.chainLength++] = CopySpan;
    // Only a chain of two or more stages has intermediate results to keep.
    if (info.chainLength > 1 && !ReserveSpanBuffers(ctx, info.width)) return false;
    MemoryRows(ctx, info);
    return true;
}

// Every storage layout is one that the pipeline knows, so neither of these needs a stage of the
// texture's own.

bool FetchTexImage(GLContext& ctx, TextureObject&, SpanInfo& info, bool applyTransfer) {
    return ConvertImage(ctx, info, applyTransfer);
}

bool CopyFramebufferToImage(GLContext& ctx, TextureObject&, SpanInfo& info) {
    return ReadRows(ctx, info, PixelOp::FRAME_BUFFER_TO_MEMORY);
}

}  // namespace kestrel
