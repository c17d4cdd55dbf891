#pragma once
// What the movie maker refuses to do, with the one line it says why. Nothing
// has been written when one is thrown.

#include <stdexcept>
#include <string>

namespace moviemaker {

class Refusal : public std::runtime_error {
public:
    explicit Refusal(const std::string& why) : std::runtime_error(why) {}
};

// A file could not be written after everything was checked (exit code 1).
class WriteFailure : public std::runtime_error {
public:
    explicit WriteFailure(const std::string& why) : std::runtime_error(why) {}
};

}  // namespace moviemaker
