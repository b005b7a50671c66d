// The x87 control word that the driver computes under. The application calls with a word of its
// own (any precision, rounding mode and exception masks); every door into the driver keeps it,
// computes under the driver's word, and hands it back with no exception pending.
#pragma once

#include <cstdint>
#include <type_traits>

#include "core/api.h"

namespace kestrel {

// Every exception masked, 64-bit precision, round to nearest.
inline constexpr uint16_t DRIVER_CONTROL_WORD = 0x037F;
// The vertex routines': the same at 24-bit precision, for a quicker division.
inline constexpr uint16_t ROUTINE_CONTROL_WORD = 0x007F;

// Where fldcw finds the words: it takes its operand from memory.
inline constexpr uint16_t DRIVER_CONTROL_WORD_IN_MEMORY = DRIVER_CONTROL_WORD;
inline constexpr uint16_t ROUTINE_CONTROL_WORD_IN_MEMORY = ROUTINE_CONTROL_WORD;

// Computes under the driver's word until the end of the scope. Nested scopes are harmless. The
// flags are cleared on the way out, so that whatever the driver's masked arithmetic raised cannot
// trap at the caller's next floating-point instruction under the caller's masks.
class FloatModeScope {
public:
    FloatModeScope() {
        asm volatile("fnstcw %0\n\tfldcw %1"
                     : "=m"(callerWord)
                     : "m"(DRIVER_CONTROL_WORD_IN_MEMORY)
                     : "memory");
    }
    ~FloatModeScope() { asm volatile("fnclex\n\tfldcw %0" : : "m"(callerWord) : "memory"); }
    FloatModeScope(const FloatModeScope&) = delete;
    FloatModeScope& operator=(const FloatModeScope&) = delete;

private:
    uint16_t callerWord;
};

// An entry point as the procedure tables hold it: under the driver's word.
template <auto Entry>
struct Guarded;

template <class Result, class... Args, Result(APIENTRY* Entry)(Args...)>
struct Guarded<Entry> {
    static Result APIENTRY Call(Args... args) {
        const FloatModeScope scope;
        return Entry(args...);
    }
};

// The per-vertex commands that run on the caller's word. They copy the application's floats as
// bits and compute nothing that can raise or round; what they do beyond that (a full batch, a
// colour that feeds a material) takes a FloatModeScope of its own.
template <auto Entry, auto Other>
constexpr bool IsSameEntry() {
    if constexpr (std::is_same_v<decltype(Entry), decltype(Other)>)
        return Entry == Other;
    else
        return false;
}

template <auto Entry, auto... Unguarded>
constexpr bool IsAmong() {
    return (IsSameEntry<Entry, Unguarded>() || ...);
}

template <auto Entry>
inline constexpr bool RUNS_ON_CALLER_WORD =
    IsAmong<Entry, glVertex2f, glVertex2fv, glVertex3f, glVertex3fv, glVertex4f, glVertex4fv,
            glNormal3f, glNormal3fv, glTexCoord1f, glTexCoord1fv, glTexCoord2f, glTexCoord2fv,
            glTexCoord3f, glTexCoord3fv, glTexCoord4f, glTexCoord4fv, glColor3ub, glColor3ubv,
            glColor4ub, glColor4ubv, glEdgeFlag, glEdgeFlagv>();

// The form of an entry point for the immediate table.
template <auto Entry>
constexpr auto TableForm() {
    if constexpr (RUNS_ON_CALLER_WORD<Entry>)
        return Entry;
    else
        return Guarded<Entry>::Call;
}

}  // namespace kestrel
