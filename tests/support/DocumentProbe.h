#pragma once
// Shows a document as it is in memory, so tests can assert on exactly which
// nodes a read created or a write changed.

#include <memory>
#include <sstream>
#include <string>

#include "xml/XMLDocument.h"

namespace testsupport {

class DocumentProbe : public xml::TXMLNode {
public:
    using TXMLNode::TXMLNode;

    // The whole document without indentation, e.g. <r><a x=""/><b>t</b></r>;
    // nodes removed from it are not shown.
    std::string Xml() const {
        std::ostringstream out;
        for (pugi::xml_node n : Document()->doc.children())
            if (!Document()->IsRemovedStore(n)) n.print(out, "", pugi::format_raw | pugi::format_no_declaration);
        return out.str();
    }
};

// The in-memory text of the open document whose root element is `rootTag`.
// Binding appends a root to a document without one, so call it only where
// the root exists; a root of another name gives a text that names the slip.
inline std::string InMemory(xml::TXMLDocument& document, const std::string& rootTag) {
    const auto probe =
        std::dynamic_pointer_cast<DocumentProbe>(document.GetDocBinding(rootTag, xml::ViewOf<DocumentProbe>()));
    return probe ? probe->Xml() : "(the root is not <" + rootTag + ">)";
}

}  // namespace testsupport
