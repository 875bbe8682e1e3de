// Calls a platform function found by its plain exported name, through a
// pointer of its declared type, and records in the rule's verdict a name
// that is not exported or a call that does not return as cdecl.
#pragma once

#include <string>
#include <type_traits>

#include "CdeclCall.h"
#include "ExportedSymbols.h"
#include "Verdict.h"

/// The name and the linked address of a platform function, for callByName.
#define NAMED(function) #function, &function

template <typename R, typename... Args, typename... Given>
R callByName(Verdict& verdict, const char* name, R(KELM_CDECL* linked)(Args...), Given... given) {
    R(KELM_CDECL * function)(Args...) = exportedFunction(name, linked);
    if (!function) {
        verdict.fail(std::string(name) + " is not exported under its plain name");
        if constexpr (!std::is_void_v<R>)
            return R{};
        else
            return;
    }
    CallOutcome outcome;
    auto report = [&] {
        verdict.check(outcome.removed == 0,
                      std::string(name) + " removed " + std::to_string(outcome.removed) +
                          " bytes of its arguments from the stack: not cdecl");
    };
    if constexpr (std::is_void_v<R>) {
        callCdecl(outcome, function, given...);
        report();
    } else {
        R result = callCdecl(outcome, function, given...);
        report();
        return result;
    }
}
