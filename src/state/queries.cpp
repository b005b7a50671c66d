// The queries by name: glGetBooleanv and its three siblings, glGetPointerv and glGetString.
#include <algorithm>
#include <array>
#include <cmath>

#include "geometry/transform.h"
#include "state/commands.h"
#include "state/query_values.h"

namespace kestrel {
namespace {

// Answers state queries from a table that pairs each GL name with a function reading its value out
// of the context. The typed getters pass GetStateValues to AnswerQuery, which fetches the context,
// runs the lookup, and either converts the result to the caller's type or records an error when it
// is empty. The helpers wrap state as QueryValues, and the pool they choose decides how floats
// turn into integers. QUERIES is grouped by subject, while a copy sorted at compile time is what
// gets searched. Pointers and strings are looked up separately, without QueryValues.
QueryValues Coordinates(const TexCoord& c) { return Floats(c.s, c.t, c.r, c.q); }
QueryValues Bounds(const WindowRect& r) { return Integers(r.x, r.y, r.width, r.height); }
// The normalized pool matters to glGetIntegerv: a far depth of 1 comes back as the top of the
// integer range, not as 1. glGetFloatv and glGetDoublev return the stored numbers.
QueryValues Bounds(const DepthRange& range) { return Normalized(range.zNear, range.zFar); }
// Both ends of u come before both ends of v, so a grid over 0 to 1 in u and 2 to 5 in v reads as
// 0, 1, 2, 5.
QueryValues Domain(const MapGrid& u, const MapGrid& v) {
    return Floats(u.start, u.end, v.start, v.end);
}

QueryValues Elements(const Matrix& matrix) {
    // The empty call sets the pool and makes floats the live member of the union, ready for
    // appending. The capacity of 16 is just what a 4 by 4 matrix needs.
    QueryValues values = Floats();
    // Here count is both the write position and the final length; left at 0, the answer would pass
    // for an unknown name.
    for (const float element : matrix.m) values.floats[values.count++] = element;
    return values;
}

QueryValues CurrentNormal(const GLContext& ctx) {
    const Vec3& normal = ctx.state.current.normal;
    // Being normalized, a component of 0.5 gives about half the largest integer in glGetIntegerv
    // instead of rounding to 1.
    return Normalized(normal.x, normal.y, normal.z);
}

// The flags are kept as integers 0 or 1, so glGetFloatv returns 0.0 or 1.0 for each channel.
QueryValues ColorMask(const GLContext& ctx) {
    const bool* mask = ctx.state.color.colorMask;
    return Booleans(mask[0], mask[1], mask[2], mask[3]);
}

// Returns a reference into the context, so the readers below see the live vertex and copy only the
// fields they need.
const Vertex& Raster(const GLContext& ctx) { return ctx.state.current.rasterVertex; }

QueryValues RasterColor(const GLContext& ctx) {
    // Without RGBA the stored color is not consulted. The four ones are plain floats, so
    // glGetIntegerv gives 1 for each, while an RGBA component of 1.0 is normalized and gives the
    // top of the integer range.
    return ctx.visual.rgba ? UnitColor(ctx.state.current.rasterColor) : Floats(1, 1, 1, 1);
}

QueryValues RasterPosition(const GLContext& ctx) {
    const Vertex& raster = Raster(ctx);
    // Window x and y are converted to drawable coordinates, and z is divided by depthMaximum, so a
    // z equal to depthMaximum reads as 1 and half of it as 0.5. The fourth value is the clip-space
    // w. These are plain floats, so glGetIntegerv rounds them: a z of 0.5 becomes 1.
    return Floats(WindowXToDrawable(ctx, raster.window.x), WindowYToDrawable(ctx, raster.window.y),
                  raster.window.z / ctx.depthMaximum, raster.clip.w);
}

struct StateQuery {
    GLenum name;
    // A plain function pointer, which the captureless lambdas in QUERIES convert to. It runs at
    // each query, so the answer reflects the context at that moment.
    QueryValues (*read)(const GLContext&);
};

// Runs only at compile time, so a new row may go anywhere in QUERIES at no cost when the program
// starts. A name must appear just once: the sort is not stable, so either of two equal rows could
// be the one found.
template <size_t Count>
consteval std::array<StateQuery, Count> SortedByName(const StateQuery (&queries)[Count]) {
    std::array sorted = std::to_array(queries);
    std::ranges::sort(sorted, {}, &StateQuery::name);
    return sorted;
}

// Builds one row. The second argument is not evaluated here but becomes the body of a lambda, and
// it must call the context ctx. Commas inside its parentheses do not split the macro arguments, so
// Integers(a, b) works. Rows for fixed limits do not mention ctx, hence the maybe_unused.
#define QUERY(name, values)                                                \
    {                                                                      \
        name, []([[maybe_unused]] const GLContext& ctx) { return values; } \
    }

// The wrapper a row uses sets its conversion, so pick it by meaning and not just by the type of
// the field. GL_POINT_SIZE and GL_LINE_WIDTH report the requested width, before clamping and
// snapping, so they can lie outside the ranges given among the limits.
constexpr StateQuery QUERIES[] = {
    // Current values.
    QUERY(GL_CURRENT_COLOR, UnitColor(ctx.state.current.color)),
    QUERY(GL_CURRENT_INDEX, Floats(ctx.state.current.index)),
    QUERY(GL_CURRENT_NORMAL, CurrentNormal(ctx)),
    QUERY(GL_CURRENT_TEXTURE_COORDS, Coordinates(ctx.state.current.texCoord)),
    QUERY(GL_EDGE_FLAG, Booleans(ctx.state.current.edgeFlag)),
    QUERY(GL_CURRENT_RASTER_COLOR, RasterColor(ctx)),
    QUERY(GL_CURRENT_RASTER_INDEX, Floats(ctx.visual.rgba ? 1 : Raster(ctx).frontColor.r)),
    QUERY(GL_CURRENT_RASTER_TEXTURE_COORDS, Coordinates(Raster(ctx).texCoord)),
    QUERY(GL_CURRENT_RASTER_POSITION, RasterPosition(ctx)),
    QUERY(GL_CURRENT_RASTER_POSITION_VALID, Booleans(ctx.state.current.rasterValid)),
    QUERY(GL_CURRENT_RASTER_DISTANCE, Floats(std::fabs(Raster(ctx).eye.z))),

    // Points, lines and polygons.
    QUERY(GL_POINT_SIZE, Floats(ctx.state.point.size.requested)),
    QUERY(GL_LINE_WIDTH, Floats(ctx.state.line.width.requested)),
    QUERY(GL_POLYGON_OFFSET_FACTOR, Floats(ctx.state.polygon.offsetFactor)),
    QUERY(GL_POLYGON_OFFSET_UNITS, Floats(ctx.state.polygon.offsetUnits)),
    QUERY(GL_LINE_STIPPLE_PATTERN, Integers(ctx.state.line.stipplePattern)),
    QUERY(GL_LINE_STIPPLE_REPEAT, Integers(ctx.state.line.stippleRepeat)),
    QUERY(GL_CULL_FACE_MODE, Integers(ctx.state.polygon.cullFace)),
    QUERY(GL_FRONT_FACE, Integers(ctx.state.polygon.frontFace)),
    QUERY(GL_POLYGON_MODE,
          Integers(ctx.state.polygon.mode[FACE_FRONT], ctx.state.polygon.mode[FACE_BACK])),
    QUERY(GL_CULL_VERTEX_EYE_POSITION_SGI, Vector(ctx.state.transform.cullEyePosition)),
    QUERY(GL_CULL_VERTEX_OBJECT_POSITION_SGI, Vector(ctx.state.transform.cullObjectPosition)),

    // Lighting and fog.
    QUERY(GL_SHADE_MODEL, Integers(ctx.state.lighting.shadeModel)),
    QUERY(GL_COLOR_MATERIAL_FACE, Integers(ctx.state.lighting.colorMaterialFace)),
    QUERY(GL_COLOR_MATERIAL_PARAMETER, Integers(ctx.state.lighting.colorMaterialParam)),
    QUERY(GL_INDEX_MATERIAL_FACE_SGI, Integers(ctx.state.lighting.indexMaterialFace)),
    QUERY(GL_INDEX_MATERIAL_PARAMETER_SGI, Integers(ctx.state.lighting.indexMaterialParam)),
    QUERY(GL_LIGHT_MODEL_LOCAL_VIEWER, Booleans(ctx.state.lighting.localViewer)),
    QUERY(GL_LIGHT_MODEL_TWO_SIDE, Booleans(ctx.state.lighting.twoSide)),
    QUERY(GL_LIGHT_MODEL_AMBIENT, UnitColor(ctx.state.lighting.givenModelAmbient)),
    QUERY(GL_FOG_INDEX, Floats(ctx.state.fog.index)),
    QUERY(GL_FOG_DENSITY, Floats(ctx.state.fog.density)),
    QUERY(GL_FOG_START, Floats(ctx.state.fog.start)),
    QUERY(GL_FOG_END, Floats(ctx.state.fog.end)),
    QUERY(GL_FOG_MODE, Integers(ctx.state.fog.mode)),
    QUERY(GL_FOG_COLOR, UnitColor(ctx.state.fog.givenColor)),

    // Transforms.
    QUERY(GL_MATRIX_MODE, Integers(ctx.state.transform.matrixMode)),
    QUERY(GL_VIEWPORT, Bounds(ctx.state.viewport.rect)),
    QUERY(GL_DEPTH_RANGE, Bounds(ctx.state.viewport.depthRange)),
    QUERY(GL_MODELVIEW_MATRIX, Elements(ctx.modelviewStack.top->matrix)),
    QUERY(GL_MODELVIEW_STACK_DEPTH, Integers(ctx.modelviewStack.depth())),
    QUERY(GL_PROJECTION_MATRIX, Elements(ctx.projectionStack.top->matrix)),
    QUERY(GL_PROJECTION_STACK_DEPTH, Integers(ctx.projectionStack.depth())),
    QUERY(GL_TEXTURE_MATRIX, Elements(ctx.textureStack.top->matrix)),
    QUERY(GL_TEXTURE_STACK_DEPTH, Integers(ctx.textureStack.depth())),

    // Fragment operations and buffers.
    QUERY(GL_SCISSOR_BOX, Bounds(ctx.state.scissor.scissorBox)),
    QUERY(GL_ALPHA_TEST_FUNC, Integers(ctx.state.color.alphaFunc)),
    QUERY(GL_INDEX_TEST_FUNC_SGI, Integers(ctx.state.color.indexFunc)),
    QUERY(GL_BLEND_SRC, Integers(ctx.state.color.blendSource)),
    QUERY(GL_BLEND_DST, Integers(ctx.state.color.blendDest)),
    QUERY(GL_LOGIC_OP_MODE, Integers(ctx.state.color.logicOp)),
    QUERY(GL_DRAW_BUFFER, Integers(ctx.state.color.requestedDrawBuffer)),
    QUERY(GL_INDEX_WRITEMASK, Integers(ctx.state.color.indexMask)),
    QUERY(GL_ALPHA_TEST_REF, Floats(ctx.state.color.alphaReference)),
    QUERY(GL_INDEX_TEST_REF_SGI, Floats(ctx.state.color.indexReference)),
    QUERY(GL_INDEX_CLEAR_VALUE, Floats(ctx.state.color.clearIndex)),
    QUERY(GL_COLOR_WRITEMASK, ColorMask(ctx)),
    QUERY(GL_COLOR_CLEAR_VALUE, UnitColor(ctx.state.color.clearColor)),
    QUERY(GL_ACCUM_CLEAR_VALUE, UnitColor(ctx.state.accum.clearValue)),
    QUERY(GL_DEPTH_FUNC, Integers(ctx.state.depth.func)),
    QUERY(GL_DEPTH_WRITEMASK, Booleans(ctx.state.depth.writeMask)),
    QUERY(GL_DEPTH_CLEAR_VALUE, Normalized(ctx.state.depth.clearValue)),
    QUERY(GL_STENCIL_FUNC, Integers(ctx.state.stencil.func)),
    QUERY(GL_STENCIL_REF, Integers(ctx.state.stencil.reference)),
    QUERY(GL_STENCIL_VALUE_MASK, Integers(ctx.state.stencil.valueMask)),
    QUERY(GL_STENCIL_WRITEMASK, Integers(ctx.state.stencil.writeMask)),
    QUERY(GL_STENCIL_FAIL, Integers(ctx.state.stencil.fail)),
    QUERY(GL_STENCIL_PASS_DEPTH_FAIL, Integers(ctx.state.stencil.depthFail)),
    QUERY(GL_STENCIL_PASS_DEPTH_PASS, Integers(ctx.state.stencil.depthPass)),
    QUERY(GL_STENCIL_CLEAR_VALUE, Integers(ctx.state.stencil.clearValue)),

    // Hints.
    QUERY(GL_PERSPECTIVE_CORRECTION_HINT, Integers(ctx.state.hints.perspective)),
    QUERY(GL_POINT_SMOOTH_HINT, Integers(ctx.state.hints.pointSmooth)),
    QUERY(GL_LINE_SMOOTH_HINT, Integers(ctx.state.hints.lineSmooth)),
    QUERY(GL_POLYGON_SMOOTH_HINT, Integers(ctx.state.hints.polygonSmooth)),
    QUERY(GL_FOG_HINT, Integers(ctx.state.hints.fog)),
    QUERY(GL_CLIP_VOLUME_CLIPPING_HINT_EXT, Integers(ctx.state.hints.clipVolume)),

    // Pixels and textures.
    QUERY(GL_PACK_SWAP_BYTES, Booleans(ctx.packModes.swapBytes)),
    QUERY(GL_PACK_LSB_FIRST, Booleans(ctx.packModes.lsbFirst)),
    QUERY(GL_PACK_ROW_LENGTH, Integers(ctx.packModes.rowLength)),
    QUERY(GL_PACK_SKIP_ROWS, Integers(ctx.packModes.skipRows)),
    QUERY(GL_PACK_SKIP_PIXELS, Integers(ctx.packModes.skipPixels)),
    QUERY(GL_PACK_ALIGNMENT, Integers(ctx.packModes.alignment)),
    QUERY(GL_UNPACK_SWAP_BYTES, Booleans(ctx.unpackModes.swapBytes)),
    QUERY(GL_UNPACK_LSB_FIRST, Booleans(ctx.unpackModes.lsbFirst)),
    QUERY(GL_UNPACK_ROW_LENGTH, Integers(ctx.unpackModes.rowLength)),
    QUERY(GL_UNPACK_SKIP_ROWS, Integers(ctx.unpackModes.skipRows)),
    QUERY(GL_UNPACK_SKIP_PIXELS, Integers(ctx.unpackModes.skipPixels)),
    QUERY(GL_UNPACK_ALIGNMENT, Integers(ctx.unpackModes.alignment)),
    QUERY(GL_MAP_COLOR, Booleans(ctx.state.pixel.mapColor)),
    QUERY(GL_MAP_STENCIL, Booleans(ctx.state.pixel.mapStencil)),
    QUERY(GL_INDEX_SHIFT, Integers(ctx.state.pixel.indexShift)),
    QUERY(GL_INDEX_OFFSET, Integers(ctx.state.pixel.indexOffset)),
    QUERY(GL_READ_BUFFER, Integers(ctx.state.pixel.requestedReadBuffer)),
    QUERY(GL_RED_SCALE, Floats(ctx.state.pixel.scale.r)),
    QUERY(GL_RED_BIAS, Floats(ctx.state.pixel.bias.r)),
    QUERY(GL_GREEN_SCALE, Floats(ctx.state.pixel.scale.g)),
    QUERY(GL_GREEN_BIAS, Floats(ctx.state.pixel.bias.g)),
    QUERY(GL_BLUE_SCALE, Floats(ctx.state.pixel.scale.b)),
    QUERY(GL_BLUE_BIAS, Floats(ctx.state.pixel.bias.b)),
    QUERY(GL_ALPHA_SCALE, Floats(ctx.state.pixel.scale.a)),
    QUERY(GL_ALPHA_BIAS, Floats(ctx.state.pixel.bias.a)),
    QUERY(GL_DEPTH_SCALE, Floats(ctx.state.pixel.depthScale)),
    QUERY(GL_DEPTH_BIAS, Floats(ctx.state.pixel.depthBias)),
    QUERY(GL_ZOOM_X, Floats(ctx.state.pixel.zoomX)),
    QUERY(GL_ZOOM_Y, Floats(ctx.state.pixel.zoomY)),
    QUERY(GL_TEXTURE_BINDING_1D, Integers(ctx.state.texture.targets[TARGET_1D].name)),
    QUERY(GL_TEXTURE_BINDING_2D, Integers(ctx.state.texture.targets[TARGET_2D].name)),

    // Vertex arrays.
    QUERY(GL_VERTEX_ARRAY_SIZE, Integers(ctx.arrays.vertex.size)),
    QUERY(GL_VERTEX_ARRAY_TYPE, Integers(ctx.arrays.vertex.type)),
    QUERY(GL_VERTEX_ARRAY_STRIDE, Integers(ctx.arrays.vertex.givenStride)),
    QUERY(GL_VERTEX_ARRAY_COUNT_EXT, Integers(ctx.arrays.vertex.count)),
    QUERY(GL_NORMAL_ARRAY_TYPE, Integers(ctx.arrays.normal.type)),
    QUERY(GL_NORMAL_ARRAY_STRIDE, Integers(ctx.arrays.normal.givenStride)),
    QUERY(GL_NORMAL_ARRAY_COUNT_EXT, Integers(ctx.arrays.normal.count)),
    QUERY(GL_COLOR_ARRAY_SIZE, Integers(ctx.arrays.color.size)),
    QUERY(GL_COLOR_ARRAY_TYPE, Integers(ctx.arrays.color.type)),
    QUERY(GL_COLOR_ARRAY_STRIDE, Integers(ctx.arrays.color.givenStride)),
    QUERY(GL_COLOR_ARRAY_COUNT_EXT, Integers(ctx.arrays.color.count)),
    QUERY(GL_INDEX_ARRAY_TYPE, Integers(ctx.arrays.index.type)),
    QUERY(GL_INDEX_ARRAY_STRIDE, Integers(ctx.arrays.index.givenStride)),
    QUERY(GL_INDEX_ARRAY_COUNT_EXT, Integers(ctx.arrays.index.count)),
    QUERY(GL_TEXTURE_COORD_ARRAY_SIZE, Integers(ctx.arrays.texCoord.size)),
    QUERY(GL_TEXTURE_COORD_ARRAY_TYPE, Integers(ctx.arrays.texCoord.type)),
    QUERY(GL_TEXTURE_COORD_ARRAY_STRIDE, Integers(ctx.arrays.texCoord.givenStride)),
    QUERY(GL_TEXTURE_COORD_ARRAY_COUNT_EXT, Integers(ctx.arrays.texCoord.count)),
    QUERY(GL_EDGE_FLAG_ARRAY_STRIDE, Integers(ctx.arrays.edgeFlag.givenStride)),
    QUERY(GL_EDGE_FLAG_ARRAY_COUNT_EXT, Integers(ctx.arrays.edgeFlag.count)),
    QUERY(GL_ARRAY_ELEMENT_LOCK_FIRST_EXT, Integers(ctx.arrays.lockedFirst)),
    QUERY(GL_ARRAY_ELEMENT_LOCK_COUNT_EXT, Integers(ctx.arrays.lockedCount)),

    // Evaluators, lists, feedback, selection and the attribute stacks.
    QUERY(GL_MAP1_GRID_DOMAIN, Floats(ctx.state.eval.grid1.start, ctx.state.eval.grid1.end)),
    QUERY(GL_MAP1_GRID_SEGMENTS, Integers(ctx.state.eval.grid1.count)),
    QUERY(GL_MAP2_GRID_DOMAIN, Domain(ctx.state.eval.grid2U, ctx.state.eval.grid2V)),
    QUERY(GL_MAP2_GRID_SEGMENTS,
          Integers(ctx.state.eval.grid2U.count, ctx.state.eval.grid2V.count)),
    QUERY(GL_LIST_MODE, Integers(ctx.listMode)),
    QUERY(GL_LIST_INDEX, Integers(ctx.compilingList)),
    QUERY(GL_LIST_BASE, Integers(ctx.state.list.listBase)),
    QUERY(GL_RENDER_MODE, Integers(ctx.renderMode)),
    QUERY(GL_FEEDBACK_BUFFER_SIZE, Integers(ctx.feedback.size)),
    QUERY(GL_FEEDBACK_BUFFER_TYPE, Integers(ctx.feedback.type)),
    QUERY(GL_SELECTION_BUFFER_SIZE, Integers(ctx.selection.size)),
    QUERY(GL_NAME_STACK_DEPTH, Integers(ctx.selection.nameCount)),
    QUERY(GL_ATTRIB_STACK_DEPTH, Integers(ctx.attribStack.depth)),
    QUERY(GL_CLIENT_ATTRIB_STACK_DEPTH, Integers(ctx.clientAttribStack.depth)),

    // The pixel format.
    QUERY(GL_RGBA_MODE, Booleans(ctx.visual.rgba)),
    QUERY(GL_INDEX_MODE, Booleans(ctx.visual.colorIndex)),
    QUERY(GL_DOUBLEBUFFER, Booleans(ctx.visual.doubleBuffered)),
    QUERY(GL_STEREO, Booleans(false)),
    QUERY(GL_AUX_BUFFERS, Integers(ctx.visual.auxBufferCount)),
    QUERY(GL_INDEX_BITS, Integers(ctx.visual.indexBits)),
    QUERY(GL_DEPTH_BITS, Integers(ctx.visual.depthBits)),
    QUERY(GL_STENCIL_BITS, Integers(ctx.visual.stencilBits)),
    QUERY(GL_RED_BITS, Integers(ctx.visual.channelBits[0])),
    QUERY(GL_GREEN_BITS, Integers(ctx.visual.channelBits[1])),
    QUERY(GL_BLUE_BITS, Integers(ctx.visual.channelBits[2])),
    QUERY(GL_ALPHA_BITS, Integers(ctx.visual.channelBits[3])),
    QUERY(GL_ACCUM_RED_BITS, Integers(ctx.visual.accumBits[0])),
    QUERY(GL_ACCUM_GREEN_BITS, Integers(ctx.visual.accumBits[1])),
    QUERY(GL_ACCUM_BLUE_BITS, Integers(ctx.visual.accumBits[2])),
    QUERY(GL_ACCUM_ALPHA_BITS, Integers(ctx.visual.accumBits[3])),

    // Limits.
    QUERY(GL_MAX_LIGHTS, Integers(MAX_LIGHTS)),
    QUERY(GL_MAX_CLIP_PLANES, Integers(MAX_CLIP_PLANES)),
    QUERY(GL_MAX_TEXTURE_SIZE, Integers(MAX_TEXTURE_SIZE)),
    QUERY(GL_MAX_EVAL_ORDER, Integers(MAX_EVAL_ORDER)),
    QUERY(GL_MAX_LIST_NESTING, Integers(MAX_LIST_NESTING)),
    QUERY(GL_MAX_ATTRIB_STACK_DEPTH, Integers(MAX_ATTRIB_STACK_DEPTH)),
    QUERY(GL_MAX_CLIENT_ATTRIB_STACK_DEPTH, Integers(MAX_CLIENT_ATTRIB_STACK_DEPTH)),
    QUERY(GL_MAX_MODELVIEW_STACK_DEPTH, Integers(MAX_MODELVIEW_STACK_DEPTH)),
    QUERY(GL_MAX_PROJECTION_STACK_DEPTH, Integers(MAX_PROJECTION_STACK_DEPTH)),
    QUERY(GL_MAX_TEXTURE_STACK_DEPTH, Integers(MAX_TEXTURE_STACK_DEPTH)),
    QUERY(GL_MAX_NAME_STACK_DEPTH, Integers(MAX_NAME_STACK_DEPTH)),
    QUERY(GL_SUBPIXEL_BITS, Integers(SUBPIXEL_BITS)),
    QUERY(GL_MAX_PIXEL_MAP_TABLE, Integers(MAX_PIXEL_MAP_SIZE)),
    QUERY(GL_MAX_VIEWPORT_DIMS, Integers(MAX_VIEWPORT_SIZE, MAX_VIEWPORT_SIZE)),
    QUERY(GL_POINT_SIZE_RANGE, Floats(MIN_PRIMITIVE_WIDTH, MAX_PRIMITIVE_WIDTH)),
    QUERY(GL_POINT_SIZE_GRANULARITY, Floats(PRIMITIVE_WIDTH_STEP)),
    QUERY(GL_LINE_WIDTH_RANGE, Floats(MIN_PRIMITIVE_WIDTH, MAX_PRIMITIVE_WIDTH)),
    QUERY(GL_LINE_WIDTH_GRANULARITY, Floats(PRIMITIVE_WIDTH_STEP)),
};

#undef QUERY

// The lookup has to search this copy, since the subject order of QUERIES would break a binary
// search.
constexpr std::array SORTED_QUERIES = SortedByName(QUERIES);

// Tries three sources in turn: the table, the pixel map sizes and the capabilities. A name found
// in none yields NO_SUCH_QUERY, whose count of 0 makes AnswerQuery record GL_INVALID_ENUM and
// leave the caller's memory untouched.
QueryValues GetStateValues(GLContext& ctx, GLenum pname) {
    const auto query = std::ranges::lower_bound(SORTED_QUERIES, pname, {}, &StateQuery::name);
    // The search gives the first row whose name is not less than pname, which may be another name
    // or the end. The end test must come first, because there is no row to read there.
    if (query != SORTED_QUERIES.end() && query->name == pname) return query->read(ctx);
    // The size names are consecutive, so the offset from the first is the index:
    // GL_PIXEL_MAP_S_TO_S_SIZE is one above it and picks entry 1. The order of pixelMaps must
    // therefore match these names.
    if (InRange(pname, GL_PIXEL_MAP_I_TO_I_SIZE, GL_PIXEL_MAP_A_TO_A_SIZE))
        return Integers(ctx.pixelMaps[pname - GL_PIXEL_MAP_I_TO_I_SIZE].size);
    bool enabled;
    // The condition runs before enabled is read, and enabled, which has no initial value, is used
    // only when QueryCapability returns true.
    return QueryCapability(ctx, pname, enabled) ? Booleans(enabled) : NO_SUCH_QUERY;
}

}  // namespace

// Any nonzero value becomes true, so a line width of 0.25 reads as 1. As with the other typed
// getters, the caller must supply room for every value the name has, up to 16 for a matrix.
void APIENTRY glGetBooleanv(GLenum pname, GLboolean* params) {
    AnswerQuery(params, GetStateValues, pname);
}

// Plain floats round to the nearest integer, so a point size of 2.5 reads as 3, while normalized
// ones are scaled to the integer range.
void APIENTRY glGetIntegerv(GLenum pname, GLint* params) {
    AnswerQuery(params, GetStateValues, pname);
}

// Integers are cast to float, which is exact only up to 2 to the power 24: a list base of 16777217
// comes back as 16777216.
void APIENTRY glGetFloatv(GLenum pname, GLfloat* params) {
    AnswerQuery(params, GetStateValues, pname);
}

// A double holds every 32-bit integer and every float exactly, so this form loses nothing of the
// stored value.
void APIENTRY glGetDoublev(GLenum pname, GLdouble* params) {
    AnswerQuery(params, GetStateValues, pname);
}

void APIENTRY glGetPointerv(GLenum pname, GLvoid** params) {
    GLContext* ctx = ContextOutsidePrimitive();
    if (!ctx) return;
    // Has no initial value, so each case must set it or leave the function. It is const to accept
    // buffers of differing types, and the cast at the end removes that for the caller.
    const void* pointer;
    switch (pname) {
        case GL_FEEDBACK_BUFFER_POINTER: pointer = ctx->feedback.buffer; break;
        case GL_SELECTION_BUFFER_POINTER: pointer = ctx->selection.buffer; break;
        case GL_VERTEX_ARRAY_POINTER: pointer = ctx->arrays.vertex.pointer; break;
        case GL_NORMAL_ARRAY_POINTER: pointer = ctx->arrays.normal.pointer; break;
        case GL_COLOR_ARRAY_POINTER: pointer = ctx->arrays.color.pointer; break;
        case GL_INDEX_ARRAY_POINTER: pointer = ctx->arrays.index.pointer; break;
        case GL_TEXTURE_COORD_ARRAY_POINTER: pointer = ctx->arrays.texCoord.pointer; break;
        case GL_EDGE_FLAG_ARRAY_POINTER: pointer = ctx->arrays.edgeFlag.pointer; break;
        // Returns before the store below, so an unknown name leaves *params as it was.
        default: return RecordError(GL_INVALID_ENUM);
    }
    *params = const_cast<void*>(pointer);
}

void APIENTRY glGetPointervEXT(GLenum pname, GLvoid** params) { glGetPointerv(pname, params); }

const GLubyte* APIENTRY glGetString(GLenum name) {
    GLContext* ctx = ContextOutsidePrimitive();
    if (!ctx) return nullptr;
    // The four names are consecutive, so GL_VERSION, two above GL_VENDOR, picks entry 2, and
    // glStrings must keep that order. The caller receives the stored pointer, not a copy of the
    // text.
    if (InRange(name, GL_VENDOR, GL_EXTENSIONS))
        return reinterpret_cast<const GLubyte*>(ctx->glStrings[name - GL_VENDOR]);
    RecordError(GL_INVALID_ENUM);
    // Null is the result both here and when there is no usable context, but only this path records
    // GL_INVALID_ENUM itself.
    return nullptr;
}

}  // namespace kestrel
