#include "Unit1.h"

#include <QApplication>
#include <QCloseEvent>

#include <new>
#include <optional>
#include <utility>

#include "PaintPacer.h"
#include "PumpWait.h"
#include "card/CardOperations.h"
#include "runtime/ErrorReportText.h"
#include "runtime/Exceptions.h"

namespace Unit1 {

std::shared_ptr<movie::IXMLBlmType> Movie;
std::shared_ptr<playlist::IXMLPlaylistType> Playlist;
std::int32_t PlaylistIndex = 0;
std::int32_t ReplaysLeft = 0;
bool Halted = false;

namespace {

// What `handler` threw, as its kind and message; nothing when it returned.
std::optional<std::pair<std::string, std::string>> FailureOf(const std::function<void()>& handler) {
    try {
        handler();
    } catch (const runtime::Exception& e) {
        return std::make_pair(e.Kind(), e.Message());
    } catch (const std::bad_alloc&) {
        return std::make_pair(std::string("EOutOfMemory"), std::string("Zu wenig Arbeitsspeicher"));
    } catch (const std::exception& e) {
        return std::make_pair(std::string("Exception"), std::string(e.what()));
    }
    return std::nullopt;
}

}  // namespace

TForm1::TForm1(card::CardLibrary& card, ErrorReportSink* reports, StartFailure startFailure)
    : card_(card),
      ownSink_(reports ? nullptr : std::make_unique<MessageBoxSink>(this)),
      reporter_(reports ? *reports : *ownSink_) {
    Movie.reset();
    Playlist.reset();
    PlaylistIndex = 0;
    ReplaysLeft = 0;
    Halted = false;
    SetApplicationEnding(false);

    BuildControls();
    // Playback changes controls hundreds of times a second; the screen shows them at its own rate.
    new player::PaintPacer(*this);
    ConnectEvents();
    // The timer counts from here, as soon as its handler is attached.
    Timer1->start();
    // The playlist document opens as part of building the window, before FormCreate.
    XMLDocument2.SetFileName("playlist.xml");
    if (startFailure == StartFailure::Reported) OpenPlaylistOrEmptyList();
    else XMLDocument2.SetActive(true);
    FormCreate();
}

void TForm1::OpenPlaylistOrEmptyList() {
    const auto failure = FailureOf([this] { XMLDocument2.SetActive(true); });
    if (!failure) return;
    reporter_.ReportAfterHandler(failure->first, failure->second);
    // An empty document reads as a playlist without entries: "Play Playlist"
    // then fails as on any empty list, and the refresh reads the file again.
    Memo2->clear();
    XMLDocument2.SetActive(false);
    XMLDocument2.SetFileName("");
    XMLDocument2.SetActive(true);
}

TForm1::~TForm1() {
    XMLDocument1.AfterOpen = nullptr;
    XMLDocument2.AfterOpen = nullptr;
}

void TForm1::ConnectEvents() {
    XMLDocument1.AfterOpen = [this] { XMLDocument1AfterOpen(); };
    XMLDocument2.AfterOpen = [this] { XMLDocument2AfterOpen(); };
    // A tick's report is shown after its handler: ticks go on under it.
    connect(Timer1, &QTimer::timeout, this, [this] { Dispatch([this] { Timer1Timer(); }, true); });
    connect(Button1, &QPushButton::clicked, this, [this] { Dispatch([this] { Button1Click(); }); });
    connect(Button2, &QPushButton::clicked, this, [this] { Dispatch([this] { Button2Click(); }); });
    connect(Button3, &QPushButton::clicked, this, [this] { Dispatch([this] { Button3Click(); }); });
    connect(Button5, &QPushButton::clicked, this, [this] { Dispatch([this] { Button5Click(); }); });
}

void TForm1::FormCreate() { PlaylistIndex = -3; }

void TForm1::Button3Click() {
    if (auto text = card::ConnectCard(card_, sk5->isChecked(), sk6->isChecked())) {
        Label1->setText(QString::fromStdString(*text));
        Label1->adjustSize();
        emit StateChanged();
    }
}

void TForm1::SetCardAddress(int address) {
    sk5->setChecked((address & 1) == 0);
    sk6->setChecked((address & 2) == 0);
}

void TForm1::Dispatch(const std::function<void()>& handler, bool reportAfterHandler) {
    // The program ends only once the outermost handler has returned: a tick
    // dispatched under a failure report of an ended run must not close it.
    ++dispatchDepth_;
    const auto failure = FailureOf(handler);  // kind, message
    if (failure) {
        latestFailure_ = Failure{runtime::ReportMessage(failure->second), std::chrono::system_clock::now()};
        emit StateChanged();
    }
    if (failure && reportAfterHandler) reporter_.ReportAfterHandler(failure->first, failure->second);
    else if (failure) reporter_.Report(failure->first, failure->second);
    if (--dispatchDepth_ == 0 && runDepth_ == 0 && (ApplicationEnding() || Stopping())) {
        if (Stopping()) return FinishStop();
        // A report still waiting is shown before the program ends.
        reporter_.ShowPending();
        close();
    }
}

void TForm1::Stop(bool afterColumnStep) {
    const StopAt at = afterColumnStep ? StopAt::ColumnStep : StopAt::FrameBoundary;
    if (at > stop_) stop_ = at;
    // Only a frame's wait ends; the column steps keep their pace.
    EndWaitsInProgress();
    // A box waiting for a click would hold the run that reported into it.
    if (QWidget* box = QApplication::activeModalWidget()) box->close();
    if (runDepth_ == 0 && dispatchDepth_ == 0) FinishStop();
}

// The runs have returned: the window closes, which ends the event loop
// (the Matrix window never keeps the program going).
void TForm1::FinishStop() { close(); }

void TForm1::closeEvent(QCloseEvent* event) {
    // A run in progress goes on to its end with shortened waits; the window
    // closes after it (Dispatch).
    if (runDepth_ > 0) {
        SetApplicationEnding(true);
        event->ignore();
        return;
    }
    event->accept();
}

QStringList MemoLines(const QPlainTextEdit* memo) {
    const QString text = memo->toPlainText();
    return text.isEmpty() && memo->document()->blockCount() <= 1 ? QStringList() : text.split('\n');
}

}  // namespace Unit1
