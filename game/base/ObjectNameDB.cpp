/*
 * Maps lower-cased keys to display names, filled from the dictionary file when the object is
 * built, and records later names offered for an already named key as aliases of its name. GetName
 * falls back to the key itself, or, in debug mode with a runner installed, asks for a name through
 * ShowInputDialog and stores the answer. The runner sits in one function-local static shared by
 * every instance, so it has to be set before any prompt can appear.
 */
#include "game/base/ObjectNameDB.h"

#include "game/base/ProcessInstance.h"

#include "framework/app/LumoAppBase.h"
#include "framework/base/util/StringUtils.h"
#include "game/base/Dictionary.h"

namespace
{
ObjectNameDB::InputDialogRunner& Runner()
{
    // A function-local static is built on first use, whatever order other statics are initialized
    // in.
    static ObjectNameDB::InputDialogRunner runner;
    return runner;
}
} // namespace

const char* const ObjectNameDB::kFileName = "properties/namedb.xml";

void ObjectNameDB::SetInputDialog(InputDialogRunner runner)
{
    Runner() = std::move(runner);
}

const ObjectNameDB::InputDialogRunner& ObjectNameDB::GetInputDialog()
{
    return Runner();
}

ObjectNameDB& ObjectNameDB::Instance()
{
    return Lumo::ProcessInstance<ObjectNameDB>::Get();
}

void ObjectNameDB::Release()
{
    Lumo::ProcessInstance<ObjectNameDB>::Release();
}

ObjectNameDB::ObjectNameDB(const std::string& fileName) : mFileName(fileName)
{
    Load();
}

std::string ObjectNameDB::Add(const std::string& key, const std::string& name)
{
    if (key.empty())
        return name;
    // emplace never overwrites: Add("Key", "Lamp") then Add("KEY", "Torch") keeps "Lamp", records
    // Torch as an alias of Lamp and returns "Lamp".
    const auto inserted = mNames.emplace(Lumo::ToLowerCase(key), name);
    const std::string& known = inserted.first->second;
    if (!inserted.second && known != name)
        mAliases[name] = known;
    return known;
}

std::string ObjectNameDB::GetName(const std::string& key)
{
    const std::string lower = Lumo::ToLowerCase(key);
    const auto found = mNames.find(lower);
    if (found != mNames.end())
        return found->second;
    // Only a developer is asked; a player sees the key.
    if (Lumo::gLumoApp == nullptr || !Lumo::gLumoApp->mDebugKeysEnabled || !GetInputDialog())
        return key;
    const std::string text = ShowInputDialog("Please provide a name for this Object:", nullptr);
    // Even the empty text from Cancel is stored, so the same key is not asked for again.
    mNames[lower] = text;
    return text;
}

std::string ObjectNameDB::Lookup(const std::string& name)
{
    const auto found = mAliases.find(name);
    return found == mAliases.end() ? name : found->second;
}

std::string ObjectNameDB::ReverseLookup(const std::string& name)
{
    const std::string lower = Lumo::ToLowerCase(name);
    // Linear scan comparing without letter case; the first alias in key order wins.
    for (const auto& alias : mAliases)
    {
        if (Lumo::ToLowerCase(alias.second) == lower)
            return alias.first;
    }
    return name;
}

void ObjectNameDB::Load()
{
    GameState::ReadDictionary(mFileName, [this](const std::string& id, const std::string& text) {
        // emplace keeps the first entry when the file repeats a key in another case.
        mNames.emplace(Lumo::ToLowerCase(id), text);
    });
}

void ObjectNameDB::Save()
{
    GameState::WriteDictionary(mFileName, "DBITEM", mNames);
}

std::string ShowInputDialog(const std::string& prompt, Lumo::Widget* parent)
{
    if (Lumo::gLumoApp == nullptr)
        return "OPTION PANE ERROR! PASS in a valid LumoApp!";
    const ObjectNameDB::InputDialogRunner& runner = ObjectNameDB::GetInputDialog();
    return runner ? runner(prompt, parent) : std::string();
}
