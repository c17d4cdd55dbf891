#pragma once
// The typed view of a playlist file: <playlist> with a <header> and <ani>
// entries. Views read the document at every call; reads of missing elements
// create them, empty, in memory.

#include <cstdint>
#include <memory>
#include <string>

#include "ElementValues.h"
#include "TypedList.h"
#include "xml/XMLDocument.h"

namespace playlist {

class IXMLAniType;
class TXMLAniType;
// The entries: the <ani> children of <playlist>, in document order.
using IXMLAniTypeList = documents::IXMLTypedList<IXMLAniType>;
using TXMLAniTypeList = documents::TXMLTypedList<IXMLAniType, TXMLAniType>;

class IXMLHeaderType : public virtual xml::IXMLNode {
public:
    std::string Get_Name() { return documents::ChildText(*this, "name"); }
    std::string Get_Date() { return documents::ChildText(*this, "date"); }
    std::string Get_Replay() { return documents::ChildText(*this, "replay"); }
    std::string Get_Shuffle() { return documents::ChildText(*this, "shuffle"); }
    // Fails like every integer read: null, not an integer, beyond 32 bits.
    std::int32_t Get_Repeat() { return documents::ChildInteger(*this, "repeat"); }
    void Set_Name(const std::string& value) { documents::SetChildText(*this, "name", value); }
    void Set_Date(const std::string& value) { documents::SetChildText(*this, "date", value); }
    void Set_Replay(const std::string& value) { documents::SetChildText(*this, "replay", value); }
    void Set_Shuffle(const std::string& value) { documents::SetChildText(*this, "shuffle", value); }
    void Set_Repeat(std::int32_t value) { documents::SetChildInteger(*this, "repeat", value); }
};

class IXMLAniType : public virtual xml::IXMLNode {
public:
    std::string Get_Name() { return documents::ChildText(*this, "name"); }
    std::string Get_Filename() { return documents::ChildText(*this, "filename"); }
    // The movie file's path, handed unchanged to the movie document.
    std::string Get_Path() { return documents::ChildText(*this, "path"); }
    // Further plays after the first; fails on a missing or empty <replay>.
    std::int32_t Get_Replay() { return documents::ChildInteger(*this, "replay"); }
    void Set_Name(const std::string& value) { documents::SetChildText(*this, "name", value); }
    void Set_Filename(const std::string& value) { documents::SetChildText(*this, "filename", value); }
    void Set_Path(const std::string& value) { documents::SetChildText(*this, "path", value); }
    void Set_Replay(std::int32_t value) { documents::SetChildInteger(*this, "replay", value); }
};

class IXMLPlaylistType : public virtual xml::IXMLNode {
public:
    // The first <header> child.
    std::shared_ptr<IXMLHeaderType> Get_Header() { return documents::ChildView<IXMLHeaderType>(*this, "header"); }
    // The entry list, the same object for the view's whole life.
    virtual std::shared_ptr<IXMLAniTypeList> Get_Ani() = 0;
};

class TXMLPlaylistType : public xml::TXMLNode, public IXMLPlaylistType {
public:
    TXMLPlaylistType(xml::DomPtr dom, pugi::xml_node node);
    std::shared_ptr<IXMLAniTypeList> Get_Ani() override { return ani_; }

private:
    std::shared_ptr<IXMLAniTypeList> ani_;
};

class TXMLHeaderType : public xml::TXMLNode, public IXMLHeaderType {
public:
    using TXMLNode::TXMLNode;
};

class TXMLAniType : public xml::TXMLNode, public IXMLAniType {
public:
    using TXMLNode::TXMLNode;
};

// The view of the document's root; a root not named "playlist" throws
// EIntfCastError "Schnittstelle nicht unterstützt". Opens a closed document
// and adds an empty <playlist> to a document without a root.
std::shared_ptr<IXMLPlaylistType> GetPlaylist(xml::TXMLDocument& document);

}  // namespace playlist
