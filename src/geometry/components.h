// How the components that an application gives, in any GL type, become floats.
#pragma once

#include <GL/gl.h>

#include <array>
#include <bit>
#include <cstdint>
#include <cstring>
#include <limits>
#include <type_traits>
#include <utility>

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

// A colour or normal component: integers span 0 to 1, or -1 to 1 when signed. Rounded to a float
// where computed, so that the x87 gives every road the same value.
template <class T>
constexpr float NormalizedComponent(T c) {
    if constexpr (std::is_floating_point_v<T>) {
        return float(c);
    } else if constexpr (std::is_same_v<T, GLint>) {
        return RoundToFloat(SignedToUnit(c));
    } else if constexpr (std::is_signed_v<T>) {
        return RoundToFloat((2 * float(c) + 1) /
                            std::numeric_limits<std::make_unsigned_t<T>>::max());
    } else if constexpr (std::is_same_v<T, GLubyte>) {
        return UBYTE_COMPONENTS[c];
    } else if constexpr (std::is_same_v<T, GLushort>) {
        return RoundToFloat(c * (1.0f / std::numeric_limits<GLushort>::max()));
    } else {
        return RoundToFloat(UnsignedToUnit(c));
    }
}

// The application's floats are moved as bits, never through the x87: loading a signalling NaN or a
// denormal raises an exception there, and the per-vertex commands run on the caller's masks.
[[gnu::always_inline]] inline void StoreFloatBits(float& to, uint32_t bits) {
    asm("" : "+r"(bits));  // else the compiler may still move the value as a float
    std::memcpy(&to, &bits, sizeof bits);
}

template <class T>
[[gnu::always_inline]] inline void CopyComponent(T& to, const T& from) {
    if constexpr (std::is_same_v<T, float>)
        StoreFloatBits(to, std::bit_cast<uint32_t>(from));
    else
        to = from;
}

// A record of floats, such as a current attribute, the same way, word by word.
template <class Record>
[[gnu::always_inline]] inline void CopyFloatBits(Record& to, const Record& from) {
    static_assert(std::is_trivially_copyable_v<Record> && sizeof(Record) % sizeof(float) == 0);
    [&]<size_t... I>(std::index_sequence<I...>) {
        float* words = reinterpret_cast<float*>(&to);
        const float* given = reinterpret_cast<const float*>(&from);
        (CopyComponent(words[I], given[I]), ...);
    }
    (std::make_index_sequence<sizeof(Record) / sizeof(float)>());
}

// A position or texture coordinates; what is not given is that of (0, 0, 0, 1).
template <class Result, int Size, class T>
constexpr Result ReadCoordinates(const T* v) {
    return {float(v[0]), Size > 1 ? float(v[1]) : 0.0f, Size > 2 ? float(v[2]) : 0.0f,
            Size > 3 ? float(v[3]) : 1.0f};
}

// A component not given is a constant, which no word can make raise or round.
template <int I, int Size>
[[gnu::always_inline]] inline void StoreCoordinate(float* to, const float* v) {
    if constexpr (I < Size)
        StoreFloatBits(to[I], std::bit_cast<uint32_t>(v[I]));
    else
        to[I] = I == 3 ? 1.0f : 0.0f;
}

// The same into their place, floats as bits.
template <int Size, class Result, class T>
[[gnu::always_inline]] inline void StoreCoordinates(Result& to, const T* v) {
    if constexpr (std::is_same_v<T, float>) {
        static_assert(sizeof(Result) == 4 * sizeof(float));
        float* components = reinterpret_cast<float*>(&to);
        [&]<int... I>(std::integer_sequence<int, I...>) {
            (StoreCoordinate<I, Size>(components, v), ...);
        }
        (std::make_integer_sequence<int, 4>());
    } else {
        to = ReadCoordinates<Result, Size>(v);
    }
}

template <int Size, class T>
constexpr Color ReadColor(const T* v) {
    return {NormalizedComponent(v[0]), NormalizedComponent(v[1]), NormalizedComponent(v[2]),
            Size > 3 ? NormalizedComponent(v[3]) : 1.0f};
}

// A normal byte or short as the vertex routines fetch it from an array, so that it is the same
// whichever road it came by.
template <class T>
inline float NormalComponent(T c) {
    if constexpr (std::is_same_v<T, GLbyte>)
        return RoundToFloat(float(2 * c + 1) * BYTE_COMPONENT_SCALE);
    if constexpr (std::is_same_v<T, GLshort>)
        return RoundToFloat(float(2 * c + 1) * SHORT_COMPONENT_SCALE);
    return NormalizedComponent(c);
}

template <class T>
Vec3 ReadNormal(const T* v) {
    return {NormalComponent(v[0]), NormalComponent(v[1]), NormalComponent(v[2])};
}

// The same into its place, floats as bits.
template <class T>
[[gnu::always_inline]] inline void StoreNormal(Vec3& to, const T* v) {
    if constexpr (std::is_same_v<T, float>) {
        CopyComponent(to.x, v[0]);
        CopyComponent(to.y, v[1]);
        CopyComponent(to.z, v[2]);
    } else {
        to = ReadNormal(v);
    }
}

}  // namespace kestrel

// Define the scalar and the vector form of a command, both as a call of the handler with an array.
#define KESTREL_VECTOR_FORM(Name, T, ...) \
    void APIENTRY gl##Name##v(const T* v) { __VA_ARGS__(v); }
#define KESTREL_SCALAR_FORM_1(Name, T, ...) \
    void APIENTRY gl##Name(T x) { __VA_ARGS__(&x); }
#define KESTREL_SCALAR_FORM_2(Name, T, ...) \
    void APIENTRY gl##Name(T x, T y) {      \
        T v[2];                             \
        kestrel::CopyComponent(v[0], x);    \
        kestrel::CopyComponent(v[1], y);    \
        __VA_ARGS__(v);                     \
    }
#define KESTREL_SCALAR_FORM_3(Name, T, ...) \
    void APIENTRY gl##Name(T x, T y, T z) { \
        T v[3];                             \
        kestrel::CopyComponent(v[0], x);    \
        kestrel::CopyComponent(v[1], y);    \
        kestrel::CopyComponent(v[2], z);    \
        __VA_ARGS__(v);                     \
    }
#define KESTREL_SCALAR_FORM_4(Name, T, ...)      \
    void APIENTRY gl##Name(T x, T y, T z, T w) { \
        T v[4];                                  \
        kestrel::CopyComponent(v[0], x);         \
        kestrel::CopyComponent(v[1], y);         \
        kestrel::CopyComponent(v[2], z);         \
        kestrel::CopyComponent(v[3], w);         \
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
