// The x87 control word that the driver computes under. The application calls with a word of its
// own (any precision, rounding mode and exception masks); every door into the driver keeps it,
// computes under the driver's word, and hands it back with no exception pending.
#pragma once

#include <cstdint>
#include <type_traits>

#include "core/api.h"

namespace kestrel {

// Both are read from memory, by fldcw. Every exception masked, 64-bit precision, round to nearest.
inline constexpr uint16_t DRIVER_CONTROL_WORD = 0x037F;
// The vertex routines': the same at 24-bit precision, for a quicker division.
inline constexpr uint16_t ROUTINE_CONTROL_WORD = 0x007F;

// Computes under the driver's word until the end of the scope. Nested scopes are harmless. The
// flags are cleared on the way out, so that whatever the driver's masked arithmetic raised cannot
// trap at the caller's next floating-point instruction under the caller's masks.
class FloatModeScope {
public:
    FloatModeScope() {
        asm volatile("fnstcw %0\n\tfldcw %1"
                     : "=m"(callerWord)
                     : "m"(DRIVER_CONTROL_WORD)
                     : "memory");
    }
    ~FloatModeScope() { asm volatile("fnclex\n\tfldcw %0" : : "m"(callerWord) : "memory"); }
    FloatModeScope(const FloatModeScope&) = delete;
    FloatModeScope& operator=(const FloatModeScope&) = delete;

private:
    uint16_t callerWord;
};

// Keeps a real argument where the caller put it until the driver's word is in place: else the
// compiler may load it onto the x87 first, and loading a signalling NaN raises under the caller's
// masks.
template <class T>
[[gnu::always_inline]] inline void AfterTheScope(T& argument) {
    if constexpr (std::is_floating_point_v<T>) asm volatile("" : "+m"(argument));
}

// An entry point as the procedure tables hold it: under the driver's word.
template <auto Entry>
struct Guarded;

template <class Result, class... Args, Result(APIENTRY* Entry)(Args...)>
struct Guarded<Entry> {
    static Result APIENTRY Call(Args... args) {
        const FloatModeScope scope;
        (AfterTheScope(args), ...);
        return Entry(args...);
    }
};

// The per-vertex commands that run on the caller's word. They copy the application's floats as
// bits and compute nothing that can raise or round; what they do beyond that (a full batch, a
// colour that feeds a material) takes a FloatModeScope of its own.
template <auto Entry>
inline constexpr bool RUNS_ON_CALLER_WORD = false;

#define KESTREL_ON_CALLER_WORD(Name) \
    template <>                      \
    inline constexpr bool RUNS_ON_CALLER_WORD<gl##Name> = true;
KESTREL_ON_CALLER_WORD(Vertex2f)
KESTREL_ON_CALLER_WORD(Vertex2fv)
KESTREL_ON_CALLER_WORD(Vertex3f)
KESTREL_ON_CALLER_WORD(Vertex3fv)
KESTREL_ON_CALLER_WORD(Vertex4f)
KESTREL_ON_CALLER_WORD(Vertex4fv)
KESTREL_ON_CALLER_WORD(Normal3f)
KESTREL_ON_CALLER_WORD(Normal3fv)
KESTREL_ON_CALLER_WORD(TexCoord1f)
KESTREL_ON_CALLER_WORD(TexCoord1fv)
KESTREL_ON_CALLER_WORD(TexCoord2f)
KESTREL_ON_CALLER_WORD(TexCoord2fv)
KESTREL_ON_CALLER_WORD(TexCoord3f)
KESTREL_ON_CALLER_WORD(TexCoord3fv)
KESTREL_ON_CALLER_WORD(TexCoord4f)
KESTREL_ON_CALLER_WORD(TexCoord4fv)
KESTREL_ON_CALLER_WORD(Color3ub)
KESTREL_ON_CALLER_WORD(Color3ubv)
KESTREL_ON_CALLER_WORD(Color4ub)
KESTREL_ON_CALLER_WORD(Color4ubv)
KESTREL_ON_CALLER_WORD(EdgeFlag)
KESTREL_ON_CALLER_WORD(EdgeFlagv)
#undef KESTREL_ON_CALLER_WORD

// The form of an entry point for the immediate table.
template <auto Entry>
constexpr auto TableForm() {
    if constexpr (RUNS_ON_CALLER_WORD<Entry>)
        return Entry;
    else
        return Guarded<Entry>::Call;
}

}  // namespace kestrel
