#pragma once
// The XML document component: a named file, opened and closed through
// `Active`, with an after-open event. It never writes a file.

#include <functional>
#include <string>

#include "Dom.h"
#include "XMLNode.h"

namespace xml {

class TXMLDocument {
public:
    // True while a document is open.
    bool Active() const { return dom_ != nullptr; }
    // Setting true opens `FileName` (relative names against the working
    // directory; an empty name opens an empty document without a root) and
    // then raises AfterOpen; a failed open leaves it closed and throws
    // EDOMParseError. Setting false drops the document. Setting the value it
    // already has does nothing.
    void SetActive(bool active);

    const std::string& FileName() const { return fileName_; }
    // A name different from the current one closes a document that was opened
    // from a file; it never opens one.
    void SetFileName(const std::string& fileName);

    // Closes; a non-empty name becomes FileName; an empty FileName then throws
    // EXMLDocError "FileName muss angegeben werden"; otherwise opens. Raises
    // AfterOpen exactly once on success.
    void LoadFile(const std::string& fileName);

    // Runs inside the opening operation; what it throws passes to that
    // operation's caller and the document stays open.
    std::function<void()> AfterOpen;

    // Binds the root element under `tag`: opens the document if it is closed,
    // appends an empty root named `tag` when there is none, and returns the
    // root's view, made by `factory` when the root's full or local name is
    // `tag`, else a plain node view.
    IXMLNodePtr GetDocBinding(const std::string& tag, const NodeViewFactory& factory);

private:
    std::string fileName_;
    DomPtr dom_;
    bool openedFromFile_ = false;
};

}  // namespace xml
