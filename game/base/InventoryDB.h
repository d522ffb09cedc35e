#pragma once

#include "framework/graphics/SharedImage.h"

#include <map>
#include <memory>
#include <string>
#include <vector>

namespace Lumo
{
class Buffer;
class Image;
}

namespace GameState
{
// One kind of thing the player carries: its key in the scene data, its picture, how many, and
// whether it is selected to be used on something.
class InventoryItem
{
public:
    InventoryItem(const std::string& name, const Lumo::SharedImageHandle& image, int count, bool selected);
    virtual ~InventoryItem() = default;

    virtual std::string GetName() const { return mName; }
    virtual void SetName(const std::string& name) { mName = name; }
    virtual Lumo::SharedImageHandle GetImage() const { return mImage; }
    virtual bool IsSelected() const { return mSelected; }
    virtual void SetSelected(bool selected) { mSelected = selected; }
    virtual int GetCount() const { return mCount; }
    virtual void SetCount(int count) { mCount = count; }
    // Both stop at the ends of int, where a count read from a damaged save may stand.
    virtual void DecCount();
    virtual void IncCount();

private:
    std::string mName;
    Lumo::SharedImageHandle mImage;
    bool mSelected = false;
    int mCount = 1;
};

using InventoryItemPtr = std::shared_ptr<InventoryItem>;
class InventoryDB;

// What the inventory tells its view (the drawer); every event does nothing by default.
class InventoryDBEventListener
{
public:
    virtual ~InventoryDBEventListener() = default;
    virtual void OnItemAdded(InventoryItemPtr item) {}
    virtual void OnItemRemoved(InventoryItemPtr item) {}
    virtual void OnInventoryCleared() {}
    virtual void OnItemSelected(InventoryItemPtr item) {}
    virtual void OnItemUnselected(InventoryItemPtr item) {}
    virtual void OnSelectionsCleared() {}
    // The inventory to show from now on, or null when it lets go of the listener.
    virtual void SetInventory(InventoryDB* inventory) {}
};

// The items the player carries, by key and in the order they were added (display index i is
// the i-th key added), with their listener. Saved as a section of the game's save data.
class InventoryDB
{
public:
    // The listener is stored without being told.
    explicit InventoryDB(InventoryDBEventListener* listener = nullptr);
    virtual ~InventoryDB();
    InventoryDB(const InventoryDB&) = delete;
    InventoryDB& operator=(const InventoryDB&) = delete;

    virtual void SetListener(InventoryDBEventListener* listener);
    virtual InventoryDBEventListener* GetListener() { return mListener; }
    // Lets go of the listener (telling it) and empties the inventory without further events.
    virtual void Reset();
    // A new key becomes an item of count 1 (OnItemAdded); a known one counts up silently.
    virtual void AddItem(const std::string& key, const Lumo::SharedImageHandle& image);
    // Counts down; below 1 the item goes (OnItemRemoved first).
    virtual void RemoveItem(const std::string& key);
    virtual void ClearInventory();
    virtual bool IsSelected(const std::string& key);
    virtual void SetSelected(const std::string& key);
    virtual void UnSelectItem(const std::string& key);
    virtual void ToggleSelected(const std::string& key);
    virtual void ClearSelections();
    virtual bool AnySelected();
    // The display name of the first selected item in key order; empty when none is selected.
    virtual std::string GetSelectedItemName();
    virtual int GetItemCount();
    virtual InventoryItemPtr GetItem(int index);
    virtual std::string GetItemDisplayName(int index);
    virtual Lumo::Image* GetItemImage(int index);
    virtual std::string GetItemDescriptionByKey(const std::string& key);
    virtual std::string GetItemDescriptionByIndex(int index);
    // False when the section could not be written whole (a key or name too long for the file).
    virtual bool Save(Lumo::Buffer* buffer);
    // Replaces the inventory by the saved one (images empty until the listener resolves them);
    // a damaged section keeps what was read before the damage.
    virtual void Load(Lumo::Buffer* buffer);
    // Reads past a saved section, changing nothing; false when the section is cut or damaged.
    static bool SkipSave(Lumo::Buffer& buffer);

private:
    InventoryItemPtr Find(const std::string& key);
    // Selects or unselects an item present, then tells the listener.
    void ChangeSelection(const std::string& key, bool selected);
    // The key at the display index; null outside 0..count-1.
    const std::string* KeyAt(int index) const;

    std::map<std::string, InventoryItemPtr> mItems;
    std::vector<std::string> mOrder;
    InventoryDBEventListener* mListener = nullptr;
};
} // namespace GameState
