#include "platform/SettingsStore.h"

#include <cerrno>
#include <cstring>
#include <vector>

#include <fcntl.h>
#include <sys/file.h>
#include <unistd.h>

#include "platform/Files.h"
#include "platform/Paths.h"
#include "platform/UserFolders.h"

// The file: a header line, then one line per value:
//     name <TAB> type <TAB> form <TAB> data
// where the form says how the data is written: "sz" escaped text whose terminating zero is
// implied, "dword" a decimal number for 4 bytes, "hex" every byte in hex. Names and texts escape
// control bytes, bytes above 126 and '%' as %XX, so the file stays plain ASCII.
namespace Platform
{
namespace
{
const char kHeader[] = "LumoSettings\t1";
const char kFileName[] = "settings.txt";
const char kDamagedSuffix[] = ".damaged";
const uint32_t kExpandString = 2; // text naming environment variables; stored like plain text

struct Entry
{
    std::string mName;
    uint32_t mType = 0;
    std::string mData;
};

bool SameName(const std::string& a, const std::string& b)
{
    if (a.size() != b.size())
        return false;
    for (size_t i = 0; i < a.size(); ++i)
    {
        char ca = a[i];
        char cb = b[i];
        if (ca >= 'a' && ca <= 'z')
            ca = static_cast<char>(ca - 'a' + 'A');
        if (cb >= 'a' && cb <= 'z')
            cb = static_cast<char>(cb - 'a' + 'A');
        if (ca != cb)
            return false;
    }
    return true;
}

// The sub-key part of a value name: everything before its last backslash.
std::string KeyOf(const std::string& name)
{
    size_t slash = name.find_last_of('\\');
    return slash == std::string::npos ? std::string() : name.substr(0, slash);
}

const char kHexDigits[] = "0123456789abcdef";

int HexValue(char c)
{
    if (c >= '0' && c <= '9')
        return c - '0';
    if (c >= 'a' && c <= 'f')
        return c - 'a' + 10;
    if (c >= 'A' && c <= 'F')
        return c - 'A' + 10;
    return -1;
}

void AppendEscaped(std::string& out, const std::string& text)
{
    for (char c : text)
    {
        unsigned char byte = static_cast<unsigned char>(c);
        if (byte < 0x20 || byte > 0x7E || c == '%')
        {
            out += '%';
            out += kHexDigits[byte >> 4];
            out += kHexDigits[byte & 15];
        }
        else
            out += c;
    }
}

bool Unescape(const std::string& text, std::string& out)
{
    out.clear();
    for (size_t i = 0; i < text.size(); ++i)
    {
        unsigned char byte = static_cast<unsigned char>(text[i]);
        if (byte < 0x20 || byte > 0x7E)
            return false;
        if (text[i] != '%')
        {
            out += text[i];
            continue;
        }
        if (i + 2 >= text.size())
            return false;
        int high = HexValue(text[i + 1]);
        int low = HexValue(text[i + 2]);
        if (high < 0 || low < 0)
            return false;
        out += static_cast<char>(high * 16 + low);
        i += 2;
    }
    return true;
}

bool ParseNumber(const std::string& text, uint32_t& value)
{
    if (text.empty() || text.size() > 10)
        return false;
    uint64_t number = 0;
    for (char c : text)
    {
        if (c < '0' || c > '9')
            return false;
        number = number * 10 + static_cast<uint64_t>(c - '0');
    }
    if (number > 0xFFFFFFFFull)
        return false;
    value = static_cast<uint32_t>(number);
    return true;
}

bool ParseLine(const std::string& line, Entry& entry)
{
    std::vector<std::string> fields;
    size_t start = 0;
    for (;;)
    {
        size_t tab = line.find('\t', start);
        fields.push_back(line.substr(start, tab == std::string::npos ? std::string::npos : tab - start));
        if (tab == std::string::npos)
            break;
        start = tab + 1;
    }
    if (fields.size() != 4 || !Unescape(fields[0], entry.mName) || !ParseNumber(fields[1], entry.mType))
        return false;
    const std::string& form = fields[2];
    const std::string& data = fields[3];
    if (form == "sz")
    {
        if (!Unescape(data, entry.mData))
            return false;
        entry.mData += '\0';
        return true;
    }
    if (form == "dword")
    {
        uint32_t value = 0;
        if (!ParseNumber(data, value))
            return false;
        entry.mData.resize(4);
        for (int i = 0; i < 4; ++i)
            entry.mData[i] = static_cast<char>((value >> (8 * i)) & 0xFF);
        return true;
    }
    if (form == "hex")
    {
        if (data.size() % 2 != 0)
            return false;
        entry.mData.clear();
        for (size_t i = 0; i < data.size(); i += 2)
        {
            int high = HexValue(data[i]);
            int low = HexValue(data[i + 1]);
            if (high < 0 || low < 0)
                return false;
            entry.mData += static_cast<char>(high * 16 + low);
        }
        return true;
    }
    return false;
}

// False when the file is damaged. A bad line, a repeated name or a last line cut off before its
// line feed (the writer ends every line with one) is skipped and the rest kept; a file without
// the header is not a settings file, and nothing of it is kept.
bool Parse(const std::string& text, std::vector<Entry>& entries)
{
    entries.clear();
    if (text.empty())
        return true;
    bool intact = true;
    size_t start = 0;
    bool header = true;
    while (start < text.size())
    {
        size_t end = text.find('\n', start);
        if (end == std::string::npos)
        {
            intact = false;
            break;
        }
        std::string line = text.substr(start, end - start);
        start = end + 1;
        if (!line.empty() && line.back() == '\r')
            line.pop_back(); // an editor's line ends
        if (header)
        {
            if (line != kHeader)
                return false;
            header = false;
            continue;
        }
        if (line.empty())
            continue;
        Entry entry;
        if (!ParseLine(line, entry))
        {
            intact = false;
            continue;
        }
        bool repeated = false;
        for (const Entry& other : entries)
            repeated = repeated || SameName(other.mName, entry.mName);
        if (repeated)
        {
            intact = false;
            continue;
        }
        entries.push_back(std::move(entry));
    }
    return intact && !header;
}

std::string Format(const std::vector<Entry>& entries)
{
    std::string text = std::string(kHeader) + "\n";
    for (const Entry& entry : entries)
    {
        AppendEscaped(text, entry.mName);
        text += '\t';
        text += std::to_string(entry.mType);
        text += '\t';
        const std::string& data = entry.mData;
        const bool isText = entry.mType == kSettingsString || entry.mType == kExpandString;
        if (isText && !data.empty() && data.back() == '\0' && data.find('\0') == data.size() - 1)
        {
            text += "sz\t";
            AppendEscaped(text, data.substr(0, data.size() - 1));
        }
        else if (entry.mType == kSettingsDword && data.size() == 4)
        {
            uint32_t value = 0;
            for (int i = 3; i >= 0; --i)
                value = (value << 8) | static_cast<unsigned char>(data[i]);
            text += "dword\t";
            text += std::to_string(value);
        }
        else
        {
            text += "hex\t";
            for (char c : data)
            {
                text += kHexDigits[static_cast<unsigned char>(c) >> 4];
                text += kHexDigits[static_cast<unsigned char>(c) & 15];
            }
        }
        text += '\n';
    }
    return text;
}

// What can be read of the file; false when it is damaged. A damaged file is kept beside it
// (under kDamagedSuffix) before anything rewrites it.
bool Load(const std::string& path, std::vector<Entry>& entries, bool keepDamaged = false)
{
    std::string text;
    if (!ReadWholeFile(path, text))
    {
        entries.clear();
        return true;
    }
    if (Parse(text, entries))
        return true;
    if (keepDamaged)
        WriteFileAtomic(path + kDamagedSuffix, text.data(), text.size(), 0600);
    return false;
}

std::string FolderOf(const std::string& path)
{
    size_t slash = path.find_last_of('/');
    if (slash == std::string::npos)
        return ".";
    return slash == 0 ? "/" : path.substr(0, slash);
}

// Serialises the read-modify-write of changes, between threads and between processes: an
// exclusive lock on the store's folder for the lifetime of the object.
class FolderLock
{
public:
    explicit FolderLock(const std::string& folder)
    {
        mFd = open(folder.c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC);
        if (mFd >= 0)
        {
            while (flock(mFd, LOCK_EX) != 0 && errno == EINTR)
            {
            }
        }
    }
    ~FolderLock()
    {
        if (mFd >= 0)
            close(mFd); // releases the lock
    }
    FolderLock(const FolderLock&) = delete;
    FolderLock& operator=(const FolderLock&) = delete;
    bool Held() const { return mFd >= 0; }

private:
    int mFd = -1;
};
} // namespace

SettingsStore::SettingsStore(std::string filePath) : mFilePath(std::move(filePath))
{
}

std::string SettingsStore::FileForKey(const std::string& applicationKey)
{
    std::string key = applicationKey;
    if (!key.empty() && (key.back() == '\\' || key.back() == '/'))
        key.pop_back();
    const std::string base = UserConfigHome();
    if (key.empty() || base.empty())
        return std::string();
    std::string path;
    size_t start = 0;
    bool any = false;
    while (start <= key.size())
    {
        size_t end = key.find_first_of("\\/", start);
        if (end == std::string::npos)
            end = key.size();
        std::string part = key.substr(start, end - start);
        start = end + 1;
        if (part.empty())
            continue;
        if (part == "." || part == "..")
            return std::string();
        path += '/';
        path += part;
        any = true;
    }
    if (!any)
        return std::string();
    // The base comes from the environment and is taken as it stands.
    return ResolvePath(base, path + "/" + kFileName);
}

SettingsStatus SettingsStore::Read(const std::string& name, uint32_t& type, void* data, uint32_t& length) const
{
    std::vector<Entry> entries;
    Load(mFilePath, entries);
    for (const Entry& entry : entries)
    {
        if (!SameName(entry.mName, name))
            continue;
        type = entry.mType;
        const uint32_t size = static_cast<uint32_t>(entry.mData.size());
        if (data && size > length)
        {
            length = size;
            return SettingsStatus::TooSmall;
        }
        if (data && size > 0)
            std::memcpy(data, entry.mData.data(), size);
        length = size;
        return SettingsStatus::Ok;
    }
    return SettingsStatus::Missing;
}

bool SettingsStore::ReadString(const std::string& name, std::string& value, uint32_t maxBytes) const
{
    std::vector<Entry> entries;
    Load(mFilePath, entries);
    for (const Entry& entry : entries)
    {
        if (!SameName(entry.mName, name))
            continue;
        if (entry.mType != kSettingsString || entry.mData.size() > maxBytes)
            return false;
        value = entry.mData.substr(0, entry.mData.find('\0'));
        return true;
    }
    return false;
}

bool SettingsStore::ReadDword(const std::string& name, uint32_t& value) const
{
    uint32_t type = 0;
    unsigned char bytes[4];
    uint32_t length = sizeof bytes;
    if (Read(name, type, bytes, length) != SettingsStatus::Ok || type != kSettingsDword || length != 4)
        return false;
    value = static_cast<uint32_t>(bytes[0]) | (static_cast<uint32_t>(bytes[1]) << 8) |
            (static_cast<uint32_t>(bytes[2]) << 16) | (static_cast<uint32_t>(bytes[3]) << 24);
    return true;
}

bool SettingsStore::Write(const std::string& name, uint32_t type, const void* data, uint32_t length)
{
    if (!data && length > 0)
    {
        mErrorText = "No data for the settings value " + name;
        return false;
    }
    const std::string bytes = length > 0 ? std::string(static_cast<const char*>(data), length) : std::string();
    return WriteValues({SettingsValue{name, type, bytes}});
}

bool SettingsStore::WriteValues(const std::vector<SettingsValue>& values)
{
    const std::string folder = FolderOf(mFilePath);
    if (!CreatePrivateFolder(folder))
    {
        mErrorText = "Cannot create the settings folder " + folder;
        return false;
    }
    FolderLock lock(folder);
    std::vector<Entry> entries;
    Load(mFilePath, entries, true);

    for (const SettingsValue& value : values)
    {
        bool replaced = false;
        for (Entry& entry : entries)
        {
            if (SameName(entry.mName, value.mName))
            {
                entry.mType = value.mType;
                entry.mData = value.mBytes;
                replaced = true;
                break;
            }
        }
        if (!replaced)
            entries.push_back(Entry{value.mName, value.mType, value.mBytes});
    }

    const std::string text = Format(entries);
    if (!WriteFileAtomic(mFilePath, text.data(), text.size(), 0600))
    {
        mErrorText = "Cannot write the settings file " + mFilePath;
        return false;
    }
    mErrorText.clear();
    return true;
}

bool SettingsStore::WriteString(const std::string& name, const std::string& value)
{
    std::string bytes = value;
    bytes += '\0';
    return Write(name, kSettingsString, bytes.data(), static_cast<uint32_t>(bytes.size()));
}

bool SettingsStore::WriteDword(const std::string& name, uint32_t value)
{
    unsigned char bytes[4] = {static_cast<unsigned char>(value), static_cast<unsigned char>(value >> 8),
                              static_cast<unsigned char>(value >> 16), static_cast<unsigned char>(value >> 24)};
    return Write(name, kSettingsDword, bytes, 4);
}

namespace
{
template <typename Doomed>
bool RemoveEntries(const std::string& filePath, std::string& errorText, Doomed doomed)
{
    const std::string folder = FolderOf(filePath);
    if (!IsFolder(folder))
        return true; // no store, nothing to delete
    FolderLock lock(folder);
    std::vector<Entry> entries;
    Load(filePath, entries, true);
    std::vector<Entry> kept;
    for (Entry& entry : entries)
    {
        if (!doomed(entry))
            kept.push_back(std::move(entry));
    }
    if (kept.size() == entries.size())
        return true;
    const std::string text = Format(kept);
    if (!WriteFileAtomic(filePath, text.data(), text.size(), 0600))
    {
        errorText = "Cannot write the settings file " + filePath;
        return false;
    }
    return true;
}
} // namespace

bool SettingsStore::DeleteValue(const std::string& name)
{
    return RemoveEntries(mFilePath, mErrorText, [&](const Entry& entry) { return SameName(entry.mName, name); });
}

bool SettingsStore::DeleteKey(const std::string& subKey)
{
    std::string key = subKey;
    while (!key.empty() && key.back() == '\\')
        key.pop_back();
    if (key.empty())
    {
        mErrorText = "The application's own key cannot be deleted";
        return false;
    }
    return RemoveEntries(mFilePath, mErrorText, [&](const Entry& entry) {
        const std::string owner = KeyOf(entry.mName);
        return SameName(owner, key) ||
               (owner.size() > key.size() && owner[key.size()] == '\\' && SameName(owner.substr(0, key.size()), key));
    });
}
} // namespace Platform
