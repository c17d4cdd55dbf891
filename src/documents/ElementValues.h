#pragma once
// How the typed views read and write their elements' and attributes' values.
// Every value accessor of the views is one line in its interface, made of
// these; the view classes add only what needs their own state.

#include <cstdint>
#include <memory>
#include <string>

#include "xml/XMLNode.h"

namespace documents {

// The text of the first child element `name` (created when missing).
std::string ChildText(xml::IXMLNode& parent, const std::string& name);
// Its node value as an integer (null, non-integers and overflow fail).
std::int32_t ChildInteger(xml::IXMLNode& parent, const std::string& name);
void SetChildText(xml::IXMLNode& parent, const std::string& name, const std::string& value);
void SetChildInteger(xml::IXMLNode& parent, const std::string& name, std::int32_t value);

// The first child element `name` (created when missing) as the interface
// `View`; a child whose view does not support it throws EIntfCastError.
template <class View>
std::shared_ptr<View> ChildView(xml::IXMLNode& parent, const std::string& name) {
    return xml::InterfaceCast<View>(parent.ChildNode(name));
}

// The attribute's value as an integer (created empty when missing: then null).
std::int32_t AttributeInteger(xml::IXMLNode& element, const std::string& name);
void SetAttributeInteger(xml::IXMLNode& element, const std::string& name, std::int32_t value);

}  // namespace documents
