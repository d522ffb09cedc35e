/*
 * Drives InventoryDB through a listener that logs each callback as one line, and checks which
 * calls raise events and how counts, selections, names and descriptions come back. It also checks
 * the exact bytes Save writes. Load is then fed the saved section, hand-made damaged sections and
 * seeded random mutations of a saved section, and must keep every record that lies wholly before
 * the damage. The name and quip singletons are written by one test and never cleared afterwards.
 */
#include "game/base/InventoryDB.h"

#include "framework/base/util/Buffer.h"
#include "game/base/ObjectNameDB.h"
#include "game/base/QuipDatabase.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cstring>
#include <random>
#include <string>
#include <vector>

using GameState::InventoryDB;
using GameState::InventoryDBEventListener;
using GameState::InventoryItemPtr;

namespace
{
// Every event as a line: its name and the item's key.
class RecordingListener : public InventoryDBEventListener
{
public:
    // Each callback appends one line naming the event and the item's name, so a test can compare a
    // whole event sequence with one vector equality.
    void OnItemAdded(InventoryItemPtr item) override { mEvents.push_back("added " + item->GetName()); }
    void OnItemRemoved(InventoryItemPtr item) override { mEvents.push_back("removed " + item->GetName()); }
    void OnInventoryCleared() override { mEvents.push_back("cleared"); }
    void OnItemSelected(InventoryItemPtr item) override { mEvents.push_back("selected " + item->GetName()); }
    void OnItemUnselected(InventoryItemPtr item) override { mEvents.push_back("unselected " + item->GetName()); }
    void OnSelectionsCleared() override { mEvents.push_back("selections cleared"); }
    // Only whether an inventory or null arrived is logged. That tells a Reset, which passes null,
    // apart from SetListener or Load, which pass the inventory.
    void SetInventory(InventoryDB* inventory) override { mEvents.push_back(inventory ? "inventory" : "no inventory"); }

    // Swapping the log out returns the events since the previous Take and leaves the log empty, so
    // one bare call discards set-up events.
    std::vector<std::string> Take()
    {
        std::vector<std::string> events;
        events.swap(mEvents);
        return events;
    }

private:
    std::vector<std::string> mEvents;
};

std::vector<uint8_t> Bytes(const Lumo::Buffer& buffer)
{
    // mBytes may hold more than was written; only the first GetDataLen bytes are the saved
    // section.
    return std::vector<uint8_t>(buffer.mBytes.begin(), buffer.mBytes.begin() + buffer.GetDataLen());
}

using Events = std::vector<std::string>;

TEST(InventoryDB, CountsAndEvents)
{
    RecordingListener listener;
    InventoryDB inventory(&listener);
    EXPECT_TRUE(listener.Take().empty());  // the constructor does not tell the listener
    inventory.AddItem("key", Lumo::SharedImageHandle());
    // A second add of the same key raises its count to 2 but raises no second "added" event.
    inventory.AddItem("key", Lumo::SharedImageHandle());
    EXPECT_EQ(listener.Take(), Events{"added key"});
    EXPECT_EQ(inventory.GetItem(0)->GetCount(), 2);
    // Removing one of two only lowers the count: no event, and the item stays listed.
    inventory.RemoveItem("key");
    EXPECT_TRUE(listener.Take().empty());
    EXPECT_EQ(inventory.GetItemCount(), 1);
    // The second removal drops the item and raises "removed"; the third and the absent key are
    // silent.
    inventory.RemoveItem("key");
    inventory.RemoveItem("key");
    inventory.RemoveItem("absent");
    EXPECT_EQ(listener.Take(), Events{"removed key"});
    EXPECT_EQ(inventory.GetItemCount(), 0);

    inventory.AddItem("c", Lumo::SharedImageHandle());
    // Reset empties the inventory without a "cleared" event and detaches the listener, which hears
    // SetInventory(null) as its last call.
    inventory.Reset();
    EXPECT_EQ(listener.Take(), (Events{"added c", "no inventory"}));
    EXPECT_EQ(inventory.GetListener(), nullptr);
    EXPECT_EQ(inventory.GetItemCount(), 0);
    // Reattaching announces the inventory again with a non-null SetInventory.
    inventory.SetListener(&listener);
    EXPECT_EQ(listener.Take(), Events{"inventory"});
}

TEST(InventoryDB, SelectionEventsInOrder)
{
    RecordingListener listener;
    InventoryDB inventory(&listener);
    inventory.AddItem("a", Lumo::SharedImageHandle());
    inventory.AddItem("b", Lumo::SharedImageHandle());
    listener.Take();
    // Two toggles select and then unselect. ClearSelections raises a single event, not one
    // "unselected" per item, and UnSelectItem on an absent key raises nothing.
    inventory.ToggleSelected("a");
    inventory.ToggleSelected("a");
    inventory.SetSelected("b");
    inventory.UnSelectItem("absent");
    inventory.ClearSelections();
    inventory.ClearInventory();
    EXPECT_EQ(listener.Take(), (Events{"selected a", "unselected a", "selected b", "selections cleared", "cleared"}));
}

TEST(InventoryDB, DisplayOrderNamesAndDescriptions)
{
    // Names registered under mixed-case keys are found for lower-case item keys, so the name
    // lookup ignores letter case.
    ObjectNameDB::Instance().Add("Zeta_Key", "Brass Key");
    ObjectNameDB::Instance().Add("alpha_lamp", "Oil Lamp");
    QuipDatabase::Instance().SetQuip("alpha_lamp", "It smells of <smoke> & soot.");
    InventoryDB inventory;
    inventory.AddItem("zeta_key", Lumo::SharedImageHandle());
    inventory.AddItem("alpha_lamp", Lumo::SharedImageHandle());
    inventory.AddItem("unnamed_thing", Lumo::SharedImageHandle());
    EXPECT_EQ(inventory.GetItemDisplayName(0), "Brass Key");  // the order of adding
    EXPECT_EQ(inventory.GetItemDisplayName(1), "Oil Lamp");
    EXPECT_EQ(inventory.GetItemDisplayName(2), "unnamed_thing");  // a player is never asked
    // The quip comes back exactly as stored, markup characters untouched. A key with no quip gives
    // the empty string.
    EXPECT_EQ(inventory.GetItemDescriptionByIndex(1), "It smells of <smoke> & soot.");
    EXPECT_EQ(inventory.GetItemDescriptionByKey("zeta_key"), "");
    // Minus one, one past the end and a far index all give null or empty rather than failing.
    for (int index : {-1, 3, 1 << 30})
    {
        EXPECT_EQ(inventory.GetItem(index), nullptr) << index;
        EXPECT_EQ(inventory.GetItemDisplayName(index), "") << index;
        EXPECT_EQ(inventory.GetItemDescriptionByIndex(index), "") << index;
        EXPECT_EQ(inventory.GetItemImage(index), nullptr) << index;
    }
    EXPECT_EQ(inventory.GetSelectedItemName(), "");
    inventory.SetSelected("zeta_key");
    // Both items are selected; "alpha_lamp" sorts before "zeta_key", so Oil Lamp is reported.
    inventory.SetSelected("alpha_lamp");
    EXPECT_EQ(inventory.GetSelectedItemName(), "Oil Lamp");  // the first selected in key order
}

TEST(InventoryDB, SaveBytesAndLoad)
{
    InventoryDB empty;
    Lumo::Buffer none;
    empty.Save(&none);
    // An empty inventory writes neither section, only the end tag 2 as a four-byte little-endian
    // integer.
    EXPECT_EQ(Bytes(none), (std::vector<uint8_t>{2, 0, 0, 0}));
    // A null buffer is accepted without writing anything.
    empty.Save(nullptr);

    InventoryDB inventory;
    inventory.AddItem("b", Lumo::SharedImageHandle());
    inventory.AddItem("a", Lumo::SharedImageHandle());
    inventory.AddItem("a", Lumo::SharedImageHandle());
    inventory.SetSelected("b");
    Lumo::Buffer saved;
    inventory.Save(&saved);
    // Layout: tag 0 and the item count; then each item as key and name (each a two-byte length
    // plus bytes), a selected byte and a four-byte count. Next come tag 1 and the keys in the
    // order they were added, then end tag 2. For example, item a is 1,0,'a',1,0,'a',0, then count
    // 2.
    EXPECT_EQ(Bytes(saved), (std::vector<uint8_t>{0, 0, 0, 0, 2, 0, 0, 0,                     // items, key order
                                                  1, 0, 'a', 1, 0, 'a', 0, 2, 0, 0, 0,         // a: count 2
                                                  1, 0, 'b', 1, 0, 'b', 1, 1, 0, 0, 0,         // b: selected
                                                  1, 0, 0, 0, 2, 0, 0, 0, 1, 0, 'b', 1, 0, 'a', // order of adding
                                                  2, 0, 0, 0}));

    RecordingListener listener;
    InventoryDB loaded(&listener);
    loaded.AddItem("old", Lumo::SharedImageHandle());
    listener.Take();
    saved.SeekFront();
    // Load reports clearing the old item, then SetInventory with the inventory; the loaded items
    // raise no "added" events.
    loaded.Load(&saved);
    EXPECT_EQ(listener.Take(), (Events{"cleared", "inventory"}));
    ASSERT_EQ(loaded.GetItemCount(), 2);
    // Indices follow the saved display order, so b comes first although a sorts before it.
    EXPECT_EQ(loaded.GetItem(0)->GetName(), "b");
    EXPECT_TRUE(loaded.GetItem(0)->IsSelected());
    EXPECT_EQ(loaded.GetItem(1)->GetCount(), 2);
    EXPECT_EQ(loaded.GetItemImage(0), nullptr);  // until the listener resolves it

    none.SeekFront();
    // Loading the empty section leaves nothing behind.
    loaded.Load(&none);
    EXPECT_EQ(loaded.GetItemCount(), 0);
}

TEST(InventoryDB, DamagedSectionsKeepWhatTheyHold)
{
    struct Case { const char* what; std::vector<uint8_t> bytes; std::vector<std::string> order; const char* selected; };
    // Counts far beyond the bytes present read only the records that exist. An item record with no
    // display-order section is selectable but not counted by GetItemCount, and order keys without
    // item records still count. A string cut short comes back padded with zero bytes, and a
    // negative count reads nothing. Unknown tag 7 is passed over and the tag-1 section after it
    // still loads. The last case saves an item count of 0x7FFFFFFF.
    const Case cases[] = {
        {"huge item count", {0, 0, 0, 0, 0xFF, 0xFF, 0xFF, 0x7F, 1, 0, 'a', 1, 0, 'a', 1, 1, 0, 0, 0}, {}, "a"},
        {"huge order count", {1, 0, 0, 0, 0xFF, 0xFF, 0xFF, 0x7F, 1, 0, 'a'}, {"a"}, ""},
        {"unknown tags pass", {7, 0, 0, 0, 1, 0, 0, 0, 1, 0, 0, 0, 1, 0, 'z', 2, 0, 0, 0, 1, 0, 0, 0}, {"z"}, ""},
        {"cut short", {1, 0, 0, 0, 2, 0, 0, 0, 1, 0, 'q', 4, 0}, {"q", std::string(4, '\0')}, ""},
        {"negative count", {0, 0, 0, 0, 0, 0, 0, 0x80, 2, 0, 0, 0}, {}, ""},
        {"count at the top", {0, 0, 0, 0, 1, 0, 0, 0, 1, 0, 'm', 1, 0, 'm', 0, 0xFF, 0xFF, 0xFF, 0x7F,
                              1, 0, 0, 0, 1, 0, 0, 0, 1, 0, 'm'}, {"m"}, ""},
    };
    for (const Case& c : cases)
    {
        InventoryDB inventory;
        Lumo::Buffer buffer;
        buffer.SetData(c.bytes);
        inventory.Load(&buffer);
        ASSERT_EQ(inventory.GetItemCount(), static_cast<int>(c.order.size())) << c.what;
        for (size_t i = 0; i < c.order.size(); ++i)
            EXPECT_EQ(inventory.GetItemDisplayName(static_cast<int>(i)), c.order[i]) << c.what;
        // The selection is checked only when a key is given.
        if (*c.selected != '\0')
            EXPECT_TRUE(inventory.IsSelected(c.selected)) << c.what;
        // A count read at the top goes no further; taking one off still works.
        inventory.AddItem("m", Lumo::SharedImageHandle());
        inventory.RemoveItem("m");
    }
}

// A damaged section loads what it still holds whole: every record before the first damaged byte
// comes back as it was saved, and nothing crashes.
TEST(InventoryDB, SeededMutationsOfTheSectionKeepWhatLiesBeforeTheDamage)
{
    InventoryDB source;
    for (const char* key : {"brass_key", "lamp", "map_piece", "lamp"})
        source.AddItem(key, Lumo::SharedImageHandle());
    source.SetSelected("lamp");
    Lumo::Buffer saved;
    source.Save(&saved);
    const std::vector<uint8_t> original = Bytes(saved);
    // Where each record of the section ends: the items in key order, then the display order.
    struct Record
    {
        size_t mEnd;
        std::string mKey;
    };
    std::vector<Record> items, order;
    // The running offset starts past tag 0 and its four-byte count.
    size_t end = 8;  // tag and count
    for (const char* key : {"brass_key", "lamp", "map_piece"})  // key order: key, name, flag, count
        items.push_back({end += 2 + std::strlen(key) + 2 + std::strlen(key) + 1 + 4, key});
    // Skipping tag 1 and its count gives 87.
    end += 8;
    for (const char* key : {"brass_key", "lamp", "map_piece"})  // the order of addition
        order.push_back({end += 2 + std::strlen(key), key});
    ASSERT_EQ(end + 4, original.size());  // and the end tag
    // A fixed seed makes every run mutate the same bytes.
    std::mt19937 random(110);
    int kept = 0;
    for (int round = 0; round < 300; ++round)
    {
        std::vector<uint8_t> bytes = original;
        // first tracks the lowest offset touched, so records ending at or before it are unchanged
        // byte for byte.
        size_t first = bytes.size();
        // One to four edits; the loop stops once a truncation empties the bytes, since a modulo by
        // size zero would be undefined.
        for (int e = 1 + static_cast<int>(random() % 4); e > 0 && !bytes.empty(); --e)
        {
            const size_t at = random() % bytes.size();
            first = std::min(first, at);
            switch (random() % 3)
            {
            // The three edits are overwriting a byte, truncating at the offset, and inserting a
            // random byte there.
            case 0: bytes[at] = static_cast<uint8_t>(random()); break;
            case 1: bytes.resize(at); break;
            default: bytes.insert(bytes.begin() + static_cast<long>(at), static_cast<uint8_t>(random())); break;
            }
        }
        InventoryDB inventory;
        Lumo::Buffer buffer;
        buffer.SetData(bytes);
        inventory.Load(&buffer);
        // The item count may not outgrow half the input, so a damaged count never yields items the
        // bytes cannot hold.
        EXPECT_LE(static_cast<size_t>(inventory.GetItemCount()), bytes.size() / 2) << round;
        for (const Record& item : items)
            if (item.mEnd <= first)
                EXPECT_EQ(inventory.IsSelected(item.mKey), item.mKey == "lamp") << round << " " << item.mKey;
        // The loop stops at the first order record reaching the damage. Earlier keys must sit at
        // their saved index with the count and selection of their item records, lamp's count being
        // 2.
        for (size_t j = 0; j < order.size() && order[j].mEnd <= first; ++j)
        {
            ++kept;
            const InventoryItemPtr item = inventory.GetItem(static_cast<int>(j));
            ASSERT_NE(item, nullptr) << round << " " << order[j].mKey;
            EXPECT_EQ(item->GetName(), order[j].mKey) << round;
            EXPECT_EQ(item->GetCount(), order[j].mKey == "lamp" ? 2 : 1) << round;
            EXPECT_EQ(item->IsSelected(), order[j].mKey == "lamp") << round;
        }
        // The getters and removals run on whatever loaded only to show they do not crash. Walking
        // from the last index down keeps each lower index valid as items drop out.
        inventory.GetSelectedItemName();
        for (int i = inventory.GetItemCount() - 1; i >= 0; --i)
        {
            inventory.GetItemDisplayName(i);
            if (InventoryItemPtr item = inventory.GetItem(i))
                inventory.RemoveItem(item->GetName());
        }
    }
    EXPECT_GT(kept, 0);  // the damage did spare whole records in some rounds
}
} // namespace
