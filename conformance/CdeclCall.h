// Calls a platform function through a pointer of its declared type and,
// on 32-bit x86, tells whether it returned as a cdecl function does: with
// its arguments left on the stack for the caller to remove.
#pragma once

#include <cstdint>
#include <cstring>
#include <type_traits>

#include "KelmPlatform.h"

#if defined(__i386__)
/// Pushes \p count 32-bit words of \p words (the first one last), calls
/// \p function, stores its 32-bit result in \p result and returns how many
/// bytes of arguments the callee removed: 0 for a cdecl function.
std::uint32_t callMeasured(std::uintptr_t function, const std::uint32_t* words, std::uint32_t count,
                           std::uint32_t* result);
#endif

/// The outcome of one call: bytes of arguments the callee removed, which a
/// cdecl function never does (always 0 on targets of one convention).
struct CallOutcome {
    std::uint32_t removed = 0;
};

#if defined(__i386__)
/// One 32-bit argument or result as the word the stack holds.
template <typename T>
std::uint32_t toWord(T value) {
    static_assert(sizeof(T) == 4, "every argument is one 32-bit word");
    std::uint32_t word;
    std::memcpy(&word, &value, sizeof word);
    return word;
}

template <typename R>
constexpr bool isWordOrVoid() {
    if constexpr (std::is_void_v<R>)
        return true;
    else
        return sizeof(R) == 4;
}
#endif

/// Calls \p function with \p given converted to its parameter types.
template <typename R, typename... Args, typename... Given>
R callCdecl(CallOutcome& outcome, R(KELM_CDECL* function)(Args...), Given... given) {
#if defined(__i386__)
    static_assert(isWordOrVoid<R>(), "the result is one 32-bit word");
    const std::uint32_t words[] = {toWord(static_cast<Args>(given))..., 0};
    std::uint32_t word = 0;
    outcome.removed =
        callMeasured(reinterpret_cast<std::uintptr_t>(function), words, sizeof...(Args), &word);
    if constexpr (!std::is_void_v<R>) {
        R result;
        std::memcpy(&result, &word, sizeof result);
        return result;
    }
#else
    outcome.removed = 0;
    return function(given...);
#endif
}
