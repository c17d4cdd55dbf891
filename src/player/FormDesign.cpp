// The window's fixed layout: every control with its caption, position, size,
// tab order and the state it starts in.
#include <QFont>
#include <QPalette>

#include "Unit1.h"

namespace Unit1 {
namespace {

constexpr int kMovieInfoLines = 10000;

template <class W>
W* Place(QWidget* parent, const char* name, int left, int top, int width, int height) {
    auto* w = new W(parent);
    w->setObjectName(name);
    w->setGeometry(left, top, width, height);
    return w;
}

QGroupBox* Group(QWidget* parent, const char* name, const char* caption, int l, int t, int w, int h) {
    auto* box = Place<QGroupBox>(parent, name, l, t, w, h);
    box->setTitle(QString::fromUtf8(caption));
    return box;
}

// Labels size themselves to their text. Label2 shows a name read from a
// file: as plain text, character for character, never as markup (an image
// tag would make the window read files).
QLabel* Caption(QWidget* parent, const char* name, const char* text, int left, int top) {
    auto* label = new QLabel(QString::fromUtf8(text), parent);
    label->setTextFormat(Qt::PlainText);
    label->setObjectName(name);
    label->move(left, top);
    label->adjustSize();
    return label;
}

QLineEdit* Edit(QWidget* parent, const char* name, const char* text, bool readOnly, int l, int t, int w, int h) {
    auto* edit = Place<QLineEdit>(parent, name, l, t, w, h);
    edit->setText(QString::fromUtf8(text));
    edit->setReadOnly(readOnly);
    return edit;
}

QCheckBox* Check(QWidget* parent, const char* name, const char* text, bool checked, int l, int t, int w, int h) {
    auto* box = Place<QCheckBox>(parent, name, l, t, w, h);
    box->setText(QString::fromUtf8(text));
    box->setChecked(checked);
    return box;
}

QPushButton* Button(QWidget* parent, const char* name, const char* text, int l, int t, int w, int h) {
    auto* button = Place<QPushButton>(parent, name, l, t, w, h);
    button->setText(QString::fromUtf8(text));
    return button;
}

QPlainTextEdit* Memo(QWidget* parent, const char* name, bool scrollBars, int l, int t, int w, int h) {
    auto* memo = Place<QPlainTextEdit>(parent, name, l, t, w, h);
    memo->setReadOnly(true);
    const auto policy = scrollBars ? Qt::ScrollBarAlwaysOn : Qt::ScrollBarAlwaysOff;
    memo->setHorizontalScrollBarPolicy(policy);
    memo->setVerticalScrollBarPolicy(policy);
    // A memo with a horizontal scroll bar does not wrap; one without does.
    memo->setLineWrapMode(scrollBars ? QPlainTextEdit::NoWrap : QPlainTextEdit::WidgetWidth);
    return memo;
}

}  // namespace

void TForm1::BuildControls() {
    setObjectName("Form1");
    setWindowTitle("Form1");
    move(195, 127);
    resize(665, 495);
    // Where "MS Sans Serif" is not installed, FreeSans stands in: its widths
    // at this size are within a few pixels of the design face's, so every
    // caption fits its control, where the desktop's usual sans face is a
    // fifth wider and cuts the longest. The hint covers a machine without it.
    QFont font("MS Sans Serif");
    font.setFamilies({"MS Sans Serif", kSubstituteFace});
    font.setStyleHint(QFont::SansSerif);
    font.setPixelSize(11);
    setFont(font);
    QPalette face = palette();
    face.setColor(QPalette::Window, face.color(QPalette::Button));
    setPalette(face);
    setAutoFillBackground(true);

    GroupBox1 = Group(this, "GroupBox1", "Animation Info", 208, 0, 217, 449);
    GroupBox2 = Group(this, "GroupBox2", "CardAdresse", 8, 160, 193, 97);
    GroupBox3 = Group(this, "GroupBox3", "Playlist", 8, 256, 193, 193);
    GroupBox4 = Group(this, "GroupBox4", "Animation Controll", 8, 0, 193, 153);
    GroupBox5 = Group(this, "GroupBox5", "Einstellungen", 432, 0, 209, 201);

    Label3 = Caption(GroupBox4, "Label3", "Frame:", 9, 16);
    Edit9 = Edit(GroupBox4, "Edit9", "0", false, 8, 32, 49, 21);
    CheckBox3 = Check(GroupBox4, "CheckBox3", "", false, 56, 24, 17, 17);
    CheckBox4 = Check(GroupBox4, "CheckBox4", "", false, 56, 40, 17, 17);
    Label4 = Caption(GroupBox4, "Label4", "Ausgabe", 72, 16);
    Edit10 = Edit(GroupBox4, "Edit10", "", true, 72, 32, 113, 21);
    Button1 = Button(GroupBox4, "Button1", "Auslesen", 8, 56, 177, 41);
    Button2 = Button(GroupBox4, "Button2", "Halt", 8, 104, 177, 41);

    // Named crosswise to their captions: sk6 is "SK5" on the left.
    sk6 = Check(GroupBox2, "sk6", "SK5", true, 8, 16, 41, 17);
    sk5 = Check(GroupBox2, "sk5", "SK6", true, 128, 16, 41, 17);
    Button3 = Button(GroupBox2, "Button3", "Connect", 8, 40, 169, 33);
    Label1 = Caption(GroupBox2, "Label1", ". . . ", 8, 80);

    Label2 = Caption(GroupBox3, "Label2", "Playlist1", 9, 16);
    Memo2 = Memo(GroupBox3, "Memo2", true, 8, 32, 177, 121);
    Button5 = Button(GroupBox3, "Button5", "Play Playlist", 8, 160, 177, 25);

    Memo1 = Memo(GroupBox1, "Memo1", false, 16, 32, 185, 193);
    // Every movie opened appends its lines: a player left running for weeks
    // keeps the newest lines only. This also ends the memo's undo history,
    // which would keep every line ever appended.
    Memo1->setMaximumBlockCount(kMovieInfoLines);
    const char* rowNames[] = {"Edit1", "Edit2", "Edit3", "Edit4", "Edit5", "Edit6", "Edit7", "Edit8"};
    for (int k = 0; k < 8; ++k) rowEdits_[k] = Edit(GroupBox1, rowNames[k], "", true, 16, 232 + 24 * k, 185, 21);
    Edit1 = rowEdits_[0], Edit2 = rowEdits_[1], Edit3 = rowEdits_[2], Edit4 = rowEdits_[3];
    Edit5 = rowEdits_[4], Edit6 = rowEdits_[5], Edit7 = rowEdits_[6], Edit8 = rowEdits_[7];

    CheckBox1 = Check(GroupBox5, "CheckBox1", "Ausgabe des Bildes auf dem PC", true, 8, 16, 193, 17);
    Label5 = Caption(GroupBox5, "Label5", "(Langsamere Wiedergabe)", 56, 32);
    CheckBox2 = Check(GroupBox5, "CheckBox2", "Ausgabe der Ausgänge auf dem PC", true, 8, 48, 193, 17);

    // Tab order: group boxes by their order, controls within each by theirs.
    const QList<QWidget*> order = {Memo1,  Edit1, Edit2,     Edit3,     Edit4,     Edit5,    Edit6,   Edit7,
                                   Edit8,  sk5,   sk6,       Button3,   Memo2,     Button5,  Button1, Button2,
                                   Edit10, Edit9, CheckBox3, CheckBox4, CheckBox1, CheckBox2};
    for (int i = 1; i < order.size(); ++i) setTabOrder(order[i - 1], order[i]);

    Timer1 = new QTimer(this);
    Timer1->setObjectName("Timer1");
    Timer1->setInterval(1000);
    // A coarse timer is off by up to 5%; the refresh restarts a full interval.
    Timer1->setTimerType(Qt::PreciseTimer);
}

}  // namespace Unit1
