// The window as the user first sees it: every group box and control with its
// kind, text, place, flags and order, and the timer behind the refresh.
#include <QApplication>
#include <QFontDatabase>
#include <QFontInfo>
#include <QIcon>
#include <QImage>
#include <QStyle>
#include <QStyleOption>
#include <QTest>

#include "PlayerFixture.h"
#include "QtPrinters.h"
#include "card/CardOutputs.h"
#include "player/MatrixWindow.h"

namespace {

using testsupport::PlayerTest;
using Unit1::TForm1;

enum Flags { kNone = 0, kReadOnly = 1, kChecked = 2 };

struct ControlRow {
    const char* name;
    QWidget* (*member)(const TForm1&);  // the public member that must hold it
    const char* kind;
    const char* parent;
    const char* text;  // nullptr: set by the playlist listing, see StartupTest
    QRect geometry;    // an empty size: the control sizes itself to its text
    int flags;
};

#define CONTROL(name) #name, [](const TForm1& f) -> QWidget* { return f.name; }

const ControlRow kControls[] = {
    // Group boxes, placed in the client area.
    {CONTROL(GroupBox4), "QGroupBox", "Form1", "Animation Controll", {8, 0, 193, 153}, kNone},
    {CONTROL(GroupBox2), "QGroupBox", "Form1", "CardAdresse", {8, 160, 193, 97}, kNone},
    {CONTROL(GroupBox3), "QGroupBox", "Form1", "Playlist", {8, 256, 193, 193}, kNone},
    {CONTROL(GroupBox1), "QGroupBox", "Form1", "Animation Info", {208, 0, 217, 449}, kNone},
    {CONTROL(GroupBox5), "QGroupBox", "Form1", "Einstellungen", {432, 0, 209, 201}, kNone},
    // Playback controls.
    {CONTROL(Label3), "QLabel", "GroupBox4", "Frame:", {9, 16, 0, 0}, kNone},
    {CONTROL(Edit9), "QLineEdit", "GroupBox4", "0", {8, 32, 49, 21}, kNone},
    {CONTROL(CheckBox3), "QCheckBox", "GroupBox4", "", {56, 24, 17, 17}, kNone},
    {CONTROL(CheckBox4), "QCheckBox", "GroupBox4", "", {56, 40, 17, 17}, kNone},
    {CONTROL(Label4), "QLabel", "GroupBox4", "Ausgabe", {72, 16, 0, 0}, kNone},
    {CONTROL(Edit10), "QLineEdit", "GroupBox4", "", {72, 32, 113, 21}, kReadOnly},
    {CONTROL(Button1), "QPushButton", "GroupBox4", "Auslesen", {8, 56, 177, 41}, kNone},
    {CONTROL(Button2), "QPushButton", "GroupBox4", "Halt", {8, 104, 177, 41}, kNone},
    // Card address, crosswise: sk6 is "SK5" on the left.
    {CONTROL(sk6), "QCheckBox", "GroupBox2", "SK5", {8, 16, 41, 17}, kChecked},
    {CONTROL(sk5), "QCheckBox", "GroupBox2", "SK6", {128, 16, 41, 17}, kChecked},
    {CONTROL(Button3), "QPushButton", "GroupBox2", "Connect", {8, 40, 169, 33}, kNone},
    {CONTROL(Label1), "QLabel", "GroupBox2", ". . . ", {8, 80, 0, 0}, kNone},
    // Playlist listing.
    {CONTROL(Label2), "QLabel", "GroupBox3", nullptr, {9, 16, 0, 0}, kNone},
    {CONTROL(Memo2), "QPlainTextEdit", "GroupBox3", "", {8, 32, 177, 121}, kReadOnly},
    {CONTROL(Button5), "QPushButton", "GroupBox3", "Play Playlist", {8, 160, 177, 25}, kNone},
    // Movie info and frame rows.
    {CONTROL(Memo1), "QPlainTextEdit", "GroupBox1", "", {16, 32, 185, 193}, kReadOnly},
    {CONTROL(Edit1), "QLineEdit", "GroupBox1", "", {16, 232, 185, 21}, kReadOnly},
    {CONTROL(Edit2), "QLineEdit", "GroupBox1", "", {16, 256, 185, 21}, kReadOnly},
    {CONTROL(Edit3), "QLineEdit", "GroupBox1", "", {16, 280, 185, 21}, kReadOnly},
    {CONTROL(Edit4), "QLineEdit", "GroupBox1", "", {16, 304, 185, 21}, kReadOnly},
    {CONTROL(Edit5), "QLineEdit", "GroupBox1", "", {16, 328, 185, 21}, kReadOnly},
    {CONTROL(Edit6), "QLineEdit", "GroupBox1", "", {16, 352, 185, 21}, kReadOnly},
    {CONTROL(Edit7), "QLineEdit", "GroupBox1", "", {16, 376, 185, 21}, kReadOnly},
    {CONTROL(Edit8), "QLineEdit", "GroupBox1", "", {16, 400, 185, 21}, kReadOnly},
    // Display settings.
    {CONTROL(CheckBox1), "QCheckBox", "GroupBox5", "Ausgabe des Bildes auf dem PC", {8, 16, 193, 17}, kChecked},
    {CONTROL(Label5), "QLabel", "GroupBox5", "(Langsamere Wiedergabe)", {56, 32, 0, 0}, kNone},
    {CONTROL(CheckBox2), "QCheckBox", "GroupBox5", "Ausgabe der Ausgänge auf dem PC", {8, 48, 193, 17}, kChecked},
};

#undef CONTROL

QString TextOf(const QWidget* w) {
    if (auto* box = qobject_cast<const QGroupBox*>(w)) return box->title();
    if (auto* label = qobject_cast<const QLabel*>(w)) return label->text();
    if (auto* edit = qobject_cast<const QLineEdit*>(w)) return edit->text();
    if (auto* button = qobject_cast<const QAbstractButton*>(w)) return button->text();
    if (auto* memo = qobject_cast<const QPlainTextEdit*>(w)) return memo->toPlainText();
    return "<no text>";
}

bool ReadOnly(const QWidget* w) {
    if (auto* edit = qobject_cast<const QLineEdit*>(w)) return edit->isReadOnly();
    if (auto* memo = qobject_cast<const QPlainTextEdit*>(w)) return memo->isReadOnly();
    return false;
}

class WindowDesignTest : public PlayerTest {
protected:
    // A playlist without entries leaves every control as designed, except
    // Label2, which shows the playlist's name.
    void SetUp() override {
        PlayerTest::SetUp();
        Write("playlist.xml", testsupport::PlaylistXml("Liste", {}));
        Start();
    }
};

// Every control: found by its name through its member, of its kind, in its
// group box, with its text, place, size and flags.
TEST_F(WindowDesignTest, EveryControlAsDesigned) {
    for (const ControlRow& row : kControls) {
        SCOPED_TRACE(row.name);
        QWidget* w = form->findChild<QWidget*>(row.name);
        ASSERT_NE(w, nullptr);
        EXPECT_EQ(row.member(*form), w);
        EXPECT_TRUE(w->inherits(row.kind)) << w->metaObject()->className();
        ASSERT_NE(w->parentWidget(), nullptr);
        EXPECT_EQ(w->parentWidget()->objectName(), row.parent);
        if (row.text) {
            EXPECT_EQ(TextOf(w), QString::fromUtf8(row.text));
        }
        if (row.geometry.isEmpty()) {
            EXPECT_EQ(w->pos(), row.geometry.topLeft());
            EXPECT_GE(w->width(), w->sizeHint().width());
        } else {
            EXPECT_EQ(w->geometry(), row.geometry);
        }
        EXPECT_EQ(ReadOnly(w), (row.flags & kReadOnly) != 0);
        if (auto* check = qobject_cast<QCheckBox*>(w)) {
            EXPECT_EQ(check->isChecked(), (row.flags & kChecked) != 0);
        }
        EXPECT_TRUE(w->isEnabled());
        // Every control lies inside the window's client area.
        const QRect inWindow(w->mapTo(form.get(), QPoint(0, 0)), w->size());
        EXPECT_TRUE(form->rect().contains(inWindow)) << inWindow.x() << "," << inWindow.y() << " "
                                                     << inWindow.width() << "x" << inWindow.height();
    }
}

TEST_F(WindowDesignTest, MemosScrollAsDesigned) {
    // Memo2 scrolls both ways and so does not wrap; Memo1 has no scroll bars.
    EXPECT_EQ(form->Memo2->horizontalScrollBarPolicy(), Qt::ScrollBarAlwaysOn);
    EXPECT_EQ(form->Memo2->verticalScrollBarPolicy(), Qt::ScrollBarAlwaysOn);
    EXPECT_EQ(form->Memo2->lineWrapMode(), QPlainTextEdit::NoWrap);
    EXPECT_EQ(form->Memo1->horizontalScrollBarPolicy(), Qt::ScrollBarAlwaysOff);
    EXPECT_EQ(form->Memo1->verticalScrollBarPolicy(), Qt::ScrollBarAlwaysOff);
}

TEST_F(WindowDesignTest, WindowTitlePlaceSizeAndFont) {
    EXPECT_EQ(form->objectName(), "Form1");
    EXPECT_EQ(form->windowTitle(), "Form1");
    EXPECT_EQ(form->pos(), QPoint(195, 127));
    EXPECT_EQ(form->size(), QSize(665, 495));
    EXPECT_EQ(form->font().pixelSize(), 11);
    // The designed family; where it is not installed, the substitute face
    // stands in, and where that is missing too, a sans face.
    EXPECT_EQ(form->font().family(), "MS Sans Serif");
    EXPECT_EQ(form->font().families(), QStringList({"MS Sans Serif", Unit1::kSubstituteFace}));
    EXPECT_EQ(form->font().styleHint(), QFont::SansSerif);
    if (!QFontDatabase::families().contains("MS Sans Serif")) {
        ASSERT_TRUE(QFontDatabase::families().contains(Unit1::kSubstituteFace))
            << "the substitute face is not installed (package fonts-freefont-ttf)";
        EXPECT_EQ(QFontInfo(form->font()).family(), Unit1::kSubstituteFace);
    }
    // The controls inherit the window's font.
    EXPECT_EQ(form->Button1->font().pixelSize(), 11);
    EXPECT_EQ(form->Memo1->font().pixelSize(), 11);
    form->show();
    ASSERT_TRUE(QTest::qWaitForWindowExposed(form.get()));
    EXPECT_EQ(form->pos(), QPoint(195, 127));
    EXPECT_EQ(form->size(), QSize(665, 495));
}

// Every caption, and each text a control takes later, is shown whole in the
// room its control leaves for text at the design sizes: a face wider than the
// design's cuts "Ausgabe der Ausgänge auf dem PC" and pushes others onto
// their borders.
TEST_F(WindowDesignTest, CaptionsFitTheirControls) {
    const struct {
        const char* name;
        const char* text;  // as designed, or as set later
    } rows[] = {
        {"GroupBox4", "Animation Controll"},
        {"GroupBox2", "CardAdresse"},
        {"GroupBox3", "Playlist"},
        {"GroupBox1", "Animation Info"},
        {"GroupBox5", "Einstellungen"},
        {"Label3", "Frame:"},
        {"Label4", "Ausgabe"},
        {"Button1", "Auslesen"},
        {"Button2", "Halt"},
        {"Button2", "Weiter"},
        {"sk6", "SK5"},
        {"sk5", "SK6"},
        {"Button3", "Connect"},
        {"Label1", ". . . "},
        {"Label1", "Card 3 not found"},
        {"Label1", "Card 3 connected"},
        {"Button5", "Play Playlist"},
        {"CheckBox1", "Ausgabe des Bildes auf dem PC"},
        {"Label5", "(Langsamere Wiedergabe)"},
        {"CheckBox2", "Ausgabe der Ausgänge auf dem PC"},
    };
    form->show();
    ASSERT_TRUE(QTest::qWaitForWindowExposed(form.get()));
    for (const auto& row : rows) {
        SCOPED_TRACE(row.name + std::string(": ") + row.text);
        QWidget* w = form->findChild<QWidget*>(row.name);
        ASSERT_NE(w, nullptr);
        const QString text = QString::fromUtf8(row.text);
        const int width = w->fontMetrics().horizontalAdvance(text);
        QStyle* style = w->style();
        int room = 0;
        if (auto* box = qobject_cast<QGroupBox*>(w)) {
            // The title, indented as far from the right edge as from the left.
            QStyleOptionGroupBox option;
            option.initFrom(box);
            option.text = text;
            option.subControls = QStyle::SC_GroupBoxLabel | QStyle::SC_GroupBoxFrame;
            const QRect label = style->subControlRect(QStyle::CC_GroupBox, &option, QStyle::SC_GroupBoxLabel, box);
            room = box->width() - 2 * label.left();
        } else if (qobject_cast<QPushButton*>(w) || qobject_cast<QCheckBox*>(w)) {
            QStyleOptionButton option;
            option.initFrom(w);
            option.text = text;
            const auto contents =
                qobject_cast<QCheckBox*>(w) ? QStyle::SE_CheckBoxContents : QStyle::SE_PushButtonContents;
            room = style->subElementRect(contents, &option, w).width();
            // A check box's text is also bounded by its height.
            if (qobject_cast<QCheckBox*>(w)) {
                EXPECT_LE(w->fontMetrics().height(), w->height());
            }
        } else if (qobject_cast<QLabel*>(w)) {
            // A label grows with its text, up to its group box's frame.
            room = w->parentWidget()->contentsRect().right() + 1 - w->x();
        }
        EXPECT_GT(room, 0);
        EXPECT_LE(width, room) << "face " << QFontInfo(w->font()).family().toStdString();
    }
}

TEST_F(WindowDesignTest, ComponentsAsDesigned) {
    EXPECT_TRUE(form->Timer1->isActive());
    EXPECT_FALSE(form->Timer1->isSingleShot());
    EXPECT_EQ(form->Timer1->interval(), 1000);
    // A coarse timer may come 5% early or late; the refresh needs a full interval.
    EXPECT_EQ(form->Timer1->timerType(), Qt::PreciseTimer);
    EXPECT_FALSE(form->XMLDocument1.Active());
    EXPECT_EQ(form->XMLDocument1.FileName(), "");
    EXPECT_TRUE(form->XMLDocument2.Active());
    EXPECT_EQ(form->XMLDocument2.FileName(), "playlist.xml");
}

// Tab walks the group boxes in their order and the controls in theirs, and
// comes back round to the first.
TEST_F(WindowDesignTest, TabOrderChain) {
    const QStringList expected = {"Memo1",   "Edit1",   "Edit2",  "Edit3",     "Edit4",     "Edit5",
                                  "Edit6",   "Edit7",   "Edit8",  "sk5",       "sk6",       "Button3",
                                  "Memo2",   "Button5", "Button1", "Button2",  "Edit10",    "Edit9",
                                  "CheckBox3", "CheckBox4", "CheckBox1", "CheckBox2", "Memo1"};
    form->show();
    form->activateWindow();
    ASSERT_TRUE(QTest::qWaitForWindowActive(form.get()));
    form->Memo1->setFocus();
    QStringList visited;
    for (int i = 0; i < expected.size(); ++i) {
        QWidget* focus = QApplication::focusWidget();
        ASSERT_NE(focus, nullptr);
        visited << focus->objectName();
        QTest::keyClick(focus, Qt::Key_Tab);
    }
    EXPECT_EQ(visited, expected);
}

// Without a run, closing ends the window at once.
TEST_F(WindowDesignTest, CloseWithoutRunClosesAtOnce) {
    form->show();
    ASSERT_TRUE(QTest::qWaitForWindowExposed(form.get()));
    EXPECT_TRUE(form->close());
    EXPECT_FALSE(form->isVisible());
    EXPECT_FALSE(Unit1::ApplicationEnding());
}

}  // namespace
