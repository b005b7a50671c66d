// glTexParameter, glTexEnv and glTexGen. Each is one template over the type of its values.
#include <cstring>
#include <initializer_list>

#include "core/protocol.h"
#include "geometry/transform.h"
#include "pixel/texture_level.h"
#include "state/colors.h"

namespace kestrel {
namespace {

// Turns the glTexParameter, glTexEnv and glTexGen calls into checked changes of texture state. The
// macro at the end defines a scalar and a vector entry point for each value type; the scalar one
// goes through SetScalar, which turns down names that need four values, and both end in the
// command's template. That template finds the context, lets a setter check and store the value,
// and marks state dirty only on success. Texture parameters exist twice, in the context's binding
// and in the shared object, and are kept equal under the object's changeLock.
constexpr int NOT_A_PARAMETER = -1;

float ClampToUnit(GLfloat value) { return Clamp(value, 0.0f, 1.0f); }
float ClampToUnit(GLint value) { return ClampToUnit(SignedToUnit(value)); }

template <class T>
Color ClampColor(const T* values) {
    return ClampChannels(ColorFromValues(values), 0, 1);
}

// Rounding lets a float that is slightly off still name its enum: 10496.6 gives 10497, GL_REPEAT.
GLenum NearestEnum(GLfloat value) { return GLenum(RoundToInt(value)); }
GLenum NearestEnum(GLint value) { return GLenum(value); }

bool IsWrapMode(GLenum mode) { return mode == GL_CLAMP || mode == GL_REPEAT; }
bool IsMagFilter(GLenum filter) { return !IsMipmapFilter(filter); }
bool IsMinFilter(GLenum filter) {
    // The four mipmap filters have consecutive values, 0x2700 to 0x2703, so a range test covers
    // them.
    return IsMagFilter(filter) ||
           (filter >= GL_NEAREST_MIPMAP_NEAREST && filter <= GL_LINEAR_MIPMAP_LINEAR);
}
bool IsEnvMode(GLenum mode) {
    return mode == GL_MODULATE || mode == GL_DECAL || mode == GL_BLEND || mode == GL_REPLACE ||
           mode == GL_ADD;
}

template <class T>
bool SetEnum(GLenum& field, T value, bool (*isValid)(GLenum)) {
    const GLenum choice = NearestEnum(value);
    if (isValid(choice)) field = choice;
    return isValid(choice);
}

// The three setters return false, having changed nothing, for a name or a value that is invalid.

// The priority is the object's alone, as glPrioritizeTextures in any context changes it.
template <class T>
bool SetParameter(TextureParams& params, TextureObject& object, GLenum pname, const T* values) {
    switch (pname) {
        case GL_TEXTURE_WRAP_S: return SetEnum(params.wrapS, *values, IsWrapMode);
        case GL_TEXTURE_WRAP_T: return SetEnum(params.wrapT, *values, IsWrapMode);
        case GL_TEXTURE_MIN_FILTER: return SetEnum(params.minFilter, *values, IsMinFilter);
        case GL_TEXTURE_MAG_FILTER: return SetEnum(params.magFilter, *values, IsMagFilter);
        case GL_TEXTURE_BORDER_COLOR: params.borderColor = ClampColor(values); return true;
        case GL_TEXTURE_PRIORITY: object.priority = ClampToUnit(*values); return true;
        default: return false;
    }
}

template <class T>
bool SetEnvironment(TextureEnv& env, GLenum pname, const T* values) {
    switch (pname) {
        case GL_TEXTURE_ENV_MODE: return SetEnum(env.mode, *values, IsEnvMode);
        case GL_TEXTURE_ENV_COLOR: KeepClampedColor(env.givenColor, env.color, values); return true;
        default: return false;
    }
}

template <class T>
bool SetGeneration(GLContext& ctx, GLenum coord, GLenum pname, const T* values) {
    TexGenCoord& gen = ctx.state.texture.gen[coord - GL_S];
    if (pname == GL_TEXTURE_GEN_MODE) {
        // The fraction is cut here, not rounded as in NearestEnum: 9216.7 gives 9216,
        // GL_EYE_LINEAR.
        const GLenum mode = GLenum(TruncateToInt(*values));
        const bool valid = mode == GL_EYE_LINEAR || mode == GL_OBJECT_LINEAR ||
                           (mode == GL_SPHERE_MAP && coord <= GL_T);
        if (valid) gen.mode = mode;
        return valid;
    }
    // This test comes before the four reads, since a caller's array need hold four values only for
    // a plane.
    if (pname != GL_OBJECT_PLANE && pname != GL_EYE_PLANE) return false;

    const Vec4 plane{float(values[0]), float(values[1]), float(values[2]), float(values[3])};
    if (pname == GL_OBJECT_PLANE) {
        gen.objectPlane = plane;
    } else {
        // The plane is stored already transformed by the inverse of the current modelview matrix,
        // so later matrix changes leave it alone and the order of glTexGen and matrix calls
        // matters.
        const Matrix& inverse = ModelviewWithInverse(ctx).inverse;
        inverse.transform4(gen.eyePlane, &plane.x, inverse);
    }
    return true;
}

template <class T>
void TexParameter(GLenum target, GLenum pname, const T* values) {
    GLContext* ctx = BeginStateChange();
    if (!ctx) return;
    TextureTargetState* binding = TextureTargetBinding(*ctx, target);
    if (!binding) return RecordError(GL_INVALID_ENUM);
    TextureObject& object = *BoundTextureObject(*ctx, target);
    // Held until return, so no other context can bind the object between the test below and the
    // copy into object.params.
    const SpinLockGuard lock(object.changeLock);
    if (IsBoundElsewhere(object)) return RecordError(GL_INVALID_OPERATION);
    if (!SetParameter(binding->params, object, pname, values)) return RecordError(GL_INVALID_ENUM);
    // The setter worked on the context's copy; the object gets the whole of it, so that a later
    // bind elsewhere loads the new values. A failed setter has returned before this, with both
    // copies still equal.
    object.params = binding->params;
    MarkDirty(*ctx, DIRTY_GENERAL);
}

template <class T>
void TexEnv(GLenum target, GLenum pname, const T* values) {
    GLContext* ctx = BeginStateChange();
    if (!ctx) return;
    if (target != GL_TEXTURE_ENV || !SetEnvironment(ctx->state.texture.env, pname, values))
        return RecordError(GL_INVALID_ENUM);
    MarkDirty(*ctx, DIRTY_GENERAL);
}

template <class T>
void TexGen(GLenum coord, GLenum pname, const T* values) {
    GLContext* ctx = BeginStateChange();
    if (!ctx) return;
    // The range test must come first, as SetGeneration uses coord - GL_S, here 0 to 3, as an array
    // index.
    if (coord < GL_S || coord > GL_Q || !SetGeneration(*ctx, coord, pname, values))
        return RecordError(GL_INVALID_ENUM);
    MarkDirty(*ctx, DIRTY_GENERAL);
}

template <class T>
void SetScalar(void (*vectorForm)(GLenum, GLenum, const T*), int (*valueCount)(GLenum),
               GLenum target, GLenum pname, T value) {
    // Only names with four values stop here. An unknown name counts as -1, passes, and is refused
    // by the vector form with the same error.
    if (valueCount(pname) > 1) return RecordError(GL_INVALID_ENUM);
    const T values[4] = {value};
    vectorForm(target, pname, values);
}

}  // namespace

// Priorities are read from the objects at the time of saving, because other contexts may change
// them.
void SaveTexturePriorities(GLContext& ctx, TextureAttribs& saved) {
    for (const TextureTarget target : {TARGET_1D, TARGET_2D})
        saved.targets[target].priority = ctx.boundTextures[target]->priority;
}

// An equal restore succeeds even while another context has the object bound. A differing one then
// returns false and overwrites wanted with what the object holds, so the caller's copy still
// agrees with the object.
bool RestoreTextureParameters(GLContext& ctx, TextureTarget target, TextureTargetState& wanted) {
    TextureObject& object = *ctx.boundTextures[target];
    const SpinLockGuard lock(object.changeLock);
    // Bits are compared, not values: 0.0 and -0.0 count as different, and a NaN equals itself.
    const bool same = std::memcmp(&object.params, &wanted.params, sizeof wanted.params) == 0 &&
                      FloatBits(object.priority.load()) == FloatBits(wanted.priority);
    if (!same && IsBoundElsewhere(object)) {
        wanted.params = object.params;
        wanted.priority = object.priority;
        return false;
    }
    object.params = wanted.params;
    object.priority = wanted.priority;
    return true;
}

int TexParameterfValueCount(GLenum pname) {
    switch (pname) {
        case GL_TEXTURE_WRAP_S:
        case GL_TEXTURE_WRAP_T:
        case GL_TEXTURE_MIN_FILTER:
        case GL_TEXTURE_MAG_FILTER:
        case GL_TEXTURE_PRIORITY: return 1;
        case GL_TEXTURE_BORDER_COLOR: return 4;
        default: return NOT_A_PARAMETER;
    }
}

int TexEnvfValueCount(GLenum pname) {
    if (pname == GL_TEXTURE_ENV_MODE) return 1;
    return pname == GL_TEXTURE_ENV_COLOR ? 4 : NOT_A_PARAMETER;
}

int TexGenfValueCount(GLenum pname) {
    if (pname == GL_TEXTURE_GEN_MODE) return 1;
    return pname == GL_OBJECT_PLANE || pname == GL_EYE_PLANE ? 4 : NOT_A_PARAMETER;
}

// The count function's name is pasted from command and suffix, so glTexGend needs a
// TexGendValueCount.
#define KESTREL_TEXTURE_COMMAND(Command, suffix, Type)                                      \
    void APIENTRY gl##Command##suffix(GLenum target, GLenum pname, Type value) {            \
        SetScalar(Command<Type>, Command##suffix##ValueCount, target, pname, value);        \
    }                                                                                       \
    void APIENTRY gl##Command##suffix##v(GLenum target, GLenum pname, const Type* values) { \
        Command(target, pname, values);                                                     \
    }

KESTREL_TEXTURE_COMMAND(TexParameter, f, GLfloat)
KESTREL_TEXTURE_COMMAND(TexParameter, i, GLint)
KESTREL_TEXTURE_COMMAND(TexEnv, f, GLfloat)
KESTREL_TEXTURE_COMMAND(TexEnv, i, GLint)
KESTREL_TEXTURE_COMMAND(TexGen, d, GLdouble)
KESTREL_TEXTURE_COMMAND(TexGen, f, GLfloat)
KESTREL_TEXTURE_COMMAND(TexGen, i, GLint)

}  // namespace kestrel
