#include "playlist.h"

#include "ElementValues.h"

namespace playlist {

using documents::ChildInteger;
using documents::ChildText;
using documents::SetChildInteger;
using documents::SetChildText;

TXMLPlaylistType::TXMLPlaylistType(xml::DomPtr dom, pugi::xml_node node) : TXMLNode(std::move(dom), node) {
    RegisterChildNode("header", xml::ViewOf<TXMLHeaderType>());
    RegisterChildNode("ani", xml::ViewOf<TXMLAniType>());
    ani_ = std::make_shared<TXMLAniTypeList>(Document(), Node());
}

std::shared_ptr<IXMLHeaderType> TXMLPlaylistType::Get_Header() {
    return xml::InterfaceCast<IXMLHeaderType>(ChildNode("header"));
}

std::shared_ptr<IXMLAniTypeList> TXMLPlaylistType::Get_Ani() { return ani_; }

std::string TXMLHeaderType::Get_Name() { return ChildText(*this, "name"); }
std::string TXMLHeaderType::Get_Date() { return ChildText(*this, "date"); }
std::string TXMLHeaderType::Get_Replay() { return ChildText(*this, "replay"); }
std::string TXMLHeaderType::Get_Shuffle() { return ChildText(*this, "shuffle"); }
std::int32_t TXMLHeaderType::Get_Repeat() { return ChildInteger(*this, "repeat"); }
void TXMLHeaderType::Set_Name(const std::string& value) { SetChildText(*this, "name", value); }
void TXMLHeaderType::Set_Date(const std::string& value) { SetChildText(*this, "date", value); }
void TXMLHeaderType::Set_Replay(const std::string& value) { SetChildText(*this, "replay", value); }
void TXMLHeaderType::Set_Shuffle(const std::string& value) { SetChildText(*this, "shuffle", value); }
void TXMLHeaderType::Set_Repeat(std::int32_t value) { SetChildInteger(*this, "repeat", value); }

std::string TXMLAniType::Get_Name() { return ChildText(*this, "name"); }
std::string TXMLAniType::Get_Filename() { return ChildText(*this, "filename"); }
std::string TXMLAniType::Get_Path() { return ChildText(*this, "path"); }
std::int32_t TXMLAniType::Get_Replay() { return ChildInteger(*this, "replay"); }
void TXMLAniType::Set_Name(const std::string& value) { SetChildText(*this, "name", value); }
void TXMLAniType::Set_Filename(const std::string& value) { SetChildText(*this, "filename", value); }
void TXMLAniType::Set_Path(const std::string& value) { SetChildText(*this, "path", value); }
void TXMLAniType::Set_Replay(std::int32_t value) { SetChildInteger(*this, "replay", value); }

TXMLAniTypeList::TXMLAniTypeList(xml::DomPtr dom, pugi::xml_node node)
    : TXMLNodeCollection(std::move(dom), node, "ani", xml::ViewOf<TXMLAniType>()) {}

std::shared_ptr<IXMLAniType> TXMLAniTypeList::Add() { return xml::InterfaceCast<IXMLAniType>(AddItem()); }

std::shared_ptr<IXMLAniType> TXMLAniTypeList::Insert(int index) {
    return xml::InterfaceCast<IXMLAniType>(InsertItem(index));
}

std::shared_ptr<IXMLAniType> TXMLAniTypeList::Get_Item(int index) {
    return xml::InterfaceCast<IXMLAniType>(GetNode(index));
}

std::shared_ptr<IXMLPlaylistType> GetPlaylist(xml::TXMLDocument& document) {
    return xml::InterfaceCast<IXMLPlaylistType>(document.GetDocBinding("playlist", xml::ViewOf<TXMLPlaylistType>()));
}

}  // namespace playlist
