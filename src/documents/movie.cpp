#include "movie.h"

#include "ElementValues.h"

namespace movie {

using documents::AttributeInteger;
using documents::ChildInteger;
using documents::ChildText;
using documents::SetAttributeInteger;
using documents::SetChildInteger;
using documents::SetChildText;

TXMLBlmType::TXMLBlmType(xml::DomPtr dom, pugi::xml_node node) : TXMLNode(std::move(dom), node) {
    RegisterChildNode("header", xml::ViewOf<TXMLHeaderType>());
    RegisterChildNode("frame", xml::ViewOf<TXMLFrameType>());
    frame_ = std::make_shared<TXMLFrameTypeList>(Document(), Node());
}

std::int32_t TXMLBlmType::Get_Width() { return AttributeInteger(*this, "width"); }
std::int32_t TXMLBlmType::Get_Height() { return AttributeInteger(*this, "height"); }
std::int32_t TXMLBlmType::Get_Bits() { return AttributeInteger(*this, "bits"); }
std::int32_t TXMLBlmType::Get_Channels() { return AttributeInteger(*this, "channels"); }
void TXMLBlmType::Set_Width(std::int32_t value) { SetAttributeInteger(*this, "width", value); }
void TXMLBlmType::Set_Height(std::int32_t value) { SetAttributeInteger(*this, "height", value); }
void TXMLBlmType::Set_Bits(std::int32_t value) { SetAttributeInteger(*this, "bits", value); }
void TXMLBlmType::Set_Channels(std::int32_t value) { SetAttributeInteger(*this, "channels", value); }

std::shared_ptr<IXMLHeaderType> TXMLBlmType::Get_Header() {
    return xml::InterfaceCast<IXMLHeaderType>(ChildNode("header"));
}

std::shared_ptr<IXMLFrameTypeList> TXMLBlmType::Get_Frame() { return frame_; }

std::string TXMLHeaderType::Get_Title() { return ChildText(*this, "title"); }
std::string TXMLHeaderType::Get_Description() { return ChildText(*this, "description"); }
std::string TXMLHeaderType::Get_Creator() { return ChildText(*this, "creator"); }
std::string TXMLHeaderType::Get_Author() { return ChildText(*this, "author"); }
std::string TXMLHeaderType::Get_Email() { return ChildText(*this, "email"); }
std::string TXMLHeaderType::Get_Loop() { return ChildText(*this, "loop"); }
std::int32_t TXMLHeaderType::Get_Duration() { return ChildInteger(*this, "duration"); }
void TXMLHeaderType::Set_Title(const std::string& value) { SetChildText(*this, "title", value); }
void TXMLHeaderType::Set_Description(const std::string& value) { SetChildText(*this, "description", value); }
void TXMLHeaderType::Set_Creator(const std::string& value) { SetChildText(*this, "creator", value); }
void TXMLHeaderType::Set_Author(const std::string& value) { SetChildText(*this, "author", value); }
void TXMLHeaderType::Set_Email(const std::string& value) { SetChildText(*this, "email", value); }
void TXMLHeaderType::Set_Loop(const std::string& value) { SetChildText(*this, "loop", value); }
void TXMLHeaderType::Set_Duration(std::int32_t value) { SetChildInteger(*this, "duration", value); }

// Rows are plain nodes: every child element named "row" is an item.
TXMLFrameType::TXMLFrameType(xml::DomPtr dom, pugi::xml_node node)
    : TXMLNodeCollection(std::move(dom), node, "row", xml::ViewOf<xml::TXMLNode>()) {}

std::int32_t TXMLFrameType::Get_Duration() { return AttributeInteger(*this, "duration"); }
void TXMLFrameType::Set_Duration(std::int32_t value) { SetAttributeInteger(*this, "duration", value); }

std::string TXMLFrameType::Get_Row(int index) { return xml::VarToStr(GetNode(index)->GetNodeValue()); }

xml::IXMLNodePtr TXMLFrameType::Add(const std::string& row) {
    auto node = AddItem();
    node->SetNodeValue(row);
    return node;
}

xml::IXMLNodePtr TXMLFrameType::Insert(int index, const std::string& row) {
    auto node = InsertItem(index);
    node->SetNodeValue(row);
    return node;
}

TXMLFrameTypeList::TXMLFrameTypeList(xml::DomPtr dom, pugi::xml_node node)
    : TXMLNodeCollection(std::move(dom), node, "frame", xml::ViewOf<TXMLFrameType>()) {}

std::shared_ptr<IXMLFrameType> TXMLFrameTypeList::Add() { return xml::InterfaceCast<IXMLFrameType>(AddItem()); }

std::shared_ptr<IXMLFrameType> TXMLFrameTypeList::Insert(int index) {
    return xml::InterfaceCast<IXMLFrameType>(InsertItem(index));
}

std::shared_ptr<IXMLFrameType> TXMLFrameTypeList::Get_Item(int index) {
    return xml::InterfaceCast<IXMLFrameType>(GetNode(index));
}

std::shared_ptr<IXMLBlmType> GetBlm(xml::TXMLDocument& document) {
    return xml::InterfaceCast<IXMLBlmType>(document.GetDocBinding("blm", xml::ViewOf<TXMLBlmType>()));
}

}  // namespace movie
