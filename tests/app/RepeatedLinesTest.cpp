// A line that repeats for days is written once, then once a minute with its
// count, and once more when it is over.
#include <gtest/gtest.h>

#include <chrono>
#include <optional>
#include <string>
#include <vector>

#include "app/RepeatedLines.h"

namespace {

using Clock = app::RepeatedLines::Clock;
using namespace std::chrono_literals;

TEST(RepeatedLines, WritesOnceThenOnceAMinuteThenItsEnd) {
    struct Step {
        Clock::duration at;  // since the start
        std::string line;    // written; empty: EndThoseQuietSince(start + endQuietSince)
        Clock::duration endQuietSince;
    };
    struct Row {
        const char* name;
        std::vector<Step> steps;
        std::vector<std::string> written;
    };
    const auto everySecond = [](const std::string& line, int seconds) {
        std::vector<Step> steps;
        for (int s = 0; s < seconds; ++s) steps.push_back({std::chrono::seconds(s), line, {}});
        return steps;
    };
    const auto with = [](std::vector<Step> steps, std::vector<Step> more) {
        steps.insert(steps.end(), more.begin(), more.end());
        return steps;
    };
    const Row rows[] = {
        {"a new line is written", {{0s, "a", {}}, {1s, "b", {}}}, {"a", "b"}},
        {"a repeat within the minute is held back", {{0s, "a", {}}, {59s, "a", {}}}, {"a"}},
        {"every second for three minutes: once a minute, with the count",
         everySecond("a", 181),
         {"a", "a (repeated 60 times)", "a (repeated 60 times)", "a (repeated 60 times)"}},
        {"lines are told apart by their text",
         {{0s, "a", {}}, {1s, "b", {}}, {2s, "a", {}}, {61s, "b", {}}},
         {"a", "b", "b (repeated 1 time)"}},
        {"its end, once quiet: with the count of all its comings",
         with(everySecond("a", 90), {{95s, "", 91s}}),
         {"a", "a (repeated 60 times)", "a (over, 90 times in all)"}},
        {"a line that came once ends without a word", {{0s, "a", {}}, {5s, "", 1s}}, {"a"}},
        {"a line still coming is not over", {{0s, "a", {}}, {10s, "a", {}}, {11s, "", 5s}}, {"a"}},
        {"over, it counts as new when it comes again",
         {{0s, "a", {}}, {1s, "a", {}}, {5s, "", 2s}, {6s, "a", {}}},
         {"a", "a (over, 2 times in all)", "a"}},
    };
    for (const Row& row : rows) {
        SCOPED_TRACE(row.name);
        const Clock::time_point start{};
        Clock::time_point now = start;
        std::vector<std::string> written;
        app::RepeatedLines lines([&](const std::string& line) { written.push_back(line); }, [&] { return now; });
        for (const Step& step : row.steps) {
            now = start + step.at;
            if (step.line.empty()) lines.EndThoseQuietSince(start + step.endQuietSince);
            else lines.Write(step.line);
        }
        EXPECT_EQ(written, row.written);
    }
}

// The first line that came since last asked, held back or not: what held
// up a round of unattended play.
TEST(RepeatedLines, TellsTheFirstLineSinceAsked) {
    app::RepeatedLines lines([](const std::string&) {});
    EXPECT_EQ(lines.TakeFirstSinceAsked(), std::nullopt);
    lines.Write("a");
    lines.Write("b");
    lines.Write("a");
    EXPECT_EQ(lines.TakeFirstSinceAsked(), "a");
    EXPECT_EQ(lines.TakeFirstSinceAsked(), std::nullopt);
    lines.Write("b");  // held back, and still the first since
    lines.Write("a");
    EXPECT_EQ(lines.TakeFirstSinceAsked(), "b");
}

// A message of several lines becomes one line: a parse error's reason, line
// number and source line in one journal entry.
TEST(RepeatedLines, OneLinePerMessage) {
    const struct {
        const char* name;
        std::string message, line;
    } rows[] = {
        {"one line stays", "EListError: Listenindex", "EListError: Listenindex"},
        {"a parse error's three lines", "Das End-Tag passt nicht\nLinie: 2\n<a>x/",
         "Das End-Tag passt nicht | Linie: 2 | <a>x/"},
        {"the line break at its end goes", "nicht finden\nLinie: 0\n", "nicht finden | Linie: 0"},
        {"CR LF and CR break lines too", "a\r\nb\rc", "a | b | c"},
        {"empty lines are left out", "a\n\n\nb", "a | b"},
        {"nothing stays nothing", "", ""},
    };
    for (const auto& row : rows) {
        SCOPED_TRACE(row.name);
        EXPECT_EQ(app::OneLine(row.message), row.line);
    }
}

}  // namespace
