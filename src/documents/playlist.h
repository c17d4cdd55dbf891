#pragma once
// The typed view of a playlist file: <playlist> with a <header> and <ani>
// entries. Views read the document at every call; reads of missing elements
// create them, empty, in memory.

#include <cstdint>
#include <memory>
#include <string>

#include "xml/XMLDocument.h"
#include "xml/XMLNodeCollection.h"

namespace playlist {

class IXMLHeaderType;
class IXMLAniType;
class IXMLAniTypeList;
class IXMLPlaylistType;

class IXMLPlaylistType : public virtual xml::IXMLNode {
public:
    // The first <header> child.
    virtual std::shared_ptr<IXMLHeaderType> Get_Header() = 0;
    // The entry list, the same object for the view's whole life.
    virtual std::shared_ptr<IXMLAniTypeList> Get_Ani() = 0;
};

class IXMLHeaderType : public virtual xml::IXMLNode {
public:
    virtual std::string Get_Name() = 0;
    virtual std::string Get_Date() = 0;
    virtual std::string Get_Replay() = 0;
    virtual std::string Get_Shuffle() = 0;
    // Fails like every integer read: null, not an integer, beyond 32 bits.
    virtual std::int32_t Get_Repeat() = 0;
    virtual void Set_Name(const std::string& value) = 0;
    virtual void Set_Date(const std::string& value) = 0;
    virtual void Set_Replay(const std::string& value) = 0;
    virtual void Set_Shuffle(const std::string& value) = 0;
    virtual void Set_Repeat(std::int32_t value) = 0;
};

class IXMLAniType : public virtual xml::IXMLNode {
public:
    virtual std::string Get_Name() = 0;
    virtual std::string Get_Filename() = 0;
    // The movie file's path, handed unchanged to the movie document.
    virtual std::string Get_Path() = 0;
    // Further plays after the first; fails on a missing or empty <replay>.
    virtual std::int32_t Get_Replay() = 0;
    virtual void Set_Name(const std::string& value) = 0;
    virtual void Set_Filename(const std::string& value) = 0;
    virtual void Set_Path(const std::string& value) = 0;
    virtual void Set_Replay(std::int32_t value) = 0;
};

class IXMLAniTypeList : public virtual xml::IXMLNodeCollection {
public:
    // Appends a new, empty <ani> as the last child of <playlist>.
    virtual std::shared_ptr<IXMLAniType> Add() = 0;
    // Inserts a new, empty <ani> at a child-list position of <playlist>.
    virtual std::shared_ptr<IXMLAniType> Insert(int index) = 0;
    // Entry `index`; outside 0..GetCount()-1 throws EListError.
    virtual std::shared_ptr<IXMLAniType> Get_Item(int index) = 0;
};

class TXMLPlaylistType : public xml::TXMLNode, public IXMLPlaylistType {
public:
    TXMLPlaylistType(xml::DomPtr dom, pugi::xml_node node);
    std::shared_ptr<IXMLHeaderType> Get_Header() override;
    std::shared_ptr<IXMLAniTypeList> Get_Ani() override;

private:
    std::shared_ptr<IXMLAniTypeList> ani_;
};

class TXMLHeaderType : public xml::TXMLNode, public IXMLHeaderType {
public:
    using TXMLNode::TXMLNode;
    std::string Get_Name() override;
    std::string Get_Date() override;
    std::string Get_Replay() override;
    std::string Get_Shuffle() override;
    std::int32_t Get_Repeat() override;
    void Set_Name(const std::string& value) override;
    void Set_Date(const std::string& value) override;
    void Set_Replay(const std::string& value) override;
    void Set_Shuffle(const std::string& value) override;
    void Set_Repeat(std::int32_t value) override;
};

class TXMLAniType : public xml::TXMLNode, public IXMLAniType {
public:
    using TXMLNode::TXMLNode;
    std::string Get_Name() override;
    std::string Get_Filename() override;
    std::string Get_Path() override;
    std::int32_t Get_Replay() override;
    void Set_Name(const std::string& value) override;
    void Set_Filename(const std::string& value) override;
    void Set_Path(const std::string& value) override;
    void Set_Replay(std::int32_t value) override;
};

class TXMLAniTypeList : public xml::TXMLNodeCollection, public IXMLAniTypeList {
public:
    TXMLAniTypeList(xml::DomPtr dom, pugi::xml_node node);
    std::shared_ptr<IXMLAniType> Add() override;
    std::shared_ptr<IXMLAniType> Insert(int index) override;
    std::shared_ptr<IXMLAniType> Get_Item(int index) override;
};

// The view of the document's root; a root not named "playlist" throws
// EIntfCastError "Schnittstelle nicht unterstützt". Opens a closed document
// and adds an empty <playlist> to a document without a root.
std::shared_ptr<IXMLPlaylistType> GetPlaylist(xml::TXMLDocument& document);

}  // namespace playlist
