#pragma once
// A movie file as the player sees it: opened by the player's own document
// component, every value of its listing read through the typed view, and the
// frames' durations and eight rows. A file the player would not open or list
// throws what the player would report.

#include <cstdint>
#include <string>
#include <vector>

#include "documents/movie.h"
#include "xml/XMLDocument.h"

namespace testsupport {

struct MovieFrame {
    std::int32_t duration;
    std::vector<std::string> rows;  // the first eight
};

struct MovieFile {
    std::string title, description, creator, author, email, loop;
    std::int32_t duration, frameCount, width, height, bits;
    std::vector<MovieFrame> frames;
};

inline MovieFile ReadMovieFile(const std::string& fileName) {
    xml::TXMLDocument document;
    document.LoadFile(fileName);
    const auto Movie = movie::GetBlm(document);
    const auto header = Movie->Get_Header();
    MovieFile m{header->Get_Title(),    header->Get_Description(), header->Get_Creator(),
                header->Get_Author(),   header->Get_Email(),       header->Get_Loop(),
                header->Get_Duration(), Movie->Get_Frame()->GetCount(), Movie->Get_Width(),
                Movie->Get_Height(),    Movie->Get_Bits(),         {}};
    for (int f = 0; f < m.frameCount; ++f) {
        const auto frame = Movie->Get_Frame()->Get_Item(f);
        MovieFrame out{frame->Get_Duration(), {}};
        for (int r = 0; r < 8; ++r) out.rows.push_back(frame->Get_Row(r));
        m.frames.push_back(out);
    }
    return m;
}

// Rows 0 to 7 of a picture whose given rows are listed and the rest dark.
inline std::vector<std::string> Rows(std::vector<std::string> given) {
    given.resize(8, std::string(18, '0'));
    return given;
}

}  // namespace testsupport
