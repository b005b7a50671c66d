/*
 * Produces random but reproducible arguments for GL commands, mostly plausible and now and then
 * extreme. A table of patterns over "Command.parameter" says which integers are usual for a
 * parameter and how wild the exceptions may be; a lookup finds the rule, and the integer generator
 * draws from it or falls back to small numbers. Reals are drawn as bit patterns in both sizes. The
 * constructor fills the arrays, whose size is checked at compile time against the furthest reach
 * worked out from the bounds in the table. Raising one of those bounds therefore also means
 * looking at that reach.
 */
#include "random_arguments.h"

#include <fnmatch.h>

#include <algorithm>
#include <bit>
#include <cfloat>
#include <climits>
#include <cmath>

namespace test {

// One row of the table: the parameters it applies to, the values they usually take, and how far a
// draw may stray from these.
struct ArgumentRule {
    struct Range {
        // Implicit on purpose, so that a row can list a single value without braces of its own.
        Range(int64_t only) : Range(only, only) {}
        // Takes 64 bits so that both negative ints and unsigned GL constants fit without
        // narrowing; the values are then kept in 32 bits.
        Range(int64_t first, int64_t last) : first(first), last(last) {}

        // Both ends are included.
        int32_t first, last;
    };
    // What else may come. A large count would make the pointer beside it invalid, or run for hours.
    enum Wild { ANYTHING, NEGATIVE, NOTHING };

    const char* pattern;  // for "Command.parameter"; the first that matches applies
    // Each entry is drawn with the same chance, whatever the width of its range, so an entry that
    // is repeated in the table comes up more often.
    std::vector<Range> usual;
    Wild wild = ANYTHING;
};

namespace {

// Short names, so that the rows of the table need no qualification.
constexpr auto NEGATIVE = ArgumentRule::NEGATIVE, NOTHING = ArgumentRule::NOTHING;
// Also the limit for the element indices kept in memory, so that an index read from an array stays
// within the same bound as one passed directly.
constexpr int LAST_ELEMENT = 150;

// The bounds that decide how far a call may read from or write to a pointer it is given. Wild
// values of these are only negative, and refused.
constexpr int LARGEST_STORE = 40;  // row length, skip rows and skip pixels, packing and unpacking
// Used both to pad rows in the reach and as an entry in the rule for PixelStorei.
constexpr int LARGEST_ALIGNMENT = 8;
constexpr int LARGEST_PIXEL_BYTES = 16;  // four components of four bytes
constexpr int LARGEST_TEXTURE = 128, LARGEST_TABLE = 16384, LARGEST_RECTANGLE = 40;
// These also appear in the rules below. Raising one there without the constant would let a call go
// past what the reach allows for.
constexpr int LARGEST_PIXEL_MAP = 65537, LARGEST_ARRAY_STRIDE = 64, LARGEST_ELEMENT_BYTES = 32;
constexpr int LARGEST_MAP_ORDER = 31, LARGEST_MAP_STRIDE = 20, LARGEST_MAP_POINT = 4;

// How far an image of `width` x `height` pixels reaches under any pixel store within the bounds:
// the skipped rows, each padded to the alignment, then the skipped pixels and one row of the image.
constexpr int64_t ImageReach(int64_t width, int64_t height) {
    // The row length may exceed the image's width, so the longer of the two counts. For a 130 x
    // 130 image a row is 130 * 16 = 2080 bytes.
    const int64_t rowBytes = std::max<int64_t>(LARGEST_STORE, width) * LARGEST_PIXEL_BYTES;
    const int64_t alignedRow =
        (rowBytes + LARGEST_ALIGNMENT - 1) / LARGEST_ALIGNMENT * LARGEST_ALIGNMENT;
    // Only height - 1 rows count in full, since the last one ends with the image. For 130 x 130
    // this is 169 * 2080 + 170 * 16 = 354240 bytes; the colour table of 16384 x 1 reaches
    // 10748544, the largest of all the cases.
    return (LARGEST_STORE + height - 1) * alignedRow +
           (LARGEST_STORE + width) * LARGEST_PIXEL_BYTES;
}

// A texture of the largest side with a border, a colour table as a one-row image, a pixel map of
// words, arrays read up to the last locked or drawn element (first + count) at the largest stride,
// and a map's control points of doubles.
constexpr int64_t LARGEST_REACH =
    std::max({ImageReach(LARGEST_TEXTURE + 2, LARGEST_TEXTURE + 2), ImageReach(LARGEST_TABLE, 1),
              ImageReach(LARGEST_RECTANGLE, LARGEST_RECTANGLE), int64_t(LARGEST_PIXEL_MAP) * 4,
              int64_t(2 * LAST_ELEMENT) * LARGEST_ARRAY_STRIDE + LARGEST_ELEMENT_BYTES,
              int64_t(2 * (LARGEST_MAP_ORDER - 1) * LARGEST_MAP_STRIDE + LARGEST_MAP_POINT) * 8});

// clang-format off
const ArgumentRule RULES[] = {
    // Counts and offsets that decide how much memory a call touches.
    {"*Tex*Image*.@(width|height)", {0, 1, 2, 4, 4, 8, 8, 16, {3, 10}, 18, LARGEST_TEXTURE}, NEGATIVE},
    {"@(Bitmap|DrawPixels|ReadPixels).@(width|height)", {{0, 8}, {0, LARGEST_RECTANGLE}}, NEGATIVE},
    {"*ColorTableEXT.width", {0, 2, 16, 256, 256, 100, LARGEST_TABLE / 2, LARGEST_TABLE}, NEGATIVE},
    {"ColorSubTableEXT.count", {{0, 20}}, NEGATIVE},
    {"PixelMap*.mapsize", {0, 1, 2, 16, 256, {3, 9}, LARGEST_PIXEL_MAP}, NEGATIVE},
    {"PixelStorei.param", {0, 0, 1, 2, 4, LARGEST_ALIGNMENT, {0, LARGEST_STORE}}, NEGATIVE},
    {"@(Feedback|Select)Buffer.size", {{0, 300}}, NEGATIVE},
    {"Map?[df].*order", {{1, 4}, {1, 4}, {0, LARGEST_MAP_ORDER}}, NEGATIVE},
    {"Map?[df].*stride", {4, {0, LARGEST_MAP_STRIDE}}, NEGATIVE},
    {"*.stride", {0, 0, 16, {0, LARGEST_ARRAY_STRIDE}}, NEGATIVE},
    {"*.n", {{0, 12}}, NEGATIVE},
    {"ArrayElement*.i", {{0, LAST_ELEMENT}}, NOTHING},
    {"@(Draw|Lock)*.@(first|count)", {0, {0, 12}, {0, LAST_ELEMENT}}, NEGATIVE},
    {"EvalMesh?.[ij]?", {{-2, 6}}, NOTHING},
    {"*.@(indices|lists)", {}},

    {"*.@(list|texture|textures|region|base)", {{0, 6}}},
    {"*Pointer*.size", {{1, 4}}},
    {"*.level", {0, 0, 0, {-3, 12}}},
    {"*.border", {0, 0, 0, 1}},
    {"*.@(xoffset|yoffset|start)", {0, {-1, 4}}},
    {"@(Viewport|Scissor|CopyPixels|*Region|AddSwap*).@(width|height)", {{0, 70}}},
    {"@(*Mask|EdgeFlag).@(red|green|blue|alpha|flag)", {0, 1, 1}},
    {"Clear.mask", {GL_COLOR_BUFFER_BIT, GL_DEPTH_BUFFER_BIT, GL_STENCIL_BUFFER_BIT, GL_ACCUM_BUFFER_BIT}},
    {"Push*.mask", {{0, GL_ALL_ATTRIB_BITS}}},
    {"*.@(cap|array)", {GL_TEXTURE_2D, GL_TEXTURE_2D, GL_TEXTURE_1D, GL_LIGHTING, GL_DEPTH_TEST, GL_FOG,
        GL_BLEND, GL_ALPHA_TEST, GL_STENCIL_TEST, GL_SCISSOR_TEST, GL_CULL_FACE, GL_DITHER, GL_NORMALIZE,
        GL_COLOR_MATERIAL, GL_POINT_SMOOTH, GL_LINE_SMOOTH, GL_LINE_STIPPLE, GL_AUTO_NORMAL,
        {GL_POLYGON_SMOOTH, GL_POLYGON_STIPPLE}, {GL_INDEX_LOGIC_OP, GL_COLOR_LOGIC_OP},
        {GL_LIGHT0, GL_LIGHT7}, {GL_CLIP_PLANE0, GL_CLIP_PLANE5}, {GL_TEXTURE_GEN_S, GL_TEXTURE_GEN_Q},
        {GL_MAP1_COLOR_4, GL_MAP1_VERTEX_4}, {GL_MAP2_COLOR_4, GL_MAP2_VERTEX_4}, GL_MAP2_VERTEX_3,
        {GL_POLYGON_OFFSET_POINT, GL_POLYGON_OFFSET_LINE}, GL_POLYGON_OFFSET_FILL, GL_VERTEX_ARRAY,
        {GL_VERTEX_ARRAY, GL_EDGE_FLAG_ARRAY}, {GL_VERTEX_ARRAY, GL_EDGE_FLAG_ARRAY}, GL_CULL_VERTEX_SGI,
        GL_INDEX_TEST_SGI, GL_INDEX_MATERIAL_SGI, GL_SHARED_TEXTURE_PALETTE_EXT}},

    {"NewList.mode", {{GL_COMPILE, GL_COMPILE_AND_EXECUTE}}},
    {"@(Draw|Read)Buffer.mode", {GL_NONE, GL_FRONT, GL_BACK, GL_FRONT_AND_BACK, {GL_FRONT_LEFT, GL_AUX0}}},
    {"@(Begin|Draw*).mode", {{GL_POINTS, GL_POLYGON}, {GL_POINTS, GL_POLYGON}, {0, 20}}},
    {"ColorMaterial.mode", {{GL_AMBIENT, GL_SPECULAR}, GL_EMISSION, GL_AMBIENT_AND_DIFFUSE}},
    {"IndexMaterialSGI.mode", {GL_INDEX_OFFSET}},
    {"@(CullFace.mode|*.face)", {GL_FRONT, GL_BACK, GL_FRONT_AND_BACK}},
    {"FrontFace.mode", {{GL_CW, GL_CCW}}},
    {"Hint.mode", {{GL_DONT_CARE, GL_NICEST}}},
    {"@(PolygonMode|EvalMesh?).mode", {{GL_POINT, GL_FILL}, GL_FILL}},
    {"ShadeModel.mode", {{GL_FLAT, GL_SMOOTH}}},
    {"RenderMode.mode", {{GL_RENDER, GL_SELECT}}},
    {"MatrixMode.mode", {{GL_MODELVIEW, GL_TEXTURE}}},
    {"*.func", {{GL_NEVER, GL_ALWAYS}, GL_ALWAYS, GL_LEQUAL}},
    {"BlendFunc.*", {{GL_ZERO, GL_ONE}, {GL_SRC_COLOR, GL_SRC_ALPHA_SATURATE}}},
    {"LogicOp.*", {{GL_CLEAR, GL_SET}}},
    {"StencilOp.*", {{GL_KEEP, GL_DECR}, GL_ZERO, GL_INVERT, {GL_INCR_WRAP_EXT, GL_DECR_WRAP_EXT}}},
    {"Accum.op", {{GL_ACCUM, GL_ADD}}},
    {"*.plane", {{GL_CLIP_PLANE0, GL_CLIP_PLANE5}}},
    {"*.light", {GL_LIGHT0, {GL_LIGHT0, GL_LIGHT7}}},
    {"*.coord", {{GL_S, GL_Q}}},
    {"*.map", {{GL_PIXEL_MAP_I_TO_I, GL_PIXEL_MAP_A_TO_A}}},
    {"*.query", {{GL_COEFF, GL_DOMAIN}}},
    {"GetString.name", {{GL_VENDOR, GL_EXTENSIONS}}},

    {"Hint.target", {{GL_PERSPECTIVE_CORRECTION_HINT, GL_FOG_HINT}, GL_CLIP_VOLUME_CLIPPING_HINT_EXT}},
    {"*Map*.target", {{GL_MAP1_COLOR_4, GL_MAP1_VERTEX_4}, {GL_MAP2_COLOR_4, GL_MAP2_VERTEX_4}, GL_MAP2_VERTEX_3}},
    {"*TexEnv*.target", {GL_TEXTURE_ENV}},
    {"*1D.target", {GL_TEXTURE_1D, GL_TEXTURE_1D, GL_PROXY_TEXTURE_1D}},
    {"*.target", {GL_TEXTURE_2D, GL_TEXTURE_2D, GL_TEXTURE_2D, {GL_TEXTURE_1D, GL_TEXTURE_2D},
        {GL_PROXY_TEXTURE_1D, GL_PROXY_TEXTURE_2D}, GL_SHARED_TEXTURE_PALETTE_EXT}},

    {"InterleavedArrays.format", {{GL_V2F, GL_T4F_C4F_N3F_V4F}, {GL_IUI_V2F_SGI, GL_T2F_IUI_N3F_V3F_SGI}}},
    {"*.format", {GL_RGBA, GL_RGB, GL_COLOR_INDEX, {GL_COLOR_INDEX, GL_LUMINANCE_ALPHA},
        {GL_COLOR_INDEX, GL_LUMINANCE_ALPHA}, GL_ABGR_EXT, {GL_BGR_EXT, GL_BGRA_EXT}, GL_RGB_QZTC}},
    {"*.internalFormat", {{1, 4}, {GL_ALPHA, GL_LUMINANCE_ALPHA}, {GL_ALPHA4, GL_RGBA16}, GL_R3_G3_B2,
        {GL_COLOR_INDEX1_EXT, GL_COLOR_INDEX16_EXT}, {GL_RGB_QZTC, GL_RGB4_QZTC}}},
    {"FeedbackBuffer.type", {{GL_2D, GL_4D_COLOR_TEXTURE}}},
    {"CopyPixels.type", {{GL_COLOR, GL_STENCIL}}},
    {"NewBufferRegion.type", {{0, 2}}},
    {"DrawElements.type", {GL_UNSIGNED_BYTE, GL_UNSIGNED_SHORT, GL_UNSIGNED_INT}},
    {"@(*Pointer*|CallLists).type", {GL_FLOAT, {GL_BYTE, GL_DOUBLE}}},
    {"*.type", {GL_UNSIGNED_BYTE, GL_UNSIGNED_BYTE, {GL_BYTE, GL_FLOAT}, {GL_BYTE, GL_FLOAT}, GL_BITMAP,
        {GL_UNSIGNED_BYTE_3_3_2_EXT, GL_UNSIGNED_INT_10_10_10_2_EXT}}},

    {"Fog*.pname", {{GL_FOG_INDEX, GL_FOG_COLOR}}},
    {"LightModel*.pname", {{GL_LIGHT_MODEL_LOCAL_VIEWER, GL_LIGHT_MODEL_AMBIENT}}},
    {"*Light*.pname", {{GL_AMBIENT, GL_QUADRATIC_ATTENUATION}}},
    {"*Material*.pname", {{GL_AMBIENT, GL_SPECULAR}, {GL_EMISSION, GL_COLOR_INDEXES}, {GL_INDEX_SHIFT, GL_INDEX_OFFSET}}},
    {"*TexParameter*.pname", {{GL_TEXTURE_MAG_FILTER, GL_TEXTURE_WRAP_T}, GL_TEXTURE_MIN_FILTER,
        GL_TEXTURE_BORDER_COLOR, {GL_TEXTURE_PRIORITY, GL_TEXTURE_RESIDENT}}},
    {"*TexLevel*.pname", {{GL_TEXTURE_WIDTH, GL_TEXTURE_BORDER}, {GL_TEXTURE_RED_SIZE, GL_TEXTURE_INTENSITY_SIZE}}},
    {"*TexEnv*.pname", {{GL_TEXTURE_ENV_MODE, GL_TEXTURE_ENV_COLOR}}},
    {"*TexGen*.pname", {{GL_TEXTURE_GEN_MODE, GL_EYE_PLANE}}},
    {"PixelTransfer?.pname", {{GL_MAP_COLOR, GL_DEPTH_BIAS}}},
    {"PixelStoref.pname", {{GL_UNPACK_SWAP_BYTES, GL_UNPACK_LSB_FIRST}, GL_PACK_ALIGNMENT}, NEGATIVE},
    {"PixelStorei.pname", {{GL_UNPACK_SWAP_BYTES, GL_UNPACK_ALIGNMENT}, {GL_PACK_SWAP_BYTES, GL_PACK_ALIGNMENT}}},
    {"*ColorTable*.pname", {{GL_COLOR_TABLE_FORMAT_EXT, GL_COLOR_TABLE_INTENSITY_SIZE_EXT}}},
    {"Cull*.pname", {{GL_CULL_VERTEX_EYE_POSITION_SGI, GL_CULL_VERTEX_OBJECT_POSITION_SGI}}},
    {"Get*.pname", {{GL_CURRENT_COLOR, GL_SELECTION_BUFFER_SIZE}, {GL_VERTEX_ARRAY, GL_EDGE_FLAG_ARRAY_POINTER},
        {GL_ARRAY_ELEMENT_LOCK_FIRST_EXT, GL_INDEX_MATERIAL_FACE_SGI}}},

    {"Fog*.param*", {{0, 2}, {GL_EXP, GL_EXP2}, GL_LINEAR}},
    {"TexParameter*.param*", {{GL_NEAREST, GL_LINEAR}, {GL_NEAREST, GL_LINEAR}, {GL_CLAMP, GL_REPEAT},
        {GL_NEAREST_MIPMAP_NEAREST, GL_LINEAR_MIPMAP_LINEAR}}},
    {"TexEnv*.param*", {{GL_MODULATE, GL_DECAL}, GL_BLEND, GL_REPLACE, GL_ADD}},
    {"TexGen*.param*", {{GL_EYE_LINEAR, GL_SPHERE_MAP}}},
    {"@(Light|Material)[fi].param", {{0, 128}}},
};
// clang-format on

constexpr int32_t WILD_INTEGERS[] = {INT_MIN, INT_MIN + 1, INT_MAX, INT_MAX - 1, -1,
                                     -40000,  4096,        65536,   1 << 30};
// Quiet and signalling NaNs, infinities, denormals of both sizes, and values beyond a float's
// range.
constexpr double WILD_REALS[] = {NAN,     -NAN,  INFINITY, -INFINITY, FLT_MAX, -FLT_MAX,
                                 FLT_MIN, 1e-42, -1e-40,   1e-310,    -0.0,    3e9,
                                 -3e9,    1e6,   1e-6,     1e20,      1e300,   -DBL_MAX};
// The top mantissa bit is clear, which makes these NaNs signalling. They are kept as integers
// because loading one into an x87 register as a float or double turns it quiet.
constexpr uint32_t SIGNALLING_FLOATS[] = {0x7FA00000, 0xFF800001};
// Matches the float list entry by entry, because one index picks from both.
constexpr uint64_t SIGNALLING_DOUBLES[] = {0x7FF4000000000000, 0xFFF0000000000001};

}  // namespace

// Returns the first row that matches, so narrow patterns must stand above wide ones:
// "GetLightfv.pname" has to meet "*Light*.pname" before "Get*.pname". fnmatch returns 0 on a
// match, and FNM_EXTMATCH enables the @(a|b) groups. The result points into the constant table and
// stays valid; null means that no row applies.
const ArgumentRule* FindArgumentRule(const std::string& command, const std::string& parameter) {
    for (const ArgumentRule& rule : RULES)
        if (!fnmatch(rule.pattern, (command + "." + parameter).c_str(), FNM_EXTMATCH)) return &rule;
    return nullptr;
}

RandomArguments::RandomArguments(unsigned seed)
    : random_(seed),
      floats_(ARRAY_BYTES / sizeof(float)),
      doubles_(ARRAY_BYTES / sizeof(double)),
      output_(ARRAY_BYTES / sizeof(double)),
      integers_(ARRAY_BYTES / sizeof(int32_t)),
      smallWords_(ROOM) {
    // Even from ROOM doubles into an array, the largest reach still ends inside it.
    static_assert(ROOM * sizeof(double) + LARGEST_REACH <= ARRAY_BYTES);
    static_assert(LAST_ELEMENT <= ROOM);  // the most element indices or list names a call reads
    for (int i = 0; i < 2 * ROOM; i++) {
        // One draw fills the same index of both arrays, so the float and double forms hold the
        // same number as far as a float can.
        const RealBits real = Real();
        Store(floats_[i], real);
        Store(doubles_[i], real);
        // Half are raw bits, half are drawn like a parameter without a rule.
        integers_[i] = OneIn(2) ? random_() : Integer(nullptr);
    }
    // Element indices and list names, whichever integer type they are read as.
    for (int32_t& word : smallWords_) word = Below(OneIn(2) ? 7 : LAST_ELEMENT);
}

// Draws one integer. Without a rule, wild values are allowed and the usual ones are small numbers
// around zero.
int32_t RandomArguments::Integer(const ArgumentRule* rule) {
    const ArgumentRule::Wild wild = rule ? rule->wild : ArgumentRule::ANYTHING;
    // One draw in 25 is wild, unless the rule forbids it, as for element indices, where even a
    // negative value would be followed into memory.
    if (wild != NOTHING && OneIn(25)) {
        const int32_t value = OneIn(3) ? random_() : WILD_INTEGERS[Below(std::size(WILD_INTEGERS))];
        // Setting the top bit makes the value negative whatever it was: 4096 becomes INT_MIN +
        // 4096. GL refuses a negative count, so it never decides how far memory is read.
        return wild == NEGATIVE ? value | INT_MIN : value;
    }
    // Half the time -1, 0 or 1, otherwise -8 to 39.
    if (!rule) return OneIn(2) ? Below(3) - 1 : Below(48) - 8;
    // The rule needs at least one usual entry to get here, because the pick indexes the list.
    const auto& range = rule->usual[Below(rule->usual.size())];
    // The + 1 brings the last value in: {3, 10} gives 3 + Below(8), so 3 to 10.
    return range.first + Below(range.last - range.first + 1);
}

// Returns bits instead of a number, so that a signalling NaN survives the way to its destination.
RandomArguments::RealBits RandomArguments::Real() {
    double value;
    if (OneIn(40)) {
        // One pick over both lists: 0 to 17 are the wild reals, 18 and 19 the signalling NaNs.
        const int pick = Below(std::size(WILD_REALS) + std::size(SIGNALLING_FLOATS));
        if (pick >= int(std::size(WILD_REALS))) {
            const int which = pick - std::size(WILD_REALS);
            return {SIGNALLING_FLOATS[which], SIGNALLING_DOUBLES[which]};
        }
        value = WILD_REALS[pick];
    } else if (OneIn(6)) {
        // Exactly -1, 0 or 1, where comparisons and clamping have their edges.
        value = Below(3) - 1;
    } else {
        // Mostly within about 1.11 of zero, a little beyond the unit range, and one time in ten up
        // to 20 away from it.
        value = (Below(2001) - 1000) / (OneIn(10) ? 50.0 : 900.0);
    }
    // The float is rounded from the double, so 1e300 becomes infinity and 1e-310 becomes 0 there,
    // while the double keeps them.
    return {std::bit_cast<uint32_t>(float(value)), std::bit_cast<uint64_t>(value)};
}

}  // namespace test
