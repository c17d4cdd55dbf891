#pragma once
// The typed view of a movie file: <blm width height bits channels> with a
// <header> and <frame duration> elements of <row> texts. Views read the
// document at every call; reads of missing nodes create them, empty, in memory.

#include <cstdint>
#include <memory>
#include <string>

#include "xml/XMLDocument.h"
#include "xml/XMLNodeCollection.h"

namespace movie {

class IXMLHeaderType;
class IXMLFrameType;
class IXMLFrameTypeList;

class IXMLBlmType : public virtual xml::IXMLNode {
public:
    // Attribute values; a missing or empty one fails with the null conversion.
    virtual std::int32_t Get_Width() = 0;
    virtual std::int32_t Get_Height() = 0;
    virtual std::int32_t Get_Bits() = 0;
    virtual std::int32_t Get_Channels() = 0;
    // The first <header> child.
    virtual std::shared_ptr<IXMLHeaderType> Get_Header() = 0;
    // The frame list, the same object for the view's whole life.
    virtual std::shared_ptr<IXMLFrameTypeList> Get_Frame() = 0;
    virtual void Set_Width(std::int32_t value) = 0;
    virtual void Set_Height(std::int32_t value) = 0;
    virtual void Set_Bits(std::int32_t value) = 0;
    virtual void Set_Channels(std::int32_t value) = 0;
};

class IXMLHeaderType : public virtual xml::IXMLNode {
public:
    virtual std::string Get_Title() = 0;
    virtual std::string Get_Description() = 0;
    virtual std::string Get_Creator() = 0;
    virtual std::string Get_Author() = 0;
    virtual std::string Get_Email() = 0;
    // Text, never read as a number.
    virtual std::string Get_Loop() = 0;
    // The header's own duration; fails on a missing or empty element.
    virtual std::int32_t Get_Duration() = 0;
    virtual void Set_Title(const std::string& value) = 0;
    virtual void Set_Description(const std::string& value) = 0;
    virtual void Set_Creator(const std::string& value) = 0;
    virtual void Set_Author(const std::string& value) = 0;
    virtual void Set_Email(const std::string& value) = 0;
    virtual void Set_Loop(const std::string& value) = 0;
    virtual void Set_Duration(std::int32_t value) = 0;
};

// A frame, as the collection of its <row> children.
class IXMLFrameType : public virtual xml::IXMLNodeCollection {
public:
    // Milliseconds to wait after the frame's columns were sent.
    virtual std::int32_t Get_Duration() = 0;
    // Row `index`, unchanged; an index at or past the row count throws
    // EListError, an empty <row> the null conversion (Null -> String).
    virtual std::string Get_Row(int index) = 0;
    virtual void Set_Duration(std::int32_t value) = 0;
    // Appends a <row> holding `row` as the frame's last child.
    virtual xml::IXMLNodePtr Add(const std::string& row) = 0;
    // Inserts a <row> holding `row` at a child-list position of the frame.
    virtual xml::IXMLNodePtr Insert(int index, const std::string& row) = 0;
};

class IXMLFrameTypeList : public virtual xml::IXMLNodeCollection {
public:
    // Appends a new, empty <frame> as the last child of <blm>.
    virtual std::shared_ptr<IXMLFrameType> Add() = 0;
    // Inserts a new, empty <frame> at a child-list position of <blm>.
    virtual std::shared_ptr<IXMLFrameType> Insert(int index) = 0;
    // Frame `index`; outside 0..GetCount()-1 throws EListError.
    virtual std::shared_ptr<IXMLFrameType> Get_Item(int index) = 0;
};

class TXMLBlmType : public xml::TXMLNode, public IXMLBlmType {
public:
    TXMLBlmType(xml::DomPtr dom, pugi::xml_node node);
    std::int32_t Get_Width() override;
    std::int32_t Get_Height() override;
    std::int32_t Get_Bits() override;
    std::int32_t Get_Channels() override;
    std::shared_ptr<IXMLHeaderType> Get_Header() override;
    std::shared_ptr<IXMLFrameTypeList> Get_Frame() override;
    void Set_Width(std::int32_t value) override;
    void Set_Height(std::int32_t value) override;
    void Set_Bits(std::int32_t value) override;
    void Set_Channels(std::int32_t value) override;

private:
    std::shared_ptr<IXMLFrameTypeList> frame_;
};

class TXMLHeaderType : public xml::TXMLNode, public IXMLHeaderType {
public:
    using TXMLNode::TXMLNode;
    std::string Get_Title() override;
    std::string Get_Description() override;
    std::string Get_Creator() override;
    std::string Get_Author() override;
    std::string Get_Email() override;
    std::string Get_Loop() override;
    std::int32_t Get_Duration() override;
    void Set_Title(const std::string& value) override;
    void Set_Description(const std::string& value) override;
    void Set_Creator(const std::string& value) override;
    void Set_Author(const std::string& value) override;
    void Set_Email(const std::string& value) override;
    void Set_Loop(const std::string& value) override;
    void Set_Duration(std::int32_t value) override;
};

class TXMLFrameType : public xml::TXMLNodeCollection, public IXMLFrameType {
public:
    TXMLFrameType(xml::DomPtr dom, pugi::xml_node node);
    std::int32_t Get_Duration() override;
    std::string Get_Row(int index) override;
    void Set_Duration(std::int32_t value) override;
    xml::IXMLNodePtr Add(const std::string& row) override;
    xml::IXMLNodePtr Insert(int index, const std::string& row) override;
};

class TXMLFrameTypeList : public xml::TXMLNodeCollection, public IXMLFrameTypeList {
public:
    TXMLFrameTypeList(xml::DomPtr dom, pugi::xml_node node);
    std::shared_ptr<IXMLFrameType> Add() override;
    std::shared_ptr<IXMLFrameType> Insert(int index) override;
    std::shared_ptr<IXMLFrameType> Get_Item(int index) override;
};

// The view of the document's root; a root not named "blm" throws
// EIntfCastError "Schnittstelle nicht unterstützt". Opens a closed document
// and adds an empty <blm> to a document without a root.
std::shared_ptr<IXMLBlmType> GetBlm(xml::TXMLDocument& document);

}  // namespace movie
