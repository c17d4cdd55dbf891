// Frame playback: frames out to the window and, column by column, to the card.
#include "Unit1.h"

#include <algorithm>

#include "PumpWait.h"
#include "card/CardOperations.h"
#include "runtime/Exceptions.h"
#include "runtime/IntegerText.h"
#include "runtime/Utf8Text.h"

namespace Unit1 {
namespace {

constexpr int kRows = 8;
constexpr int kColumns = 18;

std::int32_t FrameNumber(const QLineEdit* edit) { return runtime::StrToInt(edit->text().toStdString()); }

}  // namespace

// One run on the stack: counts it, numbers it, and says when it began and ended.
class TForm1::RunLevel {
public:
    explicit RunLevel(TForm1& form) : form_(form), serial_(++form.runsStarted_), outer_(form.innermostRun_) {
        ++form_.runDepth_;
        form_.innermostRun_ = serial_;
        emit form_.StateChanged();
    }
    ~RunLevel() {
        --form_.runDepth_;
        form_.innermostRun_ = outer_;
        if (form_.entryStepsRun_ == serial_) form_.entrySteps_.clear();
        emit form_.StateChanged();
    }
    RunLevel(const RunLevel&) = delete;
    RunLevel& operator=(const RunLevel&) = delete;

    // Whether this run is to end at its next frame boundary.
    bool Ending() const { return serial_ <= form_.endRunsThrough_; }
    // The step to another entry asked for this run, the oldest first.
    std::optional<EntryStep> TakeEntryStep() {
        if (form_.entryStepsRun_ != serial_ || form_.entrySteps_.empty()) return std::nullopt;
        const EntryStep step = form_.entrySteps_.front();
        form_.entrySteps_.pop_front();
        return step;
    }

private:
    TForm1& form_;
    const std::uint64_t serial_, outer_;
};

// Every movie value is fetched through Movie when it is used: a run nested in
// a wait may have loaded another movie meanwhile.
std::int32_t TForm1::FrameCount() { return Movie->Get_Frame()->GetCount(); }

std::string TForm1::Row(std::int32_t frame, int row) { return Movie->Get_Frame()->Get_Item(frame)->Get_Row(row); }

void TForm1::RefuseRunBeyondBound() const {
    if (runDepth_ >= kMaxNestedRuns)
        throw runtime::EInvalidOperation("Zu viele ineinander gestartete Wiedergaben (höchstens " +
                                         runtime::IntToStr(kMaxNestedRuns) + ").");
}

void TForm1::PlayMovie() {
    RefuseRunBeyondBound();
    RunLevel run(*this);
    for (;;) {
        std::int32_t n = FrameNumber(Edit9);
        if (!Movie) return;
        std::optional<EntryStep> step;
        while (n < FrameCount() && !Halted && stop_ == StopAt::None) {
            Edit9->setText(QString::number(n));
            emit FrameStarted(n);
            if (CheckBox1->isChecked())
                for (int k = 0; k < kRows; ++k) rowEdits_[k]->setText(QString::fromStdString(Row(n, k)));
            for (int c = 1; c <= kColumns && stop_ != StopAt::ColumnStep; ++c) ColumnStep(n, c);
            if (stop_ != StopAt::None) return;
            // Read before the wait, so that no view of this movie is held
            // across it: a run nested in the wait may load another one.
            const std::int32_t durationMs = Movie->Get_Frame()->Get_Item(n)->Get_Duration();
            PumpWait(durationMs);
            if (stop_ != StopAt::None || run.Ending()) return;
            if ((step = run.TakeEntryStep())) break;
            // Edit9 hands the frame over: a number typed meanwhile is taken up.
            if (n < FrameCount()) n = static_cast<std::int32_t>(static_cast<std::uint32_t>(FrameNumber(Edit9)) + 1u);
        }
        if (step) {
            if (!StepEntry(*step)) return;
            continue;
        }
        if (n != FrameCount()) return;
        Edit9->setText("0");
        if (ReplaysLeft >= 1) {
            --ReplaysLeft;
            continue;
        }
        if (!NextEntry()) return;
    }
}

void TForm1::ColumnStep(std::int32_t frame, int column) {
    std::string bits;
    for (int k = 0; k < kRows; ++k) bits += runtime::CharacterAt(Row(frame, k), static_cast<std::size_t>(column));
    ColumnOut(bits);
}

void TForm1::ColumnOut(const std::string& bits) {
    if (CheckBox2->isChecked()) Edit10->setText(QString::fromStdString(bits));
    // Nothing may fail between the column and the "all off" after it: the
    // strobe wait is made ready before the column goes out.
    PrepareWait();
    card::WriteColumn(card_, bits);
    card::StrobeHigh(card_);
    if (CheckBox2->isChecked()) CheckBox3->setChecked(true);
    if (CheckBox2->isChecked()) CheckBox4->setChecked(true);
    // A stop ends a frame's wait, never these: the card gets every column
    // step whole, its strobe as long as any other.
    PumpWait(1, WaitEnd::Whole);
    card::StrobeLow(card_);
    if (CheckBox2->isChecked()) CheckBox3->setChecked(false);
    if (CheckBox2->isChecked()) CheckBox4->setChecked(false);
    card::WriteColumn(card_, "00000000");
    PumpWait(1, WaitEnd::Whole);
}

void TForm1::Button1Click() {
    if (XMLDocument1.Active()) PlayMovie();
}

void TForm1::Button2Click() {
    if (!Halted) {
        Halted = true;
        Button2->setText("Weiter");
        emit StateChanged();
        return;
    }
    // Refused before anything changes: the halt stays in force.
    RefuseRunBeyondBound();
    Halted = false;
    Button2->setText("Halt");
    emit StateChanged();
    PlayMovie();
}

void TForm1::DarkenMatrix() {
    for (int c = 1; c <= kColumns && stop_ != StopAt::ColumnStep; ++c) ColumnOut("00000000");
}

bool TForm1::NextEntry() {
    const std::int32_t count = Playlist->Get_Ani()->GetCount();
    if (static_cast<std::int64_t>(PlaylistIndex) + 1 >= count) return false;
    OpenEntry(PlaylistIndex + 1);
    return true;
}

void TForm1::OpenEntry(std::int32_t index) {
    XMLDocument1.SetActive(false);
    XMLDocument1.SetFileName(Playlist->Get_Ani()->Get_Item(index)->Get_Path());
    XMLDocument1.SetActive(true);
    PlaylistIndex = index;
    ReplaysLeft = Playlist->Get_Ani()->Get_Item(PlaylistIndex)->Get_Replay();
}

bool TForm1::StepEntry(EntryStep step) {
    Edit9->setText("0");
    if (step == EntryStep::Next) {
        ReplaysLeft = 0;
        return NextEntry();
    }
    // The entry before; after the playlist shrank under the run, its last one.
    const std::int32_t before = std::min(PlaylistIndex, Playlist->Get_Ani()->GetCount()) - 1;
    if (before >= 0) OpenEntry(before);
    return true;
}

void TForm1::EndRunsAtFrameBoundary() {
    endRunsThrough_ = runsStarted_;
    entrySteps_.clear();
    if (Halted) {
        Halted = false;
        Button2->setText("Halt");
    }
    emit StateChanged();
}

bool TForm1::RunsEnding() const { return runDepth_ > 0 && innermostRun_ <= endRunsThrough_; }

void TForm1::StepEntryAtFrameBoundary(EntryStep step) {
    if (runDepth_ == 0 || RunsEnding()) return;
    if (entryStepsRun_ != innermostRun_) {
        entrySteps_.clear();
        entryStepsRun_ = innermostRun_;
    }
    entrySteps_.push_back(step);
}

}  // namespace Unit1
