// The start of the loop in a routine that reads vertex arrays: each attribute is converted from its
// array, or copied from the current value, into the record. No byte outside an element is read.
#include <cstring>
#include <limits>

#include "geometry/components.h"
#include "vertexgen/generator.h"

namespace kestrel::x86 {
namespace {

// The array element being fetched.
constexpr Register cursor = eax;

struct ComponentType {
    int bytes;
    float scale;   // what takes a colour or normal component, as loaded, to its value
    bool clamped;  // a colour may lie outside 0 to 1
};

constexpr float BYTE_SCALE = BYTE_COMPONENT_SCALE;
constexpr float SHORT_SCALE = SHORT_COMPONENT_SCALE;

constexpr ComponentType Describe(GLenum type) {
    switch (type) {
        case GL_BYTE: return {1, BYTE_SCALE, true};
        case GL_UNSIGNED_BYTE: return {1, BYTE_SCALE, false};
        case GL_SHORT: return {2, SHORT_SCALE, true};
        case GL_UNSIGNED_SHORT: return {2, SHORT_SCALE, false};
        case GL_INT: return {4, 1, true};  // converted by compiled code
        case GL_UNSIGNED_INT: return {4, 1, false};
        case GL_DOUBLE: return {8, 1, true};
        default: return {4, 1, true};
    }
}

Memory Component(const ClientArray& array, int i) {
    return At(cursor, i * Describe(array.type).bytes);
}

// Pushes the integer in ebx on the x87 stack.
void EmitLoadInteger(Generator& a, Memory temporary) {
    a.mov(temporary, ebx);
    a.fild(temporary);
}

// Pushes a coordinate on the x87 stack.
void EmitLoadScalar(Generator& a, GLenum type, Memory source, Memory temporary) {
    switch (type) {
        case GL_SHORT:
            a.movsxWord(ebx, source);
            EmitLoadInteger(a, temporary);
            break;
        case GL_INT: a.fild(source); break;
        case GL_FLOAT: a.fld(source); break;
        case GL_DOUBLE: a.fldQword(source); break;
    }
}

// Pushes a colour or normal component on the x87 stack, unscaled: 2c + 1 for a signed integer c.
void EmitFetchColorComponent(Generator& a, GLenum type, Memory source) {
    const Memory temporary = At(a.scratch.vector);
    switch (type) {
        case GL_BYTE:
        case GL_SHORT:
            type == GL_BYTE ? a.movsxByte(ebx, source) : a.movsxWord(ebx, source);
            a.add(ebx, ebx);
            a.inc(ebx);
            EmitLoadInteger(a, temporary);
            break;
        case GL_UNSIGNED_BYTE:
        case GL_UNSIGNED_SHORT:
            type == GL_UNSIGNED_BYTE ? a.movzxByte(ebx, source) : a.movzxWord(ebx, source);
            EmitLoadInteger(a, temporary);
            break;
        default: EmitLoadScalar(a, type, source, temporary);
    }
}

// Takes a short or signed byte colour component on the x87 stack to 0 to 1 (or -1 to 1) as the
// colour commands do, so that it goes into the colour scale from the same float by every road.
// Other types convert in one step.
bool EmitNormalizeColorComponent(Generator& a, GLenum type) {
    switch (type) {
        case GL_BYTE: a.fdiv(a.Constant(std::numeric_limits<GLubyte>::max())); return true;
        case GL_SHORT: a.fdiv(a.Constant(std::numeric_limits<GLushort>::max())); return true;
        case GL_UNSIGNED_SHORT: a.fmul(a.Constant(SHORT_COMPONENT_SCALE)); return true;
        default: return false;
    }
}

// Int components need more bits than the routine's precision holds: compiled code converts them,
// in integers, as the commands do.
template <class T, int Count>
void KESTREL_FASTCALL ConvertComponents(const void* element, float* to) {
    T values[Count];
    std::memcpy(values, element, sizeof values);  // any stride is allowed
    for (int i = 0; i < Count; ++i)
        StoreFloatBits(to[i], std::bit_cast<uint32_t>(NormalizedComponent(values[i])));
}

using ConvertProc = void(KESTREL_FASTCALL*)(const void*, float*);
constexpr ConvertProc CONVERT_INT[] = {ConvertComponents<GLint, 3>, ConvertComponents<GLint, 4>};
constexpr ConvertProc CONVERT_UNSIGNED_INT[] = {ConvertComponents<GLuint, 3>,
                                                ConvertComponents<GLuint, 4>};

// Leaves the components of the element at `cursor` in `to`, as 0 to 1 (or -1 to 1).
void EmitConvertIntegers(Generator& a, Memory to, GLenum type, int count) {
    constexpr Register SAVED[] = {cursor, ecx, edx};
    const ConvertProc& procedure = (type == GL_INT ? CONVERT_INT : CONVERT_UNSIGNED_INT)[count - 3];
    for (Register saved : SAVED) a.push(saved);
    a.lea(edx, to);
    a.mov(ecx, cursor);
    EmitAlignedCall(a, At(&procedure), sizeof SAVED);
    for (int i = std::size(SAVED); i--;) a.pop(SAVED[i]);
}

// Colour or normal components, with 1.0 becoming `unit`.
void EmitFetchScaled(Generator& a, Memory to, const ClientArray& array, int count, float unit) {
    if (array.type == GL_INT || array.type == GL_UNSIGNED_INT) {
        EmitConvertIntegers(a, to, array.type, count);
        for (int i = 0; i < count && unit != 1; ++i) {
            a.fld(to[i]);
            a.fmul(a.Constant(unit));
            a.fstp(to[i]);
        }
        return;
    }
    const float factor = RoundToFloat(Describe(array.type).scale * unit);
    for (int i = 0; i < count; ++i) {
        EmitFetchColorComponent(a, array.type, Component(array, i));
        if (unit == COLOR_SCALE && EmitNormalizeColorComponent(a, array.type)) {
            // Through memory, as a float: an affine routine runs at the driver's precision.
            a.fstp(to[i]);
            a.fld(to[i]);
            a.fmul(a.Constant(COLOR_SCALE));
        } else {
            a.fmul(a.Constant(factor));
        }
        a.fstp(to[i]);
    }
}

// Those that a position or texture coordinate lacks are (0, 0, 0, 1)'s.
void EmitDefaultComponents(Generator& a, Memory to, int given) {
    for (int i = given; i <= W; ++i) a.mov(to[i], i == W ? FLOAT_ONE : 0);
}

void EmitFetchVector(Generator& a, Memory to, const ClientArray& array) {
    if (array.type == GL_FLOAT) {
        a.CopyWords(to, At(cursor), array.size);
    } else {
        for (int i = 0; i < array.size; ++i) {
            EmitLoadScalar(a, array.type, Component(array, i), to[i]);
            a.fstp(to[i]);
        }
    }
    EmitDefaultComponents(a, to, array.size);
}

// The bytes R, G, B, A of the element become the word A << 24 | R << 16 | G << 8 | B.
void EmitPackBytes(Generator& a, int size) {
    if (size == 4) {
        a.mov(ebx, At(cursor));
        a.bswap(ebx);
    } else {
        a.movzxWord(ebx, At(cursor));
        a.bswap(ebx);
        a.mov(bh, At(cursor, B));
        if (a.plan.alpha) a.mov(bl, UINT8_MAX);
    }
    a.ror(ebx, 8);
    a.mov(field::packedColor, ebx);
}

void EmitFetchColor(Generator& a, const ClientArray& array) {
    const int channels = a.plan.alpha ? array.size : 3;
    if (Describe(array.type).clamped) {
        EmitFetchScaled(a, At(&a.scratch.color), array, channels, COLOR_SCALE);
        for (Register saved : {cursor, ecx, position}) a.push(saved);
        EmitClampColor(a, channels);
        for (Register saved : {position, ecx, cursor}) a.pop(saved);
    } else {
        EmitFetchScaled(a, field::frontColor, array, channels, COLOR_SCALE);
    }
    if (a.plan.alpha && array.size == 3) a.mov(field::frontColor[A], FloatBits(COLOR_SCALE));

    if (array.type == GL_UNSIGNED_BYTE)
        EmitPackBytes(a, array.size);
    else
        EmitPackColor(a);
}

void EmitCopyCurrentColor(Generator& a) {
    const CurrentAttribs& current = a.ctx.state.current;
    if (!a.ctx.visual.rgba) return a.CopyWords(field::frontColor, At(&current.index), 1);
    a.CopyWords(field::frontColor, At(&current.scaledColor), a.plan.alpha ? 4 : 3);
    a.CopyWords(field::packedColor, At(&current.packedColor), 1);
}

// Runs `fetch` with `cursor` at the array's next element.
template <class Fetch>
void WithNextElement(Generator& a, const ClientArray& array, const void* const& saved,
                     Fetch fetch) {
    a.mov(cursor, At(&saved));
    fetch(array);
    a.add(cursor, array.stride);
    a.mov(At(&saved), cursor);
}

}  // namespace

void EmitArrayCursors(Generator& a, Memory firstElement) {
    const RoutinePlan& plan = a.plan;
    const VertexArrayState& arrays = a.ctx.arrays;
    const auto start = [&](Register to, const ClientArray& array, const void* const& saved) {
        a.mov(to, firstElement);
        a.imul(to, array.stride);
        a.add(to, At(&array.pointer));
        a.mov(At(&saved), to);
    };
    start(cursor, arrays.vertex, a.scratch.vertexCursor);
    a.mov(position, cursor);
    if (plan.color == AttributeSource::Array) start(cursor, arrays.color, a.scratch.colorCursor);
    if (plan.texCoord == AttributeSource::Array)
        start(cursor, arrays.texCoord, a.scratch.texCoordCursor);
    if (plan.normal == AttributeSource::Array) start(normal, arrays.normal, a.scratch.normalCursor);
}

void EmitFetchAttributes(Generator& a) {
    const RoutinePlan& plan = a.plan;
    const VertexArrayState& arrays = a.ctx.arrays;
    const CurrentAttribs& current = a.ctx.state.current;

    if (!plan.positionInPlace) {
        WithNextElement(a, arrays.vertex, a.scratch.vertexCursor,
                        [&](auto& array) { EmitFetchVector(a, field::object, array); });
        a.mov(position, record);
    }

    if (plan.color == AttributeSource::Current) EmitCopyCurrentColor(a);
    if (plan.color == AttributeSource::Array)
        WithNextElement(a, arrays.color, a.scratch.colorCursor,
                        [&](auto& array) { EmitFetchColor(a, array); });

    if (plan.texCoord == AttributeSource::Current)
        a.CopyWords(field::texCoord, At(&current.texCoord), 4);
    if (plan.texCoord == AttributeSource::Array)
        WithNextElement(a, arrays.texCoord, a.scratch.texCoordCursor,
                        [&](auto& array) { EmitFetchVector(a, field::texCoord, array); });

    if (plan.normal == AttributeSource::Current) a.CopyWords(field::normal, At(&current.normal), 3);
    if (plan.normal == AttributeSource::Array && !plan.normalInPlace)
        WithNextElement(a, arrays.normal, a.scratch.normalCursor,
                        [&](auto& array) { EmitFetchScaled(a, field::normal, array, 3, 1); });
    if (plan.normal != AttributeSource::None && !plan.normalInPlace) a.lea(normal, field::normal);
}

void EmitKeepAttributes(Generator& a) {
    if (a.plan.keepsNormal) a.CopyWords(field::normal, At(normal), 3);
    if (a.plan.keepsPosition) {
        a.CopyWords(field::object, At(position), a.plan.vertexSize);
        EmitDefaultComponents(a, field::object, a.plan.vertexSize);
    }
}

}  // namespace kestrel::x86
