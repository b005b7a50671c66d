// How the components that an application gives, in any GL type, become floats.
#pragma once

#include <GL/gl.h>

#include <array>
#include <limits>
#include <type_traits>

#include "core/vectors.h"

namespace kestrel {

inline constexpr auto UBYTE_COMPONENTS = [] {
    std::array<float, 256> table{};
    for (size_t k = 0; k < table.size(); k++) table[k] = float(k) / 255.0f;
    return table;
}();

// A colour byte in the colour scale: the byte itself.
static_assert(COLOR_SCALE == 255.0f);
inline constexpr auto UBYTE_SCALED = [] {
    std::array<float, 256> table{};
    for (size_t k = 0; k < table.size(); k++) table[k] = float(k);
    return table;
}();

// A colour or normal component: integers span 0 to 1, or -1 to 1 when signed.
template <class T>
constexpr float NormalizedComponent(T c) {
    if constexpr (std::is_floating_point_v<T>) {
        return float(c);
    } else if constexpr (std::is_same_v<T, GLint>) {
        return SignedToUnit(c);
    } else if constexpr (std::is_signed_v<T>) {
        return (2 * float(c) + 1) / std::numeric_limits<std::make_unsigned_t<T>>::max();
    } else if constexpr (std::is_same_v<T, GLubyte>) {
        return UBYTE_COMPONENTS[c];
    } else if constexpr (std::is_same_v<T, GLushort>) {
        return c * (1.0f / std::numeric_limits<GLushort>::max());
    } else {
        return UnsignedToUnit(c);
    }
}

// A position or texture coordinates; what is not given is that of (0, 0, 0, 1).
template <class Result, int Size, class T>
constexpr Result ReadCoordinates(const T* v) {
    return {float(v[0]), Size > 1 ? float(v[1]) : 0.0f, Size > 2 ? float(v[2]) : 0.0f,
            Size > 3 ? float(v[3]) : 1.0f};
}

template <int Size, class T>
constexpr Color ReadColor(const T* v) {
    return {NormalizedComponent(v[0]), NormalizedComponent(v[1]), NormalizedComponent(v[2]),
            Size > 3 ? NormalizedComponent(v[3]) : 1.0f};
}

template <class T>
constexpr Vec3 ReadNormal(const T* v) {
    return {NormalizedComponent(v[0]), NormalizedComponent(v[1]), NormalizedComponent(v[2])};
}

}  // namespace kestrel

// Define the scalar and the vector form of a command, both as a call of the handler with an array.
#define KESTREL_VECTOR_FORM(Name, T, ...) \
    void APIENTRY gl##Name##v(const T* v) { __VA_ARGS__(v); }
#define KESTREL_SCALAR_FORM_1(Name, T, ...) \
    void APIENTRY gl##Name(T x) { __VA_ARGS__(&x); }
#define KESTREL_SCALAR_FORM_2(Name, T, ...) \
    void APIENTRY gl##Name(T x, T y) {      \
        const T v[] = {x, y};               \
        __VA_ARGS__(v);                     \
    }
#define KESTREL_SCALAR_FORM_3(Name, T, ...) \
    void APIENTRY gl##Name(T x, T y, T z) { \
        const T v[] = {x, y, z};            \
        __VA_ARGS__(v);                     \
    }
#define KESTREL_SCALAR_FORM_4(Name, T, ...)      \
    void APIENTRY gl##Name(T x, T y, T z, T w) { \
        const T v[] = {x, y, z, w};              \
        __VA_ARGS__(v);                          \
    }
#define KESTREL_FORMS(Size, Name, T, ...) \
    KESTREL_SCALAR_FORM_##Size(Name, T, __VA_ARGS__) KESTREL_VECTOR_FORM(Name, T, __VA_ARGS__)

// The forms s, i, f and d of a command with `Size` coordinates.
#define KESTREL_COORDINATE_FORMS(Size, Name, ...)      \
    KESTREL_FORMS(Size, Name##s, GLshort, __VA_ARGS__) \
    KESTREL_FORMS(Size, Name##i, GLint, __VA_ARGS__)   \
    KESTREL_FORMS(Size, Name##f, GLfloat, __VA_ARGS__) \
    KESTREL_FORMS(Size, Name##d, GLdouble, __VA_ARGS__)
