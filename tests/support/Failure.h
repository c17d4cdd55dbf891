#pragma once
// Tables state an expected failure as one string, kind and message together,
// so a row that fails the wrong way shows both at once.

#include <string>
#include <type_traits>

#include "runtime/Exceptions.h"

namespace testsupport {

inline constexpr const char* kNoFailure = "no failure";

// "<kind>: <message>" of the runtime failure that `action` throws, or
// kNoFailure. Any other exception passes on and fails the test.
template <class Action>
std::string FailureOf(Action&& action) {
    try {
        action();
    } catch (const runtime::Exception& failure) {
        return failure.Kind() + ": " + failure.Message();
    }
    return kNoFailure;
}

// What `read` returns, as text (numbers in decimal), or its failure as
// FailureOf gives it: one string a table row can hold either way.
template <class Read>
std::string OutcomeOf(Read&& read) {
    std::string result;
    const std::string failure = FailureOf([&] {
        if constexpr (std::is_arithmetic_v<std::decay_t<decltype(read())>>) result = std::to_string(read());
        else result = read();
    });
    return failure == kNoFailure ? result : failure;
}

}  // namespace testsupport
