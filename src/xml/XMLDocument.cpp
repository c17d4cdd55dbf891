/*
 * Keeps at most one parsed document, whose pointer doubles as the open state. Opening, closing and
 * reloading run through SetActive, and binding opens on demand before handing out a view that
 * shares the document.
 */
#include "XMLDocument.h"

#include "DomLoading.h"
#include "runtime/Exceptions.h"

namespace xml {

void TXMLDocument::SetActive(bool active) {
    if (active == Active()) return;
    if (!active) {
        dom_.reset();
        openedFromFile_ = false;
        return;
    }
    // If LoadDom throws, the assignment never happens and the document stays closed.
    dom_ = fileName_.empty() ? EmptyDom() : LoadDom(fileName_);
    openedFromFile_ = !fileName_.empty();
    if (AfterOpen) AfterOpen();
}

void TXMLDocument::SetFileName(const std::string& fileName) {
    if (fileName == fileName_) return;
    if (Active() && openedFromFile_) SetActive(false);
    fileName_ = fileName;
}

void TXMLDocument::LoadFile(const std::string& fileName) {
    // Closing first makes the later SetActive(true) a real open, so loading the same name again
    // rereads the file.
    SetActive(false);
    if (!fileName.empty()) fileName_ = fileName;
    if (fileName_.empty()) throw runtime::EXMLDocError(runtime::kFileNameRequired);
    SetActive(true);
}

IXMLNodePtr TXMLDocument::GetDocBinding(const std::string& tag, const NodeViewFactory& factory) {
    SetActive(true);
    // An after-open handler may have closed the document again.
    if (!dom_) throw runtime::EXMLDocError("Das Dokument ist nicht geöffnet");
    pugi::xml_node root = dom_->doc.document_element();
    if (!root) {
        root = dom_->doc.append_child(tag.c_str());
        dom_->ChildrenChanged(dom_->doc);
    }
    if (NameMatches(root, tag)) return factory(dom_, root);
    return std::make_shared<TXMLNode>(dom_, root);
}

}  // namespace xml
