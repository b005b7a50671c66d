// A context's texture state, the names and bindings of texture objects, and whether an object can
// be sampled.
#include "chip/texture.h"
#include "core/protocol.h"
#include "icd/icd.h"
#include "pixel/texture_level.h"

namespace kestrel {
namespace {

// Indexed by TextureTarget, like GLContext::boundTextures: BoundTextureObject uses the position of
// a match here as the slot there.
constexpr GLenum TARGET_NAMES[TARGET_COUNT] = {GL_TEXTURE_1D, GL_TEXTURE_2D, GL_PROXY_TEXTURE_1D,
                                               GL_PROXY_TEXTURE_2D, GL_SHARED_TEXTURE_PALETTE_EXT};

// Drops one reference, and the last one destroys the object. The name space uses it too, through
// TEXTURE_OBJECT_TYPE, so deleting a name leaves an object alive while some context has it bound.
void ReleaseTextureObject(GLContext& ctx, NamedObject& named) {
    auto& object = static_cast<TextureObject&>(named);
    if (--object.refcount == 0) object.destroy(ctx, object);
}

constexpr NamedObjectType TEXTURE_OBJECT_TYPE{nullptr, ReleaseTextureObject};

// Takes no reference: the name's own keeps the object for the length of a command.
TextureObject* FindTexture(GLContext& ctx, GLuint name) {
    NamedObject* object = LookupNamedObject(*ctx.textureNameSpace, name);
    // The lookup added a reference, which is given back at once. A caller that keeps the object
    // longer must take its own, as ReplaceBinding does.
    if (object) ReleaseTextureObject(ctx, *object);
    return static_cast<TextureObject*>(object);
}

TextureObject* CreateNamedTexture(GLContext& ctx, GLuint name, TextureTarget target) {
    TextureObject* object = ctx.createTextureObject(ctx, name, target);
    if (!object) {
        RecordError(GL_OUT_OF_MEMORY);
        return nullptr;
    }
    if (BindNamedObject(ctx, *ctx.textureNameSpace, name, *object)) return object;
    // The object never got a name, so nothing else refers to it and it is destroyed without
    // counting references.
    object->destroy(ctx, *object);
    return nullptr;
}

void LoadTargetState(GLContext& ctx, const TextureObject& object) {
    // Copies parameters, name and priority into the state that texture parameter commands and
    // queries work on.
    ctx.state.texture.targets[object.target] = {object.params, object.name, object.priority};
}

// A default object is held by its context, and not by the binding. The previous object keeps what
// it holds: every command that changes the working copy changes the object with it. Letting an
// object go needs no lock, as no change waits for fewer bindings.
void ReplaceBinding(GLContext& ctx, TextureObject& object) {
    TextureObject& previous = *ctx.boundTextures[object.target];
    // Taken before the previous object is released, as both may be the same. Rebinding a texture
    // goes from 2 references to 3 and back to 2, and never through 0.
    if (object.name != 0) ++object.refcount;
    {
        // Waits for a change under way in another context. Once the count is raised, a later
        // change sees two bindings and is refused, and the parameters loaded here belong to the
        // finished state.
        const SpinLockGuard lock(object.changeLock);
        ++object.bindings;
        LoadTargetState(ctx, object);
    }
    --previous.bindings;
    // May destroy the previous object if its name has been deleted meanwhile, so it must not be
    // used from here on.
    if (previous.name != 0) ReleaseTextureObject(ctx, previous);
    ctx.boundTextures[object.target] = &object;
}

// The format that the environment sees; 0 when the texture does not suit the visual.
GLenum ResolveBaseFormat(GLContext& ctx, TextureObject& object) {
    // An undefined level 0 has a base format of 0 and so comes out as unsuitable in either kind of
    // visual.
    const GLenum format = object.levels[0].baseFormat;
    if (!ctx.visual.rgba) return format == GL_COLOR_INDEX ? format : 0;
    if (format != GL_COLOR_INDEX) return format;
    // An index texture in an RGBA visual takes its colours from a palette, its own or the shared
    // one, and the environment sees the palette's format. An empty palette makes the texture
    // unusable.
    const ColorTable& palette = PaletteOwner(ctx, object).ownTable;
    return palette.width > 0 ? palette.baseFormat : 0;
}

bool EnvironmentAccepts(const GLContext& ctx, GLenum format) {
    // GL_REPLACE suits every visual and GL_ADD only index visuals. GL_DECAL needs RGB or RGBA
    // texels, and the remaining modes need an RGBA visual.
    switch (ctx.state.texture.env.mode) {
        case GL_REPLACE: return true;
        case GL_ADD: return !ctx.visual.rgba;
        case GL_DECAL: return format == GL_RGB || format == GL_RGBA;
        default: return ctx.visual.rgba;
    }
}

bool HasMipmapChain(const TextureObject& object) {
    const TextureLevel& base = object.levels[0];
    // Each level must match level 0 in border and requested format, and have the size that follows
    // from it. For 64 x 16 lastLevel is 6; level 5 must be 2 x 1, since 16 >> 5 is 0 and is raised
    // to 1, and level 6 must be 1 x 1.
    for (int i = 1; i <= object.lastLevel; ++i) {
        const TextureLevel& level = object.levels[i];
        if (level.border != base.border || level.requestedFormat != base.requestedFormat ||
            level.innerWidth != MipmapSize(base.innerWidth, i) ||
            level.innerHeight != MipmapSize(base.innerHeight, i))
            return false;
    }
    return true;
}

// The commands that take a list of names: null, with the error recorded, when they are refused.
GLContext* BeginNameListCommand(GLsizei count) {
    GLContext* ctx = ContextOutsidePrimitive();
    // One return for two cases: null when there is no usable context, and the context itself when
    // the count is valid.
    if (!ctx || count >= 0) return ctx;
    RecordError(GL_INVALID_VALUE);
    return nullptr;
}

}  // namespace

bool InitTextureState(GLContext& ctx) {
    if (!deviceProcs.setupTextureDevice(ctx)) return false;
    ctx.textureNameSpace = CreateNameSpace(ctx, TEXTURE_OBJECT_TYPE);
    if (!ctx.textureNameSpace) return false;
    for (int target = 0; target < TARGET_COUNT; ++target) {
        TextureObject* object = ctx.createTextureObject(ctx, 0, TextureTarget(target));
        if (!object) return false;
        // Set directly, since ReplaceBinding would need a previous object in the slot. The
        // reference from creation is the context's own and is not counted for the binding.
        object->bindings = 1;
        ctx.boundTextures[target] = ctx.defaultTextures[target] = object;
    }
    return true;
}

void FreeTextureState(GLContext& ctx) {
    for (TextureObject*& object : ctx.defaultTextures) {
        // Null when InitTextureState stopped early, or when this has already run.
        if (!object) continue;
        // Puts the default object back first, which releases a named texture bound in its place.
        // Only then may the slot be cleared and the context's reference to the default object be
        // dropped.
        ReplaceBinding(ctx, *object);
        ctx.boundTextures[object->target] = nullptr;
        ReleaseTextureObject(ctx, *object);
        object = nullptr;
    }
    // After the loop, so that the bindings have let go of named textures before the names do.
    ReleaseNameSpace(ctx, ctx.textureNameSpace);
    DetachResidentTextureTable(ctx);
}

void InstallTextureProcs(GLContext& ctx) {
    ctx.storeTextureLevel = StoreTextureLevel;
    ctx.storeTextureSubImage = StoreTextureSubImage;
    ctx.storeCompressedLevel = StoreCompressedTextureLevel;
    // Compressed levels take no sub-images: the command checks its arguments and then changes
    // nothing, as CopyTexSubImage does by returning early.
    ctx.storeCompressedSubImage = SkipTextureSubImage;
    ctx.colorTable = ColorTableImpl;
    ctx.colorSubTable = ColorSubTableImpl;
}

void SetTextureDefaults(GLContext& ctx) {
    TextureAttribs& texture = ctx.state.texture;
    ctx.state.current.texCoord.q = 1;
    texture.env = {GL_MODULATE, {}, {}};
    for (TexGenCoord& coord : texture.gen) coord = {GL_EYE_LINEAR, {}, {}};
    // GL's default planes: (1, 0, 0, 0) for S and (0, 1, 0, 0) for T, with those of R and Q left
    // at zero.
    for (int i = 0; i < 2; ++i) texture.gen[i].eyePlane[i] = texture.gen[i].objectPlane[i] = 1;
    // Needs the default objects that InitTextureState creates.
    for (const TextureObject* object : ctx.defaultTextures) LoadTargetState(ctx, *object);
}

void ShareTextureNames(GLContext& adopter, GLContext& source) {
    AdoptNameSpace(adopter, adopter.textureNameSpace, *source.textureNameSpace);
}

TextureObject* BoundTextureObject(GLContext& ctx, GLenum target) {
    // Finds proxies and the shared palette too. Commands that must not accept them test the result
    // or ask TextureTargetBinding first.
    for (int i = 0; i < TARGET_COUNT; ++i)
        if (TARGET_NAMES[i] == target) return ctx.boundTextures[i];
    return nullptr;
}

TextureTargetState* TextureTargetBinding(GLContext& ctx, GLenum target) {
    if (target != GL_TEXTURE_1D && target != GL_TEXTURE_2D) return nullptr;
    return &ctx.state.texture.targets[target == GL_TEXTURE_1D ? TARGET_1D : TARGET_2D];
}

TextureParams* TextureTargetParams(GLContext& ctx, GLenum target) {
    TextureTargetState* binding = TextureTargetBinding(ctx, target);
    return binding ? &binding->params : nullptr;
}

void BindTextureObject(GLContext& ctx, TextureTarget target, GLuint name) {
    // Name 0 stands for the context's default object, which is no entry in the name space.
    TextureObject* object = name == 0 ? ctx.defaultTextures[target] : FindTexture(ctx, name);
    // The first bind of a name creates its object and fixes its target. Binding it to another
    // target later fails on the check below.
    if (!object) object = CreateNamedTexture(ctx, name, target);
    if (!object) return;
    if (object->target != target) return RecordError(GL_INVALID_OPERATION);
    ReplaceBinding(ctx, *object);
}

TextureObject& PaletteOwner(GLContext& ctx, TextureObject& object) {
    return ctx.state.textureEnables & ENABLE_SHARED_PALETTE ? *SharedPaletteObject(ctx) : object;
}

bool IsTextureComplete(GLContext& ctx, TextureObject& object) {
    // Checked first, because the format of an empty or undefined level 0 means nothing.
    if (object.levels[0].innerWidth == 0 || object.levels[0].innerHeight == 0) return false;
    const GLenum format = ResolveBaseFormat(ctx, object);
    if (format == 0 || !EnvironmentAccepts(ctx, format)) return false;
    // Without a mipmap filter only level 0 is sampled, so the other levels may be missing or of
    // any size.
    if (!IsMipmapFilter(object.params.minFilter) || HasMipmapChain(object)) return true;
    EvictTexture(object);
    return false;
}

void APIENTRY glBindTexture(GLenum target, GLuint name) {
    GLContext* ctx = BeginDrawing();
    if (!ctx) return;
    // Drawing already queued must use the old texture, so it goes out before the binding changes.
    ctx->flushCommands(*ctx);
    if (!TextureTargetBinding(*ctx, target)) return RecordError(GL_INVALID_ENUM);
    // The target was checked above, so the lookup cannot return null. Each slot holds an object of
    // its own target, which turns the GL name into a TextureTarget.
    BindTextureObject(*ctx, BoundTextureObject(*ctx, target)->target, name);
    MarkDirty(*ctx, DIRTY_GENERAL);
}

void APIENTRY glGenTextures(GLsizei count, GLuint* names) {
    if (GLContext* ctx = BeginNameListCommand(count))
        GenerateNames(*ctx, *ctx->textureNameSpace, count, names);
}

void APIENTRY glDeleteTextures(GLsizei count, const GLuint* names) {
    GLContext* ctx = BeginNameListCommand(count);
    if (!ctx || count == 0) return;
    ctx->flushCommands(*ctx);

    // Consecutive names are deleted together. For 5, 6, 7, 0, 9 the run 5 to 7 is deleted when 9
    // arrives, and 9 goes after the loop. A 0 is skipped and does not end a run. At the first name
    // the run is still empty.
    GLuint runFirst = 0;
    GLuint runLength = 0;
    for (GLsizei i = 0; i < count; ++i) {
        const GLuint name = names[i];
        if (name == 0) continue;
        for (const TextureObject* bound : ctx->boundTextures) {
            if (bound->name != name) continue;
            // The default object takes the slot while the name still exists. The name's reference
            // keeps `bound` valid here until DeleteNames drops it.
            ReplaceBinding(*ctx, *ctx->defaultTextures[bound->target]);
            MarkDirty(*ctx, DIRTY_GENERAL);
        }
        if (name != runFirst + runLength) {
            DeleteNames(*ctx, *ctx->textureNameSpace, runFirst, runLength);
            runFirst = name;
            runLength = 0;
        }
        ++runLength;
    }
    // The last run, which no later name has ended.
    DeleteNames(*ctx, *ctx->textureNameSpace, runFirst, runLength);
}

void APIENTRY glPrioritizeTextures(GLsizei count, const GLuint* names, const GLclampf* priorities) {
    GLContext* ctx = BeginNameListCommand(count);
    if (!ctx) return;
    ctx->flushCommands(*ctx);
    for (GLsizei i = 0; i < count; ++i) {
        TextureObject* object = FindTexture(*ctx, names[i]);
        // Names without a texture are passed over without an error.
        if (!object) continue;
        object->priority = Clamp(priorities[i], 0.0f, 1.0f);
    }
}

// A texture counts as resident when it can be sampled: the chip's copy is made when it is needed.
GLboolean APIENTRY glAreTexturesResident(GLsizei count, const GLuint* names,
                                         GLboolean* residences) {
    GLContext* ctx = BeginNameListCommand(count);
    if (!ctx) return GL_FALSE;
    bool all = count > 0;
    for (GLsizei i = 0; i < count; ++i) {
        TextureObject* object = FindTexture(*ctx, names[i]);
        if (!object) {
            RecordError(GL_INVALID_VALUE);
            return GL_FALSE;
        }
        // Depends on this context's visual and texture environment, so the same texture may be
        // answered differently after a change of mode.
        residences[i] = IsTextureComplete(*ctx, *object);
        // One texture that is not resident settles the result, but the loop goes on, as each entry
        // of the array has to be filled.
        all = all && residences[i];
    }
    return all;
}

GLboolean APIENTRY glIsTexture(GLuint name) {
    GLContext* ctx = ContextOutsidePrimitive();
    // An object exists only from the first bind on, so a name that was merely generated is not yet
    // a texture.
    return ctx && FindTexture(*ctx, name);
}

}  // namespace kestrel
