#pragma once

#include <cstdint>
#include <string>
#include <vector>

// The user's settings for one application, standing in for its key in the registry of the
// current user: typed values in one text file, sub-keys carried in the value names. Every change
// rewrites the file atomically, and every call sees the file as it stands, so two running copies
// of the game see each other's writes; a file is parsed once (in time linear in its size) and
// parsed again only when another file has taken its place or it was changed. A damaged file
// reads as an empty store.
namespace Platform
{
// Value types, numbered as the registry numbers them.
enum SettingsType : uint32_t
{
    kSettingsString = 1, // text and its terminating zero
    kSettingsBinary = 3,
    kSettingsDword = 4   // 4 bytes, little-endian
};

enum class SettingsStatus
{
    Ok,
    Missing,   // no such value, or no store yet
    WrongType, // for the typed reads
    TooSmall   // the value is larger than the caller's buffer; the length says how large
};

// One value to write: its name (with any sub-key path), type and bytes.
struct SettingsValue
{
    std::string mName;
    uint32_t mType = 0;
    std::string mBytes;
};

class SettingsStore
{
public:
    // The store kept in the given file (which need not exist yet).
    explicit SettingsStore(std::string filePath);

    // The file for an application key such as "Company\Product" ('\' or '/' separate, one trailing
    // separator ignored): "settings.txt" in the user's settings folder for that key. Empty when
    // the key is empty or names no safe folder. Creates nothing.
    static std::string FileForKey(const std::string& applicationKey);

    const std::string& FilePath() const { return mFilePath; }

    // Value names are compared ignoring ASCII case; "Sub\Key\Name" is the value Name of the
    // sub-key Sub\Key. Reads like a registry query: on Ok the type, bytes and length are filled;
    // on TooSmall the type and the needed length; a null data pointer asks only for both.
    SettingsStatus Read(const std::string& name, uint32_t& type, void* data, uint32_t& length) const;
    // A string value of at most maxBytes bytes (its zero included), taken up to its first zero.
    // The out value is untouched on failure.
    bool ReadString(const std::string& name, std::string& value, uint32_t maxBytes = 1023) const;
    // A dword value of 4 bytes; the out value is untouched on failure.
    bool ReadDword(const std::string& name, uint32_t& value) const;

    // Creates or replaces the value (and the folder of the store, mode 0700). False, with an error
    // text, when the store cannot be written; the old file then stays as it was.
    bool Write(const std::string& name, uint32_t type, const void* data, uint32_t length);
    // Several values in one rewrite of the file: all are written or, on failure, none.
    bool WriteValues(const std::vector<SettingsValue>& values);
    bool WriteString(const std::string& name, const std::string& value); // stored with its zero
    bool WriteDword(const std::string& name, uint32_t value);

    // True when nothing of that name is left afterwards (also when it never existed).
    bool DeleteValue(const std::string& name);
    // Deletes every value of the sub-key and of the sub-keys below it. The empty name (the
    // application's key itself) is refused.
    bool DeleteKey(const std::string& subKey);

    const std::string& ErrorText() const { return mErrorText; }

private:
    std::string mFilePath;
    std::string mErrorText;
};
} // namespace Platform
