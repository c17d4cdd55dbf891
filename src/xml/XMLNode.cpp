/*
 * Implements views that hold a shared document and a node handle, and read or write the tree
 * directly. Children are found by full or local name and wrapped by the factory registered for
 * that name, or else in a plain view. Looking up a missing child, text or attribute adds it, so
 * getters can change the tree; added child elements are announced to the document through
 * ChildrenChanged.
 */
#include "XMLNode.h"

#include <cstring>

#include "runtime/Exceptions.h"

namespace xml {

std::string LocalNameOf(const char* name) {
    // Cuts at the first colon: "p:frame" gives "frame", and a name without a colon comes back
    // whole.
    const char* colon = std::strchr(name, ':');
    return colon ? colon + 1 : name;
}

bool NameMatches(pugi::xml_node node, const std::string& tag) {
    return node.type() == pugi::node_element && (tag == node.name() || tag == LocalNameOf(node.name()));
}

void ThrowInterfaceNotSupported() { throw runtime::EIntfCastError(runtime::kInterfaceNotSupported); }

TXMLNode::TXMLNode(DomPtr dom, pugi::xml_node node) : dom_(std::move(dom)), node_(node) {}

std::string TXMLNode::NodeName() const {
    switch (node_.type()) {
        case pugi::node_pcdata: return "#text";
        case pugi::node_cdata: return "#cdata-section";
        case pugi::node_comment: return "#comment";
        case pugi::node_document: return "#document";
        default: return node_.name();
    }
}

// The temporary string lives until the full expression ends, so the pointer stays valid throughout
// the call.
std::string TXMLNode::LocalName() const { return LocalNameOf(NodeName().c_str()); }

void TXMLNode::RegisterChildNode(const std::string& tag, NodeViewFactory factory) {
    childClasses_.emplace_back(tag, std::move(factory));
}

IXMLNodePtr TXMLNode::ChildView(pugi::xml_node child) const {
    // Searched in order of registration, so an earlier entry hides a later one that also matches.
    for (const auto& [tag, factory] : childClasses_)
        if (NameMatches(child, tag)) return factory(dom_, child);
    return std::make_shared<TXMLNode>(dom_, child);
}

IXMLNodePtr TXMLNode::ChildNode(const std::string& name) {
    // Full or local name, as bindings and registrations compare: a prefixed
    // file reads like an unprefixed one.
    pugi::xml_node child = node_.find_child([&](pugi::xml_node n) { return NameMatches(n, name); });
    if (!child) {
        child = node_.append_child(name.c_str());
        // Tells the document that this node's child list changed; collections compare
        // ChildrenVersion to decide whether their index still holds.
        dom_->ChildrenChanged(node_);
    }
    return ChildView(child);
}

namespace {

bool IsText(pugi::xml_node n) { return n.type() == pugi::node_pcdata || n.type() == pugi::node_cdata; }

// The single text child of an element, or a failure.
pugi::xml_node SingleTextChild(pugi::xml_node element) {
    const pugi::xml_node first = element.first_child();
    // An element without children yields a null node here, which is not text and so throws as
    // well. GetText and SetText handle that case before calling.
    if (!IsText(first) || first.next_sibling()) throw runtime::EXMLDocError(runtime::kNotSingleTextNode);
    return first;
}

}  // namespace

std::string TXMLNode::GetText() {
    // Text, CDATA and comment nodes carry their value themselves, so the single-child rule applies
    // to elements only.
    if (node_.type() != pugi::node_element) return node_.value();
    if (!node_.first_child()) {
        node_.append_child(pugi::node_pcdata);
        return {};
    }
    return SingleTextChild(node_).value();
}

void TXMLNode::SetText(const std::string& text) {
    if (node_.type() != pugi::node_element) {
        node_.set_value(text.c_str());
    } else if (!node_.first_child()) {
        node_.append_child(pugi::node_pcdata).set_value(text.c_str());
    } else {
        // The check throws before anything is written, so mixed content stays unchanged. An
        // existing CDATA child keeps its type and only gets a new value.
        SingleTextChild(node_).set_value(text.c_str());
    }
}

Variant TXMLNode::GetNodeValue() {
    std::string text = GetText();
    if (text.empty()) return std::nullopt;
    return text;
}

void TXMLNode::SetNodeValue(const std::string& value) { SetText(value); }

Variant TXMLNode::GetAttribute(const std::string& name) {
    pugi::xml_attribute attribute = node_.attribute(name.c_str());
    if (!attribute) {
        node_.append_attribute(name.c_str());
        return std::nullopt;
    }
    // Present but empty reads as null, the same result as for a missing attribute.
    if (!*attribute.value()) return std::nullopt;
    return std::string(attribute.value());
}

void TXMLNode::SetAttribute(const std::string& name, const std::string& value) {
    pugi::xml_attribute attribute = node_.attribute(name.c_str());
    if (!attribute) attribute = node_.append_attribute(name.c_str());
    attribute.set_value(value.c_str());
}

}  // namespace xml
