#pragma once
// Tables state an expected failure as one string, kind and message together,
// so a row that fails the wrong way shows both at once.

#include <string>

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

}  // namespace testsupport
