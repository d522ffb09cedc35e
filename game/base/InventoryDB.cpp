/*
 * Keeps the carried items in a map sorted by key, plus a vector of keys in the order they were
 * added; that vector gives the display indexes. Each change updates the containers and tells the
 * listener. Removal is the exception: OnItemRemoved comes before the erase, so the listener still
 * sees the item in place. Save writes a tagged section: the items tag with a count and records,
 * then the order tag with keys, then the end tag. Load reads tags until the end tag, and SkipSave
 * walks the same layout through a CheckedSaveReader without changing anything.
 */
#include "game/base/InventoryDB.h"

#include "framework/base/util/Buffer.h"
#include "game/base/CheckedSaveReader.h"
#include "game/base/ObjectNameDB.h"
#include "game/base/QuipDatabase.h"

#include <algorithm>
#include <climits>

namespace GameState
{
namespace
{
// Section tags of the save data.
constexpr int32_t kItemsTag = 0;
constexpr int32_t kOrderTag = 1;
// Marks the end of the section. Both readers stop here, and Save always writes it.
constexpr int32_t kEndTag = 2;
} // namespace

InventoryItem::InventoryItem(const std::string& name, const Lumo::SharedImageHandle& image, int count, bool selected)
    : mName(name), mImage(image), mSelected(selected), mCount(count)
{
}

void InventoryItem::DecCount()
{
    // At INT_MIN the count stays put instead of wrapping around to INT_MAX.
    if (mCount > INT_MIN)
        --mCount;
}

void InventoryItem::IncCount()
{
    if (mCount < INT_MAX)
        ++mCount;
}

InventoryDB::InventoryDB(InventoryDBEventListener* listener) : mListener(listener)
{
}

InventoryDB::~InventoryDB()
{
    Reset();
}

void InventoryDB::SetListener(InventoryDBEventListener* listener)
{
    mListener = listener;
    // Only the new listener is told. A previous listener gets no SetInventory(nullptr).
    if (mListener != nullptr)
        mListener->SetInventory(this);
}

void InventoryDB::Reset()
{
    // The listener is told to let go before the containers empty, and no clear event follows.
    if (mListener != nullptr)
        mListener->SetInventory(nullptr);
    mListener = nullptr;
    mItems.clear();
    mOrder.clear();
}

InventoryItemPtr InventoryDB::Find(const std::string& key)
{
    const auto found = mItems.find(key);
    // Null for a key not held.
    return found == mItems.end() ? nullptr : found->second;
}

const std::string* InventoryDB::KeyAt(int index) const
{
    // Any index outside 0..size-1, including a negative one, gives null.
    if (index < 0 || index >= static_cast<int>(mOrder.size()))
        return nullptr;
    return &mOrder[static_cast<size_t>(index)];
}

void InventoryDB::AddItem(const std::string& key, const Lumo::SharedImageHandle& image)
{
    // A key already held only counts up. The `image` passed in is ignored and no event is sent.
    if (InventoryItemPtr item = Find(key))
    {
        item->IncCount();
        return;
    }
    // The key doubles as the item's name. A new item starts at count 1, unselected.
    auto item = std::make_shared<InventoryItem>(key, image, 1, false);
    mItems[key] = item;
    mOrder.push_back(key);
    if (mListener != nullptr)
        mListener->OnItemAdded(item);
}

void InventoryDB::RemoveItem(const std::string& key)
{
    InventoryItemPtr item = Find(key);
    if (!item)
        return;
    item->DecCount();
    // A count of 3 drops to 2 and the item stays. A count of 1 drops to 0 and the item goes, as
    // does any count loaded at or below 0.
    if (item->GetCount() >= 1)
        return;
    if (mListener != nullptr)
        mListener->OnItemRemoved(item);
    mItems.erase(key);
    // Only the first matching key in the order vector is erased.
    const auto first = std::find(mOrder.begin(), mOrder.end(), key);
    if (first != mOrder.end())
        mOrder.erase(first);
}

void InventoryDB::ClearInventory()
{
    mOrder.clear();
    mItems.clear();
    if (mListener != nullptr)
        mListener->OnInventoryCleared();
}

bool InventoryDB::IsSelected(const std::string& key)
{
    InventoryItemPtr item = Find(key);
    return item && item->IsSelected();
}

void InventoryDB::SetSelected(const std::string& key)
{
    ChangeSelection(key, true);
}

void InventoryDB::UnSelectItem(const std::string& key)
{
    ChangeSelection(key, false);
}

void InventoryDB::ChangeSelection(const std::string& key, bool selected)
{
    InventoryItemPtr item = Find(key);
    if (!item)
        return;
    item->SetSelected(selected);
    // The flag changes even when no listener is set.
    if (mListener == nullptr)
        return;
    if (selected)
        mListener->OnItemSelected(item);
    else
        mListener->OnItemUnselected(item);
}

void InventoryDB::ToggleSelected(const std::string& key)
{
    // For an unknown key, IsSelected is false and SetSelected then finds nothing, so nothing
    // happens.
    if (IsSelected(key))
        UnSelectItem(key);
    else
        SetSelected(key);
}

void InventoryDB::ClearSelections()
{
    // One OnSelectionsCleared is sent, not an OnItemUnselected per item.
    for (auto& entry : mItems)
        entry.second->SetSelected(false);
    if (mListener != nullptr)
        mListener->OnSelectionsCleared();
}

bool InventoryDB::AnySelected()
{
    return std::any_of(mItems.begin(), mItems.end(), [](const auto& entry) { return entry.second->IsSelected(); });
}

std::string InventoryDB::GetSelectedItemName()
{
    for (const auto& entry : mItems)
    {
        // The name comes from ObjectNameDB by key, not from the item's stored name.
        if (entry.second->IsSelected())
            return ObjectNameDB::Instance().GetName(entry.first);
    }
    return std::string();
}

int InventoryDB::GetItemCount()
{
    // Counts the order vector, not the map. After Load the two come from separate sections and can
    // differ.
    return static_cast<int>(mOrder.size());
}

InventoryItemPtr InventoryDB::GetItem(int index)
{
    const std::string* key = KeyAt(index);
    return key == nullptr ? nullptr : Find(*key);
}

std::string InventoryDB::GetItemDisplayName(int index)
{
    const std::string* key = KeyAt(index);
    return key == nullptr ? std::string() : ObjectNameDB::Instance().GetName(*key);
}

Lumo::Image* InventoryDB::GetItemImage(int index)
{
    InventoryItemPtr item = GetItem(index);
    return item ? item->GetImage().GetImage() : nullptr;
}

std::string InventoryDB::GetItemDescriptionByKey(const std::string& key)
{
    return QuipDatabase::Instance().GetQuip(key);
}

std::string InventoryDB::GetItemDescriptionByIndex(int index)
{
    const std::string* key = KeyAt(index);
    return key == nullptr ? std::string() : GetItemDescriptionByKey(*key);
}

bool InventoryDB::Save(Lumo::Buffer* buffer)
{
    if (buffer == nullptr)
        return false;
    // Each WriteString is evaluated before `&& whole`, so every string is written even after an
    // earlier one failed.
    bool whole = true;
    // Empty containers write no section. An empty inventory saves only the end tag.
    if (!mItems.empty())
    {
        buffer->WriteLong(kItemsTag);
        buffer->WriteLong(static_cast<int32_t>(mItems.size()));
        for (const auto& entry : mItems)
        {
            whole = buffer->WriteString(entry.first) && whole;
            whole = buffer->WriteString(entry.second->GetName()) && whole;
            buffer->WriteBoolean(entry.second->IsSelected());
            buffer->WriteLong(entry.second->GetCount());
        }
    }
    if (!mOrder.empty())
    {
        buffer->WriteLong(kOrderTag);
        buffer->WriteLong(static_cast<int32_t>(mOrder.size()));
        for (const std::string& key : mOrder)
            whole = buffer->WriteString(key) && whole;
    }
    buffer->WriteLong(kEndTag);
    return whole;
}

void InventoryDB::Load(Lumo::Buffer* buffer)
{
    // The old items go first, with OnInventoryCleared, before anything is read.
    ClearInventory();
    // Counts come from the data: each record is read only while bytes are left.
    while (buffer != nullptr && !buffer->AtEnd())
    {
        const int32_t tag = buffer->ReadLong();
        // Any other tag is skipped as a bare value, and the next long is read as a tag.
        if (tag == kEndTag)
            break;
        if (tag == kItemsTag)
        {
            const int32_t count = buffer->ReadLong();
            for (int32_t i = 0; i < count && !buffer->AtEnd(); ++i)
            {
                const std::string key = buffer->ReadString();
                const std::string name = buffer->ReadString();
                const bool selected = buffer->ReadBoolean();
                const int itemCount = buffer->ReadLong();
                // On a duplicate key, emplace keeps the first record. Loaded images are empty
                // handles.
                mItems.emplace(key, std::make_shared<InventoryItem>(name, Lumo::SharedImageHandle(), itemCount, selected));
            }
        }
        else if (tag == kOrderTag)
        {
            const int32_t count = buffer->ReadLong();
            for (int32_t i = 0; i < count && !buffer->AtEnd(); ++i)
                mOrder.push_back(buffer->ReadString());
        }
    }
    // The listener is pointed at this inventory again, so it rebuilds from the loaded contents.
    if (mListener != nullptr)
        mListener->SetInventory(this);
}
// True only when the end tag is reached. Running out of data, or any check failing, gives false.
// An unknown tag, as in Load, is passed over.
bool InventoryDB::SkipSave(Lumo::Buffer& buffer)
{
    CheckedSaveReader reader(buffer);
    for (;;)
    {
        int32_t tag = 0;
        int32_t count = 0;
        if (!reader.Long(tag))
            return false;
        if (tag == kEndTag)
            return true;
        if (tag == kItemsTag)
        {
            // Key, name, selected flag and count: at least nine bytes each. The name is the
            // item's picture when it has none of its own.
            if (!reader.Count(count, 9))
                return false;
            // Each record is read as key, name as a data path, the selected flag, then the count.
            for (int32_t i = 0; i < count; ++i)
                if (!reader.String() || !reader.DataPath() || !reader.SkipByte() || !reader.SkipLong())
                    return false;
        }
        else if (tag == kOrderTag)
        {
            // Each saved key takes at least two bytes.
            if (!reader.Count(count, 2))
                return false;
            for (int32_t i = 0; i < count; ++i)
                if (!reader.String())
                    return false;
        }
    }
}
} // namespace GameState
