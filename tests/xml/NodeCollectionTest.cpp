#include <gtest/gtest.h>

#include <functional>
#include <memory>
#include <string>
#include <vector>

#include "support/DocumentProbe.h"
#include "support/Failure.h"
#include "support/OpenedDocument.h"
#include "xml/XMLDocument.h"
#include "xml/XMLNodeCollection.h"

namespace xml {
namespace {

using testsupport::FailureOf;
using testsupport::InMemory;
using testsupport::OpenedDocument;
using testsupport::OutcomeOf;

// The <item> children of the root, with the typed lists' Add and Insert.
class ItemList : public TXMLNodeCollection {
public:
    ItemList(DomPtr dom, pugi::xml_node node)
        : TXMLNodeCollection(std::move(dom), node, "item", ViewOf<TXMLNode>()) {}
    using TXMLNodeCollection::AddItem;
    using TXMLNodeCollection::InsertItem;
};

std::shared_ptr<ItemList> BindItems(TXMLDocument& document) {
    return std::dynamic_pointer_cast<ItemList>(document.GetDocBinding("r", ViewOf<ItemList>()));
}

std::vector<std::string> ItemTexts(ItemList& list) {
    std::vector<std::string> texts;
    for (int i = 0; i < list.GetCount(); ++i) texts.push_back(list.GetNode(i)->GetText());
    return texts;
}

// Four children: two items with a comment and another element between them.
const std::string kItems = "<r><item>0</item><!--c--><other/><item>1</item></r>";

struct ChangeRow {
    const char* name;
    std::string file;
    std::function<std::string(ItemList&)> change;
    std::string result;  // or the failure
    std::string inMemory;
    std::vector<std::string> items;
};

// The collection shows the element's children as they are after each change.
TEST(TXMLNodeCollection, FollowsEveryChangeOfTheChildren) {
    const std::string none;
    const std::vector<ChangeRow> rows = {
        {"items only, in document order", kItems, [](ItemList&) { return std::string(); }, none, kItems, {"0", "1"}},
        {"items named by their local name", "<r><p:item>x</p:item><items/></r>", [](ItemList&) { return std::string(); },
         none, "<r><p:item>x</p:item><items/></r>", {"x"}},
        {"Add appends the last child", kItems, [](ItemList& l) { l.AddItem()->SetText("n"); return std::string(); },
         none, "<r><item>0</item><!--c--><other/><item>1</item><item>n</item></r>", {"0", "1", "n"}},
        {"Insert at 0", kItems, [](ItemList& l) { l.InsertItem(0)->SetText("n"); return std::string(); }, none,
         "<r><item>n</item><item>0</item><!--c--><other/><item>1</item></r>", {"n", "0", "1"}},
        {"Insert position counts all children", kItems,
         [](ItemList& l) { l.InsertItem(2)->SetText("n"); return std::string(); }, none,
         "<r><item>0</item><!--c--><item>n</item><other/><item>1</item></r>", {"0", "n", "1"}},
        {"Insert at the child count appends", kItems,
         [](ItemList& l) { l.InsertItem(4)->SetText("n"); return std::string(); }, none,
         "<r><item>0</item><!--c--><other/><item>1</item><item>n</item></r>", {"0", "1", "n"}},
        {"Insert beyond the children fails", kItems, [](ItemList& l) { l.InsertItem(5); return std::string(); },
         "EListError: Listenindex überschreitet das Maximum (5)", kItems, {"0", "1"}},
        {"Delete removes only the item", kItems, [](ItemList& l) { l.Delete(0); return std::string(); }, none,
         "<r><!--c--><other/><item>1</item></r>", {"1"}},
        {"Delete at the count fails", kItems, [](ItemList& l) { l.Delete(2); return std::string(); },
         "EListError: Listenindex überschreitet das Maximum (2)", kItems, {"0", "1"}},
        {"Clear keeps the other children", kItems, [](ItemList& l) { l.Clear(); return std::string(); }, none,
         "<r><!--c--><other/></r>", {}},
        {"Remove gives the item's former index", kItems,
         [](ItemList& l) { return std::to_string(l.Remove(l.GetNode(1))); }, "1",
         "<r><item>0</item><!--c--><other/></r>", {"0"}},
        {"Remove of a view that is no item", kItems,
         [](ItemList& l) { return std::to_string(l.Remove(l.ChildNode("other"))); }, "-1", kItems, {"0", "1"}},
        {"an item created by lookup by name counts", "<r><other/></r>",
         [](ItemList& l) { return l.ChildNode("item")->NodeName(); }, "item", "<r><other/><item/></r>", {""}},
        {"item -1 fails with the index asked", kItems, [](ItemList& l) { return l.GetNode(-1)->GetText(); },
         "EListError: Listenindex überschreitet das Maximum (-1)", kItems, {"0", "1"}},
        {"item at the count fails with the index asked", kItems, [](ItemList& l) { return l.GetNode(2)->GetText(); },
         "EListError: Listenindex überschreitet das Maximum (2)", kItems, {"0", "1"}},
    };
    for (const auto& row : rows) {
        SCOPED_TRACE(row.name);
        OpenedDocument document(row.file);
        const auto list = BindItems(document);
        ASSERT_NE(list, nullptr);
        list->GetCount();  // an index built before the change must not outlive it
        EXPECT_EQ(OutcomeOf([&] { return row.change(*list); }), row.result);
        EXPECT_EQ(InMemory(document, "r"), row.inMemory);
        EXPECT_EQ(list->GetCount(), static_cast<int>(row.items.size()));
        EXPECT_EQ(ItemTexts(*list), row.items);
    }
}

// A view of an item taken out of the document stays readable while it is
// held, with what the item held. The item holds enough children to fill
// memory of their own, which the parser would give back at once if the item
// were freed; the held view is of a child in the middle.
TEST(TXMLNodeCollection, ViewsOfRemovedItemsStayReadable) {
    const struct {
        const char* name;
        std::function<void(ItemList&, const IXMLNodePtr& item)> remove;
    } rows[] = {
        {"Delete", [](ItemList& l, const IXMLNodePtr&) { l.Delete(0); }},
        {"Remove", [](ItemList& l, const IXMLNodePtr& item) { EXPECT_EQ(l.Remove(item), 0); }},
        {"Clear", [](ItemList& l, const IXMLNodePtr&) { l.Clear(); }},
    };
    for (const auto& row : rows) {
        SCOPED_TRACE(row.name);
        OpenedDocument document("<r><other/></r>");
        const auto list = BindItems(document);
        const IXMLNodePtr item = list->AddItem();
        IXMLNodePtr held;
        for (int i = 0; i < 2000; ++i) {
            const IXMLNodePtr child = item->ChildNode("c" + std::to_string(i));
            if (i == 1000) held = child;
        }
        held->SetText("kept");
        row.remove(*list, item);
        // Whatever memory the removal gave back is taken and overwritten.
        std::vector<std::string> reuse;
        for (int i = 0; i < 64; ++i) reuse.emplace_back(32768 + static_cast<std::size_t>(i), 'z');
        EXPECT_EQ(list->GetCount(), 0);
        EXPECT_EQ(InMemory(document, "r"), "<r><other/></r>");
        EXPECT_EQ(held->NodeName(), "c1000");
        EXPECT_EQ(held->GetText(), "kept");
        EXPECT_EQ(item->ChildNode("c1000")->GetText(), "kept");
    }
}

// Reads made before a change never answer for the changed document, also
// when the change came through another view of the same element.
TEST(TXMLNodeCollection, NothingReadBeforeAChangeIsStaleAfterIt) {
    OpenedDocument document(kItems);
    const auto list = BindItems(document);
    const auto other = BindItems(document);
    EXPECT_EQ(list->GetNode(1)->GetText(), "1");

    other->InsertItem(0)->SetText("n");
    EXPECT_EQ(list->GetCount(), 3);
    EXPECT_EQ(list->GetNode(1)->GetText(), "0");

    other->GetNode(1)->SetText("z");
    EXPECT_EQ(list->GetNode(1)->GetText(), "z");

    other->Delete(0);
    EXPECT_EQ(list->GetNode(0)->GetText(), "z");
    EXPECT_EQ(FailureOf([&] { list->GetNode(2); }), "EListError: Listenindex überschreitet das Maximum (2)");

    list->ChildNode("item")->SetText("first");
    EXPECT_EQ(other->GetNode(0)->GetText(), "first");
}

}  // namespace
}  // namespace xml
