#pragma once
// Sizes a benchmark reads from its environment, so that smoke runs can shrink
// the work without a second build.

#include <cstdlib>
#include <stdexcept>
#include <string>

namespace bench {

// The positive integer in the environment variable `name`, or `fallback` when
// it is unset; anything else throws std::runtime_error.
inline int CountFromEnvironment(const char* name, int fallback) {
    const char* text = std::getenv(name);
    if (!text) return fallback;
    char* end = nullptr;
    const long value = std::strtol(text, &end, 10);
    if (end == text || *end || value <= 0 || value > 10'000'000)
        throw std::runtime_error(std::string(name) + " must be a positive count, not '" + text + "'");
    return static_cast<int>(value);
}

}  // namespace bench
