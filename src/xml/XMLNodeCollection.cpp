/*
 * Presents the child elements with one local name as an indexed list. The index is built on demand
 * and tied to the document's version of the child list, so changes made through other views are
 * noticed once they are announced there. Access by index, counting and removal go through this
 * index, while insertion works on the raw child list.
 */
#include "XMLNodeCollection.h"

#include <algorithm>

#include "runtime/Exceptions.h"

namespace xml {

TXMLNodeCollection::TXMLNodeCollection(DomPtr dom, pugi::xml_node node, std::string itemTag,
                                       NodeViewFactory itemFactory)
    : TXMLNode(std::move(dom), node), itemTag_(std::move(itemTag)), itemFactory_(std::move(itemFactory)) {}

// The returned reference is to the member vector, so its contents change when a later call
// rebuilds the index.
const std::vector<pugi::xml_node>& TXMLNodeCollection::Items() {
    const std::uint64_t now = Document()->ChildrenVersion(Node());
    if (!indexed_ || indexedAt_ != now) {
        items_.clear();
        for (pugi::xml_node child : Node().children())
            if (child.type() == pugi::node_element && LocalNameOf(child.name()) == itemTag_) items_.push_back(child);
        indexedAt_ = now;
        indexed_ = true;
    }
    return items_;
}

pugi::xml_node TXMLNodeCollection::ItemNode(int index) {
    const auto& items = Items();
    if (index < 0 || static_cast<std::size_t>(index) >= items.size())
        throw runtime::EListError(runtime::ListIndexText(index));
    return items[static_cast<std::size_t>(index)];
}

int TXMLNodeCollection::GetCount() { return static_cast<int>(Items().size()); }

IXMLNodePtr TXMLNodeCollection::GetNode(int index) {
    // ItemNode has brought the index up to date, so its version is current.
    const pugi::xml_node node = ItemNode(index);
    // Repeated access to one index gives the same view object. The version is compared too,
    // because an index can denote another element once the children have changed.
    if (lastView_ && lastIndex_ == index && lastViewAt_ == indexedAt_) return lastView_;
    lastView_ = itemFactory_(Document(), node);
    lastIndex_ = index;
    lastViewAt_ = indexedAt_;
    return lastView_;
}

void TXMLNodeCollection::Clear() {
    // Iterates over a copy, so the loop does not depend on items_, which a rebuild would clear.
    for (pugi::xml_node item : std::vector<pugi::xml_node>(Items())) Document()->RemoveChild(Node(), item);
}

void TXMLNodeCollection::Delete(int index) { Document()->RemoveChild(Node(), ItemNode(index)); }

int TXMLNodeCollection::Remove(const IXMLNodePtr& node) {
    const auto view = std::dynamic_pointer_cast<TXMLNode>(node);
    if (!view) return -1;
    const auto& items = Items();
    // Compares nodes, not view objects, so a different view of the same element also finds it. The
    // result is the index before removal, or -1.
    for (std::size_t i = 0; i < items.size(); ++i) {
        if (view->SameNode(items[i])) {
            Document()->RemoveChild(Node(), items[i]);
            return static_cast<int>(i);
        }
    }
    return -1;
}

IXMLNodePtr TXMLNodeCollection::AddItem() {
    const pugi::xml_node item = Node().append_child(itemTag_.c_str());
    Document()->ChildrenChanged(Node());
    return itemFactory_(Document(), item);
}

IXMLNodePtr TXMLNodeCollection::InsertItem(int position) {
    // The position counts all children, comments and other elements included, not just items. With
    // a comment followed by two items, position 1 inserts before the first item, and position 3
    // appends.
    const auto children = Node().children();
    const auto count = static_cast<int>(std::distance(children.begin(), children.end()));
    if (position < 0 || position > count) throw runtime::EListError(runtime::ListIndexText(position));
    pugi::xml_node item;
    if (position == count) {
        item = Node().append_child(itemTag_.c_str());
    } else {
        auto before = children.begin();
        std::advance(before, position);
        item = Node().insert_child_before(itemTag_.c_str(), *before);
    }
    Document()->ChildrenChanged(Node());
    return itemFactory_(Document(), item);
}

}  // namespace xml
