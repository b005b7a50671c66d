// The empty procedure that stands in any slot whose stage is absent.
#pragma once

namespace kestrel {

// Converts to, and compares with, a slot of any signature: `slot = DoNothing`,
// `if (slot != DoNothing)`. Called, it returns zero.
inline constexpr struct EmptyProcedure {
    template <class Result, class... Args>
    using Slot = Result (*)(Args...);

    template <class Result, class... Args>
    static Result Run(Args...) {
        return Result();
    }

    template <class Result, class... Args>
    constexpr operator Slot<Result, Args...>() const {
        return &Run<Result, Args...>;
    }

    template <class Result, class... Args>
    constexpr bool operator==(Slot<Result, Args...> slot) const {
        return slot == &Run<Result, Args...>;
    }
} DoNothing;

}  // namespace kestrel
