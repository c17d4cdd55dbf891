#pragma once
// Lines for a log that nobody reads for weeks: a line that comes again and
// again is written once, then at most once a minute with how often it came,
// and once more when it has stopped coming.

#include <chrono>
#include <cstdint>
#include <functional>
#include <map>
#include <optional>
#include <string>
#include <utility>

namespace app {

class RepeatedLines {
public:
    using Clock = std::chrono::steady_clock;
    // How long a line that keeps coming stays unwritten at most.
    static constexpr auto kQuietFor = std::chrono::minutes(1);

    // `write` takes one line, without its newline; `now` tells the time.
    explicit RepeatedLines(std::function<void(const std::string&)> write,
                           std::function<Clock::time_point()> now = Clock::now);

    // Writes `line` when it is new, or when it was last written a minute ago
    // or more, then with " (repeated N times)" (" (repeated 1 time)"): N
    // counts its coming since then.
    void Write(const std::string& line);

    // Lines that have not come since `since` are over: each that came more
    // than once is written once more with " (over, N times in all)", and all
    // of them are forgotten, so that they count as new when they come again.
    void EndThoseQuietSince(Clock::time_point since);

    // The first line given to Write since this was last asked (or since the
    // start), written or held back; nullopt when none came.
    std::optional<std::string> TakeFirstSinceAsked() { return std::exchange(firstSinceAsked_, std::nullopt); }

private:
    struct Seen {
        Clock::time_point written, last;
        std::int64_t sinceWritten = 0, total = 0;
    };
    std::function<void(const std::string&)> write_;
    std::function<Clock::time_point()> now_;
    std::map<std::string, Seen> seen_;
    std::optional<std::string> firstSinceAsked_;
};

// The lines of `message` joined with " | ", empty ones left out: one line of
// a log for each message, which a journal keeps as one entry.
std::string OneLine(const std::string& message);

}  // namespace app
