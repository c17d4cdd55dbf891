#pragma once
// Node views: shared, reference-counted views over one node of a document.
// They copy nothing; every read looks the value up in the document when it is
// made. Reads of missing children or attributes create them, empty, in the
// document in memory (nothing is ever saved).

#include <functional>
#include <memory>
#include <string>
#include <utility>
#include <vector>

#include "Dom.h"
#include "Variant.h"

namespace xml {

class IXMLNode;
using IXMLNodePtr = std::shared_ptr<IXMLNode>;

// Makes the view of an element; registered per child name on a view.
using NodeViewFactory = std::function<IXMLNodePtr(const DomPtr&, pugi::xml_node)>;

template <class View>
NodeViewFactory ViewOf() {
    return [](const DomPtr& dom, pugi::xml_node node) -> IXMLNodePtr { return std::make_shared<View>(dom, node); };
}

class IXMLNode {
public:
    virtual ~IXMLNode() = default;
    // The full name ("p:frame"), "#text", "#comment" or "#cdata-section".
    virtual std::string NodeName() const = 0;
    // The name without its prefix.
    virtual std::string LocalName() const = 0;
    // The first child element whose full or local name is `name` (exact
    // match, case included); a missing one is appended, empty, as the last
    // child. Its view is of the class registered
    // for the name, else a plain view.
    virtual IXMLNodePtr ChildNode(const std::string& name) = 0;
    // The element's text: its single text or CDATA child's value; empty text
    // when it has no child (an empty text child is then added); anything else
    // throws EXMLDocError "Element enthält keinen einzelnen Textknoten".
    virtual std::string GetText() = 0;
    // Replaces the single text content; same failure as GetText.
    virtual void SetText(const std::string& text) = 0;
    // The text, null when it is empty.
    virtual Variant GetNodeValue() = 0;
    virtual void SetNodeValue(const std::string& value) = 0;
    // The value of the first attribute of that name, null when empty; a
    // missing one is added with an empty value.
    virtual Variant GetAttribute(const std::string& name) = 0;
    // Sets the attribute, adding it when missing.
    virtual void SetAttribute(const std::string& name, const std::string& value) = 0;
};

// The plain node view; typed views derive from it.
class TXMLNode : public virtual IXMLNode {
public:
    TXMLNode(DomPtr dom, pugi::xml_node node);

    std::string NodeName() const override;
    std::string LocalName() const override;
    IXMLNodePtr ChildNode(const std::string& name) override;
    std::string GetText() override;
    void SetText(const std::string& text) override;
    Variant GetNodeValue() override;
    void SetNodeValue(const std::string& value) override;
    Variant GetAttribute(const std::string& name) override;
    void SetAttribute(const std::string& name, const std::string& value) override;

    // Whether this view is over `node`.
    bool SameNode(pugi::xml_node node) const { return node_ == node; }

protected:
    const DomPtr& Document() const { return dom_; }
    pugi::xml_node Node() const { return node_; }
    // Children named `tag` get views from `factory` (the first registration wins).
    void RegisterChildNode(const std::string& tag, NodeViewFactory factory);
    // The view of a child element, by the registrations.
    IXMLNodePtr ChildView(pugi::xml_node child) const;

private:
    DomPtr dom_;
    pugi::xml_node node_;
    std::vector<std::pair<std::string, NodeViewFactory>> childClasses_;
};

// The view as the typed interface `I`; throws EIntfCastError
// "Schnittstelle nicht unterstützt" when the view does not support it.
template <class I>
std::shared_ptr<I> InterfaceCast(const IXMLNodePtr& view);

// Name comparison of bindings and registrations: the full or the local name.
bool NameMatches(pugi::xml_node node, const std::string& tag);
std::string LocalNameOf(const char* name);

[[noreturn]] void ThrowInterfaceNotSupported();

template <class I>
std::shared_ptr<I> InterfaceCast(const IXMLNodePtr& view) {
    auto typed = std::dynamic_pointer_cast<I>(view);
    if (!typed) ThrowInterfaceNotSupported();
    return typed;
}

}  // namespace xml
