// The control surface with the recording card: each command does what its
// window control does, in each state of playback; a command that starts a
// run does so from a later turn of the event loop; Stop, Next and Previous
// take effect at the frame boundary, so the card only ever gets whole column
// steps. Commands are queued at a frame's last column, as a remote request
// arrives through the event loop inside the run's waits.
#include <QCoreApplication>
#include <QElapsedTimer>
#include <QTimer>

#include <chrono>
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "PlaybackFixture.h"
#include "card/WatchedCard.h"
#include "player/ControlSurface.h"

namespace {

using player::PlaybackStatus;
using testsupport::Cat;
using testsupport::MovieXml;
using testsupport::WordMovie;

enum class Command { Play, Pause, PlayPause, Stop, Next, Previous, PlayEntry2 };

const char* Name(Command c) {
    switch (c) {
        case Command::Play: return "Play";
        case Command::Pause: return "Pause";
        case Command::PlayPause: return "PlayPause";
        case Command::Stop: return "Stop";
        case Command::Next: return "Next";
        case Command::Previous: return "Previous";
        case Command::PlayEntry2: return "PlayEntry(2)";
    }
    return "?";
}

const char* Name(PlaybackStatus s) {
    switch (s) {
        case PlaybackStatus::Stopped: return "Stopped";
        case PlaybackStatus::Playing: return "Playing";
        case PlaybackStatus::Paused: return "Paused";
    }
    return "?";
}

class ControlSurfaceTest : public testsupport::PlaybackFixture {
protected:
    card::CardOutputs outputs;
    std::unique_ptr<player::ControlSurface> surface;
    QObject context;

    void TearDown() override {
        surface.reset();
        PlaybackFixture::TearDown();
    }

    // Entry a (frames sending 0, 1, 2) plays twice, b (16, 17, 18) and c (8, 9) once.
    void StartThreeEntries() {
        StartLoaded({{"a", "a.xml", "1"}, {"b", "b.xml", "0"}, {"c", "c.xml", "0"}},
                    {{"a.xml", WordMovie(3, 0)}, {"b.xml", WordMovie(3, 16)}, {"c.xml", WordMovie(2, 8)}});
        surface = std::make_unique<player::ControlSurface>(*form, outputs);
    }

    void Issue(Command c) {
        switch (c) {
            case Command::Play: surface->Play(); break;
            case Command::Pause: surface->Pause(); break;
            case Command::PlayPause: surface->PlayPause(); break;
            case Command::Stop: surface->Stop(); break;
            case Command::Next: surface->Next(); break;
            case Command::Previous: surface->Previous(); break;
            case Command::PlayEntry2: EXPECT_EQ(surface->PlayEntry(2), std::nullopt); break;
        }
    }

    // As Watch, but `act` runs once a column step is complete, its all-off
    // word written: what it queues arrives in the wait after the column, so
    // no run started there cuts a column of the card trace apart.
    void WatchStepEnds(std::function<void(int column)> act) {
        Watch();
        card.onCall = [this, log = card.onCall, act, words = 0](const testsupport::CardCall& call) mutable {
            log(call);
            if (call.kind == kCardCallWord && ++words % 2 == 0) act(static_cast<int>(seen.size()));
        };
    }

    // The commands arrive inside the next wait.
    void IssueInTheWait(std::vector<Command> commands) {
        QTimer::singleShot(0, &context, [this, commands] {
            for (Command c : commands) Issue(c);
        });
    }

    // Lets queued starts, and the runs they start, play out.
    static void Settle() {
        for (int pass = 0; pass < 5; ++pass) QCoreApplication::processEvents();
    }

    // Every call the card got belongs to a whole column step: the column,
    // the strobe up and down on both channels, all off.
    void ExpectWholeColumnSteps() const {
        const auto trace = card.Trace();
        ASSERT_EQ(trace.size() % 6, 0u) << "the card's last column step is cut short";
        for (std::size_t i = 0; i < trace.size(); i += 6) {
            const auto& word = card.calls[i];
            ASSERT_EQ(word.kind, kCardCallWord) << "call " << i;
            const auto column = testsupport::RecordingCard::ColumnTrace(word.first);
            ASSERT_EQ(std::vector<std::string>(trace.begin() + static_cast<std::ptrdiff_t>(i),
                                               trace.begin() + static_cast<std::ptrdiff_t>(i) + 6), column)
                << "call " << i;
        }
    }

    static std::vector<std::string> A(int depth = 1) { return Cat({Frames(0, 2, 0, depth), Frames(0, 2, 0, depth)}); }
    static std::vector<std::string> B(int depth = 1) { return Frames(0, 2, 16, depth); }
    static std::vector<std::string> C(int depth = 1) { return Frames(0, 1, 8, depth); }
};

// Each command in each state. "no run": after the first tick loaded entry 0.
// "playing": "Play Playlist", the command during frame 1 of entry 0's first
// play. "halted": "Halt" during that frame, the command once the run ended.
// "nested": "Auslesen", and inside frame 0's wait "Play Playlist"; the command
// during frame 1 of the inner run. Nested runs end as the window's own runs
// do: the outer one completes its frame, then goes on from Edit9.
TEST_F(ControlSurfaceTest, EachCommandInEachState) {
    enum class Setting { NoRun, Playing, Halted, Nested };
    struct Row {
        Setting setting;
        Command command;
        std::vector<std::string> stretches;  // after the command, for "halted"
        PlaybackStatus statusAfter;
        QString edit9After;
        int entryAfter;
    };
    const auto S = PlaybackStatus::Stopped, P = PlaybackStatus::Paused;
    const auto a01 = Frames(0, 1, 0);
    const auto nestedA01 = Cat({Frames(0, 0, 0, 1), Frames(0, 1, 0, 2)});
    const Row rows[] = {
        {Setting::NoRun, Command::Play,       Cat({A(), B(), C()}), S, "0", 2},
        {Setting::NoRun, Command::Pause,      {},                   S, "0", 0},
        {Setting::NoRun, Command::PlayPause,  Cat({A(), B(), C()}), S, "0", 2},
        {Setting::NoRun, Command::Stop,       {},                   S, "0", 0},
        {Setting::NoRun, Command::Next,       {},                   S, "0", 0},
        {Setting::NoRun, Command::Previous,   {},                   S, "0", 0},
        {Setting::NoRun, Command::PlayEntry2, C(),                  S, "0", 2},

        {Setting::Playing, Command::Play,       Cat({A(), B(), C()}),           S, "0", 2},
        {Setting::Playing, Command::Pause,      a01,                            P, "1", 0},
        {Setting::Playing, Command::PlayPause,  a01,                            P, "1", 0},
        {Setting::Playing, Command::Stop,       a01,                            S, "1", 0},
        {Setting::Playing, Command::Next,       Cat({a01, B(), C()}),           S, "0", 2},  // a's replay skipped
        {Setting::Playing, Command::Previous,   Cat({a01, A(), B(), C()}),      S, "0", 2},  // a again, replay kept
        {Setting::Playing, Command::PlayEntry2, Cat({a01, C(2), Frames(1, 1, 8)}), S, "0", 2},

        {Setting::Halted, Command::Play,       Cat({Frames(1, 2, 0), Frames(0, 2, 0), B(), C()}), S, "0", 2},  // "Weiter"
        {Setting::Halted, Command::Pause,      {},                                  P, "1", 0},
        {Setting::Halted, Command::PlayPause,  Cat({Frames(1, 2, 0), Frames(0, 2, 0), B(), C()}), S, "0", 2},
        {Setting::Halted, Command::Stop,       {},                                  S, "1", 0},
        {Setting::Halted, Command::Next,       {},                                  P, "1", 0},
        {Setting::Halted, Command::Previous,   {},                                  P, "1", 0},
        {Setting::Halted, Command::PlayEntry2, {},                                  P, "0", 2},  // loaded, held

        {Setting::Nested, Command::Play,       Cat({Frames(0, 0, 0), A(2), B(2), C(2), Frames(1, 1, 8)}), S, "0", 2},
        {Setting::Nested, Command::Pause,      nestedA01,                                       P, "1", 0},
        {Setting::Nested, Command::PlayPause,  nestedA01,                                       P, "1", 0},
        {Setting::Nested, Command::Stop,       nestedA01,                                       S, "1", 0},
        {Setting::Nested, Command::Next,       Cat({nestedA01, B(2), C(2), Frames(1, 1, 8)}),       S, "0", 2},
        {Setting::Nested, Command::Previous,   Cat({nestedA01, A(2), B(2), C(2), Frames(1, 1, 8)}), S, "0", 2},
        {Setting::Nested, Command::PlayEntry2,
         Cat({nestedA01, C(3), Frames(1, 1, 8, 2), Frames(1, 1, 8)}), S, "0", 2},
    };
    const char* settings[] = {"no run", "playing", "halted", "nested"};
    for (const auto& row : rows) {
        SCOPED_TRACE(std::string(settings[static_cast<int>(row.setting)]) + ", " + Name(row.command));
        StartThreeEntries();
        switch (row.setting) {
            case Setting::NoRun:
                Watch();
                Issue(row.command);
                // A start comes from a later turn of the event loop: the caller has its answer first.
                EXPECT_TRUE(card.calls.empty());
                EXPECT_EQ(form->RunDepth(), 0);
                Settle();
                break;
            case Setting::Playing:
                WatchStepEnds([&](int column) {
                    if (column == 2 * 18) IssueInTheWait({row.command});
                });
                form->Button5->click();
                Settle();
                break;
            case Setting::Halted:
                Watch([&](int column) {
                    if (column == 2 * 18) form->Button2->click();
                });
                form->Button5->click();
                ASSERT_EQ(surface->State().status, PlaybackStatus::Paused);
                seen.clear();
                Watch();
                Issue(row.command);
                Settle();
                break;
            case Setting::Nested:
                WatchStepEnds([&](int column) {
                    if (column == 18) QTimer::singleShot(0, form->Button5, &QPushButton::click);
                    if (column == 3 * 18) IssueInTheWait({row.command});
                });
                form->Button1->click();
                Settle();
                break;
        }

        EXPECT_EQ(Stretches(), row.stretches);
        EXPECT_STREQ(Name(surface->State().status), Name(row.statusAfter));
        EXPECT_EQ(form->Button2->text(), row.statusAfter == P ? "Weiter" : "Halt");
        EXPECT_EQ(form->Edit9->text(), row.edit9After);
        EXPECT_EQ(Unit1::PlaylistIndex, row.entryAfter);
        EXPECT_EQ(form->RunDepth(), 0);
        ExpectWholeColumnSteps();
        EXPECT_TRUE(reports.shown.empty()) << reports.Texts().join('|').toStdString();
        surface.reset();
    }
}

// Next and Previous at the first and the last entry, and commands that come
// together within one frame.
TEST_F(ControlSurfaceTest, StepsAtTheEndsAndCommandsTogether) {
    struct Row {
        const char* name;
        bool fromLastEntry;  // PlayEntry(2), else "Play Playlist"
        int atColumn;
        std::vector<Command> commands;
        std::vector<std::string> stretches;
        PlaybackStatus statusAfter;
        int entryAfter;
    };
    const auto S = PlaybackStatus::Stopped;
    const auto a01 = Frames(0, 1, 0);
    const Row rows[] = {
        {"Next at the last entry ends the run as at the playlist's end", true, 18, {Command::Next},
         Frames(0, 0, 8), S, 2},
        {"Previous at the last entry goes to the one before", true, 18, {Command::Previous},
         Cat({Frames(0, 0, 8), B(), C()}), S, 2},
        {"Previous at the first entry's last frame plays it from frame 0", false, 3 * 18, {Command::Previous},
         Cat({Frames(0, 2, 0), A(), B(), C()}), S, 2},
        {"two steps in one frame are taken one frame boundary apart", false, 2 * 18, {Command::Next, Command::Next},
         Cat({a01, Frames(0, 0, 16), C()}), S, 2},
        {"Stop then Play: the new run starts once the stopped one returned", false, 2 * 18,
         {Command::Stop, Command::Play}, Cat({a01, A(), B(), C()}), S, 2},
        {"Stop then PlayEntry: the same", false, 2 * 18, {Command::Stop, Command::PlayEntry2},
         Cat({a01, C()}), S, 2},
        {"Play then Stop: the stop comes first, nothing new starts", false, 2 * 18,
         {Command::Play, Command::Stop}, a01, S, 0},
        {"Next then Stop: the stop wins", false, 2 * 18, {Command::Next, Command::Stop}, a01, S, 0},
        {"Pause then Next: the next entry is loaded and held", false, 2 * 18, {Command::Pause, Command::Next},
         a01, PlaybackStatus::Paused, 1},
    };
    for (const auto& row : rows) {
        SCOPED_TRACE(row.name);
        StartThreeEntries();
        WatchStepEnds([&](int column) {
            if (column == row.atColumn) IssueInTheWait(row.commands);
        });
        if (row.fromLastEntry) ASSERT_EQ(surface->PlayEntry(2), std::nullopt);
        else form->Button5->click();
        Settle();

        EXPECT_EQ(Stretches(), row.stretches);
        EXPECT_STREQ(Name(surface->State().status), Name(row.statusAfter));
        EXPECT_EQ(Unit1::PlaylistIndex, row.entryAfter);
        EXPECT_EQ(form->RunDepth(), 0);
        ExpectWholeColumnSteps();
        EXPECT_TRUE(reports.shown.empty()) << reports.Texts().join('|').toStdString();
        surface.reset();
    }
}

TEST_F(ControlSurfaceTest, PlayEntryOutOfRangeIsRefusedWithItsReason) {
    const struct {
        std::int32_t index;
        const char* reason;
    } rows[] = {
        {3, "entry 3 is out of range: the playlist has 3 entries, from 0"},
        {-1, "entry -1 is out of range: the playlist has 3 entries, from 0"},
    };
    StartThreeEntries();
    Watch();
    for (const auto& row : rows) {
        SCOPED_TRACE(row.index);
        EXPECT_EQ(surface->PlayEntry(row.index), std::optional<std::string>(row.reason));
        Settle();
        EXPECT_TRUE(card.calls.empty());
        EXPECT_EQ(Unit1::PlaylistIndex, 0);
    }
}

// What plays now, read while frame 2 of entry 1 plays.
TEST_F(ControlSurfaceTest, StateSaysWhatPlays) {
    const auto frames = testsupport::WordFrames(4, 0);
    const int durations[] = {3, -7, 5, 11};  // below zero counts nothing
    std::string movie =
        "<blm width=\"18\" height=\"8\" bits=\"1\" channels=\"1\"><header><title>Sale</title><description/>"
        "<creator/><author>Shop</author><email/><loop/><duration>0</duration></header>";
    for (int f = 0; f < 4; ++f) {
        movie += "<frame duration=\"" + std::to_string(durations[f]) + "\">";
        for (const auto& r : frames[static_cast<std::size_t>(f)]) movie += "<row>" + r + "</row>";
        movie += "</frame>";
    }
    movie += "</blm>";
    StartLoaded({{"first", "a.xml", "0"}, {"Summer sale", "sale.xml", "4"}},
                {{"a.xml", WordMovie(1, 0)}, {"sale.xml", movie}});
    surface = std::make_unique<player::ControlSurface>(*form, outputs);
    card.openAnswer = 1;
    form->SetCardAddress(1);
    form->Button3->click();
    card.calls.clear();
    std::optional<player::PlayerState> during;
    Watch([&](int column) {
        if (column == 18 + 2 * 18 + 1) during = surface->State();
    });

    form->Button5->click();

    ASSERT_TRUE(during);
    const player::PlayerState& s = *during;
    EXPECT_STREQ(Name(s.status), "Playing");
    EXPECT_EQ(s.entryIndex, 1);
    EXPECT_EQ(s.entryCount, 2);
    EXPECT_EQ(s.entryName, "Summer sale");
    EXPECT_EQ(s.entryFile, "sale.xml");
    EXPECT_EQ(s.movieFile, folder.File("sale.xml"));
    EXPECT_EQ(s.title, "Sale");
    EXPECT_EQ(s.author, "Shop");
    EXPECT_EQ(s.frame, 2);
    EXPECT_EQ(s.frameCount, 4);
    EXPECT_EQ(s.replaysLeft, 4);
    EXPECT_EQ(s.lengthUs, (3 + 0 + 5 + 11) * 1000);
    EXPECT_EQ(s.positionUs, (3 + 0) * 1000);
    EXPECT_EQ(s.cardState, form->Label1->text().toStdString());
    EXPECT_EQ(s.cardState, "Card 1 connected");
    EXPECT_EQ(s.lastError, "");
    EXPECT_TRUE(reports.shown.empty());
}

// Before anything was loaded: no entry; the latest failure with its time.
TEST_F(ControlSurfaceTest, StateBeforeTheFirstEntryAndAfterAFailure) {
    StartStopped({{"a", "missing.xml", "0"}}, {});
    surface = std::make_unique<player::ControlSurface>(*form, outputs);
    player::PlayerState s = surface->State();
    EXPECT_EQ(s.entryIndex, -1);
    EXPECT_EQ(s.entryCount, 1);
    EXPECT_EQ(s.title, "");
    EXPECT_EQ(s.frameCount, 0);
    EXPECT_EQ(s.lastError, "");

    const auto before = std::chrono::system_clock::now();
    form->Button5->click();
    const auto after = std::chrono::system_clock::now();

    ASSERT_EQ(reports.shown.size(), 1u);
    s = surface->State();
    EXPECT_EQ(s.lastError, reports.shown[0].second.toStdString());
    EXPECT_GE(s.lastErrorTime, before);
    EXPECT_LE(s.lastErrorTime, after);
    EXPECT_EQ(s.entryIndex, -1);
}

// The LEDs the card's outputs light now, as the Matrix window draws them.
TEST_F(ControlSurfaceTest, MatrixIsWhatTheCardShows) {
    card.Reset();
    card.OpenAt(0);
    Write("a.xml", MovieXml({testsupport::RowsSending({1, 2, 4, 8, 16, 31, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 21})}, 2));
    Write("playlist.xml", testsupport::PlaylistXml("P", {{"a", "a.xml", "0"}}));
    card::WatchedCard watched(card, outputs);
    form = std::make_unique<Unit1::TForm1>(watched, &reports);
    form->Timer1->stop();
    form->Timer1Timer();
    surface = std::make_unique<player::ControlSurface>(*form, outputs);
    EXPECT_EQ(surface->Matrix(), player::MatrixColumns{});

    form->Button1->click();

    const player::MatrixColumns lit = {1, 2, 4, 8, 16, 31, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 21};
    EXPECT_EQ(surface->Matrix(), lit);
    surface.reset();
    form.reset();
}

class ChangedTest : public ControlSurfaceTest {
protected:
    struct Signalled {
        std::chrono::steady_clock::time_point at;
        player::PlayerState state;
    };
    std::vector<Signalled> changes;

    void Follow() {
        QObject::connect(surface.get(), &player::ControlSurface::Changed, &context,
                         [this] { changes.push_back({std::chrono::steady_clock::now(), surface->State()}); });
    }

    // Dispatches events until `done` or 10 s.
    static bool Until(const std::function<bool()>& done) {
        QElapsedTimer clock;
        clock.start();
        while (!done() && clock.elapsed() < 10'000) Unit1::PumpWait(1);
        return done();
    }
};

// Thirty frames of one movie: Changed says the run began and ended, and
// nothing in between.
TEST_F(ChangedTest, NeverOncePerFrame) {
    StartLoaded({{"a", "a.xml", "0"}}, {{"a.xml", WordMovie(30, 0)}});
    surface = std::make_unique<player::ControlSurface>(*form, outputs);
    Follow();
    Watch();

    form->Button1->click();
    ASSERT_TRUE(Until([&] { return !changes.empty() && changes.back().state.status == PlaybackStatus::Stopped; }));

    EXPECT_EQ(card.Columns(), 30 * 18);
    ASSERT_EQ(changes.size(), 2u);
    EXPECT_STREQ(Name(changes[0].state.status), "Playing");
    EXPECT_STREQ(Name(changes[1].state.status), "Stopped");
}

// Twenty entries of one short frame each, one after the other: Changed
// comes at most ten times a second, and its last state is the last entry's.
// (How many come depends on the machine's pace; the burst below counts.)
TEST_F(ChangedTest, AtMostTenTimesASecond) {
    std::vector<testsupport::Entry> entries;
    std::vector<std::pair<std::string, std::string>> files;
    for (int e = 0; e < 20; ++e) {
        const std::string file = "m" + std::to_string(e) + ".xml";
        entries.push_back({"m" + std::to_string(e), file, "0"});
        files.emplace_back(file, MovieXml(testsupport::WordFrames(1, e), 20));
    }
    StartLoaded(entries, files);
    surface = std::make_unique<player::ControlSurface>(*form, outputs);
    Follow();

    form->Button5->click();
    ASSERT_TRUE(Until([&] { return !changes.empty() && changes.back().state.status == PlaybackStatus::Stopped; }));

    for (std::size_t i = 1; i < changes.size(); ++i)
        EXPECT_GE(changes[i].at - changes[i - 1].at, std::chrono::milliseconds(100)) << "signal " << i;
    EXPECT_EQ(changes.back().state.entryIndex, 19);
    EXPECT_EQ(changes.back().state.entryName, "m19");
}

// Twenty-one presses of "Halt"/"Weiter" in one go, with no movie to play:
// one Changed, carrying where they left off.
TEST_F(ChangedTest, ABurstOfChangesIsOneSignal) {
    StartStopped({{"a", "a.xml", "0"}}, {{"a.xml", WordMovie(1, 0)}});
    surface = std::make_unique<player::ControlSurface>(*form, outputs);
    Follow();

    for (int press = 0; press < 21; ++press) form->Button2->click();
    ASSERT_TRUE(Until([&] { return !changes.empty(); }));

    ASSERT_EQ(changes.size(), 1u);
    EXPECT_STREQ(Name(changes[0].state.status), "Paused");
    EXPECT_TRUE(card.calls.empty());
}

// What makes Changed fire, with no run going: each row changes one thing,
// and the next Changed carries it.
TEST_F(ChangedTest, FiresForStatusEntryCardAndError) {
    struct Row {
        const char* name;
        std::function<void()> act;
        std::function<bool(const player::PlayerState&)> carries;
    };
    const Row rows[] = {
        {"the first entry loaded", [this] { form->Timer1Timer(); },
         [](const player::PlayerState& s) { return s.entryIndex == 0 && s.title == "T"; }},
        {"a halt", [this] { form->Button2->click(); },
         [](const player::PlayerState& s) { return s.status == PlaybackStatus::Paused; }},
        {"the card's status", [this] { card.openAnswer = 0; form->Button3->click(); },
         [](const player::PlayerState& s) { return s.cardState == "Card 0 connected"; }},
        {"a failure", [this] { form->Edit9->setText("x"); form->Timer1Timer(); form->Button1->click(); },
         [](const player::PlayerState& s) { return s.lastError == "'x' ist kein gültiger Integerwert."; }},
    };
    for (const auto& row : rows) {
        SCOPED_TRACE(row.name);
        StartStopped({{"a", "a.xml", "0"}}, {{"a.xml", WordMovie(1, 0)}});
        surface = std::make_unique<player::ControlSurface>(*form, outputs);
        changes.clear();
        Follow();

        row.act();

        ASSERT_TRUE(Until([&] { return !changes.empty(); }));
        EXPECT_TRUE(row.carries(changes.back().state));
        surface.reset();
    }
}

}  // namespace
