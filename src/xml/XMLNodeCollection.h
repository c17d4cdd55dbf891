#pragma once
// Collection views: the child elements of one element that carry the item
// tag, in document order. Items are indexed, so item n costs what item 0
// costs; the index is rebuilt only after the document changed.

#include <cstdint>

#include "XMLNode.h"

namespace xml {

class IXMLNodeCollection : public virtual IXMLNode {
public:
    // The number of items.
    virtual int GetCount() = 0;
    // Item `index`; outside 0..GetCount()-1 throws EListError
    // "Listenindex überschreitet das Maximum (<index>)".
    virtual IXMLNodePtr GetNode(int index) = 0;
    // Removes every item (other children stay).
    virtual void Clear() = 0;
    // Removes item `index`; same failure as GetNode.
    virtual void Delete(int index) = 0;
    // Removes the item that `node` views; its former index, or -1.
    virtual int Remove(const IXMLNodePtr& node) = 0;
};

class TXMLNodeCollection : public TXMLNode, public virtual IXMLNodeCollection {
public:
    // Items are the children whose local name is `itemTag`; their views come
    // from `itemFactory`.
    TXMLNodeCollection(DomPtr dom, pugi::xml_node node, std::string itemTag, NodeViewFactory itemFactory);

    int GetCount() override;
    IXMLNodePtr GetNode(int index) override;
    void Clear() override;
    void Delete(int index) override;
    int Remove(const IXMLNodePtr& node) override;

protected:
    // Appends a new, empty item element as the element's last child.
    IXMLNodePtr AddItem();
    // Inserts a new, empty item element before child `position` of the
    // element, counting all its children (position = child count appends);
    // another position throws EListError.
    IXMLNodePtr InsertItem(int position);

private:
    const std::vector<pugi::xml_node>& Items();
    pugi::xml_node ItemNode(int index);

    std::string itemTag_;
    NodeViewFactory itemFactory_;
    std::vector<pugi::xml_node> items_;
    std::uint64_t indexedAt_ = 0;
    bool indexed_ = false;
    // The view made last: playback asks for the same item many times in a row.
    int lastIndex_ = -1;
    IXMLNodePtr lastView_;
    std::uint64_t lastViewAt_ = 0;
};

}  // namespace xml
