/*
 * Converts between C++ values and the XML nodes that hold them. Integers are stored as text by
 * IntToStr and read back through VarToInt, for child elements and attributes alike, so a bad value
 * fails when it is read.
 */
#include "ElementValues.h"

#include "runtime/IntegerText.h"

namespace documents {

std::string ChildText(xml::IXMLNode& parent, const std::string& name) { return parent.ChildNode(name)->GetText(); }

std::int32_t ChildInteger(xml::IXMLNode& parent, const std::string& name) {
    return xml::VarToInt(parent.ChildNode(name)->GetNodeValue());
}

void SetChildText(xml::IXMLNode& parent, const std::string& name, const std::string& value) {
    // ChildNode creates a missing child, so a first write needs no separate step.
    parent.ChildNode(name)->SetNodeValue(value);
}

void SetChildInteger(xml::IXMLNode& parent, const std::string& name, std::int32_t value) {
    parent.ChildNode(name)->SetNodeValue(runtime::IntToStr(value));
}

std::int32_t AttributeInteger(xml::IXMLNode& element, const std::string& name) {
    return xml::VarToInt(element.GetAttribute(name));
}

void SetAttributeInteger(xml::IXMLNode& element, const std::string& name, std::int32_t value) {
    element.SetAttribute(name, runtime::IntToStr(value));
}

}  // namespace documents
