// "Play Playlist": the playlist from its first entry.
#include "Unit1.h"

namespace Unit1 {

void TForm1::Button5Click() {
    // Refused before anything changes: the runs going on keep their movie.
    RefuseRunBeyondBound();
    LoadFirstEntry();
    Edit9->setText("0");
    ReplaysLeft = Playlist->Get_Ani()->Get_Item(0)->Get_Replay();
    PlayMovie();
}

}  // namespace Unit1
