#pragma once
// A parsed document, shared by its component and by every view made from it,
// so a view stays readable after its component was closed or reloaded.

#include <cstdint>
#include <memory>
#include <new>
#include <unordered_map>

#include <pugixml.hpp>

namespace xml {

struct Dom {
    pugi::xml_document doc;

    // Which elements an element holds changes only through the views. An
    // index over an element's children is valid while the element's version
    // stays the one it was built at; texts and attributes added by reads do
    // not count, so reading a list's members never invalidates the list.
    void ChildrenChanged(pugi::xml_node parent) { ++childrenVersions_[parent.internal_object()]; }
    std::uint64_t ChildrenVersion(pugi::xml_node parent) const {
        const auto found = childrenVersions_.find(parent.internal_object());
        return found == childrenVersions_.end() ? 0 : found->second;
    }

    // Takes `child` out of `parent`. A view of it, or of anything inside it,
    // may still be held and must stay readable, so it is not freed but moved
    // aside, out of the content, and goes with the document. Also keeps the
    // addresses that the versions above are keyed by from being reused.
    void RemoveChild(pugi::xml_node parent, pugi::xml_node child) {
        if (!removed_) removed_ = doc.append_child("removed");
        if (!removed_ || !removed_.append_move(child)) throw std::bad_alloc();
        ChildrenChanged(parent);
    }
    // Whether `node` is where removed nodes are kept: a child of the document
    // node after the root element, which is no part of the content.
    bool IsRemovedStore(pugi::xml_node node) const { return removed_ && node == removed_; }

private:
    std::unordered_map<const void*, std::uint64_t> childrenVersions_;
    pugi::xml_node removed_;
};

using DomPtr = std::shared_ptr<Dom>;

}  // namespace xml
