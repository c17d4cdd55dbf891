#pragma once
// Playback runs under test: a window whose first entry's movie is loaded as
// the first refresh tick loads it, movies whose column words tell their
// frames apart, and a log of what each column found when its strobe went high.

#include <initializer_list>
#include <string>
#include <utility>
#include <vector>

#include "PlayerFixture.h"
#include "QtPrinters.h"

namespace testsupport {

// Eight rows whose column c sends words[c - 1]: row k carries bit k. Rows 5..7
// are all "1", so a column string that reached the card whole would show.
inline std::vector<std::string> RowsSending(const std::vector<int>& words) {
    std::vector<std::string> rows(8, std::string(words.size(), '1'));
    for (std::size_t c = 0; c < words.size(); ++c)
        for (int k = 0; k < 5; ++k) rows[k][c] = (words[c] >> k) & 1 ? '1' : '0';
    return rows;
}

// `count` frames; every column of frame f sends the word base + f.
inline std::vector<std::vector<std::string>> WordFrames(int count, int base) {
    std::vector<std::vector<std::string>> frames;
    for (int f = 0; f < count; ++f) frames.push_back(RowsSending(std::vector<int>(18, base + f)));
    return frames;
}

// A movie of WordFrames with 2 ms frames.
inline std::string WordMovie(int count, int base) { return MovieXml(WordFrames(count, base), 2); }

inline std::vector<std::string> Cat(std::initializer_list<std::vector<std::string>> parts) {
    std::vector<std::string> all;
    for (const auto& p : parts) all.insert(all.end(), p.begin(), p.end());
    return all;
}

class PlaybackFixture : public PlayerTest {
protected:
    struct ColumnSeen {
        int depth;      // runs on the stack
        QString frame;  // Edit9
        int word;       // the column's word on the card
    };
    std::vector<ColumnSeen> seen;

    // Writes `files` and a playlist of `entries` and starts the window afresh,
    // before its first tick. The timer is stopped: a test that wants a
    // refresh sends it. Calls, reports and the log restart, with the card
    // open at address 0 as after a "Connect" that found it.
    void StartStopped(const std::vector<Entry>& entries,
                      const std::vector<std::pair<std::string, std::string>>& files) {
        card.Reset();
        card.OpenAt(0);
        reports.shown.clear();
        reports.logTo = nullptr;
        reports.whileShown = nullptr;
        seen.clear();
        for (const auto& [name, content] : files) Write(name, content);
        Write("playlist.xml", PlaylistXml("P", entries));
        Start();
        form->Timer1->stop();
    }

    // As StartStopped, then loads entry 0's movie as the first tick does.
    void StartLoaded(const std::vector<Entry>& entries,
                     const std::vector<std::pair<std::string, std::string>>& files) {
        StartStopped(entries, files);
        form->Timer1Timer();
        form->Timer1->stop();
        ASSERT_TRUE(reports.shown.empty()) << reports.Texts().join('|').toStdString();
        ASSERT_EQ(Unit1::PlaylistIndex, 0);
    }

    // Logs every column at its strobe-high, then runs `act` with the column's
    // number counted from 1 over the whole test.
    void Watch(std::function<void(int column)> act = {}) {
        card.onCall = [this, act, word = 0](const CardCall& call) mutable {
            if (call.kind == kCardCallWord) word = call.first;
            if (call.kind != kCardCallAnalog || call.first != 1 || call.second != 255) return;
            seen.push_back({form->RunDepth(), form->Edit9->text(), word});
            if (act) act(static_cast<int>(seen.size()));
        };
    }

    // The log as "depth/Edit9/word*columns", one item per stretch of alike
    // columns, cut after 18 so that each whole frame stands alone.
    std::vector<std::string> Stretches() const {
        std::vector<std::string> out;
        std::string key;
        int n = 0;
        auto flush = [&] {
            if (n) out.push_back(key + "*" + std::to_string(n));
        };
        for (const auto& s : seen) {
            const std::string k =
                std::to_string(s.depth) + "/" + s.frame.toStdString() + "/" + std::to_string(s.word);
            if (k != key || n == 18) {
                flush();
                key = k;
                n = 0;
            }
            ++n;
        }
        flush();
        return out;
    }

    // The stretches of whole frames first..last of a WordMovie(_, base).
    static std::vector<std::string> Frames(int first, int last, int base, int depth = 1) {
        std::vector<std::string> out;
        for (int f = first; f <= last; ++f)
            out.push_back(std::to_string(depth) + "/" + std::to_string(f) + "/" + std::to_string(base + f) + "*18");
        return out;
    }
};

}  // namespace testsupport
