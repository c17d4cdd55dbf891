#pragma once
// How the typed views read and write their elements' and attributes' values.

#include <cstdint>
#include <string>

#include "xml/XMLNode.h"

namespace documents {

// The text of the first child element `name` (created when missing).
std::string ChildText(xml::IXMLNode& parent, const std::string& name);
// Its node value as an integer (null, non-integers and overflow fail).
std::int32_t ChildInteger(xml::IXMLNode& parent, const std::string& name);
void SetChildText(xml::IXMLNode& parent, const std::string& name, const std::string& value);
void SetChildInteger(xml::IXMLNode& parent, const std::string& name, std::int32_t value);

// The attribute's value as an integer (created empty when missing: then null).
std::int32_t AttributeInteger(xml::IXMLNode& element, const std::string& name);
void SetAttributeInteger(xml::IXMLNode& element, const std::string& name, std::int32_t value);

}  // namespace documents
