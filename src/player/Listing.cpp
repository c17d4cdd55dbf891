// Listing what was opened, and the refresh that re-reads the playlist.
#include "Unit1.h"
#include "runtime/IntegerText.h"

namespace Unit1 {
namespace {

QString Text(const std::string& utf8) { return QString::fromStdString(utf8); }

}  // namespace

void TForm1::XMLDocument1AfterOpen() {
    Movie = movie::GetBlm(XMLDocument1);
    emit StateChanged();
    // Every value is read when its line is made, so a failing value leaves
    // the lines before it in the memo.
    Memo1->appendPlainText("Title:" + Text(Movie->Get_Header()->Get_Title()));
    Memo1->appendPlainText("Description:" + Text(Movie->Get_Header()->Get_Description()));
    Memo1->appendPlainText("Creator:" + Text(Movie->Get_Header()->Get_Creator()));
    Memo1->appendPlainText("Author:" + Text(Movie->Get_Header()->Get_Author()));
    Memo1->appendPlainText("Email:" + Text(Movie->Get_Header()->Get_Email()));
    Memo1->appendPlainText("Loop:" + Text(Movie->Get_Header()->Get_Loop()));
    Memo1->appendPlainText("Duration:" + Text(runtime::IntToStr(Movie->Get_Header()->Get_Duration())));
    Memo1->appendPlainText("Frames:" + Text(runtime::IntToStr(Movie->Get_Frame()->GetCount())));
    Memo1->appendPlainText("Width:" + Text(runtime::IntToStr(Movie->Get_Width())));
    Memo1->appendPlainText("Height:" + Text(runtime::IntToStr(Movie->Get_Height())));
    Memo1->appendPlainText("bit:" + Text(runtime::IntToStr(Movie->Get_Bits())));
}

void TForm1::XMLDocument2AfterOpen() {
    Playlist = playlist::GetPlaylist(XMLDocument2);
    emit StateChanged();
    Label2->setText(Text(Playlist->Get_Header()->Get_Name()));
    Label2->adjustSize();
    for (std::int32_t i = 0; i < Playlist->Get_Ani()->GetCount(); ++i)
        Memo2->appendPlainText("Nr.:" + Text(runtime::IntToStr(i + 1)) + " " +
                               Text(Playlist->Get_Ani()->Get_Item(i)->Get_Name()));
    FirstEntryStep();
}

// Loads entry 0's movie once: FormCreate runs after the playlist's first
// open in the window's constructor, so this takes effect at the first refresh tick.
void TForm1::FirstEntryStep() {
    if (PlaylistIndex != -3) return;
    LoadEntry(0);
}

void TForm1::LoadEntry(std::int32_t index) {
    XMLDocument1.SetActive(false);
    XMLDocument1.LoadFile(Playlist->Get_Ani()->Get_Item(index)->Get_Path());
    XMLDocument1.SetActive(true);
    PlaylistIndex = index;
}

void TForm1::Timer1Timer() {
    Memo2->clear();
    XMLDocument2.SetActive(false);
    XMLDocument2.LoadFile("playlist.xml");
    XMLDocument2.SetActive(true);
    // The next tick comes one full interval after this refresh ended.
    Timer1->stop();
    Timer1->start();
}

}  // namespace Unit1
