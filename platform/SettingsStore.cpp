#include "platform/SettingsStore.h"

#include <cerrno>
#include <cstring>
#include <memory>
#include <mutex>
#include <unordered_map>
#include <vector>

#include <fcntl.h>
#include <sys/file.h>
#include <sys/stat.h>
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

// The name as SameName compares it, for looking it up.
std::string Folded(const std::string& name)
{
    std::string folded = name;
    for (char& c : folded)
    {
        if (c >= 'a' && c <= 'z')
            c = static_cast<char>(c - 'a' + 'A');
    }
    return folded;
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

// The values of a file, and where each name stands among them.
struct Contents
{
    std::vector<Entry> mEntries;
    std::unordered_map<std::string, size_t> mIndex; // by folded name

    const Entry* Find(const std::string& name) const
    {
        auto found = mIndex.find(Folded(name));
        return found == mIndex.end() ? nullptr : &mEntries[found->second];
    }
    void Set(const std::string& name, uint32_t type, const std::string& data)
    {
        auto placed = mIndex.emplace(Folded(name), mEntries.size());
        if (placed.second)
            mEntries.push_back(Entry{name, type, data});
        else
        {
            mEntries[placed.first->second].mType = type;
            mEntries[placed.first->second].mData = data;
        }
    }
};

// False when the file is damaged. A bad line, a repeated name or a last line cut off before its
// line feed (the writer ends every line with one) is skipped and the rest kept; a file without
// the header is not a settings file, and nothing of it is kept. Time linear in the text.
bool Parse(const std::string& text, Contents& contents)
{
    contents = Contents();
    if (text.empty())
        return true;
    bool intact = true;
    size_t start = 0;
    bool header = true;
    std::string line;
    while (start < text.size())
    {
        size_t end = text.find('\n', start);
        if (end == std::string::npos)
        {
            intact = false;
            break;
        }
        line.assign(text, start, end - start);
        start = end + 1;
        if (!line.empty() && line.back() == '\r')
            line.pop_back(); // an editor's line ends
        if (header)
        {
            if (line != kHeader)
            {
                contents = Contents();
                return false;
            }
            header = false;
            continue;
        }
        if (line.empty())
            continue;
        Entry entry;
        if (!ParseLine(line, entry) || !contents.mIndex.emplace(Folded(entry.mName), contents.mEntries.size()).second)
        {
            intact = false;
            continue;
        }
        contents.mEntries.push_back(std::move(entry));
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

// What a file was when it was read: every write renames a new file into place, so a file that
// still stands as it was read still holds what was read.
struct FileState
{
    bool mExists = false;
    dev_t mDevice = 0;
    ino_t mInode = 0;
    off_t mSize = 0;
    struct timespec mModified = {};
    struct timespec mChanged = {};

    static FileState Of(const std::string& path)
    {
        FileState state;
        struct stat info;
        if (stat(path.c_str(), &info) != 0)
            return state;
        state.mExists = true;
        state.mDevice = info.st_dev;
        state.mInode = info.st_ino;
        state.mSize = info.st_size;
        state.mModified = info.st_mtim;
        state.mChanged = info.st_ctim;
        return state;
    }
    bool operator==(const FileState& other) const
    {
        return mExists && other.mExists && mDevice == other.mDevice && mInode == other.mInode &&
               mSize == other.mSize && mModified.tv_sec == other.mModified.tv_sec &&
               mModified.tv_nsec == other.mModified.tv_nsec && mChanged.tv_sec == other.mChanged.tv_sec &&
               mChanged.tv_nsec == other.mChanged.tv_nsec;
    }
};

// The file last read or written, parsed: a start reads many values, and a large file is parsed
// once, not once for each. Any change to the file is seen at the next read.
struct LastRead
{
    std::string mPath;
    FileState mState;
    std::shared_ptr<const Contents> mContents;
    bool mIntact = true;
};
std::mutex gLastReadLock;
LastRead gLastRead;

void Remember(const std::string& path, const FileState& state, std::shared_ptr<const Contents> contents, bool intact)
{
    std::lock_guard<std::mutex> lock(gLastReadLock);
    if (!state.mExists)
    {
        gLastRead = LastRead();
        return;
    }
    gLastRead.mPath = path;
    gLastRead.mState = state;
    gLastRead.mContents = std::move(contents);
    gLastRead.mIntact = intact;
}

// What can be read of the file; intact false when it is damaged. A damaged file is kept beside it
// (under kDamagedSuffix) before anything rewrites it.
std::shared_ptr<const Contents> Load(const std::string& path, bool keepDamaged = false)
{
    const FileState state = FileState::Of(path);
    {
        std::lock_guard<std::mutex> lock(gLastReadLock);
        if (gLastRead.mContents && gLastRead.mPath == path && gLastRead.mState == state &&
            (gLastRead.mIntact || !keepDamaged))
            return gLastRead.mContents;
    }
    auto contents = std::make_shared<Contents>();
    std::string text;
    if (!ReadWholeFile(path, text))
        return contents;
    const bool intact = Parse(text, *contents);
    if (!intact && keepDamaged)
        WriteFileAtomic(path + kDamagedSuffix, text.data(), text.size(), 0600);
    // Read after the state was taken: a file replaced in between is read again next time.
    Remember(path, state, contents, intact);
    return contents;
}

// Writes the values as the file's whole text; the caller holds the folder's lock.
bool Store(const std::string& path, std::shared_ptr<const Contents> contents)
{
    const std::string text = Format(contents->mEntries);
    if (!WriteFileAtomic(path, text.data(), text.size(), 0600))
        return false;
    Remember(path, FileState::Of(path), std::move(contents), true);
    return true;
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
    const std::shared_ptr<const Contents> contents = Load(mFilePath);
    const Entry* entry = contents->Find(name);
    if (!entry)
        return SettingsStatus::Missing;
    type = entry->mType;
    const uint32_t size = static_cast<uint32_t>(entry->mData.size());
    if (data && size > length)
    {
        length = size;
        return SettingsStatus::TooSmall;
    }
    if (data && size > 0)
        std::memcpy(data, entry->mData.data(), size);
    length = size;
    return SettingsStatus::Ok;
}

bool SettingsStore::ReadString(const std::string& name, std::string& value, uint32_t maxBytes) const
{
    const std::shared_ptr<const Contents> contents = Load(mFilePath);
    const Entry* entry = contents->Find(name);
    if (!entry || entry->mType != kSettingsString || entry->mData.size() > maxBytes)
        return false;
    value = entry->mData.substr(0, entry->mData.find('\0'));
    return true;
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
    auto contents = std::make_shared<Contents>(*Load(mFilePath, true));
    for (const SettingsValue& value : values)
        contents->Set(value.mName, value.mType, value.mBytes);
    if (!Store(mFilePath, std::move(contents)))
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
    const std::shared_ptr<const Contents> contents = Load(filePath, true);
    auto kept = std::make_shared<Contents>();
    for (const Entry& entry : contents->mEntries)
    {
        if (!doomed(entry))
            kept->Set(entry.mName, entry.mType, entry.mData);
    }
    if (kept->mEntries.size() == contents->mEntries.size())
        return true;
    if (!Store(filePath, std::move(kept)))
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
