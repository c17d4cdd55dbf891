#pragma once
// The main window and everything that happens in it: start-up, the playlist
// refresh, frame playback and playlist sequencing. One thread, no locks:
// handlers also run nested inside playback's waits.

#include <QCheckBox>
#include <QGroupBox>
#include <QLabel>
#include <QLineEdit>
#include <QPlainTextEdit>
#include <QPushButton>
#include <QTimer>
#include <QWidget>

#include <array>
#include <chrono>
#include <cstdint>
#include <deque>
#include <functional>
#include <memory>
#include <optional>
#include <string>

#include "ErrorReport.h"
#include "card/CardLibrary.h"
#include "documents/movie.h"
#include "documents/playlist.h"
#include "xml/XMLDocument.h"

namespace Unit1 {

// Program-wide state, touched only on the user-interface thread.
extern std::shared_ptr<movie::IXMLBlmType> Movie;             // the movie in XMLDocument1, once one opened
extern std::shared_ptr<playlist::IXMLPlaylistType> Playlist;  // the playlist in XMLDocument2
extern std::int32_t PlaylistIndex;                            // entry last loaded; -3: none yet
extern std::int32_t ReplaysLeft;                              // further plays of the loaded movie
extern bool Halted;                                           // "Halt" pressed, "Weiter" not yet

// The face that stands in for the design's "MS Sans Serif" where that is not
// installed (package fonts-freefont-ttf).
inline constexpr const char* kSubstituteFace = "FreeSans";

// Runs started while others wait nest on the stack; beyond this many the
// next start is refused (a level costs a few kilobytes of stack; NestedRunTest
// checks that all of them together stay under 2 MiB).
inline constexpr int kMaxNestedRuns = 256;

// What a failure to open or list "playlist.xml" while the window is built does.
enum class StartFailure {
    EndsTheStart,  // it is thrown out of the constructor, and the program ends
    // It is reported as a refresh's failure is, and the window starts with
    // an empty list, which every refresh tries to read again: unattended, a
    // playlist cut short by a power cut, or on a share not mounted yet, is
    // no reason to stop.
    Reported,
};

class TForm1 : public QWidget {
    Q_OBJECT

public:
    // Builds the window from its design values, opens "playlist.xml" from the
    // working directory and lists it, then runs FormCreate. Throws what the
    // playlist open or its listing throws, unless `startFailure` says
    // otherwise. The program's state starts here. `reports` null: failures
    // are shown in message boxes.
    TForm1(card::CardLibrary& card, ErrorReportSink* reports = nullptr,
           StartFailure startFailure = StartFailure::EndsTheStart);
    ~TForm1() override;

    // Controls, named by kind and number (also their Qt object names).
    QGroupBox *GroupBox1, *GroupBox2, *GroupBox3, *GroupBox4, *GroupBox5;
    QLabel *Label1, *Label2, *Label3, *Label4, *Label5;
    QLineEdit *Edit1, *Edit2, *Edit3, *Edit4, *Edit5, *Edit6, *Edit7, *Edit8, *Edit9, *Edit10;
    QCheckBox *CheckBox1, *CheckBox2, *CheckBox3, *CheckBox4, *sk5, *sk6;
    QPushButton *Button1, *Button2, *Button3, *Button5;
    QPlainTextEdit *Memo1, *Memo2;

    // Components.
    xml::TXMLDocument XMLDocument1;  // the loaded movie
    xml::TXMLDocument XMLDocument2;  // the playlist
    QTimer* Timer1;

    // Handlers. Called directly they throw; from their events, a failure is
    // reported and the program goes on.
    void FormCreate();
    void XMLDocument1AfterOpen();
    void XMLDocument2AfterOpen();
    void Timer1Timer();
    void Button1Click();  // "Auslesen"
    void Button2Click();  // "Halt" / "Weiter"
    void Button3Click();  // "Connect"
    void Button5Click();  // "Play Playlist"

    // "Play Playlist" from entry `index` (from 0); Button5Click is entry 0.
    void PlayPlaylistFrom(std::int32_t index);

    // Plays the loaded movie from the frame number in Edit9, with replays and
    // the following playlist entries, until the run ends.
    void PlayMovie();
    // Loads the next playlist entry's movie; false when there is none.
    bool NextEntry();

    // Ticks the jumper boxes "sk5" and "sk6" for card address 0..3.
    void SetCardAddress(int address);

    // How many runs are on the stack now.
    int RunDepth() const { return runDepth_; }

    // Stops the program without waiting for the rest of the run: every run
    // stops at its next frame boundary (at once, `afterColumnStep`, once the
    // column step in progress is complete), a frame's wait in progress ends,
    // an open report box is closed, and the window closes once the runs have
    // returned, which ends the program with exit code 0.
    void Stop(bool afterColumnStep);
    // Whether Stop was called.
    bool Stopping() const { return stop_ != StopAt::None; }
    // Shifts 18 dark columns into the matrix, column step by column step (all
    // outputs off, strobe pulse and all), unless a stop after the column step
    // comes first.
    void DarkenMatrix();

    // Steering from outside the window (its control surface). Like a halt,
    // these are taken up by the runs at their frame boundaries: once the frame
    // a run plays is complete, its wait included.
    enum class EntryStep { Next, Previous };
    // Every run on the stack, halted or not, ends at its next frame boundary,
    // without the end-of-movie step, and a halt is lifted; the program goes
    // on, and runs started later play as usual.
    void EndRunsAtFrameBoundary();
    // Whether runs are on the stack and every one of them is to end.
    bool RunsEnding() const;
    // The innermost run goes on, after its current frame, with the next entry
    // as at a movie's end with no replays left (at the playlist's end the run
    // ends), or with the entry before (at the first entry its movie again
    // from frame 0). Steps asked within one frame are taken one per frame
    // boundary. Nothing while no run is going, or every run is ending.
    void StepEntryAtFrameBoundary(EntryStep step);

    struct Failure {
        std::string text;  // as the report shows it
        std::chrono::system_clock::time_point time;
    };
    // The latest failure that left a handler; nullopt before the first.
    const std::optional<Failure>& LatestFailure() const { return latestFailure_; }

    // Runs a handler from its event: reports what it throws (inside the
    // handler, or once it has returned: `reportAfterHandler`), and ends the
    // program when the window was closed during a run that has now ended.
    void Dispatch(const std::function<void()>& handler, bool reportAfterHandler = false);

signals:
    // A run begins frame `frame` of the loaded movie (Edit9 shows it).
    void FrameStarted(std::int32_t frame);
    // A run began or ended, the halt, the loaded entry or movie, the
    // playlist, the card's status text or the latest failure may have
    // changed. Never for a frame of a run.
    void StateChanged();

protected:
    void closeEvent(QCloseEvent* event) override;

private:
    void BuildControls();
    void ConnectEvents();
    void FirstEntryStep();
    // Opens entry `index`'s movie in XMLDocument1 with LoadFile (an empty
    // path opens the file named before again) and makes it the entry last
    // loaded; throws what the open throws.
    void LoadEntry(std::int32_t index);
    // Opens entry `index`'s movie by its file name (an empty path opens an
    // empty document), then makes it the entry last loaded, with its replays.
    void OpenEntry(std::int32_t index);
    // What a run does at a frame boundary instead of its next frame; false
    // when the run ends.
    bool StepEntry(EntryStep step);
    // The designed open of the playlist; a failure is reported and leaves an empty list.
    void OpenPlaylistOrEmptyList();
    // Throws when kMaxNestedRuns runs are on the stack already.
    void RefuseRunBeyondBound() const;
    void ColumnStep(std::int32_t frame, int column);
    // One column out: the column string, the strobe pulse, all outputs off.
    void ColumnOut(const std::string& bits);
    void FinishStop();
    std::string Row(std::int32_t frame, int row);
    std::int32_t FrameCount();

    card::CardLibrary& card_;
    std::unique_ptr<ErrorReportSink> ownSink_;
    FailureReporter reporter_;
    std::array<QLineEdit*, 8> rowEdits_{};
    int runDepth_ = 0;
    // Runs are numbered as they start; those numbered up to endRunsThrough_
    // end at their next frame boundary.
    class RunLevel;
    std::uint64_t runsStarted_ = 0, innermostRun_ = 0, endRunsThrough_ = 0;
    std::deque<EntryStep> entrySteps_;  // for run number entryStepsRun_
    std::uint64_t entryStepsRun_ = 0;
    std::optional<Failure> latestFailure_;
    int dispatchDepth_ = 0;  // handlers running from their events, nested
    enum class StopAt { None, FrameBoundary, ColumnStep };
    StopAt stop_ = StopAt::None;
};

// Lines of a memo, as the program appended them.
QStringList MemoLines(const QPlainTextEdit* memo);

}  // namespace Unit1
