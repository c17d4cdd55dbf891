// "Play Playlist": the playlist from its first entry, or from another one.
#include "Unit1.h"

namespace Unit1 {

void TForm1::Button5Click() { PlayPlaylistFrom(0); }

void TForm1::PlayPlaylistFrom(std::int32_t index) {
    // Refused before anything changes: the runs going on keep their movie.
    RefuseRunBeyondBound();
    LoadEntry(index);
    Edit9->setText("0");
    ReplaysLeft = Playlist->Get_Ani()->Get_Item(index)->Get_Replay();
    PlayMovie();
}

}  // namespace Unit1
