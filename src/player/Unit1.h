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
#include <cstdint>
#include <functional>
#include <memory>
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

signals:
    // A run begins frame `frame` of the loaded movie (Edit9 shows it).
    void FrameStarted(std::int32_t frame);

protected:
    void closeEvent(QCloseEvent* event) override;

private:
    void BuildControls();
    void ConnectEvents();
    void FirstEntryStep();
    // The designed open of the playlist; a failure is reported and leaves an empty list.
    void OpenPlaylistOrEmptyList();
    // Opens the first playlist entry's movie in XMLDocument1 and makes it the
    // entry last loaded; throws what the open throws.
    void LoadFirstEntry();
    // Throws when kMaxNestedRuns runs are on the stack already.
    void RefuseRunBeyondBound() const;
    void ColumnStep(std::int32_t frame, int column);
    // One column out: the column string, the strobe pulse, all outputs off.
    void ColumnOut(const std::string& bits);
    void FinishStop();
    std::string Row(std::int32_t frame, int row);
    std::int32_t FrameCount();
    // Runs a handler from its event: reports what it throws (inside the
    // handler, or once it has returned: `reportAfterHandler`), and ends the
    // program when the window was closed during a run that has now ended.
    void Dispatch(const std::function<void()>& handler, bool reportAfterHandler = false);

    card::CardLibrary& card_;
    std::unique_ptr<ErrorReportSink> ownSink_;
    FailureReporter reporter_;
    std::array<QLineEdit*, 8> rowEdits_{};
    int runDepth_ = 0;
    int dispatchDepth_ = 0;  // handlers running from their events, nested
    enum class StopAt { None, FrameBoundary, ColumnStep };
    StopAt stop_ = StopAt::None;
};

// Lines of a memo, as the program appended them.
QStringList MemoLines(const QPlainTextEdit* memo);

}  // namespace Unit1
