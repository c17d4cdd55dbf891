// Frame playback: frames out to the window and, column by column, to the card.
#include "Unit1.h"

#include "PumpWait.h"
#include "card/CardOperations.h"
#include "runtime/Exceptions.h"
#include "runtime/IntegerText.h"
#include "runtime/Utf8Text.h"

namespace Unit1 {
namespace {

constexpr int kRows = 8;
constexpr int kColumns = 18;

// Counts the runs on the stack.
class RunLevel {
public:
    explicit RunLevel(int& depth) : depth_(depth) { ++depth_; }
    ~RunLevel() { --depth_; }
    RunLevel(const RunLevel&) = delete;
    RunLevel& operator=(const RunLevel&) = delete;

private:
    int& depth_;
};

std::int32_t FrameNumber(const QLineEdit* edit) { return runtime::StrToInt(edit->text().toStdString()); }

}  // namespace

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
    RunLevel level(runDepth_);
    for (;;) {
        std::int32_t n = FrameNumber(Edit9);
        if (!Movie) return;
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
            if (stop_ != StopAt::None) return;
            // Edit9 hands the frame over: a number typed meanwhile is taken up.
            if (n < FrameCount()) n = static_cast<std::int32_t>(static_cast<std::uint32_t>(FrameNumber(Edit9)) + 1u);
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
        return;
    }
    // Refused before anything changes: the halt stays in force.
    RefuseRunBeyondBound();
    Halted = false;
    Button2->setText("Halt");
    PlayMovie();
}

void TForm1::DarkenMatrix() {
    for (int c = 1; c <= kColumns && stop_ != StopAt::ColumnStep; ++c) ColumnOut("00000000");
}

bool TForm1::NextEntry() {
    const std::int32_t count = Playlist->Get_Ani()->GetCount();
    if (static_cast<std::int64_t>(PlaylistIndex) + 1 >= count) return false;
    XMLDocument1.SetActive(false);
    XMLDocument1.SetFileName(Playlist->Get_Ani()->Get_Item(PlaylistIndex + 1)->Get_Path());
    XMLDocument1.SetActive(true);
    ++PlaylistIndex;
    ReplaysLeft = Playlist->Get_Ani()->Get_Item(PlaylistIndex)->Get_Replay();
    return true;
}

}  // namespace Unit1
