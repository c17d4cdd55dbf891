#pragma once
// A parsed document, shared by its component and by every view made from it,
// so a view stays readable after its component was closed or reloaded.

#include <cstdint>
#include <memory>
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

private:
    std::unordered_map<const void*, std::uint64_t> childrenVersions_;
};

using DomPtr = std::shared_ptr<Dom>;

}  // namespace xml
