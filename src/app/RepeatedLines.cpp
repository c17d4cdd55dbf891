/*
 * Keeps one record per distinct text in a map: when it last came, when it was last written and how
 * often it came. Write updates the record and decides whether the text goes out;
 * EndThoseQuietSince drops the record, and only then does the same text count as new.
 */
#include "RepeatedLines.h"

#include <algorithm>
#include <utility>

namespace app {

RepeatedLines::RepeatedLines(std::function<void(const std::string&)> write, std::function<Clock::time_point()> now)
    : write_(std::move(write)), now_(std::move(now)) {}

void RepeatedLines::Write(const std::string& line) {
    const Clock::time_point now = now_();
    if (!firstSinceAsked_) firstSinceAsked_ = line;
    auto [it, isNew] = seen_.try_emplace(line);
    Seen& seen = it->second;
    seen.last = now;
    ++seen.total;
    if (isNew) {
        seen.written = now;
        write_(line);
        return;
    }
    // The time is checked only when the line comes again. Coming at 0, 20, 40 and 70 s, it is
    // written at 0 s and at 70 s, then with "(repeated 3 times)".
    ++seen.sinceWritten;
    if (now - seen.written < kQuietFor) return;
    write_(line + " (repeated " + std::to_string(seen.sinceWritten) + (seen.sinceWritten == 1 ? " time)" : " times)"));
    seen.written = now;
    seen.sinceWritten = 0;
}

void RepeatedLines::EndThoseQuietSince(Clock::time_point since) {
    for (auto it = seen_.begin(); it != seen_.end();) {
        if (it->second.last >= since) {
            ++it;
            continue;
        }
        if (it->second.total > 1) write_(it->first + " (over, " + std::to_string(it->second.total) + " times in all)");
        it = seen_.erase(it);
    }
}

std::string OneLine(const std::string& message) {
    std::string joined;
    std::size_t from = 0;
    while (from <= message.size()) {
        // Without a further break, min turns npos into the size, and the next from ends the loop.
        // In "a\r\nb" the empty stretch between \r and \n is skipped, giving "a | b".
        const std::size_t end = std::min(message.find_first_of("\r\n", from), message.size());
        if (end > from) joined += (joined.empty() ? "" : " | ") + message.substr(from, end - from);
        from = end + 1;
    }
    return joined;
}

}  // namespace app
