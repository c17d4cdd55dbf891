#pragma once
// The typed list that both documents use: the children of an element that
// carry the item tag, each seen through the item's typed interface.

#include <memory>
#include <string>
#include <utility>

#include "xml/XMLNodeCollection.h"

namespace documents {

template <class Item>
class IXMLTypedList : public virtual xml::IXMLNodeCollection {
public:
    // Appends a new, empty item element as the element's last child.
    virtual std::shared_ptr<Item> Add() = 0;
    // Inserts a new, empty item element at a child-list position of the
    // element (counting all its children, not only the items).
    virtual std::shared_ptr<Item> Insert(int index) = 0;
    // Item `index`; outside 0..GetCount()-1 throws EListError.
    virtual std::shared_ptr<Item> Get_Item(int index) = 0;
};

// Items are the children named `itemTag`; their views are ItemView, which
// implements Item.
template <class Item, class ItemView>
class TXMLTypedList : public xml::TXMLNodeCollection, public IXMLTypedList<Item> {
public:
    TXMLTypedList(xml::DomPtr dom, pugi::xml_node node, std::string itemTag)
        : TXMLNodeCollection(std::move(dom), node, std::move(itemTag), xml::ViewOf<ItemView>()) {}

    std::shared_ptr<Item> Add() override { return xml::InterfaceCast<Item>(AddItem()); }
    std::shared_ptr<Item> Insert(int index) override { return xml::InterfaceCast<Item>(InsertItem(index)); }
    std::shared_ptr<Item> Get_Item(int index) override { return xml::InterfaceCast<Item>(GetNode(index)); }
};

}  // namespace documents
