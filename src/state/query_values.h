// The answer to a query, in the form that it is kept in, and its conversion to the caller's type.
#pragma once

#include <type_traits>

#include "core/protocol.h"
#include "state/colors.h"

namespace kestrel {

// What the values are, which decides how they become integers.
enum class QueryPool {
    INTEGER,
    FLOAT,
    BOOLEAN,
    NORMALIZED,  // -1 to 1 stands for the whole range of the integers
};

struct QueryValues {
    static constexpr int CAPACITY = 16;

    QueryPool pool;
    int count;  // 0 when there is no such query
    union {
        GLint integers[CAPACITY];  // booleans too
        float floats[CAPACITY];
    };
};

inline constexpr QueryValues NO_SUCH_QUERY = {};

template <class... Values>
QueryValues Integers(Values... values) {
    return {.pool = QueryPool::INTEGER, .count = sizeof...(values), .integers = {GLint(values)...}};
}

template <class... Values>
QueryValues Booleans(Values... values) {
    return {.pool = QueryPool::BOOLEAN, .count = sizeof...(values), .integers = {bool(values)...}};
}

template <QueryPool Pool = QueryPool::FLOAT, class... Values>
QueryValues Floats(Values... values) {
    return {.pool = Pool, .count = sizeof...(values), .floats = {float(values)...}};
}

template <class... Values>
QueryValues Normalized(Values... values) {
    return Floats<QueryPool::NORMALIZED>(values...);
}

inline QueryValues Vector(const Vec4& v) { return Floats(v.x, v.y, v.z, v.w); }
inline QueryValues UnitColor(const Color& c) { return Normalized(c.r, c.g, c.b, c.a); }

// `Out` is GLboolean, GLint, GLfloat or GLdouble. Other float state becomes the nearest integer,
// halves away from zero: a float and one half are exact in a double, whatever the magnitude that
// can still round, so the sum truncates to the right integer.
template <class Out>
Out ConvertFloat(QueryPool pool, float value) {
    if constexpr (std::is_same_v<Out, GLboolean>) {
        return value != 0;
    } else if constexpr (std::is_same_v<Out, GLint>) {
        return pool == QueryPool::NORMALIZED ? UnitToInt(value) : RoundHalfAway(value);
    } else {
        return value;
    }
}

template <class Out>
void ConvertQueryValues(const QueryValues& values, Out* out) {
    const bool integral = values.pool == QueryPool::INTEGER || values.pool == QueryPool::BOOLEAN;
    for (int i = 0; i < values.count; ++i) {
        if (!integral)
            out[i] = ConvertFloat<Out>(values.pool, values.floats[i]);
        else if constexpr (std::is_same_v<Out, GLboolean>)
            out[i] = values.integers[i] != 0;
        else
            out[i] = Out(values.integers[i]);
    }
}

// The whole of a query whose only error is GL_INVALID_ENUM.
template <class Out, class... Selectors>
void AnswerQuery(Out* out, QueryValues (*lookUp)(GLContext&, Selectors...),
                 Selectors... selectors) {
    GLContext* ctx = ContextOutsidePrimitive();
    if (!ctx) return;
    const QueryValues values = lookUp(*ctx, selectors...);
    if (values.count == 0) return RecordError(GL_INVALID_ENUM);
    ConvertQueryValues(values, out);
}

}  // namespace kestrel
