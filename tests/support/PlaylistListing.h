#pragma once
// A playlist file as the player lists it: opened by the player's own document
// component, each entry as "name|path|replay".

#include <string>
#include <vector>

#include "documents/playlist.h"
#include "xml/XMLDocument.h"

namespace testsupport {

inline std::vector<std::string> ListedEntries(const std::string& fileName) {
    xml::TXMLDocument document;
    document.LoadFile(fileName);
    const auto list = playlist::GetPlaylist(document)->Get_Ani();
    std::vector<std::string> entries;
    for (int i = 0; i < list->GetCount(); ++i) {
        const auto ani = list->Get_Item(i);
        entries.push_back(ani->Get_Name() + "|" + ani->Get_Path() + "|" + std::to_string(ani->Get_Replay()));
    }
    return entries;
}

}  // namespace testsupport
