/*
 * Builds the playlist view: the root registers view types for its children and creates the entry
 * list once, and GetPlaylist binds that view to a document.
 */
#include "playlist.h"

namespace playlist {

TXMLPlaylistType::TXMLPlaylistType(xml::DomPtr dom, pugi::xml_node node) : TXMLNode(std::move(dom), node) {
    RegisterChildNode("header", xml::ViewOf<TXMLHeaderType>());
    RegisterChildNode("ani", xml::ViewOf<TXMLAniType>());
    ani_ = std::make_shared<TXMLAniTypeList>(Document(), Node(), "ani");
}

std::shared_ptr<IXMLPlaylistType> GetPlaylist(xml::TXMLDocument& document) {
    return xml::InterfaceCast<IXMLPlaylistType>(document.GetDocBinding("playlist", xml::ViewOf<TXMLPlaylistType>()));
}

}  // namespace playlist
