#pragma once
// A document opened from inline text through a file of its own, the way the
// program opens files; the file's folder goes with the document.

#include <string>

#include "support/TempFolder.h"
#include "xml/XMLDocument.h"

namespace testsupport {

class OpenedDocument : public xml::TXMLDocument {
public:
    explicit OpenedDocument(const std::string& text, const std::string& name = "f.xml") {
        LoadFile(folder_.Write(name, text));
    }

private:
    TempFolder folder_;
};

}  // namespace testsupport
