#include "game/base/ProfileDB.h"

#include "game/base/ProcessInstance.h"
#include "framework/app/LumoAppBase.h"

#include "framework/base/util/Diagnostics.h"
#include "framework/base/util/FileUtils.h"
#include "framework/base/util/NumberText.h"
#include "framework/base/util/StringUtils.h"
#include "framework/base/xml/XMLParser.h"
#include "framework/base/xml/XMLWriter.h"

#include <iterator>
#include <set>

namespace GameState
{
namespace
{
const char* const kUsersFile = "users.dat";

bool IsPlainChar(char c)
{
    return (c >= 'A' && c <= 'Z') || (c >= 'a' && c <= 'z') || (c >= '0' && c <= '9');
}

// The only folder names used: what the game itself writes. Anything else could be empty (all
// saves), ".." or an absolute path.
bool IsPlainFolder(const std::string& folder)
{
    if (folder.empty())
        return false;
    for (char c : folder)
    {
        if (!IsPlainChar(c))
            return false;
    }
    return true;
}

bool IsTrueText(const std::string& text)
{
    return text == "true" || text == "TRUE" || text == "1" || text == "yes" || text == "YES";
}

// The attribute's value when the element has it.
const std::string* Attribute(const Lumo::XMLItem& element, const char* name)
{
    const auto found = element.mAttributes.find(name);
    return found == element.mAttributes.end() ? nullptr : &found->second;
}

// Copies of a damaged players file kept beside it: "users.dat.bad", then ".bad1" to ".bad4".
constexpr int kDamagedCopies = 5;

std::string NumberedCopy(const std::string& fileName, int number)
{
    return number == 0 ? fileName + ".bad" : Lumo::FormatString("%s.bad%d", fileName.c_str(), number);
}

// Where the damaged file goes: the first free name, after the copies of earlier damage. Damage
// already kept (a rewrite that keeps failing leaves the same file each start) is not copied
// again. With every name taken the newest damage replaces the last copy: the first ones, taken
// before a rewrite could drop anything, hold the most and stay. A data path, like the file's own:
// the copy is looked for and written under one resolution of its name.
std::string DamagedCopyName(const std::string& fileName, bool& alreadyKept)
{
    alreadyKept = false;
    for (int number = 0; number < kDamagedCopies; ++number)
    {
        const std::string aside = NumberedCopy(fileName, number);
        if (!Lumo::PathExists(aside))
            return aside;
        if (Lumo::SameFileBytes(fileName, aside))
        {
            alreadyKept = true;
            return aside;
        }
    }
    return NumberedCopy(fileName, kDamagedCopies - 1);
}

std::string UsersFolder()
{
    return Lumo::GetAppDataFolder() + "users\\";
}

// One element per value, in key order, closed at once.
template <typename Value, typename Text>
void WriteValues(Lumo::XMLWriter& writer, const char* element, const std::map<std::string, Value>& values, Text text)
{
    for (const auto& value : values)
    {
        writer.StartElement(element);
        writer.WriteAttribute("id", value.first);
        writer.WriteAttribute("value", text(value.second));
        writer.StopElement();
    }
}

// A set without a player does nothing; a get without one, or without the key, gives the default.
template <typename Value, typename Given>
void SetValue(UserProfile* user, std::map<std::string, Value> UserProfile::*values, const std::string& key,
              const Given& value)
{
    if (user != nullptr)
        (user->*values)[key] = value;
}

template <typename Value, typename Given>
Value GetValue(const UserProfile* user, std::map<std::string, Value> UserProfile::*values, const std::string& key,
               const Given& defaultValue)
{
    if (user == nullptr)
        return defaultValue;
    const auto found = (user->*values).find(key);
    return found == (user->*values).end() ? defaultValue : found->second;
}
} // namespace

// ---------------------------------------------------------------------------------------------
// UserProfile

void UserProfile::ReadXML(Lumo::XMLParser* parser, const Lumo::XMLItem& element)
{
    if (const std::string* id = Attribute(element, "id"))
        mName = *id;
    if (const std::string* path = Attribute(element, "path"))
        mPath = *path;

    Lumo::XMLItem item;
    while (parser->NextElement(&item))
    {
        if (item.mType == Lumo::XMLItem::End && item.mValue == element.mValue)
            break;
        if (item.mType != Lumo::XMLItem::Start)
            continue;
        const std::string* key = Attribute(item, "id");
        const std::string* value = Attribute(item, "value");
        if (key == nullptr || value == nullptr)
            continue;
        if (item.mValue == "Integer")
            mIntegers[*key] = Lumo::ParseIntSaturated(*value);
        else if (item.mValue == "Float")
            mFloats[*key] = Lumo::ParseFloatSaturated(*value);
        else if (item.mValue == "String")
            mStrings[*key] = *value;
        else if (item.mValue == "Bool")
            mBooleans[*key] = IsTrueText(*value);
    }
}

bool UserProfile::HasAttribute(const Lumo::XMLItem& element, const std::string& name) const
{
    return element.mAttributes.count(name) != 0;
}

// ---------------------------------------------------------------------------------------------
// ProfileDB

// The folders a player may not be given: other players' and those on disk (a deletion that
// failed, another installation), which may hold saves; told apart without letter case, as paths
// resolve. The disk is listed once, when first asked. Folders are only ever added, so numbers
// found taken stay taken: the next search for the same cleaned name starts after them, and a
// file of thousands of such players is repaired in linear time.
class ProfileDB::TakenFolders
{
public:
    // False when the folder was taken already.
    bool Add(const std::string& folder) { return mGiven.insert(Lumo::ToLowerCase(folder)).second; }

    bool Has(const std::string& folder)
    {
        const std::string key = Lumo::ToLowerCase(folder);
        if (mGiven.count(key) != 0)
            return true;
        if (!mListed)
        {
            for (const std::string& name : Lumo::FolderNames(UsersFolder()))
                mOnDisk.insert(Lumo::ToLowerCase(name));
            mListed = true;
        }
        return mOnDisk.count(key) != 0;
    }

    // The first number of "user<number><clean>" not yet found taken.
    int& FirstUntried(const std::string& clean) { return mFirstUntried[Lumo::ToLowerCase(clean)]; }

private:
    // Ordered, not hashed: no choice of names in a file crowds them into one bucket.
    std::set<std::string> mGiven;
    std::set<std::string> mOnDisk;
    bool mListed = false;
    std::map<std::string, int> mFirstUntried;
};

ProfileDB& ProfileDB::Instance()
{
    return Lumo::ProcessInstance<ProfileDB>::Get();
}

void ProfileDB::Release()
{
    Lumo::ProcessInstance<ProfileDB>::Release();
}

ProfileDB::ProfileDB()
{
    LoadUsers();
}

ProfileDB::~ProfileDB()
{
    if (!SaveUsers())
        TellSaveFailure(nullptr);
}

bool ProfileDB::Save()
{
    return Commit();
}

bool ProfileDB::Commit()
{
    if (SaveUsers())
        return true;
    TellSaveFailure(nullptr);
    return false;
}

bool ProfileDB::Load()
{
    return LoadUsers();
}

bool ProfileDB::HasAttribute(const Lumo::XMLItem& element, const std::string& name) const
{
    return element.mAttributes.count(name) != 0;
}

int ProfileDB::GetUserCount()
{
    return static_cast<int>(mUsers.size());
}

std::string ProfileDB::GetUserName(int index)
{
    if (index == -1)
        return mCurrentUser;
    if (index < 0 || index >= GetUserCount())
        return "(empty)";
    auto it = mUsers.begin();
    std::advance(it, index);
    return it->first;
}

bool ProfileDB::SaveUsers()
{
    const std::string file = Lumo::GetAppDataFolder() + kUsersFile;
    const bool written = WriteUsers(file);
    if (Lumo::gLumoApp)
        Lumo::gLumoApp->NoteStoreWrite(Lumo::NativePath(file), written);
    return written;
}

bool ProfileDB::WriteUsers(const std::string& file)
{
    Lumo::XMLWriter writer;
    if (!writer.OpenFile(file))
        return false;
    // Well-formed for any XML reader: names and values are Windows-1252 bytes, written with
    // standard entities and character numbers only; the control characters XML cannot hold at
    // all are written as '?'.
    writer.SetStandardEntities(true);
    writer.WriteDeclaration("windows-1252");
    writer.StartElement("Users");
    for (const auto& entry : mUsers)
    {
        const UserProfile& user = entry.second;
        writer.StartElement("User");
        writer.WriteAttribute("id", user.mName);
        writer.WriteAttribute("path", user.mPath);
        WriteValues(writer, "Integer", user.mIntegers, [](int32_t value) { return Lumo::FormatString("%d", value); });
        WriteValues(writer, "Float", user.mFloats, [](double value) {
            return Lumo::FormatString("%f", static_cast<double>(Lumo::NarrowToFloat(value)));
        });
        WriteValues(writer, "String", user.mStrings, [](const std::string& value) { return value; });
        WriteValues(writer, "Bool", user.mBooleans, [](bool value) { return std::string(value ? "1" : "0"); });
        writer.StopElement();
    }
    writer.StopElement();
    return writer.CloseFile() && !writer.HasFailed();
}

bool ProfileDB::LoadUsers()
{
    mUsers.clear();
    const std::string fileName = Lumo::GetAppDataFolder() + kUsersFile;
    Lumo::XMLParser parser;
    if (!parser.OpenFile(fileName))
        return false;

    std::vector<std::string> readOrder;
    bool closed = false;  // the root's end tag was read: nothing was cut off
    Lumo::XMLItem item;
    while (parser.NextElement(&item))
    {
        if (item.mType == Lumo::XMLItem::End && item.mSection.find('/') == std::string::npos)
            closed = true;
        if (item.mType != Lumo::XMLItem::Start || Lumo::ToLowerCase(item.mValue) != "user")
            continue;
        const std::string* id = Attribute(item, "id");
        if (id == nullptr || id->empty())
            continue;
        UserProfile user;
        user.ReadXML(&parser, item);
        user.mName = *id;
        if (mUsers.emplace(*id, std::move(user)).second)
            readOrder.push_back(*id);
    }
    RepairFolders(readOrder);

    if (parser.HasFailed() || !closed)
    {
        RecoverCutSave(readOrder);
        // The next write would drop whatever could not be read: the file is kept aside first,
        // beside the copies of earlier damage.
        bool alreadyKept = false;
        const std::string asideName = DamagedCopyName(fileName, alreadyKept);
        const bool copied = alreadyKept || Lumo::CopyFile(fileName, asideName);
        const std::string aside = Lumo::NativePath(asideName);
        Lumo::DebugPrint("%s is damaged (%s, line %d); %d players read, the file %s\n",
                         Lumo::NativePath(fileName).c_str(),
                         parser.HasFailed() ? parser.GetErrorText().c_str() : "cut short",
                         parser.GetLineNumber(), GetUserCount(),
                         copied ? ("copied to " + aside).c_str() : "could not be copied aside");
        mDamageNotice = "The players file was damaged:\n\"" + Lumo::NativePath(fileName) +
                        "\"\nThe players that could be read are kept. " +
                        (copied ? "The damaged file was copied to:\n\"" + aside + "\""
                                : "The damaged file could not be copied aside.");
        return false;
    }
    return true;
}

void ProfileDB::RecoverCutSave(const std::vector<std::string>& readOrder)
{
    // The damage may have cut the last record read before its "has save" (written last of
    // all): its own save file, named by the record and still there, is offered again. Loading
    // checks that save whole before it is used.
    if (readOrder.empty())
        return;
    UserProfile& user = mUsers[readOrder.back()];
    const auto path = user.mStrings.find("USER_SAVE_PATH");
    if (user.mBooleans.count("USER_HAS_SAVE") != 0 || path == user.mStrings.end() ||
        path->second != GetSavePath("SaveState", user.mName) || !Lumo::FileExists(Lumo::NativePath(path->second)))
        return;
    user.mBooleans["USER_HAS_SAVE"] = true;
}

std::string ProfileDB::TakeDamageNotice()
{
    std::string notice;
    notice.swap(mDamageNotice);
    return notice;
}

void ProfileDB::RepairFolders(const std::vector<std::string>& readOrder)
{
    // The first player, in file order, to use a plain folder keeps it.
    TakenFolders taken;
    std::vector<UserProfile*> homeless;
    for (const std::string& name : readOrder)
    {
        UserProfile& user = mUsers[name];
        if (!IsPlainFolder(user.mPath) || !taken.Add(user.mPath))
            homeless.push_back(&user);
    }
    for (UserProfile* user : homeless)
        user->mPath = ChooseFolder(user->mName, taken);
}

std::string ProfileDB::SanitizeName(const std::string& name)
{
    std::string clean;
    for (char c : name)
    {
        if (IsPlainChar(c))
            clean += c;
    }
    return clean;
}

std::string ProfileDB::ChooseFolder(const std::string& name, TakenFolders& taken)
{
    const std::string clean = SanitizeName(name);
    std::string folder = clean;
    if (clean.empty() || clean.size() < name.size())
        folder = Lumo::FormatString("user%d%s", GetUserCount(), clean.c_str());
    if (taken.Has(folder))
    {
        // The smallest free number.
        int& number = taken.FirstUntried(clean);
        do
            folder = Lumo::FormatString("user%d%s", number++, clean.c_str());
        while (taken.Has(folder));
    }
    taken.Add(folder);
    return folder;
}

bool ProfileDB::SelectUser(const std::string& name)
{
    if (mUsers.count(name) == 0)
    {
        mCurrentUser.clear();
        return false;
    }
    mCurrentUser = name;
    return true;
}

std::string ProfileDB::CleanName(const std::string& typed)
{
    // A name of blanks only is no name.
    return Lumo::Trim(typed);
}

bool ProfileDB::NewUser(const std::string& typed)
{
    // An empty name could never be named again: it stands for the current player.
    const std::string name = CleanName(typed);
    if (name.empty() || mUsers.count(name) != 0)
        return false;
    mCurrentUser = name;
    UserProfile user;
    user.mName = name;
    TakenFolders taken;
    for (const auto& entry : mUsers)
        taken.Add(entry.second.mPath);
    user.mPath = ChooseFolder(name, taken);
    mUsers.emplace(name, std::move(user));
    return CommitAfter("a player was made");
}

bool ProfileDB::DeleteUser(const std::string& name)
{
    const std::string player = name.empty() ? mCurrentUser : name;
    if (mUsers.count(player) == 0)
        return false;
    ClearUserFolder(player);
    mUsers.erase(player);
    if (player == mCurrentUser)
        mCurrentUser.clear();
    // Written at once: after a crash the player must not come back without their saves.
    CommitAfter("a player was deleted");
    return true;
}

bool ProfileDB::CommitAfter(const char* change)
{
    if (SaveUsers())
        return true;
    Lumo::DebugPrint("%s could not be written after %s; it is tried again at exit\n",
                     Lumo::NativePath(Lumo::GetAppDataFolder() + kUsersFile).c_str(), change);
    TellSaveFailure(change);
    return false;
}

void ProfileDB::TellSaveFailure(const char* change)
{
    Lumo::LumoAppBase* app = Lumo::gLumoApp;
    if (!app)
        return;
    std::string folder = Lumo::NativePath(Lumo::GetAppDataFolder());
    while (folder.size() > 1 && folder.back() == '/')
        folder.pop_back();
    // At the end nothing is tried again: what was not written is lost.
    const std::string when = app->mShutdown ? std::string("as the game ended")
                             : change       ? std::string("after ") + change
                                            : std::string("with the game's progress");
    app->TellWriteFailure("The players could not be saved " + when + " in:\n\"" + folder + "\"\n" +
                          (Lumo::IsFolder(folder) ? "The folder may be full or read-only."
                                                  : "The folder does not exist and cannot be made."));
}

std::string ProfileDB::GetCurrentUserName()
{
    return mCurrentUser;
}

bool ProfileDB::HasCurrentUser()
{
    return mUsers.count(mCurrentUser) != 0;
}

void ProfileDB::ResetCurrentUser()
{
    if (UserProfile* user = Find(std::string()))
    {
        user->mIntegers.clear();
        user->mBooleans.clear();
        user->mStrings.clear();
        user->mFloats.clear();
    }
}

UserProfile* ProfileDB::Find(const std::string& name)
{
    const auto found = mUsers.find(name.empty() ? mCurrentUser : name);
    return found == mUsers.end() ? nullptr : &found->second;
}

std::string ProfileDB::FolderPath(const std::string& player)
{
    const UserProfile* user = Find(player);
    // Loading gave every player a plain folder; this holds it so.
    if (user == nullptr || !IsPlainFolder(user->mPath))
        return std::string();
    return UsersFolder() + user->mPath + "\\";
}

std::string ProfileDB::GetSavePath(const std::string& key, const std::string& player)
{
    const std::string folder = FolderPath(player);
    return folder.empty() ? folder : folder + key + ".sav";
}

void ProfileDB::ClearUserFolder(const std::string& player)
{
    const std::string folder = FolderPath(player);
    if (folder.empty())
        return;
    Lumo::DeleteTree(folder);
    if (Lumo::gLumoApp)
        Lumo::gLumoApp->ForgetStoresIn(Lumo::NativePath(folder));
}

std::string ProfileDB::GetUserFolder(const std::string& player)
{
    const UserProfile* user = Find(player);
    return user == nullptr ? std::string() : user->mPath;
}

void ProfileDB::SetInt(const std::string& key, int value)
{
    SetValue(Find(std::string()), &UserProfile::mIntegers, key, value);
}

int ProfileDB::GetInt(const std::string& key, int defaultValue)
{
    return GetValue(Find(std::string()), &UserProfile::mIntegers, key, defaultValue);
}

void ProfileDB::SetBool(const std::string& key, bool value)
{
    SetValue(Find(std::string()), &UserProfile::mBooleans, key, value);
}

bool ProfileDB::GetBool(const std::string& key, bool defaultValue)
{
    return GetValue(Find(std::string()), &UserProfile::mBooleans, key, defaultValue);
}

void ProfileDB::SetFloat(const std::string& key, double value)
{
    SetValue(Find(std::string()), &UserProfile::mFloats, key, value);
}

double ProfileDB::GetFloat(const std::string& key, double defaultValue)
{
    return GetValue(Find(std::string()), &UserProfile::mFloats, key, defaultValue);
}

void ProfileDB::SetString(const std::string& key, const std::string& value)
{
    SetValue(Find(std::string()), &UserProfile::mStrings, key, value);
}

std::string ProfileDB::GetString(const std::string& key, const std::string& defaultValue)
{
    return GetValue(Find(std::string()), &UserProfile::mStrings, key, defaultValue);
}
} // namespace GameState
