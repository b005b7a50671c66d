// The recorded commands that take a parameter name, which says how many values follow.
#include "dlist/list_compile.h"
#include "dlist/list_op.h"
#include "pixel/texture.h"
#include "state/commands.h"

namespace kestrel {
namespace {

using ValueCountProc = int (*)(GLenum pname);

// `Target` is the light, face, target or coordinate before the name, or nothing. The scalar form is
// recorded as the vector form.
template <ValueCountProc ValueCount, class... Target>
struct ParameterFamily {
    using Layout = OpLayout<Target..., GLenum>;

    // False when no operation of the command was recorded.
    template <class T>
    static bool Record(ListOpcode opcode, bool scalar, const T* values, Target... target,
                       GLenum pname) {
        GLContext& ctx = *CurrentContext();
        // The name alone fixes how many values are read. A scalar call holds just one, so it
        // passes only when the count is 1: glFogf with GL_FOG_COLOR, which takes four, goes to the
        // error below instead of reading past its argument.
        const int count = ValueCount(pname);
        if (count == 1 || (count > 1 && !scalar))
            return Layout::RecordValues(ctx, opcode, values, count, target..., pname);
        // False tells the caller that the command itself left nothing in the list; MaterialFamily
        // relies on this before it sets its flags.
        RecordInvalidEnumOp(ctx);
        return false;
    }

    template <class T>
    static const uint8_t* Execute(const uint8_t* data,
                                  void(APIENTRY* command)(std::type_identity_t<Target>..., GLenum,
                                                          const T*)) {
        // The callback gives back the size of the values in bytes, worked out again from the
        // recorded name. ValueCount must therefore agree with what Record stored: four GLfloat
        // values make 16 bytes, four GLdouble values 32.
        return Layout::ExecuteWithPayload(
            data, [command](Target... target, GLenum pname, const uint8_t* values) {
                command(target..., pname, DataAs<T>(values));
                return ValueCount(pname) * sizeof(T);
            });
    }
};

using FogFamily = ParameterFamily<FogfvValueCount>;
using LightModelFamily = ParameterFamily<LightModelfvValueCount>;
using LightFamily = ParameterFamily<LightfvValueCount, GLenum>;
using TexParameterFamily = ParameterFamily<TexParameterfValueCount, GLenum>;
using TexEnvFamily = ParameterFamily<TexEnvfValueCount, GLenum>;
using TexGenFamily = ParameterFamily<TexGenfValueCount, GLenum>;

// Material operations are merged without a second look, so they are checked in full here.
struct MaterialFamily : ParameterFamily<MaterialfvValueCount, GLenum> {
    // Hides the Record of the base but takes its arguments in the same order, so the macros below
    // can name either family.
    template <class T>
    static void Record(ListOpcode opcode, bool scalar, const T* values, GLenum face, GLenum pname) {
        GLContext& ctx = *CurrentContext();
        // Only shininess has its value checked, so the values are read here under that name alone;
        // other names pass 0.
        const float shininess = pname == GL_SHININESS ? float(*values) : 0;
        if (const GLenum error = CheckMaterialArgs(face, pname, shininess))
            return RecordErrorOp(ctx, error);
        // The check above is not told whether the call is scalar, so a scalar call under a name of
        // several values can still be refused here. It must then leave the flags of the list as
        // they were.
        if (!ParameterFamily::Record(opcode, scalar, values, face, pname)) return;
        ctx.listCompile.flags |= LIST_MATERIALS;
        if (OpenBlock(ctx.listCompile)) ctx.listCompile.flags |= LIST_MATERIAL_IN_PRIMITIVE;
    }
};

}  // namespace

// One executor serves both forms, since Record is given the vector opcode for each. The live table
// is read when the operation runs, not when it is recorded.
#define PARAMETER_EXECUTORS(Name, Family, T)                  \
    const uint8_t* Execute##Name##v(const uint8_t* data) {    \
        return Family::Execute<T>(data, LiveTable().Name##v); \
    }                                                         \
    const uint8_t* Execute##Name(const uint8_t* data) { return Execute##Name##v(data); }

// The scalar form passes the address of its own parameter, which is gone once the call returns, so
// Record has to be done with it by then. The `true` keeps it from being read as more than one
// value.
#define PARAMETER_OPS(Name, Family, T)                              \
    void APIENTRY Compile##Name(GLenum pname, T value) {            \
        Family::Record(ListOpcode::Name##v, true, &value, pname);   \
    }                                                               \
    void APIENTRY Compile##Name##v(GLenum pname, const T* values) { \
        Family::Record(ListOpcode::Name##v, false, values, pname);  \
    }                                                               \
    PARAMETER_EXECUTORS(Name, Family, T)

#define TARGET_PARAMETER_OPS(Name, Family, T)                                      \
    void APIENTRY Compile##Name(GLenum target, GLenum pname, T value) {            \
        Family::Record(ListOpcode::Name##v, true, &value, target, pname);          \
    }                                                                              \
    void APIENTRY Compile##Name##v(GLenum target, GLenum pname, const T* values) { \
        Family::Record(ListOpcode::Name##v, false, values, target, pname);         \
    }                                                                              \
    PARAMETER_EXECUTORS(Name, Family, T)

PARAMETER_OPS(Fogf, FogFamily, GLfloat)
PARAMETER_OPS(Fogi, FogFamily, GLint)
PARAMETER_OPS(LightModelf, LightModelFamily, GLfloat)
PARAMETER_OPS(LightModeli, LightModelFamily, GLint)
TARGET_PARAMETER_OPS(Lightf, LightFamily, GLfloat)
TARGET_PARAMETER_OPS(Lighti, LightFamily, GLint)
TARGET_PARAMETER_OPS(Materialf, MaterialFamily, GLfloat)
TARGET_PARAMETER_OPS(Materiali, MaterialFamily, GLint)
TARGET_PARAMETER_OPS(TexParameterf, TexParameterFamily, GLfloat)
TARGET_PARAMETER_OPS(TexParameteri, TexParameterFamily, GLint)
TARGET_PARAMETER_OPS(TexEnvf, TexEnvFamily, GLfloat)
TARGET_PARAMETER_OPS(TexEnvi, TexEnvFamily, GLint)
TARGET_PARAMETER_OPS(TexGend, TexGenFamily, GLdouble)
TARGET_PARAMETER_OPS(TexGenf, TexGenFamily, GLfloat)
TARGET_PARAMETER_OPS(TexGeni, TexGenFamily, GLint)

}  // namespace kestrel
