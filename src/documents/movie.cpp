/*
 * Builds the movie view: the root registers view types for its children and keeps one frame list,
 * while a frame adds rows as new items and then sets their text.
 */
#include "movie.h"

namespace movie {

TXMLBlmType::TXMLBlmType(xml::DomPtr dom, pugi::xml_node node) : TXMLNode(std::move(dom), node) {
    RegisterChildNode("header", xml::ViewOf<TXMLHeaderType>());
    RegisterChildNode("frame", xml::ViewOf<TXMLFrameType>());
    // Uses Document() because `dom` was already moved into the base class.
    frame_ = std::make_shared<TXMLFrameTypeList>(Document(), Node(), "frame");
}

TXMLFrameType::TXMLFrameType(xml::DomPtr dom, pugi::xml_node node)
    : TXMLNodeCollection(std::move(dom), node, "row", xml::ViewOf<xml::TXMLNode>()) {}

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

std::shared_ptr<IXMLBlmType> GetBlm(xml::TXMLDocument& document) {
    return xml::InterfaceCast<IXMLBlmType>(document.GetDocBinding("blm", xml::ViewOf<TXMLBlmType>()));
}

}  // namespace movie
