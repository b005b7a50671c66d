// The attribute stack and the client attribute stack.
#include <cstddef>
#include <cstring>
#include <initializer_list>

#include "geometry/transform.h"
#include "pixel/texture.h"
#include "state/commands.h"

namespace kestrel {

// Of `state`, the enable words and the groups of `mask` are filled.
struct AttribStackEntry {
    // glPopAttrib takes no argument, so this saved mask alone decides what a pop restores. Groups
    // outside it hold whatever an earlier push or the allocation left, and must not be read.
    GLbitfield mask;
    AttribState state;
    float rasterY;  // in GL's window coordinates, which outlast a change of the window's height
};

// The push fills both groups whatever the mask says; the mask counts only at the pop.
struct ClientAttribStackEntry {
    GLbitfield mask;
    PixelStoreModes packModes, unpackModes;
    ClientArrays arrays;
};

namespace {

// A push saves all of these whatever its mask is, because the bits of `enables` are shared out
// among many groups.
constexpr uint32_t AttribState::*ENABLE_WORDS[] = {
    &AttribState::enables,          &AttribState::textureEnables, &AttribState::lightEnables,
    &AttribState::clipPlaneEnables, &AttribState::map1Enables,    &AttribState::map2Enables,
};

// How one bit of the push mask is restored: the bytes at `offset` are copied back, the `enables`
// bits are merged into the live word, and the dirty bits are raised. A group that leaves the dirty
// bits at 0 still gets the DIRTY_GENERAL that ends each pop.
struct AttribGroup {
    GLbitfield bit;
    size_t offset, size;  // in AttribState
    uint32_t enables;     // its bits of AttribState::enables
    uint32_t dirtyGroups = 0;
    uint32_t chipGroups = 0;
    uint32_t dirtyTests = 0;
};

// Expands to two initialisers, the offset and the size. Groups are copied as raw bytes, so they
// must stay trivially copyable.
#define PLACE_OF(group) offsetof(AttribState, group), sizeof(AttribState::group)

// The GL_ENABLE_BIT row has size 0 and ~0u: it copies no group but replaces the whole `enables`
// word. ENABLE_POLYGON_STIPPLE stands in two rows, so either the polygon or the polygon stipple
// group brings it back.
constexpr AttribGroup GROUPS[] = {
    {GL_ACCUM_BUFFER_BIT, PLACE_OF(accum), 0},
    {GL_COLOR_BUFFER_BIT, PLACE_OF(color),
     ENABLE_ALPHA_TEST | ENABLE_BLEND | ENABLE_INDEX_LOGIC_OP | ENABLE_DITHER |
         ENABLE_COLOR_LOGIC_OP | ENABLE_INDEX_TEST,
     0, CHIP_DIRTY_DRAW_CONTROL | CHIP_DIRTY_SURFACES | CHIP_DIRTY_SCISSOR,
     DIRTY_ALPHA_FUNC | DIRTY_INDEX_FUNC},
    {GL_CURRENT_BIT, PLACE_OF(current), 0},
    {GL_DEPTH_BUFFER_BIT, PLACE_OF(depth), ENABLE_DEPTH_TEST, DIRTY_DEPTH,
     CHIP_DIRTY_DRAW_CONTROL | CHIP_DIRTY_DEPTH},
    {GL_ENABLE_BIT, 0, 0, ~0u,
     DIRTY_LINE | DIRTY_POLYGON | DIRTY_POINT | DIRTY_PIXEL | DIRTY_LIGHTING | DIRTY_DEPTH,
     CHIP_DIRTY_DRAW_CONTROL | CHIP_DIRTY_TEXTURE | CHIP_DIRTY_FOG_TABLE | CHIP_DIRTY_FOG |
         CHIP_DIRTY_DEPTH},
    {GL_EVAL_BIT, PLACE_OF(eval), ENABLE_AUTO_NORMAL},
    {GL_FOG_BIT, PLACE_OF(fog), ENABLE_FOG, 0, CHIP_DIRTY_FOG_TABLE | CHIP_DIRTY_FOG},
    {GL_HINT_BIT, PLACE_OF(hints), 0},
    {GL_LIGHTING_BIT, PLACE_OF(lighting),
     ENABLE_LIGHTING | ENABLE_COLOR_MATERIAL | ENABLE_INDEX_MATERIAL, DIRTY_LIGHTING,
     CHIP_DIRTY_DRAW_CONTROL},
    {GL_LINE_BIT, PLACE_OF(line), ENABLE_LINE_STIPPLE | ENABLE_LINE_SMOOTH, DIRTY_LINE,
     CHIP_DIRTY_DRAW_CONTROL},
    {GL_LIST_BIT, PLACE_OF(list), 0},
    {GL_PIXEL_MODE_BIT, PLACE_OF(pixel), 0, DIRTY_PIXEL},
    {GL_POINT_BIT, PLACE_OF(point), ENABLE_POINT_SMOOTH, DIRTY_POINT},
    {GL_POLYGON_BIT, PLACE_OF(polygon),
     ENABLE_POLYGON_SMOOTH | ENABLE_CULL_FACE | ENABLE_POLYGON_STIPPLE | ENABLE_OFFSET_POINT |
         ENABLE_OFFSET_LINE | ENABLE_OFFSET_FILL,
     DIRTY_POLYGON},
    {GL_POLYGON_STIPPLE_BIT, PLACE_OF(polygonStipple), ENABLE_POLYGON_STIPPLE,
     DIRTY_POLYGON | DIRTY_STIPPLE},
    {GL_SCISSOR_BIT, PLACE_OF(scissor), ENABLE_SCISSOR_TEST},
    {GL_STENCIL_BUFFER_BIT, PLACE_OF(stencil), ENABLE_STENCIL_TEST, 0, 0,
     DIRTY_STENCIL_FUNC | DIRTY_STENCIL_OP},
    {GL_TEXTURE_BIT, PLACE_OF(texture), 0, 0, CHIP_DIRTY_TEXTURE | CHIP_DIRTY_ENV_COLOR},
    {GL_TRANSFORM_BIT, PLACE_OF(transform), ENABLE_NORMALIZE},
    {GL_VIEWPORT_BIT, PLACE_OF(viewport), 0, DIRTY_DEPTH},
};

#undef PLACE_OF

void CopyGroup(const AttribGroup& group, AttribState& to, const AttribState& from) {
    std::memcpy(reinterpret_cast<uint8_t*>(&to) + group.offset,
                reinterpret_cast<const uint8_t*>(&from) + group.offset, group.size);
}

// The new top entry; null, with the error recorded and the stack unchanged, when there is none.
template <class Entry, int Depth>
Entry* PushEntry(GLContext& ctx, EntryStack<Entry, Depth>& stack) {
    // This must come before the slot is touched: the slots run from 0 to Depth - 1, so at full
    // depth the index would be past the end.
    if (stack.depth == Depth) {
        RecordError(GL_STACK_OVERFLOW);
        return nullptr;
    }
    // A reference to the slot, so that a new allocation stays in the array for later pushes and
    // for FreeAttribStacks.
    Entry*& entry = stack.entries[stack.depth];
    if (!entry) entry = Allocate<Entry>(ctx);
    // The depth grows only once the slot is filled. Every slot below `depth` is therefore
    // non-null, which PopEntry relies on.
    if (entry)
        ++stack.depth;
    else
        RecordError(GL_OUT_OF_MEMORY);
    return entry;
}

// The entry still belongs to the stack after the pop: its contents last until the next push to
// that level overwrites them. Null, with the error recorded, when the stack is empty.
template <class Entry, int Depth>
Entry* PopEntry(EntryStack<Entry, Depth>& stack) {
    if (stack.depth > 0) return stack.entries[--stack.depth];
    RecordError(GL_STACK_UNDERFLOW);
    return nullptr;
}

// Binds the saved names again and gives the objects their saved parameters. Where a name can no
// longer be bound, the record of the present binding takes the place of the saved one. A texture
// bound in another context cannot be changed, here as by glTexParameter: the pop leaves it as it
// is, restores the rest and records GL_INVALID_OPERATION.
void RestoreTextureBindings(GLContext& ctx, TextureAttribs& saved) {
    bool refused = false;
    for (const TextureTarget target : {TARGET_1D, TARGET_2D}) {
        // A reference to the live state, so the second comparison of names below sees what
        // BindTextureObject did.
        const TextureTargetState& present = ctx.state.texture.targets[target];
        TextureTargetState& wanted = saved.targets[target];
        if (wanted.name != present.name) BindTextureObject(ctx, target, wanted.name);
        // The names still differ, so the binding failed. `saved` itself is corrected because
        // glPopAttrib copies the whole texture group from it next, and would otherwise record a
        // name that is not bound.
        if (wanted.name != present.name) wanted = present;
        // The call stands on the right of |=, which does not short-circuit, so a refusal for the
        // 1D target does not keep the 2D one from being restored.
        refused |= !RestoreTextureParameters(ctx, target, wanted);
    }
    if (refused) RecordError(GL_INVALID_OPERATION);
}

void RestoreEnableWords(AttribState& state, const AttribState& saved, GLbitfield mask) {
    // Each of these words comes back with its own group or with GL_ENABLE_BIT. `enables` is not
    // handled here, since the loop over GROUPS has merged it already.
    const auto wanted = [mask](GLbitfield group) { return mask & (GL_ENABLE_BIT | group); };
    if (wanted(GL_TEXTURE_BIT)) state.textureEnables = saved.textureEnables;
    if (wanted(GL_LIGHTING_BIT)) state.lightEnables = saved.lightEnables;
    if (wanted(GL_TRANSFORM_BIT)) state.clipPlaneEnables = saved.clipPlaneEnables;
    if (wanted(GL_EVAL_BIT)) {
        state.map1Enables = saved.map1Enables;
        state.map2Enables = saved.map2Enables;
    }
}

// What is kept up to date by the commands themselves, not by validation.
void DeriveFromRestoredState(GLContext& ctx, const AttribStackEntry& entry) {
    const GLbitfield mask = entry.mask;
    float& rasterY = ctx.state.current.rasterVertex.window.y;
    // The copy has just put back the drawable y of the push. It is kept bit for bit while it still
    // converts to the saved GL y, and is recomputed only when the conversion has changed. The same
    // function serves both ways, so it must be its own inverse.
    if (mask & GL_CURRENT_BIT && WindowYToDrawable(ctx, rasterY) != entry.rasterY)
        rasterY = WindowYToDrawable(ctx, entry.rasterY);
    if (mask & (GL_ENABLE_BIT | GL_LIGHTING_BIT | GL_CURRENT_BIT)) UpdateColorMaterial(ctx);
    if (mask & GL_FOG_BIT) UpdateFogColor(ctx);
    // GL_ENABLE_BIT counts as well, because the scissor test's switch lies in `enables`.
    if (mask & (GL_ENABLE_BIT | GL_SCISSOR_BIT)) ScissorChanged(ctx);
    if (mask & GL_VIEWPORT_BIT) {
        UpdateDepthRange(ctx);
        ctx.drawableChanged(ctx);
    }
}

}  // namespace

void APIENTRY glPushAttrib(GLbitfield mask) {
    GLContext* ctx = ContextOutsidePrimitive();
    AttribStackEntry* entry = ctx ? PushEntry(*ctx, ctx->attribStack) : nullptr;
    if (!entry) return;
    entry->mask = mask;
    entry->rasterY = WindowYToDrawable(*ctx, ctx->state.current.rasterVertex.window.y);
    for (const auto word : ENABLE_WORDS) entry->state.*word = ctx->state.*word;
    for (const AttribGroup& group : GROUPS)
        if (mask & group.bit) CopyGroup(group, entry->state, ctx->state);
    // Has to follow the copying of the groups, which would overwrite the priorities in the entry.
    if (mask & GL_TEXTURE_BIT) SaveTexturePriorities(*ctx, entry->state.texture);
}

void APIENTRY glPopAttrib() {
    GLContext* ctx = BeginStateChange();
    AttribStackEntry* entry = ctx ? PopEntry(ctx->attribStack) : nullptr;
    if (!entry) return;

    AttribState& state = ctx->state;
    // Has to precede the copying of the groups: it compares the saved names with the live ones,
    // and after the copy they would be equal and nothing would be bound.
    if (entry->mask & GL_TEXTURE_BIT) RestoreTextureBindings(*ctx, entry->state.texture);
    for (const AttribGroup& group : GROUPS) {
        if (!(entry->mask & group.bit)) continue;
        CopyGroup(group, state, entry->state);
        // Only the group's own bits change. With fog (0x20) and blending (0x2) on now and both off
        // at the push, popping GL_FOG_BIT turns 0x22 into 0x2: fog goes off, blending stays.
        state.enables = (state.enables & ~group.enables) | (entry->state.enables & group.enables);
        ctx->dirtyTests |= group.dirtyTests;
        MarkDirty(*ctx, group.dirtyGroups, group.chipGroups);
    }
    RestoreEnableWords(state, entry->state, entry->mask);
    MarkDirty(*ctx, DIRTY_GENERAL);
    // Comes last, as it computes from the groups and enable words restored above.
    DeriveFromRestoredState(*ctx, *entry);
}

void APIENTRY glPushClientAttrib(GLbitfield mask) {
    GLContext* ctx = ContextOutsidePrimitive();
    ClientAttribStackEntry* entry = ctx ? PushEntry(*ctx, ctx->clientAttribStack) : nullptr;
    if (entry) *entry = {mask, ctx->packModes, ctx->unpackModes, ctx->arrays};
}

void APIENTRY glPopClientAttrib() {
    GLContext* ctx = BeginStateChange();
    const ClientAttribStackEntry* entry = ctx ? PopEntry(ctx->clientAttribStack) : nullptr;
    if (!entry) return;
    if (entry->mask & GL_CLIENT_PIXEL_STORE_BIT) {
        ctx->packModes = entry->packModes;
        ctx->unpackModes = entry->unpackModes;
    }
    if (entry->mask & GL_CLIENT_VERTEX_ARRAY_BIT) {
        // Assigns only the ClientArrays part, so whatever else `ctx->arrays` holds stays as it is.
        static_cast<ClientArrays&>(ctx->arrays) = entry->arrays;
        MarkDirty(*ctx, DIRTY_ARRAYS);
    }
    MarkDirty(*ctx, DIRTY_GENERAL);
}

// Walks every slot, not just those below `depth`, because a popped entry keeps its allocation.
void FreeAttribStacks(GLContext& ctx) {
    for (AttribStackEntry*& entry : ctx.attribStack.entries) Free(ctx, entry);
    for (ClientAttribStackEntry*& entry : ctx.clientAttribStack.entries) Free(ctx, entry);
}

}  // namespace kestrel
