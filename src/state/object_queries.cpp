// The queries about one of several things: a light, a material, a clip plane, a texture or a map.
#include <limits>

#include "pixel/texture.h"
#include "state/commands.h"
#include "state/query_values.h"

namespace kestrel {
namespace {

// The answer functions here share one pattern: they find the object, return its values with a tag
// for their conversion, and return NO_SUCH_QUERY for an unknown name. They neither write to the
// program's memory nor convert anything themselves.
QueryValues ClipPlaneValues(GLContext& ctx, GLenum plane) {
    // Planes are counted from GL_CLIP_PLANE0; a lower name wraps around and fails the same
    // comparison.
    if (plane - GL_CLIP_PLANE0 >= MAX_CLIP_PLANES) return NO_SUCH_QUERY;
    return Vector(ctx.state.transform.clipPlanes[plane - GL_CLIP_PLANE0]);
}

QueryValues LightValues(GLContext& ctx, GLenum name, GLenum pname) {
    if (name - GL_LIGHT0 >= MAX_LIGHTS) return NO_SUCH_QUERY;
    const LightParams& light = ctx.state.lighting.lights[name - GL_LIGHT0];
    const Vec4& spot = light.spotDirection;
    switch (pname) {
        // Colours are answered from the given forms, because the derived ones are multiplied by
        // COLOR_SCALE and would not match what the program set.
        case GL_AMBIENT: return UnitColor(light.givenAmbient);
        case GL_DIFFUSE: return UnitColor(light.givenDiffuse);
        case GL_SPECULAR: return UnitColor(light.givenSpecular);
        // The position comes back in eye space, as SetLight transformed it, not as the program
        // passed it.
        case GL_POSITION: return Vector(light.eyePosition);
        case GL_SPOT_DIRECTION: return Floats(spot.x, spot.y, spot.z);
        case GL_SPOT_EXPONENT: return Floats(light.spotExponent);
        case GL_SPOT_CUTOFF: return Floats(light.spotCutoff);
        case GL_CONSTANT_ATTENUATION: return Floats(light.constantAttenuation);
        case GL_LINEAR_ATTENUATION: return Floats(light.linearAttenuation);
        case GL_QUADRATIC_ATTENUATION: return Floats(light.quadraticAttenuation);
        default: return NO_SUCH_QUERY;
    }
}

QueryValues MaterialValues(GLContext& ctx, GLenum face, GLenum pname) {
    // A query must name one face. GL_FRONT_AND_BACK, which is valid when a material is set, is
    // refused because the two faces may differ.
    if (face != GL_FRONT && face != GL_BACK) return NO_SUCH_QUERY;
    const MaterialParams& material =
        ctx.state.lighting.material[face == GL_FRONT ? FACE_FRONT : FACE_BACK];
    switch (pname) {
        case GL_AMBIENT: return UnitColor(material.ambient);
        case GL_DIFFUSE: return UnitColor(material.diffuse);
        case GL_SPECULAR: return UnitColor(material.specular);
        // Emission is the one colour here with a scaled twin, so the given form is the one to
        // return.
        case GL_EMISSION: return UnitColor(material.givenEmission);
        case GL_SHININESS: return Floats(material.shininess);
        case GL_COLOR_INDEXES:
            // The order matches the one in which SetMaterialParam reads them: ambient, diffuse,
            // specular.
            return Floats(material.ambientIndex, material.diffuseIndex, material.specularIndex);
        case GL_INDEX_SHIFT: return Floats(material.indexShift);
        case GL_INDEX_OFFSET: return Floats(material.indexOffset);
        default: return NO_SUCH_QUERY;
    }
}

QueryValues TexEnvValues(GLContext& ctx, GLenum target, GLenum pname) {
    if (target != GL_TEXTURE_ENV) return NO_SUCH_QUERY;
    switch (pname) {
        case GL_TEXTURE_ENV_MODE: return Integers(ctx.state.texture.env.mode);
        // As with the lights, the colour is answered in the form the program gave.
        case GL_TEXTURE_ENV_COLOR: return UnitColor(ctx.state.texture.env.givenColor);
        default: return NO_SUCH_QUERY;
    }
}

QueryValues TexGenValues(GLContext& ctx, GLenum coord, GLenum pname) {
    // GL_S to GL_Q are consecutive, so the distance from GL_S, 0 to 3, picks the coordinate.
    if (!InRange(coord, GL_S, GL_Q)) return NO_SUCH_QUERY;
    const TexGenCoord& gen = ctx.state.texture.gen[coord - GL_S];
    switch (pname) {
        case GL_TEXTURE_GEN_MODE: return Integers(gen.mode);
        case GL_OBJECT_PLANE: return Vector(gen.objectPlane);
        case GL_EYE_PLANE: return Vector(gen.eyePlane);
        default: return NO_SUCH_QUERY;
    }
}

QueryValues TexParameterValues(GLContext& ctx, GLenum target, GLenum pname) {
    if (target != GL_TEXTURE_1D && target != GL_TEXTURE_2D) return NO_SUCH_QUERY;
    const TextureTarget index = target == GL_TEXTURE_1D ? TARGET_1D : TARGET_2D;
    // The filters, the wrap modes and the border colour come from this context's state for the
    // target, while priority and residence come from the texture object bound to it.
    const TextureTargetState& bound = ctx.state.texture.targets[index];
    switch (pname) {
        case GL_TEXTURE_MAG_FILTER: return Integers(bound.params.magFilter);
        case GL_TEXTURE_MIN_FILTER: return Integers(bound.params.minFilter);
        case GL_TEXTURE_WRAP_S: return Integers(bound.params.wrapS);
        case GL_TEXTURE_WRAP_T: return Integers(bound.params.wrapT);
        case GL_TEXTURE_BORDER_COLOR: return UnitColor(bound.params.borderColor);
        // glPrioritizeTextures in another context changes it too.
        case GL_TEXTURE_PRIORITY: return Normalized(ctx.boundTextures[index]->priority.load());
        // Residence is answered by completeness: a texture counts as resident when
        // IsTextureComplete accepts it for this context.
        case GL_TEXTURE_RESIDENT:
            return Booleans(IsTextureComplete(ctx, *ctx.boundTextures[index]));
        default: return NO_SUCH_QUERY;
    }
}

// Describes one image of a texture. The caller has already checked the level number, so any
// failure here means an unknown parameter name.
QueryValues LevelValues(const TextureObject& object, const TextureLevel& level, GLenum pname) {
    switch (pname) {
        case GL_TEXTURE_WIDTH: return Integers(level.width);
        case GL_TEXTURE_HEIGHT:
            // For a texture without two dimensions the stored height includes a border on both
            // sides, which is taken off: a stored height of 3 with a border of 1 is reported as 1.
            // A two-dimensional texture reports its stored height, border included.
            return Integers(object.dimensions == 2 ? level.height
                                                   : level.height - 2 * level.border);
        case GL_TEXTURE_COMPONENTS:
            // The sized format is reported once the level has a storage format; until then the
            // answer is the format the program asked for.
            return Integers(level.storageFormat ? level.sizedFormat : level.requestedFormat);
        case GL_TEXTURE_BORDER: return Integers(level.border);
        case GL_TEXTURE_RED_SIZE: return Integers(level.bits.red);
        case GL_TEXTURE_GREEN_SIZE: return Integers(level.bits.green);
        case GL_TEXTURE_BLUE_SIZE: return Integers(level.bits.blue);
        case GL_TEXTURE_ALPHA_SIZE: return Integers(level.bits.alpha);
        case GL_TEXTURE_LUMINANCE_SIZE: return Integers(level.bits.luminance);
        case GL_TEXTURE_INTENSITY_SIZE: return Integers(level.bits.intensity);
        default: return NO_SUCH_QUERY;
    }
}

// Needs its own error handling, since a bad level is GL_INVALID_VALUE while a bad target or
// parameter name is GL_INVALID_ENUM. The target is checked first, then the level, then the name.
template <class Out>
void GetTexLevelParameter(GLenum target, GLint level, GLenum pname, Out* params) {
    GLContext* ctx = ContextOutsidePrimitive();
    if (!ctx) return;
    const TextureObject* object = BoundTextureObject(*ctx, target);
    if (!object) return RecordError(GL_INVALID_ENUM);
    if (level < 0 || level >= MAX_TEXTURE_LEVELS) return RecordError(GL_INVALID_VALUE);
    const QueryValues values = LevelValues(*object, object->levels[level], pname);
    // A count of 0 marks NO_SUCH_QUERY, so nothing is written to the program's memory in that
    // case.
    if (values.count == 0) return RecordError(GL_INVALID_ENUM);
    ConvertQueryValues(values, params);
}

// An evaluator map of either dimension; a curve has one point in v. The points are kept with the v
// index fastest.
struct MapDescription {
    QueryValues order, domain;
    // Borrowed from the map record, not copied. A description is therefore good only while the
    // record keeps its points, which holds for the length of one query.
    const float* points;
    int uOrder, vOrder, components;
};

// A curve becomes a surface with a v order of 1, so GetMap can walk both with the same loops. Its
// order and domain stay at one and two values, as the program expects for a curve.
MapDescription Describe(const Map1Record& map) {
    return {Integers(map.order), Floats(map.u1, map.u2), map.points, map.order, 1, map.components};
}

// A surface answers two orders and four domain bounds, in both cases u before v.
MapDescription Describe(const Map2Record& map) {
    return {Integers(map.uOrder, map.vOrder),
            Floats(map.u1, map.u2, map.v1, map.v2),
            map.points,
            map.uOrder,
            map.vOrder,
            map.components};
}

// Handles the curve and the surface targets together by turning either record into a
// MapDescription first. The program's array must have room for uOrder * vOrder * components values
// when it asks for the coefficients.
template <class Out>
void GetMap(GLenum target, GLenum query, Out* out) {
    GLContext* ctx = ContextOutsidePrimitive();
    if (!ctx) return;
    MapDescription map;
    if (InRange(target, GL_MAP1_COLOR_4, GL_MAP1_VERTEX_4))
        map = Describe(ctx->map1[target - GL_MAP1_COLOR_4]);
    else if (InRange(target, GL_MAP2_COLOR_4, GL_MAP2_VERTEX_4))
        map = Describe(ctx->map2[target - GL_MAP2_COLOR_4]);
    else
        return RecordError(GL_INVALID_ENUM);

    switch (query) {
        case GL_ORDER: return ConvertQueryValues(map.order, out);
        case GL_DOMAIN: return ConvertQueryValues(map.domain, out);
        case GL_COEFF:
            // Row by row, the u index fastest, so that glMap2 takes them back with a u stride of
            // one point and a v stride of one row.
            for (int j = 0; j < map.vOrder; ++j) {
                for (int i = 0; i < map.uOrder; ++i) {
                    // The points are stored with v fastest but handed out with u fastest. For a
                    // map with u order 3, v order 2 and 3 components, the point at i = 2, j = 0 is
                    // read from offset 12 and written at offset 6. With a v order of 1 both
                    // offsets agree, so a curve is copied in order.
                    const float* point = &map.points[(i * map.vOrder + j) * map.components];
                    for (int c = 0; c < map.components; ++c)
                        *out++ = ConvertFloat<Out>(QueryPool::FLOAT, point[c]);
                }
            }
            return;
        default: return RecordError(GL_INVALID_ENUM);
    }
}

// A colour from 0 to 1 spans the whole range of an unsigned type.
template <class Out>
Out MapColor(float color) {
    // GLuint has a conversion of its own; the narrower integers scale in double and add 0.5 to
    // round to nearest. For GLushort, 1 gives 65535 and 0.5 gives 32768. Floats are returned
    // unchanged.
    if constexpr (std::is_same_v<Out, GLuint>)
        return UnitToUnsigned(color);
    else if constexpr (std::is_integral_v<Out>)
        return Out(TruncateToUnsigned(double(color) * std::numeric_limits<Out>::max() + 0.5));
    else
        return color;
}

// Writes as many values as the map has entries, so the program's array must be at least that long.
template <class Out>
void GetPixelMap(GLenum name, Out* out) {
    GLContext* ctx = ContextOutsidePrimitive();
    if (!ctx) return;
    if (!InRange(name, GL_PIXEL_MAP_I_TO_I, GL_PIXEL_MAP_A_TO_A))
        return RecordError(GL_INVALID_ENUM);
    const PixelMap& map = ctx->pixelMaps[name - GL_PIXEL_MAP_I_TO_I];
    // The maps named up to GL_PIXEL_MAP_S_TO_S hold indexes and the later ones hold colours.
    // Entries are read through the matching member: indexes are cast as plain numbers, whereas
    // colours are spread over the range of the output type.
    const bool holdsIndexes = name <= GL_PIXEL_MAP_S_TO_S;
    for (int i = 0; i < map.size; ++i)
        out[i] = holdsIndexes ? Out(map.entries[i].index) : MapColor<Out>(map.entries[i].color);
}

}  // namespace

// AnswerQuery takes the answer function and the arguments to pass on. The type of the output
// pointer selects the conversion, so the variants of a query differ only in their signature.
void APIENTRY glGetClipPlane(GLenum plane, GLdouble* equation) {
    AnswerQuery(equation, ClipPlaneValues, plane);
}

void APIENTRY glGetLightfv(GLenum light, GLenum pname, GLfloat* params) {
    AnswerQuery(params, LightValues, light, pname);
}

void APIENTRY glGetLightiv(GLenum light, GLenum pname, GLint* params) {
    AnswerQuery(params, LightValues, light, pname);
}

void APIENTRY glGetMaterialfv(GLenum face, GLenum pname, GLfloat* params) {
    AnswerQuery(params, MaterialValues, face, pname);
}

void APIENTRY glGetMaterialiv(GLenum face, GLenum pname, GLint* params) {
    AnswerQuery(params, MaterialValues, face, pname);
}

void APIENTRY glGetTexEnvfv(GLenum target, GLenum pname, GLfloat* params) {
    AnswerQuery(params, TexEnvValues, target, pname);
}

void APIENTRY glGetTexEnviv(GLenum target, GLenum pname, GLint* params) {
    AnswerQuery(params, TexEnvValues, target, pname);
}

void APIENTRY glGetTexGendv(GLenum coord, GLenum pname, GLdouble* params) {
    AnswerQuery(params, TexGenValues, coord, pname);
}

void APIENTRY glGetTexGenfv(GLenum coord, GLenum pname, GLfloat* params) {
    AnswerQuery(params, TexGenValues, coord, pname);
}

void APIENTRY glGetTexGeniv(GLenum coord, GLenum pname, GLint* params) {
    AnswerQuery(params, TexGenValues, coord, pname);
}

void APIENTRY glGetTexParameterfv(GLenum target, GLenum pname, GLfloat* params) {
    AnswerQuery(params, TexParameterValues, target, pname);
}

void APIENTRY glGetTexParameteriv(GLenum target, GLenum pname, GLint* params) {
    AnswerQuery(params, TexParameterValues, target, pname);
}

// Does not go through AnswerQuery, because the level number brings an error code of its own.
void APIENTRY glGetTexLevelParameterfv(GLenum target, GLint level, GLenum pname, GLfloat* params) {
    GetTexLevelParameter(target, level, pname, params);
}

void APIENTRY glGetTexLevelParameteriv(GLenum target, GLint level, GLenum pname, GLint* params) {
    GetTexLevelParameter(target, level, pname, params);
}

// The element type of the pointer selects the template instance, and with it the conversion of
// each coefficient.
void APIENTRY glGetMapdv(GLenum target, GLenum query, GLdouble* v) { GetMap(target, query, v); }
void APIENTRY glGetMapfv(GLenum target, GLenum query, GLfloat* v) { GetMap(target, query, v); }
void APIENTRY glGetMapiv(GLenum target, GLenum query, GLint* v) { GetMap(target, query, v); }

void APIENTRY glGetPixelMapfv(GLenum map, GLfloat* values) { GetPixelMap(map, values); }
void APIENTRY glGetPixelMapuiv(GLenum map, GLuint* values) { GetPixelMap(map, values); }
void APIENTRY glGetPixelMapusv(GLenum map, GLushort* values) { GetPixelMap(map, values); }

}  // namespace kestrel
