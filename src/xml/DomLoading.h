#pragma once
// Opening a file as a document: the one place that reads files.

#include <string>

#include "Dom.h"

namespace xml {

// Parses the file; comments and CDATA sections stay nodes of their own, text
// that is only white space is dropped, no DTD or external entity is read.
// Throws EDOMParseError with "<reason>\nLinie: <line>\n<first 40 characters
// of that line>" when the file is missing, unreadable or not well-formed.
DomPtr LoadDom(const std::string& fileName);

// A fresh document without a root element.
DomPtr EmptyDom();

}  // namespace xml
