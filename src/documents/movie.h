#pragma once
// The typed view of a movie file: <blm width height bits channels> with a
// <header> and <frame duration> elements of <row> texts. Views read the
// document at every call; reads of missing nodes create them, empty, in memory.

#include <cstdint>
#include <memory>
#include <string>

#include "ElementValues.h"
#include "TypedList.h"
#include "xml/XMLDocument.h"

namespace movie {

class IXMLFrameType;
class TXMLFrameType;
// The frames: the <frame> children of <blm>, in document order.
using IXMLFrameTypeList = documents::IXMLTypedList<IXMLFrameType>;
using TXMLFrameTypeList = documents::TXMLTypedList<IXMLFrameType, TXMLFrameType>;

class IXMLHeaderType : public virtual xml::IXMLNode {
public:
    std::string Get_Title() { return documents::ChildText(*this, "title"); }
    std::string Get_Description() { return documents::ChildText(*this, "description"); }
    std::string Get_Creator() { return documents::ChildText(*this, "creator"); }
    std::string Get_Author() { return documents::ChildText(*this, "author"); }
    std::string Get_Email() { return documents::ChildText(*this, "email"); }
    // Text, never read as a number.
    std::string Get_Loop() { return documents::ChildText(*this, "loop"); }
    // The header's own duration; fails on a missing or empty element.
    std::int32_t Get_Duration() { return documents::ChildInteger(*this, "duration"); }
    void Set_Title(const std::string& value) { documents::SetChildText(*this, "title", value); }
    void Set_Description(const std::string& value) { documents::SetChildText(*this, "description", value); }
    void Set_Creator(const std::string& value) { documents::SetChildText(*this, "creator", value); }
    void Set_Author(const std::string& value) { documents::SetChildText(*this, "author", value); }
    void Set_Email(const std::string& value) { documents::SetChildText(*this, "email", value); }
    void Set_Loop(const std::string& value) { documents::SetChildText(*this, "loop", value); }
    void Set_Duration(std::int32_t value) { documents::SetChildInteger(*this, "duration", value); }
};

// A frame, as the collection of its <row> children.
class IXMLFrameType : public virtual xml::IXMLNodeCollection {
public:
    // Milliseconds to wait after the frame's columns were sent.
    std::int32_t Get_Duration() { return documents::AttributeInteger(*this, "duration"); }
    // Row `index`, unchanged; an index at or past the row count throws
    // EListError, an empty <row> the null conversion (Null -> String).
    std::string Get_Row(int index) { return xml::VarToStr(GetNode(index)->GetNodeValue()); }
    void Set_Duration(std::int32_t value) { documents::SetAttributeInteger(*this, "duration", value); }
    // Appends a <row> holding `row` as the frame's last child.
    virtual xml::IXMLNodePtr Add(const std::string& row) = 0;
    // Inserts a <row> holding `row` at a child-list position of the frame.
    virtual xml::IXMLNodePtr Insert(int index, const std::string& row) = 0;
};

class IXMLBlmType : public virtual xml::IXMLNode {
public:
    // Attribute values; a missing or empty one fails with the null conversion.
    std::int32_t Get_Width() { return documents::AttributeInteger(*this, "width"); }
    std::int32_t Get_Height() { return documents::AttributeInteger(*this, "height"); }
    std::int32_t Get_Bits() { return documents::AttributeInteger(*this, "bits"); }
    std::int32_t Get_Channels() { return documents::AttributeInteger(*this, "channels"); }
    // The first <header> child.
    std::shared_ptr<IXMLHeaderType> Get_Header() { return documents::ChildView<IXMLHeaderType>(*this, "header"); }
    // The frame list, the same object for the view's whole life.
    virtual std::shared_ptr<IXMLFrameTypeList> Get_Frame() = 0;
    void Set_Width(std::int32_t value) { documents::SetAttributeInteger(*this, "width", value); }
    void Set_Height(std::int32_t value) { documents::SetAttributeInteger(*this, "height", value); }
    void Set_Bits(std::int32_t value) { documents::SetAttributeInteger(*this, "bits", value); }
    void Set_Channels(std::int32_t value) { documents::SetAttributeInteger(*this, "channels", value); }
};

class TXMLHeaderType : public xml::TXMLNode, public IXMLHeaderType {
public:
    using TXMLNode::TXMLNode;
};

// Rows are plain nodes: every child element named "row" is an item.
class TXMLFrameType : public xml::TXMLNodeCollection, public IXMLFrameType {
public:
    TXMLFrameType(xml::DomPtr dom, pugi::xml_node node);
    xml::IXMLNodePtr Add(const std::string& row) override;
    xml::IXMLNodePtr Insert(int index, const std::string& row) override;
};

class TXMLBlmType : public xml::TXMLNode, public IXMLBlmType {
public:
    TXMLBlmType(xml::DomPtr dom, pugi::xml_node node);
    std::shared_ptr<IXMLFrameTypeList> Get_Frame() override { return frame_; }

private:
    std::shared_ptr<IXMLFrameTypeList> frame_;
};

// The view of the document's root; a root not named "blm" throws
// EIntfCastError "Schnittstelle nicht unterstützt". Opens a closed document
// and adds an empty <blm> to a document without a root.
std::shared_ptr<IXMLBlmType> GetBlm(xml::TXMLDocument& document);

}  // namespace movie
