#pragma once

#include <cstdint>
#include <map>
#include <string>
#include <vector>

namespace Lumo
{
class XMLItem;
class XMLParser;
}

namespace GameState
{
// One player: the name as typed, the folder of its save files below "users", and the named
// progress values of the four kinds.
class UserProfile
{
public:
    virtual ~UserProfile() = default;
    // Reads the values of a "User" element up to its end tag; numbers out of range saturate.
    virtual void ReadXML(Lumo::XMLParser* parser, const Lumo::XMLItem& element);
    virtual bool HasAttribute(const Lumo::XMLItem& element, const std::string& name) const;

    std::string mName;
    std::string mPath;
    std::map<std::string, int32_t> mIntegers;
    std::map<std::string, bool> mBooleans;
    std::map<std::string, std::string> mStrings;
    std::map<std::string, double> mFloats;
};

// The players of the game, kept in users.dat in the application-data folder, and the current
// one, on whom every typed get and set works. Each player's saves lie in a folder of its own
// below "users": folders are told apart without letter case, as paths resolve, so no two players
// ever share one, and only folder names of letters and digits are ever used.
class ProfileDB
{
public:
    // The process's database: made, and users.dat read, on first use; written back at exit.
    static ProfileDB& Instance();
    // Destroys it; the application does so while it still stands.
    static void Release();

    ProfileDB();  // reads users.dat
    virtual ~ProfileDB();  // writes users.dat
    ProfileDB(const ProfileDB&) = delete;
    ProfileDB& operator=(const ProfileDB&) = delete;

    virtual bool Save();
    virtual bool Load();
    virtual bool HasAttribute(const Lumo::XMLItem& element, const std::string& name) const;
    virtual int GetUserCount();
    // -1: the current player's name; 0..count-1: that name in key order; else "(empty)".
    virtual std::string GetUserName(int index);
    virtual bool SaveUsers();
    // Replaces the players by the file's. A damaged file is copied aside before anything can
    // overwrite it (users.dat.bad, or .bad1, .bad2, ... beside earlier copies); the players and
    // values read before the damage stay. False when the file could not be opened or was damaged.
    virtual bool LoadUsers();
    // Only 'A'-'Z', 'a'-'z' and '0'-'9' of the name, in order.
    virtual std::string SanitizeName(const std::string& name);
    virtual bool SelectUser(const std::string& name);
    virtual bool Commit();
    // Adds the player under its cleaned name, makes it current and writes users.dat; false for
    // a name that exists or is blank, or when the file could not be written (the player is
    // added all the same).
    virtual bool NewUser(const std::string& name);
    // Removes the player (empty: the current one) and its folder, and writes users.dat; false
    // when absent.
    virtual bool DeleteUser(const std::string& name = std::string());
    virtual std::string GetCurrentUserName();
    virtual void ResetCurrentUser();
    // "<app data>users\<folder>\<key>.sav" of the player (empty: the current one); empty when
    // there is no such player.
    virtual std::string GetSavePath(const std::string& key, const std::string& player = std::string());
    virtual void ClearUserFolder(const std::string& player = std::string());
    virtual std::string GetUserFolder(const std::string& player = std::string());
    virtual void SetInt(const std::string& key, int value);
    virtual bool HasCurrentUser();
    virtual int GetInt(const std::string& key, int defaultValue);
    virtual void SetBool(const std::string& key, bool value);
    virtual bool GetBool(const std::string& key, bool defaultValue);
    virtual void SetFloat(const std::string& key, double value);
    virtual double GetFloat(const std::string& key, double defaultValue);
    virtual void SetString(const std::string& key, const std::string& value);
    virtual std::string GetString(const std::string& key, const std::string& defaultValue);

    // The name a typed one is kept under: without blanks at either end.
    static std::string CleanName(const std::string& typed);
    // Once, after a damaged users.dat was read: what the player should be told; empty otherwise.
    std::string TakeDamageNotice();

private:
    // The player of that name, the current one for an empty name; null when absent.
    UserProfile* Find(const std::string& name);
    // The player's folder below the application-data folder, ending in a separator; empty when
    // the player is absent.
    std::string FolderPath(const std::string& player);
    // The players to the file; false when any of it failed.
    bool WriteUsers(const std::string& file);
    class TakenFolders;
    // A folder, for a player of that name, that is not taken; it is taken from then on.
    std::string ChooseFolder(const std::string& name, TakenFolders& taken);
    // After damage: the last record read may have lost its "has save" to the cut.
    void RecoverCutSave(const std::vector<std::string>& readOrder);
    // Commit, with a line in the log when the file could not be written.
    bool CommitAfter(const char* change);
    // users.dat could not be written: the player is told, naming the folder and the moment (after
    // the change named, or as the game ends).
    void TellSaveFailure(const char* change);
    // Players whose folder is not a plain name, or is another's, get a folder of their own.
    void RepairFolders(const std::vector<std::string>& readOrder);

    std::string mCurrentUser;
    std::map<std::string, UserProfile> mUsers;
    std::string mDamageNotice;
};
} // namespace GameState
