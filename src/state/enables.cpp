// The capabilities and the client arrays: switching them, and asking whether they are on.
#include "geometry/transform.h"
#include "state/commands.h"

namespace kestrel {
namespace {

// `count` consecutive capabilities, on consecutive bits of one enable word.
struct Capability {
    GLenum first;
    // The member of AttribState that holds the bits, so one table can serve several enable words.
    uint32_t AttribState::*word;
    uint32_t firstBit;
    // The dirty groups that a switch marks for the software side, and below them those for the
    // chip. An entry that gives a count has to spell out both, since the fields are filled by
    // position.
    uint32_t groups = DIRTY_GENERAL;
    uint32_t chipGroups = 0;
    // For a run, the names must be consecutive GL values and the bits must follow in the same
    // order from `firstBit` up.
    GLenum count = 1;
};

constexpr auto GENERAL = &AttribState::enables;
constexpr auto TEXTURE = &AttribState::textureEnables;

constexpr Capability CAPABILITIES[] = {
    {GL_TEXTURE_2D, TEXTURE, ENABLE_TEXTURE_2D, DIRTY_GENERAL,
     CHIP_DIRTY_TEXTURE_CONTROL | CHIP_DIRTY_TEXTURE_ADDRESS | CHIP_DIRTY_COLOR_COMBINE |
         CHIP_DIRTY_TEXTURE_DESCRIPTOR},
    {GL_BLEND, GENERAL, ENABLE_BLEND, DIRTY_GENERAL, CHIP_DIRTY_DRAW_CONTROL},
    {GL_DEPTH_TEST, GENERAL, ENABLE_DEPTH_TEST, DIRTY_GENERAL | DIRTY_DEPTH, CHIP_DIRTY_DEPTH},
    {GL_LIGHTING, GENERAL, ENABLE_LIGHTING, DIRTY_LIGHTING},
    {GL_CULL_FACE, GENERAL, ENABLE_CULL_FACE, DIRTY_POLYGON},
    {GL_ALPHA_TEST, GENERAL, ENABLE_ALPHA_TEST, DIRTY_GENERAL, CHIP_DIRTY_SCISSOR_MAX},
    {GL_FOG, GENERAL, ENABLE_FOG, DIRTY_GENERAL, CHIP_DIRTY_FOG_TABLE | CHIP_DIRTY_FOG},
    {GL_LIGHT0, &AttribState::lightEnables, 1, DIRTY_LIGHTING, 0, MAX_LIGHTS},
    {GL_COLOR_MATERIAL, GENERAL, ENABLE_COLOR_MATERIAL, DIRTY_LIGHTING},
    {GL_NORMALIZE, GENERAL, ENABLE_NORMALIZE},
    {GL_DITHER, GENERAL, ENABLE_DITHER, DIRTY_GENERAL, CHIP_DIRTY_SCISSOR_MAX},
    {GL_SCISSOR_TEST, GENERAL, ENABLE_SCISSOR_TEST},
    {GL_STENCIL_TEST, GENERAL, ENABLE_STENCIL_TEST},
    {GL_INDEX_LOGIC_OP, GENERAL, ENABLE_INDEX_LOGIC_OP},
    {GL_COLOR_LOGIC_OP, GENERAL, ENABLE_COLOR_LOGIC_OP},
    {GL_POINT_SMOOTH, GENERAL, ENABLE_POINT_SMOOTH},
    {GL_LINE_SMOOTH, GENERAL, ENABLE_LINE_SMOOTH, DIRTY_GENERAL, CHIP_DIRTY_DRAW_CONTROL},
    {GL_POLYGON_SMOOTH, GENERAL, ENABLE_POLYGON_SMOOTH},
    {GL_LINE_STIPPLE, GENERAL, ENABLE_LINE_STIPPLE, DIRTY_LINE},
    {GL_POLYGON_STIPPLE, GENERAL, ENABLE_POLYGON_STIPPLE, DIRTY_POLYGON},
    {GL_POLYGON_OFFSET_POINT, GENERAL, ENABLE_OFFSET_POINT, DIRTY_GENERAL | DIRTY_POINT},
    {GL_POLYGON_OFFSET_LINE, GENERAL, ENABLE_OFFSET_LINE, DIRTY_GENERAL | DIRTY_LINE},
    {GL_POLYGON_OFFSET_FILL, GENERAL, ENABLE_OFFSET_FILL, DIRTY_GENERAL | DIRTY_POLYGON},
    {GL_TEXTURE_1D, TEXTURE, ENABLE_TEXTURE_1D},
    {GL_TEXTURE_GEN_S, TEXTURE, ENABLE_TEXGEN_S, DIRTY_GENERAL, 0, 4},
    {GL_SHARED_TEXTURE_PALETTE_EXT, TEXTURE, ENABLE_SHARED_PALETTE, DIRTY_GENERAL,
     CHIP_DIRTY_PALETTE},
    {GL_CLIP_PLANE0, &AttribState::clipPlaneEnables, 1, DIRTY_GENERAL, 0, MAX_CLIP_PLANES},
    {GL_AUTO_NORMAL, GENERAL, ENABLE_AUTO_NORMAL},
    {GL_MAP1_COLOR_4, &AttribState::map1Enables, 1, DIRTY_GENERAL, 0, MAP_TARGET_COUNT},
    {GL_MAP2_COLOR_4, &AttribState::map2Enables, 1, DIRTY_GENERAL, 0, MAP_TARGET_COUNT},
    {GL_INDEX_MATERIAL_SGI, GENERAL, ENABLE_INDEX_MATERIAL, DIRTY_GENERAL | DIRTY_LIGHTING},
    {GL_INDEX_TEST_SGI, GENERAL, ENABLE_INDEX_TEST},
    {GL_CULL_VERTEX_SGI, GENERAL, ENABLE_CULL_VERTEX},
};

// A linear search in which the first match wins, so the ranges in the table must not overlap.
// Returns null for an unknown name, which may still be a client array.
const Capability* FindCapability(GLenum cap) {
    // The subtraction is unsigned: a name below `first` wraps to a huge number and fails the same
    // test that rejects names past the end of the run.
    for (const Capability& capability : CAPABILITIES)
        if (cap - capability.first < capability.count) return &capability;
    return nullptr;
}

// Valid only for a name inside the capability's range. GL_LIGHT0 + 3, for example, shifts the
// first bit, 1, by 3 and gives 8.
uint32_t BitOf(const Capability& capability, GLenum cap) {
    return capability.firstBit << (cap - capability.first);
}

struct ArrayCapability {
    uint32_t field, bit;
};

// From GL_VERTEX_ARRAY on.
constexpr ArrayCapability ARRAY_CAPABILITIES[] = {
    {FIELD_VERTEX, ARRAY_VERTEX},     {FIELD_NORMAL, ARRAY_NORMAL},
    {FIELD_COLOR, ARRAY_COLOR},       {FIELD_INDEX, ARRAY_INDEX},
    {FIELD_TEXCOORD, ARRAY_TEXCOORD}, {FIELD_EDGE_FLAG, ARRAY_EDGE_FLAG},
};

// The table is indexed by the distance from GL_VERTEX_ARRAY, so its order must follow the GL
// values up to GL_EDGE_FLAG_ARRAY.
const ArrayCapability* FindArray(GLenum cap) {
    return InRange(cap, GL_VERTEX_ARRAY, GL_EDGE_FLAG_ARRAY)
               ? &ARRAY_CAPABILITIES[cap - GL_VERTEX_ARRAY]
               : nullptr;
}

void SetBits(uint32_t& word, uint32_t bits, bool on) { word = on ? word | bits : word & ~bits; }

void SetCapability(GLenum cap, bool on) {
    GLContext* ctx = BeginStateChange();
    if (!ctx) return;
    const Capability* capability = FindCapability(cap);
    if (!capability) {
        // Array names are accepted here too. They have no bit in AttribState, so they are passed
        // on to the client-state commands; only a name found in neither table is an error.
        if (!FindArray(cap)) return RecordError(GL_INVALID_ENUM);
        return on ? JumpEnableClientState(cap) : JumpDisableClientState(cap);
    }

    uint32_t& word = ctx->state.*capability->word;
    const uint32_t bit = BitOf(*capability, cap);
    // The masked word can be any power of two, so it is turned into a bool before the comparison
    // with `on`.
    const bool unchanged = bool(word & bit) == on;
    // Only these repeats are dropped: culling set to what it already is, and the scissor test
    // enabled again. Disabling the scissor test twice still runs ScissorChanged, and other
    // capabilities are marked dirty even when their bit stays the same.
    if (unchanged && (cap == GL_CULL_FACE || (cap == GL_SCISSOR_TEST && on))) return;
    SetBits(word, bit, on);
    MarkDirty(*ctx, capability->groups, capability->chipGroups);

    // These follow-ups come after the bit is stored, so that they work from the new setting.
    if (cap == GL_SCISSOR_TEST) ScissorChanged(*ctx);
    // Colour tracking is refreshed when lighting is switched as well as when colour material
    // itself is.
    if (cap == GL_LIGHTING || cap == GL_COLOR_MATERIAL) UpdateColorMaterial(*ctx);
}

// Each array is recorded in two masks with different bit layouts, and both must change together.
// QueryCapability reads only the first of them.
void SetClientState(GLenum cap, bool on) {
    GLContext* ctx = BeginStateChange();
    if (!ctx) return;
    const ArrayCapability* array = FindArray(cap);
    if (!array) return RecordError(GL_INVALID_ENUM);
    SetBits(ctx->arrays.enabledArrays, array->field, on);
    SetBits(ctx->arrays.enabledMask, array->bit, on);
    MarkDirty(*ctx, DIRTY_ARRAYS);
}

}  // namespace

// Returns false for an unknown name, leaving `enabled` untouched and recording no error, so that
// the caller decides what an unknown name means. The masked word becomes true for any bit
// position, not just the lowest.
bool QueryCapability(GLContext& ctx, GLenum cap, bool& enabled) {
    if (const Capability* capability = FindCapability(cap))
        enabled = ctx.state.*capability->word & BitOf(*capability, cap);
    else if (const ArrayCapability* array = FindArray(cap))
        enabled = ctx.arrays.enabledArrays & array->field;
    else
        return false;
    return true;
}

void APIENTRY glEnable(GLenum cap) { SetCapability(cap, true); }
void APIENTRY glDisable(GLenum cap) { SetCapability(cap, false); }
void APIENTRY glEnableClientState(GLenum array) { SetClientState(array, true); }
void APIENTRY glDisableClientState(GLenum array) { SetClientState(array, false); }

// Answers false when there is no usable context or the name is unknown; the second case also
// records an error.
GLboolean APIENTRY glIsEnabled(GLenum cap) {
    GLContext* ctx = ContextOutsidePrimitive();
    bool enabled = false;
    if (ctx && !QueryCapability(*ctx, cap, enabled)) RecordError(GL_INVALID_ENUM);
    return enabled;
}

}  // namespace kestrel
