// Unattended play with the recording card: it connects before its first
// press, connects again while no card answers, presses only between runs and
// not while halted, never nests into a run the user started, and backs off
// from rounds that play nothing.
#include <QTest>

#include <filesystem>
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "EventCount.h"
#include "PlaybackFixture.h"
#include "app/RepeatedLines.h"
#include "app/UnattendedPlay.h"

namespace {

using testsupport::Cat;
using testsupport::MovieXml;
using testsupport::WordMovie;

class UnattendedPlayTest : public testsupport::PlaybackFixture {
protected:
    std::vector<std::string> cardLines, failureLines;
    std::unique_ptr<app::RepeatedLines> lines;
    std::unique_ptr<app::UnattendedPlay> play;
    int presses = 0;

    void TearDown() override {
        play.reset();
        PlaybackFixture::TearDown();
    }

    // Unattended play of the window StartStopped made, with rounds
    // `intervalMs` apart.
    void Unattended(int intervalMs = 20) {
        form->Timer1->setInterval(intervalMs);
        form->show();
        lines = std::make_unique<app::RepeatedLines>([this](const std::string& l) { failureLines.push_back(l); });
        reports.logTo = [this](const std::string& l) { lines->Write(l); };
        play = std::make_unique<app::UnattendedPlay>(*form, *lines,
                                                        [this](const std::string& l) { cardLines.push_back(l); });
        QObject::connect(form->Button5, &QPushButton::clicked, [this] { ++presses; });
    }

    // Dispatches events until `done` or 10 s, without the pauses of QTest::qWait.
    static bool Until(const std::function<bool()>& done) {
        QElapsedTimer clock;
        clock.start();
        while (!done() && clock.elapsed() < 10'000) Unit1::PumpWait(1);
        return done();
    }

    int Opens() const {
        int n = 0;
        for (const auto& c : card.calls) n += c.kind == kCardCallOpen;
        return n;
    }
};

// The card is opened, at the boxes' address, before anything goes out, and
// Label1 says so as after a click.
TEST_F(UnattendedPlayTest, ConnectsBeforeItsFirstPress) {
    const struct {
        int address;
        int answer;
        std::string label;
    } rows[] = {
        {0, 0, "Card 0 connected"},
        {1, 1, "Card 1 connected"},
        {2, 2, "Card 2 connected"},
        {3, 3, "Card 3 connected"},
        {2, 0, "Card 0 connected"},  // another card answers: the library's number
    };
    for (const auto& row : rows) {
        SCOPED_TRACE(row.address);
        StartStopped({{"a", "a.xml", "0"}}, {{"a.xml", WordMovie(2, 4)}});
        card.openAnswer = row.answer;
        form->SetCardAddress(row.address);
        Unattended();
        ASSERT_TRUE(Until([&] { return card.Columns() >= 36; }));
        play.reset();
        ASSERT_GE(card.calls.size(), 2u);
        EXPECT_EQ(card.Trace()[0], "open " + std::to_string(row.address));
        EXPECT_EQ(card.Trace()[1], "word 4");
        EXPECT_EQ(form->Label1->text().toStdString(), row.label);
        EXPECT_EQ(Opens(), 1) << "a card that answered is not opened again";
        EXPECT_TRUE(cardLines.empty());
    }
}

// No card: "Connect" again before every round, one line when it is missing
// and one when it answers again, not one per round.
TEST_F(UnattendedPlayTest, ConnectsAgainUntilTheCardAnswers) {
    StartStopped({{"a", "a.xml", "0"}}, {{"a.xml", WordMovie(1, 4)}});
    card.openAnswer = -1;
    int rounds = 0;
    QObject::connect(form.get(), &Unit1::TForm1::FrameStarted, [&](std::int32_t) {
        if (++rounds == 4) card.openAnswer = 0;
    });
    Unattended();
    ASSERT_TRUE(Until([&] { return rounds >= 7; }));
    play.reset();
    // Rounds 1 to 4 found no card at their start; round 5's connect found it.
    EXPECT_EQ(Opens(), 5);
    EXPECT_EQ(cardLines, (std::vector<std::string>{"app_tests: Card 0 not found, trying again before each round",
                                                   "app_tests: Card 0 connected"}));
    EXPECT_EQ(form->Label1->text(), "Card 0 connected");
}

// "Halt" stops the rounds where they stand; "Weiter" plays on from there and
// the rounds go on after it.
TEST_F(UnattendedPlayTest, HaltKeepsThePositionAndStopsPressing) {
    StartStopped({{"a", "a.xml", "0"}}, {{"a.xml", WordMovie(5, 0)}});
    Watch([&](int column) {
        if (column == 2 * 18 + 5) form->Button2->click();
    });
    Unattended();
    ASSERT_TRUE(Until([&] { return form->RunDepth() == 0 && card.Columns() >= 3 * 18; }));
    // Ten rounds come while halted, and none of them presses.
    testsupport::EventCount rounds(*play->findChild<QTimer*>("rounds"), QEvent::Timer);
    Until([&] { return rounds.count >= 10 || presses > 1; });
    ASSERT_EQ(presses, 1);
    ASSERT_GE(rounds.count, 10);
    EXPECT_EQ(Stretches(), Frames(0, 2, 0));
    EXPECT_EQ(form->Edit9->text(), "2");
    EXPECT_EQ(form->Button2->text(), "Weiter");

    seen.clear();
    Watch();
    form->Button2->click();  // "Weiter": frame 2 again and on; then the next round
    ASSERT_TRUE(Until([&] { return presses == 2 && seen.size() >= 4 * 18; }));
    play.reset();
    const auto stretches = Stretches();
    EXPECT_EQ(std::vector<std::string>(stretches.begin(), stretches.begin() + 4), Cat({Frames(2, 4, 0), Frames(0, 0, 0)}));
}

// A run the user starts between rounds goes on alone: no round is pressed
// inside it, however long it lasts; the rounds go on after it.
TEST_F(UnattendedPlayTest, NeverNestsIntoARunTheUserStarted) {
    StartStopped({{"a", "a.xml", "0"}}, {{"a.xml", MovieXml(testsupport::WordFrames(4, 0), 30)}});
    int deepest = 0;
    // A round nested into the user's run is halted at once, so that the test ends.
    Watch([&](int) {
        deepest = std::max(deepest, form->RunDepth());
        if (form->RunDepth() > 1) Unit1::Halted = true;
    });
    Unattended(10);
    ASSERT_TRUE(Until([&] { return presses == 1 && form->RunDepth() == 0; }));
    // The user's "Auslesen" outlasts many rounds' intervals.
    form->Button1->click();
    ASSERT_TRUE(Until([&] { return presses >= 2; }));
    play.reset();
    EXPECT_EQ(deepest, 1);
    EXPECT_TRUE(reports.shown.empty());
}

// Rounds that fail before their first frame come 1, 2, 4 ... intervals
// apart; once a round plays, one interval again.
TEST_F(UnattendedPlayTest, ARoundThatPlaysNothingBacksOff) {
    StartStopped({{"a", "a.xml", "0"}}, {});
    std::vector<int> delays;
    Unattended(40);
    QObject::connect(form->Button5, &QPushButton::clicked, [&] {
        QTimer::singleShot(0, [&] { delays.push_back(play->NextRoundDelayMs()); });
    });
    ASSERT_TRUE(Until([&] { return delays.size() == 5; }));
    Write("a.xml", WordMovie(1, 0));
    ASSERT_TRUE(Until([&] { return delays.size() == 7; }));
    play.reset();
    const int expected[] = {40, 80, 160, 320, 640, 40, 40};
    for (std::size_t i = 0; i < delays.size(); ++i) {
        SCOPED_TRACE(i);
        EXPECT_EQ(delays[i], expected[i]);
    }
    // The failure was logged once, and its end when a round played.
    ASSERT_EQ(failureLines.size(), 2u);
    EXPECT_EQ(failureLines[1], failureLines[0] + " (over, 5 times in all)");
}

// A playlist that cannot be read or listed at start (cut short by a power
// cut, missing, on a share not mounted yet) is reported once, as a refresh's
// failure is; the window starts with an empty list and the rounds back off,
// and once the file is readable, the next refresh lists it and a round plays.
TEST_F(UnattendedPlayTest, APlaylistUnreadableAtStartIsTriedAgain) {
    const struct {
        const char* name;
        std::optional<std::string> playlist;  // none: missing
        std::string line;
    } rows[] = {
        {"missing", std::nullopt,
         "app_tests: EDOMParseError: Das System kann die angegebene Datei nicht finden\nLinie: 0\n"},
        {"cut short", testsupport::PlaylistXml("P", {{"a", "a.xml", "0"}}).substr(0, 60),
         "app_tests: EDOMParseError: "},
        {"another root", "<liste/>", "app_tests: EIntfCastError: Schnittstelle nicht unterstützt"},
        {"listing fails after the binding", "<playlist><ani><name>a<b/></name></ani></playlist>",
         "app_tests: EXMLDocError: Element enthält keinen einzelnen Textknoten"},
    };
    for (const auto& row : rows) {
        SCOPED_TRACE(row.name);
        form.reset();
        card.Reset();
        card.OpenAt(0);
        std::filesystem::remove(folder.File("playlist.xml"));
        if (row.playlist) Write("playlist.xml", *row.playlist);
        std::vector<std::string> logged;
        reports.logTo = [&](const std::string& l) { logged.push_back(l); };
        form = std::make_unique<Unit1::TForm1>(card, &reports, Unit1::StartFailure::Reported);
        ASSERT_EQ(logged.size(), 1u);
        EXPECT_EQ(logged[0].substr(0, row.line.size()), row.line);
        ASSERT_TRUE(Unit1::Playlist);
        EXPECT_EQ(Unit1::Playlist->Get_Ani()->GetCount(), 0);
        EXPECT_TRUE(Memo2().isEmpty());
        EXPECT_EQ(Unit1::PlaylistIndex, -3);

        form->Timer1->stop();
        Unattended();
        ASSERT_TRUE(Until([&] { return presses >= 2; }));
        EXPECT_EQ(card.Columns(), 0);
        Write("a.xml", WordMovie(1, 3));
        Write("playlist.xml", testsupport::PlaylistXml("P", {{"a", "a.xml", "0"}}));
        form->Timer1->start();
        ASSERT_TRUE(Until([&] { return card.Columns() >= 18; }));
        play.reset();
        EXPECT_EQ(Memo2(), QStringList{"Nr.:1 a"});
        EXPECT_EQ(card.ColumnWords().front(), 3);
        presses = 0;
    }
}

// The pauses of the back-off, up to their bound.
TEST(UnattendedPlayBackoff, DoublesUpToAMinute) {
    const struct {
        int intervalMs, roundsWithoutFrame, delayMs;
    } rows[] = {
        {1000, 0, 1000},  {1000, 1, 1000},  {1000, 2, 2000},  {1000, 3, 4000},   {1000, 6, 32000},
        {1000, 7, 60000}, {1000, 8, 60000}, {1000, 1000, 60000}, {90000, 3, 90000}, {40, 2, 80},
    };
    for (const auto& row : rows) {
        SCOPED_TRACE(std::to_string(row.intervalMs) + " ms, " + std::to_string(row.roundsWithoutFrame));
        EXPECT_EQ(app::UnattendedPlay::RoundDelayMs(row.intervalMs, row.roundsWithoutFrame), row.delayMs);
    }
}

}  // namespace
