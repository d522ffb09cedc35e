/*
 * Defines one global for each resource id named by the LUMO_RESOURCES lists: fonts and images
 * start null, sounds start at 0. Each group also gets a table that pairs the id's text with the
 * address of its global. Bind fills the globals of one group from the resource manager, in the
 * order fonts, images, sounds. UnbindAllResources resets every group. BoundFont and BoundImage
 * look a global up by its id text.
 */
#include "game/base/GameResources.h"

#include "framework/media/ResourceManager.h"

#include <string>
#include <utility>

#define LUMO_DEFINE_FONT(id) Lumo::Font* id = nullptr;
#define LUMO_DEFINE_IMAGE(id) Lumo::Image* id = nullptr;
#define LUMO_DEFINE_SOUND(id) int id = 0;
// Each list macro hands every id to the matching definer here, so one list drives both the globals
// and the tables below.
LUMO_RESOURCES_ALL(LUMO_DEFINE_FONT, LUMO_DEFINE_IMAGE, LUMO_DEFINE_SOUND)

namespace
{
// One id of a group and the global it fills: exactly one of the three targets is set.
struct Binding
{
    const char* mId;
    Lumo::Font** mFont;
    Lumo::Image** mImage;
    int* mSound;
};

// #id turns the id into text, so the name in the table is exactly the name of the global it fills.
#define LUMO_BIND_FONT(id) {#id, &id, nullptr, nullptr},
#define LUMO_BIND_IMAGE(id) {#id, nullptr, &id, nullptr},
#define LUMO_BIND_SOUND(id) {#id, nullptr, nullptr, &id},

// Reduces a table to a begin/end pair, so groups of different sizes fit in the one kGroups array.
template <size_t kCount>
std::pair<const Binding*, const Binding*> Table(const Binding (&table)[kCount])
{
    return {table, table + kCount};
}

const Binding kInit[] = {LUMO_RESOURCES_INIT(LUMO_BIND_FONT, LUMO_BIND_IMAGE, LUMO_BIND_SOUND)};
const Binding kGame[] = {LUMO_RESOURCES_GAME(LUMO_BIND_FONT, LUMO_BIND_IMAGE, LUMO_BIND_SOUND)};
const Binding kMainMenu[] = {LUMO_RESOURCES_MAINMENU(LUMO_BIND_FONT, LUMO_BIND_IMAGE, LUMO_BIND_SOUND)};
const Binding kOptionsDlg[] = {LUMO_RESOURCES_OPTIONSDLG(LUMO_BIND_FONT, LUMO_BIND_IMAGE, LUMO_BIND_SOUND)};
const Binding kRoomGui[] = {LUMO_RESOURCES_ROOM_GUI(LUMO_BIND_FONT, LUMO_BIND_IMAGE, LUMO_BIND_SOUND)};
const Binding kUserTopPlayers[] = {LUMO_RESOURCES_USER_TOPPLAYERS(LUMO_BIND_FONT, LUMO_BIND_IMAGE, LUMO_BIND_SOUND)};

// Groups are searched in this order. An id listed in two groups resolves to its entry in the
// earlier group.
const std::pair<const Binding*, const Binding*> kGroups[] = {
    Table(kInit), Table(kGame), Table(kMainMenu), Table(kOptionsDlg), Table(kRoomGui), Table(kUserTopPlayers)};

// The entry of an id in any group, or null.
const Binding* Find(const std::string& id)
{
    // A linear scan over every group, returning the first entry whose text equals `id`.
    for (const auto& table : kGroups)
        for (const Binding* entry = table.first; entry != table.second; ++entry)
            if (id == entry->mId)
                return entry;
    return nullptr;
}

template <size_t kCount>
bool Bind(Lumo::ResourceManager* manager, const Binding (&table)[kCount])
{
    // The first missing resource throws and ends the group. Globals bound before it keep their new
    // values, the rest keep what they had, and the result is false.
    try
    {
        for (const Binding& entry : table)
            if (entry.mFont)
                *entry.mFont = manager->GetFontThrow(entry.mId);
        // The manager's own reference keeps the image alive; the global holds the plain pointer.
        for (const Binding& entry : table)
            if (entry.mImage)
                *entry.mImage = manager->GetImageThrow(entry.mId).GetImage();
        for (const Binding& entry : table)
            if (entry.mSound)
                *entry.mSound = manager->GetSoundThrow(entry.mId);
    }
    catch (const Lumo::ResourceManagerException&)
    {
        return false;
    }
    return true;
}
} // namespace

// Sets every global of every group back to null or 0, whichever group filled it.
void UnbindAllResources()
{
    for (const auto& table : kGroups)
    {
        for (const Binding* entry = table.first; entry != table.second; ++entry)
        {
            if (entry->mFont)
                *entry->mFont = nullptr;
            if (entry->mImage)
                *entry->mImage = nullptr;
            if (entry->mSound)
                *entry->mSound = 0;
        }
    }
}

bool BindInitResources(Lumo::ResourceManager* manager)
{
    return Bind(manager, kInit);
}

bool BindGameResources(Lumo::ResourceManager* manager)
{
    return Bind(manager, kGame);
}

bool BindMainMenuResources(Lumo::ResourceManager* manager)
{
    return Bind(manager, kMainMenu);
}

bool BindOptionsDlgResources(Lumo::ResourceManager* manager)
{
    return Bind(manager, kOptionsDlg);
}

bool BindRoomGuiResources(Lumo::ResourceManager* manager)
{
    return Bind(manager, kRoomGui);
}

bool BindUserTopPlayersResources(Lumo::ResourceManager* manager)
{
    return Bind(manager, kUserTopPlayers);
}

Lumo::Font* BoundFont(const std::string& id)
{
    const Binding* entry = Find(id);
    // Null for an unknown id, and also for an id whose entry is not a font, such as an image id.
    return entry && entry->mFont ? *entry->mFont : nullptr;
}

Lumo::Image* BoundImage(const std::string& id)
{
    const Binding* entry = Find(id);
    // Null for an unknown id, and also for an id whose entry is not an image.
    return entry && entry->mImage ? *entry->mImage : nullptr;
}
