// Opens the input as a movie and as a playlist through the document component
// and makes every read the player makes. Failures the player reports
// (runtime::Exception) are expected; any other exception, a crash, a leak, a
// hang or a broken invariant below is a finding.

#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <memory>
#include <optional>
#include <string>

#include "documents/movie.h"
#include "documents/playlist.h"
#include "runtime/ErrorReportText.h"
#include "runtime/Exceptions.h"
#include "support/TempFolder.h"

namespace {

// Playback reads the first eight rows of every frame.
constexpr int kRowsRead = 8;
// Inputs are small; more items only repeat what the first ones reach.
constexpr int kMaxItems = 300;

// The input goes to a file, as the player opens files; the folder goes with
// the process.
std::optional<testsupport::TempFolder> gFolder;
std::string gFile;
// Results go here so that no read can be dropped as unused.
volatile std::size_t gSink = 0;

// One read; a reported failure ends only that read, so the later reads still
// run on documents that fail early. The report text is built like the
// player's error box builds it.
template <class Read>
void Try(Read&& read) {
    try {
        read();
    } catch (const runtime::Exception& e) {
        gSink = gSink + runtime::ReportMessage(e.Message()).size();
    }
}

void Keep(std::size_t value) { gSink = gSink + value; }

void WriteInput(const std::uint8_t* data, std::size_t size) {
    std::FILE* file = std::fopen(gFile.c_str(), "wb");
    if (!file || std::fwrite(data, 1, size, file) != size || std::fclose(file) != 0) {
        std::perror(gFile.c_str());
        std::abort();
    }
}

void ReadAsMovie() {
    xml::TXMLDocument document;
    Try([&] { document.LoadFile(gFile); });
    if (!document.Active()) return;
    std::shared_ptr<movie::IXMLBlmType> Movie;
    Try([&] { Movie = movie::GetBlm(document); });
    if (!Movie) return;
    Try([&] { Keep(Movie->Get_Header()->Get_Title().size()); });
    Try([&] { Keep(Movie->Get_Header()->Get_Description().size()); });
    Try([&] { Keep(Movie->Get_Header()->Get_Creator().size()); });
    Try([&] { Keep(Movie->Get_Header()->Get_Author().size()); });
    Try([&] { Keep(Movie->Get_Header()->Get_Email().size()); });
    Try([&] { Keep(Movie->Get_Header()->Get_Loop().size()); });
    Try([&] { Keep(static_cast<std::size_t>(Movie->Get_Header()->Get_Duration())); });
    Try([&] { Keep(static_cast<std::size_t>(Movie->Get_Width())); });
    Try([&] { Keep(static_cast<std::size_t>(Movie->Get_Height())); });
    Try([&] { Keep(static_cast<std::size_t>(Movie->Get_Bits())); });
    const int count = Movie->Get_Frame()->GetCount();
    for (int n = 0; n < count && n < kMaxItems; ++n) {
        for (int k = 0; k < kRowsRead; ++k) Try([&] { Keep(Movie->Get_Frame()->Get_Item(n)->Get_Row(k).size()); });
        Try([&] { Keep(static_cast<std::size_t>(Movie->Get_Frame()->Get_Item(n)->Get_Duration())); });
    }
    // Reads create missing headers, texts and attributes, never frames.
    if (Movie->Get_Frame()->GetCount() != count) std::abort();
}

void ReadAsPlaylist() {
    xml::TXMLDocument document;
    Try([&] { document.LoadFile(gFile); });
    if (!document.Active()) return;
    std::shared_ptr<playlist::IXMLPlaylistType> Playlist;
    Try([&] { Playlist = playlist::GetPlaylist(document); });
    if (!Playlist) return;
    Try([&] { Keep(Playlist->Get_Header()->Get_Name().size()); });
    const int count = Playlist->Get_Ani()->GetCount();
    for (int i = 0; i < count && i < kMaxItems; ++i) {
        Try([&] { Keep(Playlist->Get_Ani()->Get_Item(i)->Get_Name().size()); });
        Try([&] { Keep(Playlist->Get_Ani()->Get_Item(i)->Get_Path().size()); });
        Try([&] { Keep(static_cast<std::size_t>(Playlist->Get_Ani()->Get_Item(i)->Get_Replay())); });
    }
    // Reads create missing headers and texts, never entries.
    if (Playlist->Get_Ani()->GetCount() != count) std::abort();
}

}  // namespace

extern "C" int LLVMFuzzerInitialize(int*, char***) {
    gFile = gFolder.emplace().File("input.xml");
    return 0;
}

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    WriteInput(data, size);
    ReadAsMovie();
    ReadAsPlaylist();
    return 0;
}
