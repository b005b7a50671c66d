// The parameters of the lights, the light model and the materials.
#include "geometry/geometry.h"
#include "geometry/lighting.h"
#include "geometry/transform.h"
#include "state/colors.h"
#include "state/commands.h"

namespace kestrel {
namespace {

// The limit for both the spot exponent of a light and the shininess of a material.
constexpr float MAX_EXPONENT = 128;
constexpr float MAX_SPOT_CUTOFF = 90;

// Written as two positive comparisons, so a NaN fails and is rejected.
bool IsExponent(float value) { return value >= 0 && value <= MAX_EXPONENT; }

// The direction goes to eye space as the normal of a plane through the light. Under a non-uniform
// scale it therefore turns as normals do, not as the line from the light to its target does.
void UpdateSpotDirection(GLContext& ctx, LightParams& light) {
    Vec4 plane = light.spotDirection;
    const Vec4& position = light.position;
    // Chooses w so that the light's position satisfies the plane equation. With direction (0, 0,
    // -1) and position (0, 0, 5, 1) the dot product is -5 and w is 5. A position with w 0 is at
    // infinity, and w is then 0 to avoid the division.
    plane.w = position.w != 0 ? -Dot(position.xyz(), plane.xyz()) / position.w : 0;
    // Normals and planes transform by the inverse matrix, so the inverse has to be current before
    // it is used here. The result is normalized, which means the length of the given direction has
    // no influence.
    const Matrix& inverse = ModelviewWithInverse(ctx).inverse;
    inverse.transform3(plane, &plane.x, inverse);
    light.eyeSpotDirection = ctx.normalizeVector(plane.xyz());
}

// False when the value is out of range.
bool SetLightScalar(LightParams& light, GLenum pname, float value) {
    // Writes the field only when the value is valid, so a rejected value leaves the light as it
    // was.
    const auto store = [value](float& field, bool valid) {
        if (valid) field = value;
        return valid;
    };
    switch (pname) {
        case GL_SPOT_EXPONENT: return store(light.spotExponent, IsExponent(value));
        case GL_SPOT_CUTOFF:
            // NO_SPOT_CUTOFF is accepted beside the range from 0 to 90; it is the default and
            // stands for a light without a cone.
            return store(light.spotCutoff,
                         value == NO_SPOT_CUTOFF || (value >= 0 && value <= MAX_SPOT_CUTOFF));
        case GL_CONSTANT_ATTENUATION: return store(light.constantAttenuation, value >= 0);
        case GL_LINEAR_ATTENUATION: return store(light.linearAttenuation, value >= 0);
        // Quadratic attenuation is the one scalar left. This holds because SetLight has already
        // turned away unknown names.
        default: return store(light.quadraticAttenuation, value >= 0);
    }
}

// The name check comes first because the cases below rely on it: the default branch takes any
// remaining name for a scalar.
template <class Value>
void SetLight(GLenum name, GLenum pname, const Value* v) {
    GLContext* ctx = BeginStateChange();
    if (!ctx) return;
    // Light names below GL_LIGHT0 wrap around in the unsigned subtraction and fail the same test
    // as those that are too high.
    if (name - GL_LIGHT0 >= MAX_LIGHTS || LightfvValueCount(pname) < 0)
        return RecordError(GL_INVALID_ENUM);

    LightParams& light = ctx->state.lighting.lights[name - GL_LIGHT0];
    switch (pname) {
        case GL_AMBIENT: KeepScaledColor(light.givenAmbient, light.ambient, v); break;
        case GL_DIFFUSE: KeepScaledColor(light.givenDiffuse, light.diffuse, v); break;
        case GL_SPECULAR: KeepScaledColor(light.givenSpecular, light.specular, v); break;
        case GL_POSITION: {
            // The position is taken to eye space by the matrix on top of the stack at this moment;
            // later matrix changes do not move the light. The object-space position is kept as
            // well, since UpdateSpotDirection needs it.
            const Matrix& modelview = ctx->modelviewStack.top->matrix;
            light.position = {float(v[0]), float(v[1]), float(v[2]), float(v[3])};
            modelview.transform4(light.eyePosition, &light.position.x, modelview);
            break;
        }
        case GL_SPOT_DIRECTION:
            light.spotDirection = {float(v[0]), float(v[1]), float(v[2]), 1};
            // Uses the position the light has now, so a program that sets both gets a result that
            // depends on the order of its calls.
            UpdateSpotDirection(*ctx, light);
            break;
        default:
            // An invalid value returns here, before the lighting state is marked dirty.
            if (!SetLightScalar(light, pname, float(*v))) return RecordError(GL_INVALID_VALUE);
    }
    MarkDirty(*ctx, DIRTY_LIGHTING);
}

template <class Value>
void SetLightModel(GLenum pname, const Value* values) {
    GLContext* ctx = BeginStateChange();
    if (!ctx) return;
    LightingAttribs& lighting = ctx->state.lighting;
    switch (pname) {
        case GL_LIGHT_MODEL_AMBIENT:
            KeepScaledColor(lighting.givenModelAmbient, lighting.modelAmbient, values);
            break;
        case GL_LIGHT_MODEL_LOCAL_VIEWER: lighting.localViewer = *values != 0; break;
        case GL_LIGHT_MODEL_TWO_SIDE: lighting.twoSide = *values != 0; break;
        default: return RecordError(GL_INVALID_ENUM);
    }
    MarkDirty(*ctx, DIRTY_LIGHTING);
}

// Stores one parameter for one face and returns the MATERIAL_ bits of what it touched, which
// MaterialChanged needs to update the derived values. It expects a name that CheckMaterialArgs has
// accepted.
template <class Value>
uint32_t SetMaterialParam(MaterialParams& material, GLenum pname, const Value* values) {
    switch (pname) {
        case GL_AMBIENT: material.ambient = ColorFromValues(values); return MATERIAL_AMBIENT;
        case GL_DIFFUSE: material.diffuse = ColorFromValues(values); return MATERIAL_DIFFUSE;
        case GL_SPECULAR: material.specular = ColorFromValues(values); return MATERIAL_SPECULAR;
        case GL_EMISSION:
            KeepScaledColor(material.givenEmission, material.emission, values);
            return MATERIAL_EMISSION;
        case GL_SHININESS: material.shininess = float(*values); return MATERIAL_SHININESS;
        case GL_AMBIENT_AND_DIFFUSE:
            material.ambient = material.diffuse = ColorFromValues(values);
            return MATERIAL_AMBIENT | MATERIAL_DIFFUSE;
        case GL_COLOR_INDEXES:
            // GL passes the three indexes in the order ambient, diffuse, specular.
            material.ambientIndex = float(values[0]);
            material.diffuseIndex = float(values[1]);
            material.specularIndex = float(values[2]);
            return MATERIAL_INDEXES;
        case GL_INDEX_SHIFT: material.indexShift = float(*values); return MATERIAL_INDEXES;
        // GL_INDEX_OFFSET is the only valid name that reaches this branch; an unchecked name would
        // be stored as an offset too.
        default: material.indexOffset = float(*values); return MATERIAL_INDEXES;
    }
}

// Also allowed inside a primitive, whose earlier vertices keep the old material.
template <class Value>
void SetMaterial(GLenum face, GLenum pname, const Value* values,
                 uint32_t (*store)(MaterialParams&, GLenum, const Value*)) {
    GLContext& ctx = *CurrentContext();
    // Only shininess has a range to check, so other parameters pass 0 and their values are not
    // looked at.
    const float shininess = pname == GL_SHININESS ? float(*values) : 0;
    if (const GLenum error = CheckMaterialArgs(face, pname, shininess)) return RecordError(error);

    // Drawing that was given earlier must use the old material. Outside a primitive the pending
    // commands are flushed; inside one, the vertices already buffered are completed before the
    // material changes. An empty buffer needs neither.
    if (ctx.beginMode != BEGIN_INSIDE)
        ctx.flushCommands(ctx);
    else if (ctx.vertexBuffer.count > 0)
        ctx.completeBufferedVertices(ctx);

    MaterialParams* material = ctx.state.lighting.material;
    uint32_t front = 0, back = 0;
    // Testing for the opposite face makes GL_FRONT_AND_BACK pass both conditions. A face that is
    // not selected reports 0, meaning no change.
    if (face != GL_FRONT) back = store(material[FACE_BACK], pname, values);
    if (face != GL_BACK) front = store(material[FACE_FRONT], pname, values);
    MaterialChanged(ctx, front, back);
}

// The scalar form of a command takes only the parameters that have one value.
bool CheckScalar(int valueCount) {
    if (valueCount != 1) RecordError(GL_INVALID_ENUM);
    return valueCount == 1;
}

}  // namespace

// Returns -1 for an unknown name, which SetLight uses as its test of validity. The ranges rely on
// the consecutive GL values of the light parameters.
int LightfvValueCount(GLenum pname) {
    if (InRange(pname, GL_AMBIENT, GL_POSITION)) return 4;
    if (pname == GL_SPOT_DIRECTION) return 3;
    return InRange(pname, GL_SPOT_EXPONENT, GL_QUADRATIC_ATTENUATION) ? 1 : -1;
}

int LightModelfvValueCount(GLenum pname) {
    if (pname == GL_LIGHT_MODEL_AMBIENT) return 4;
    return pname == GL_LIGHT_MODEL_LOCAL_VIEWER || pname == GL_LIGHT_MODEL_TWO_SIDE ? 1 : -1;
}

int MaterialfvValueCount(GLenum pname) {
    switch (pname) {
        case GL_AMBIENT:
        case GL_DIFFUSE:
        case GL_SPECULAR:
        case GL_EMISSION:
        case GL_AMBIENT_AND_DIFFUSE: return 4;
        case GL_COLOR_INDEXES: return 3;
        case GL_SHININESS:
        case GL_INDEX_SHIFT:
        case GL_INDEX_OFFSET: return 1;
        default: return -1;
    }
}

// Returns the error instead of recording it. A bad face or name is reported ahead of a bad
// shininess; 128 is still valid and 128.5 is not.
GLenum CheckMaterialArgs(GLenum face, GLenum pname, float value) {
    if (!IsFaceSelector(face) || MaterialfvValueCount(pname) < 0) return GL_INVALID_ENUM;
    return pname == GL_SHININESS && !IsExponent(value) ? GL_INVALID_VALUE : GL_NO_ERROR;
}

// The two plain functions give the template a fixed signature for each value type, which lets
// SetMaterial take them as function pointers.
uint32_t SetMaterialParamf(MaterialParams& material, GLenum pname, const GLfloat* values) {
    return SetMaterialParam(material, pname, values);
}

uint32_t SetMaterialParami(MaterialParams& material, GLenum pname, const GLint* values) {
    return SetMaterialParam(material, pname, values);
}

// The derived products are updated first. With colour material on, the current colour is then
// applied again, since the material just stored may have overwritten the parameter that tracks it.
// Arrays processed with the old material are discarded last.
void MaterialChanged(GLContext& ctx, uint32_t frontChanges, uint32_t backChanges) {
    UpdateMaterialProducts(ctx, frontChanges, backChanges);
    if (ctx.state.enables & ENABLE_COLOR_MATERIAL) ctx.currentColorChanged(ctx);
    InvalidateProcessedArrays(ctx);
}

void APIENTRY glLightfv(GLenum light, GLenum pname, const GLfloat* params) {
    SetLight(light, pname, params);
}

void APIENTRY glLightiv(GLenum light, GLenum pname, const GLint* params) {
    SetLight(light, pname, params);
}

void APIENTRY glLightf(GLenum light, GLenum pname, GLfloat param) {
    // The scalar check protects the read: GL_POSITION, for instance, would make SetLight read four
    // values from the address of a single one. The context test runs first, so a call inside a
    // primitive never gets as far as the check of the name.
    if (ContextOutsidePrimitive() && CheckScalar(LightfvValueCount(pname)))
        SetLight(light, pname, &param);
}

void APIENTRY glLighti(GLenum light, GLenum pname, GLint param) {
    if (ContextOutsidePrimitive() && CheckScalar(LightfvValueCount(pname)))
        SetLight(light, pname, &param);
}

void APIENTRY glLightModelfv(GLenum pname, const GLfloat* params) { SetLightModel(pname, params); }
void APIENTRY glLightModeliv(GLenum pname, const GLint* params) { SetLightModel(pname, params); }

void APIENTRY glLightModelf(GLenum pname, GLfloat param) {
    // Leaves GL_LIGHT_MODEL_AMBIENT to the vector form, because it reads four values.
    if (CheckScalar(LightModelfvValueCount(pname))) SetLightModel(pname, &param);
}

void APIENTRY glLightModeli(GLenum pname, GLint param) {
    if (CheckScalar(LightModelfvValueCount(pname))) SetLightModel(pname, &param);
}

void APIENTRY glMaterialfv(GLenum face, GLenum pname, const GLfloat* params) {
    SetMaterial(face, pname, params, SetMaterialParamf);
}

void APIENTRY glMaterialiv(GLenum face, GLenum pname, const GLint* params) {
    SetMaterial(face, pname, params, SetMaterialParami);
}

void APIENTRY glMaterialf(GLenum face, GLenum pname, GLfloat param) {
    // Lets through shininess, the index shift and the index offset, the material parameters with
    // one value.
    if (CheckScalar(MaterialfvValueCount(pname)))
        SetMaterial(face, pname, &param, SetMaterialParamf);
}

void APIENTRY glMateriali(GLenum face, GLenum pname, GLint param) {
    if (CheckScalar(MaterialfvValueCount(pname)))
        SetMaterial(face, pname, &param, SetMaterialParami);
}

void APIENTRY glColorMaterial(GLenum face, GLenum mode) {
    // The parameters with four values are exactly the material colours, GL_AMBIENT_AND_DIFFUSE
    // included, so the count doubles as the test for a mode that can track the current colour.
    const bool isColor = MaterialfvValueCount(mode) == 4;
    GLContext* ctx = BeginCheckedChange(IsFaceSelector(face) && isColor);
    if (!ctx) return;
    ctx->state.lighting.colorMaterialFace = face;
    ctx->state.lighting.colorMaterialParam = mode;
    // The choice is stored even while tracking is off. SetCapability calls UpdateColorMaterial
    // when tracking is switched on, so no work is needed until then.
    if (!(ctx->state.enables & ENABLE_COLOR_MATERIAL)) return;
    UpdateColorMaterial(*ctx);
    MarkDirty(*ctx, DIRTY_LIGHTING);
}

void APIENTRY glIndexMaterialSGI(GLenum face, GLenum mode) {
    GLContext* ctx = BeginCheckedChange(IsFaceSelector(face) && mode == GL_INDEX_OFFSET);
    if (!ctx) return;
    ctx->state.lighting.indexMaterialFace = face;
    ctx->state.lighting.indexMaterialParam = mode;
    // While index material is off the new choice affects nothing; enabling it marks the lighting
    // state dirty through the capability table.
    if (ctx->state.enables & ENABLE_INDEX_MATERIAL) MarkDirty(*ctx, DIRTY_LIGHTING);
}

}  // namespace kestrel
