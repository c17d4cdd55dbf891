#pragma once
// A parsed document, shared by its component and by every view made from it,
// so a view stays readable after its component was closed or reloaded.

#include <cstdint>
#include <memory>

#include <pugixml.hpp>

namespace xml {

struct Dom {
    pugi::xml_document doc;
    // Bumped by every change made through the views; caches built over the
    // document are valid only for the generation they were built at.
    std::uint64_t generation = 0;

    void Changed() { ++generation; }
};

using DomPtr = std::shared_ptr<Dom>;

}  // namespace xml
