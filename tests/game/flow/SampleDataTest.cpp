// The shipped sample data as a whole, audited against the code that reads it: every text id our
// code asks for is in the text properties, every name and description key the game looks up is in
// its dictionary, every navigation scene has its hot spots. The audits walk data/ and read the
// level scripts, so they follow whatever the generator writes.
#include "SampleDataFiles.h"

#include "animation/AnimationDisplay.h"
#include "animation/ParticleEmitter.h"
#include "framework/app/TestApp.h"
#include "framework/base/pak/PakInterface.h"
#include "framework/base/pak/PakScrambler.h"
#include "framework/base/util/Buffer.h"
#include "framework/base/util/StringUtils.h"
#include "framework/base/xml/PropertiesParser.h"
#include "framework/base/xml/PropertyTables.h"
#include "framework/base/xml/XMLParser.h"
#include "framework/graphics/DecodedImage.h"
#include "framework/graphics/Graphics.h"
#include "framework/graphics/ImageRegistry.h"
#include "framework/graphics/MemoryImage.h"
#include "framework/media/BassMusicInterface.h"
#include "framework/media/DSoundManager.h"
#include "framework/media/FontData.h"
#include "framework/media/ImageFont.h"
#include "framework/media/ImageLib.h"
#include "framework/media/ResourceManager.h"
#include "framework/media/SoundFiles.h"
#include "game/base/GameResources.h"
#include "game/base/ObjectNameDB.h"
#include "game/base/QuipDatabase.h"
#include "game/rooms/DrawerWidget.h"
#include "game/rooms/TextOverButtonWidget.h"
#include "game/rooms/nav/NavRoomModel.h"
#include "platform/Files.h"
#include "platform/MovieControl.h"
#include "platform/SoundDevice.h"
#include "scripting/CLuaState.h"
#include "support/DamagedBytes.h"
#include "support/TempFolder.h"
#include "tools/samplegame/SampleGame.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <chrono>
#include <functional>
#include <iterator>
#include <map>
#include <memory>
#include <mutex>
#include <regex>
#include <set>
#include <string>
#include <thread>
#include <vector>

namespace
{
namespace fs = std::filesystem;
using SampleDataFiles::ReadBytes;
using SampleDataFiles::SampleFolder;
using SampleDataFiles::ScriptArguments;
using SampleDataFiles::ShippedFiles;

// Where each text id was met: the file and line, or the script.
using IdSources = std::map<std::string, std::string>;

// The text ids one source file reads: the literal first arguments of the text lookups and of the
// small wrappers a file keeps around them, and the literals of an array whose element is handed
// to one. A lookup on a profile reads a player's value, not a text.
void ScanLookups(const std::string& name, const std::vector<std::string>& lines, IdSources& ids)
{
    static const std::regex lookupOfParameter(R"(\bGetString(OrEmpty)?\(\s*(\w+)\s*[,)])");
    static const std::regex profileReceiver(R"([Pp]rofiles?(\(\))?(\.|->)\s*$)");
    // Texts are named in capitals; the same lookups read settings named in mixed case (the
    // registry key), which may be absent by design.
    static const std::regex textId("[A-Z][A-Z0-9_]*");
    std::set<std::string> lookups = {"GetString", "GetStringOrEmpty"};
    for (size_t i = 0; i < lines.size(); ++i)
    {
        std::smatch forwarded;
        if (lines[i].find("GetString") == std::string::npos || !std::regex_search(lines[i], forwarded, lookupOfParameter))
            continue;
        // A wrapper: the looked-up id is a text parameter of the function just above.
        const std::regex signature(R"(\b(\w+)\s*\([^()]*\b(std::string&|char\s*\*)\s*)" + forwarded[2].str() + R"(\b)");
        for (size_t back = 0; back < 4 && back <= i; ++back)
        {
            std::smatch wrapper;
            if (std::regex_search(lines[i - back], wrapper, signature))
            {
                lookups.insert(wrapper[1]);
                break;
            }
        }
    }
    std::string whole;
    for (const std::string& line : lines)
        whole += line + "\n";
    for (const std::string& lookup : lookups)
    {
        const std::regex literal("\\b" + lookup + R"(\(\s*"([^"]+)\")");
        const std::regex element("\\b" + lookup + R"(\(\s*(\w+)\[)");
        for (size_t i = 0; i < lines.size(); ++i)
        {
            if (lines[i].find(lookup + "(") == std::string::npos)
                continue;
            const std::string where = name + ":" + std::to_string(i + 1);
            for (std::sregex_iterator it(lines[i].begin(), lines[i].end(), literal), end; it != end; ++it)
                if (!std::regex_search(it->prefix().str(), profileReceiver) && std::regex_match((*it)[1].str(), textId))
                    ids.emplace((*it)[1], where);
            for (std::sregex_iterator it(lines[i].begin(), lines[i].end(), element), end; it != end; ++it)
            {
                std::smatch array;
                const std::regex definition("\\b" + (*it)[1].str() + R"(\[\]\s*=\s*\{([^}]*)\})");
                if (!std::regex_search(whole, array, definition))
                    continue;
                static const std::regex quoted(R"("([^"]+)\")");
                const std::string items = array[1];
                for (std::sregex_iterator q(items.begin(), items.end(), quoted), qend; q != qend; ++q)
                    ids.emplace((*q)[1], where);
            }
        }
    }
}

// Every text id of the product's source: what the lookups read, and every literal of the
// "IDS_"/"ID_" form, which names a text wherever it is kept (the mini-games' hint ids in their
// frames, the credits' titles, the buttons' captions).
IdSources TextIdsInSource(const fs::path& source)
{
    static const std::regex textIdForm(R"("(IDS?_[A-Z0-9_]+)\")");
    IdSources ids;
    for (const char* folder : {"framework", "animation", "scripting", "editor", "game"})
        for (const auto& entry : fs::recursive_directory_iterator(source / folder))
        {
            const std::string extension = entry.path().extension().string();
            if (!entry.is_regular_file() || (extension != ".cpp" && extension != ".h"))
                continue;
            const std::string name = fs::relative(entry.path(), source).string();
            std::vector<std::string> lines;
            std::istringstream text(ReadBytes(entry.path()));
            for (std::string line; std::getline(text, line);)
                lines.push_back(line);
            ScanLookups(name, lines, ids);
            for (size_t i = 0; i < lines.size(); ++i)
                if (lines[i].find("\"ID") != std::string::npos)
                    for (std::sregex_iterator it(lines[i].begin(), lines[i].end(), textIdForm), end; it != end; ++it)
                        ids.emplace((*it)[1], name + ":" + std::to_string(i + 1));
        }
    return ids;
}

// A text properties file read as the game reads it: the parser's error, or empty.
std::string ReadTexts(const fs::path& file, Lumo::PropertyTables& tables)
{
    const std::string bytes = ReadBytes(file);
    Lumo::Buffer buffer;
    buffer.SetData(std::vector<uint8_t>(bytes.begin(), bytes.end()));
    Lumo::PropertiesParser parser(tables);
    return parser.ParsePropertiesBuffer(buffer) ? std::string() : parser.GetErrorText();
}
} // namespace

// A text the code asks for and the file lacks shows its built-in default or nothing at all.
TEST(SampleData, EveryTextIdTheGameReadsIsInTheTextProperties)
{
    const fs::path sample = SampleFolder();
    ASSERT_TRUE(fs::exists(sample / "properties/default.xml")) << "build the target sample_data";
    IdSources ids = TextIdsInSource(sample.parent_path());
    // The scanner still finds the lookups, the wrappers and the arrays it looks for.
    for (const char* known : {"FATAL_ERROR", "GO_DIRECTIVE", "CNB_GAME_WIN_3", "IDS_WORDCROSS_GAME_HINT"})
        EXPECT_EQ(1u, ids.count(known)) << known;
    // The level scripts name the caption of each navigation level.
    for (const std::string& id : ScriptArguments("SetLocationBug"))
        ids.emplace(id, "a level script");

    Lumo::PropertyTables texts;
    EXPECT_EQ("", ReadTexts(sample / "properties/default.xml", texts));
    for (const auto& [id, where] : ids)
        EXPECT_TRUE(texts.HasString(id)) << id << " (read at " << where << ")";
}

// A player never meets a key standing for its name or an empty description: the items the
// scripts hand out are named and described, the hidden objects named.
TEST(SampleData, EveryKeyTheGameLooksUpIsInItsDictionary)
{
    const fs::path sample = SampleFolder();
    ObjectNameDB names((sample / ObjectNameDB::kFileName).string());
    QuipDatabase quips((sample / QuipDatabase::kFileName).string());

    const std::set<std::string> items = ScriptArguments("AddToInventory");
    EXPECT_FALSE(items.empty());
    for (const std::string& key : items)
    {
        EXPECT_NE(key, names.GetName(key)) << key;
        EXPECT_NE("", quips.GetQuip(key)) << key;
    }

    // Hidden-object rooms by the scripts that open them; their layouts beside their names.
    int objects = 0;
    for (const char* opener : {"OpenHORoom", "OpenHORoomEx"})
        for (const std::string& room : ScriptArguments(opener))
        {
            const fs::path layout = sample / (room + ".xml");
            ASSERT_TRUE(fs::exists(layout)) << layout;
            for (const std::string& key : SampleDataFiles::LayoutObjectPaths(layout))
            {
                EXPECT_NE(key, names.GetName(key)) << room << ": " << key;
                ++objects;
            }
        }
    EXPECT_GT(objects, 0);
}

// Each scene a navigation level walks has its hot spots shipped: the file its layout names, or
// the one beside the layouts that a scene without a name falls back on, so play writes nothing.
TEST(SampleData, EveryNavigationSceneShipsItsHotSpots)
{
    const fs::path sample = SampleFolder();
    const std::set<std::string> scenes = SampleDataFiles::ScriptTableValues("ParseSceneTable");
    EXPECT_FALSE(scenes.empty());
    for (const std::string& scene : scenes)
    {
        const std::vector<Lumo::XMLItem> elements = SampleDataFiles::StartElements(sample / scene);
        ASSERT_FALSE(elements.empty()) << scene;
        const auto named = elements.front().mAttributes.find("navlayer_path");
        const std::string spots = named != elements.front().mAttributes.end()
                                      ? named->second
                                      : "navlayers/" + fs::path(scene).stem().string() + ".xml";
        std::string error;
        const std::vector<Lumo::XMLItem> read = SampleDataFiles::StartElements(sample / spots, &error);
        EXPECT_EQ("", error) << scene << ": " << spots;
        EXPECT_TRUE(std::any_of(read.begin(), read.end(), [](const Lumo::XMLItem& e) { return e.mValue == "HotSpot"; }))
            << scene << ": " << spots;
    }
}

namespace
{
// Reads one shipped file through the game's reader: empty when it loaded whole, else what failed.
using Reader = std::function<std::string(const std::string& file)>;

// A kind of shipped file: how it is recognised (by its folder, extension or first element) and
// the reader the game reads it with.
struct Kind
{
    const char* mName;
    std::function<bool(const std::string& file)> mIs;
    Reader mRead;
};

std::string Extension(const std::string& file)
{
    return Lumo::ToLowerCase(fs::path(file).extension().string());
}

bool StartsWith(const std::string& text, const std::string& start)
{
    return text.compare(0, start.size(), start) == 0;
}

std::string Failed(bool ok, const std::string& what)
{
    return ok ? std::string() : what;
}

// A scene model whose load errors are kept for the test.
class AuditedScene : public GameState::NavRoomModel
{
public:
    ~AuditedScene() override { StopLoading(); }
    void ShowError(const std::string& text) override
    {
        std::lock_guard<std::mutex> lock(mMutex);
        mErrors += text + " ";
    }
    std::string Errors()
    {
        std::lock_guard<std::mutex> lock(mMutex);
        return mErrors;
    }

private:
    std::mutex mMutex;
    std::string mErrors;
};

// The game's readers over the sample data folder, which is the working folder meanwhile.
class SampleReaders
{
public:
    explicit SampleReaders(const fs::path& folder = SampleFolder()) : mClock(1000), mApp(mClock)
    {
        mApp.GetImageRegistry().mLoadImageFile = Lumo::LoadImageFile;
        Platform::SetWorkingFolder(folder.string());
    }
    ~SampleReaders() { Platform::SetWorkingFolder(mStartFolder); }

    std::vector<Kind> Kinds()
    {
        auto xml = [](const char* root) {
            return [root](const std::string& file) { return Extension(file) == ".xml" && RootElement(file) == root; };
        };
        auto in = [](const char* folder, std::set<std::string> extensions) {
            return [folder, extensions](const std::string& file) {
                return StartsWith(file, folder) && extensions.count(Extension(file)) > 0;
            };
        };
        return {
            {"text properties", xml("Properties"), [](const std::string& file) {
                 Lumo::PropertyTables tables;
                 return ReadTexts(file, tables);
             }},
            {"resource manifest", xml("ResourceManifest"),
             [this](const std::string& file) {
                 Lumo::ResourceManager manager(&mApp);
                 return Failed(manager.LoadManifest(file) && manager.GetNumResources("") > 0, manager.GetErrorText());
             }},
            {"name and quip dictionaries", [](const std::string& file) {
                 return file == ObjectNameDB::kFileName || file == QuipDatabase::kFileName; },
             [](const std::string& file) {
                 std::string error;
                 const size_t entries = StartElements(file, &error).size();
                 return error.empty() && entries > 0 ? std::string() : "entries " + std::to_string(entries) + " " + error;
             }},
            {"music list", xml("Music"), [](const std::string& file) {
                 std::string error;
                 return Failed(!StartElements(file, &error).empty() && error.empty(), error);
             }},
            {"layer files: layouts, story overlays, movie scenes", xml("AnimationDisplay"),
             [](const std::string& file) {
                 LumoAnimation::CAnimationDisplay display;
                 display.LoadFile(file);
                 return Failed(display.GetLayerCount() > 0, "no layers");
             }},
            {"room layouts and scenes", xml("Room"), [](const std::string& file) { return ReadScene(file, false); }},
            {"hot spots", xml("NavLayer"), [](const std::string& file) { return ReadScene(file, true); }},
            {"story dialog pages and the journal", [](const std::string& file) {
                 return Extension(file) == ".xml" && (RootElement(file) == "Story" || RootElement(file) == "Journal"); },
             [](const std::string& file) { return ReadStoryPages(file); }},
            {"scripts", [](const std::string& file) { return Extension(file) == ".lua"; },
             [](const std::string& file) {
                 LuaScript::CLuaState lua;
                 return Failed(lua.CheckSyntax(ReadBytes(file)), "a syntax error");
             }},
            {"particle effects", [](const std::string& file) { return Extension(file) == ".psi"; },
             [](const std::string& file) {
                 LumoAnimation::ParticleEmitter emitter(file, nullptr, 30, true);
                 return Failed(emitter.mParams.mRate > 0 && emitter.mParams.mLifeMax > 0, "no particles");
             }},
            {"pictures", [](const std::string& file) {
                 return std::set<std::string>{".png", ".jpg", ".gif", ".tga", ".j2k", ".jp2"}.count(Extension(file)) > 0; },
             [](const std::string& file) {
                 std::unique_ptr<Lumo::ImageLib::Image> image(Lumo::LoadImageFile(file, false));
                 return Failed(image && image->mWidth > 0 && image->mHeight > 0, "does not decode");
             }},
            {"fonts", in("fonts/", {".txt"}), [](const std::string& file) { return ReadFont(file); }},
            {"sound effects", in("sounds/", {".wav", ".au", ".ogg"}),
             [](const std::string& file) {
                 const std::string extension = Extension(file);
                 const Lumo::SoundBufferPtr sound = extension == ".wav" ? Lumo::ReadWavSound(file)
                                                    : extension == ".au" ? Lumo::DecodeAuSound(file)
                                                                         : Lumo::DecodeOggSound(file);
                 return Failed(sound != nullptr, "does not decode");
             }},
            {"songs", in("music/", {".ogg", ".mod", ".wav", ".mp3"}),
             [this](const std::string& file) {
                 Lumo::DSoundManager sound(Platform::SoundDevice::OpenNull(), false, mClock);
                 Lumo::BassMusicInterface music(nullptr);
                 return Failed(music.LoadMusic(1, file), "does not load");
             }},
            {"movies", [](const std::string& file) { return Extension(file) == ".swf"; },
             [](const std::string& file) {
                 const std::string bytes = ReadBytes(file);
                 Platform::MovieHeader header;
                 return Failed(Platform::ReadMovieHeader(reinterpret_cast<const uint8_t*>(bytes.data()), bytes.size(),
                                                         &header) && header.DurationTicks() > 0,
                               "no playable header");
             }},
            {"word-cross puzzles (played to the end by WordCrossGameRoomTest)", in("data/wordcross/", {".txt"}),
             [](const std::string& file) { return Failed(ReadBytes(file).find(',') != std::string::npos, "no words"); }},
            {"the inventory's curve", in("data/HUD/", {".dat"}),
             [](const std::string& file) {
                 const std::string bytes = ReadBytes(file);
                 return Failed(!GameScreens::DrawerWidget::ParsePath(reinterpret_cast<const uint8_t*>(bytes.data()),
                                                                      bytes.size()).empty(),
                               "no points");
             }},
            {"the 3D hardware list", [](const std::string& file) { return file == "vhw.dat"; },
             [](const std::string& file) { return Failed(!ReadBytes(file).empty(), "empty"); }},
            {"the pack", [](const std::string& file) { return file == "main.pak"; },
             [](const std::string& file) { return ReadPack(file); }},
            {"notes for people", [](const std::string& file) { return file == "README.md" || file == ".gitignore"; },
             [](const std::string&) { return std::string(); }},
        };
    }

private:
    static std::string RootElement(const std::string& file) { return SampleDataFiles::RootElement(file); }
    static std::vector<Lumo::XMLItem> StartElements(const std::string& file, std::string* error)
    {
        return SampleDataFiles::StartElements(file, error);
    }

    // A room layout as the rooms load it, on the loading thread; a hot-spot file as the scene
    // that names it reads it.
    static std::string ReadScene(const std::string& file, bool hotSpots)
    {
        AuditedScene scene;
        if (hotSpots)
        {
            scene.SetNavLayerPath(file);
            return scene.Errors() + Failed(!scene.GetHotSpots().empty(), "no hot spots");
        }
        scene.LoadInBackground(file, [] {});
        for (int guard = 0; guard < 20000 && scene.IsLoading(); ++guard)
        {
            std::this_thread::sleep_for(std::chrono::milliseconds(1));
            scene.UpdateFraction(0.0f);
        }
        return scene.Errors() + Failed(!scene.IsLoading() && !scene.GetObjects().empty(), "no objects");
    }

    // Each page names a picture that decodes.
    static std::string ReadStoryPages(const std::string& file)
    {
        std::string error;
        int pages = 0;
        for (const Lumo::XMLItem& element : StartElements(file, &error))
        {
            const auto path = element.mAttributes.find("path");
            if (path == element.mAttributes.end())
                continue;
            ++pages;
            std::unique_ptr<Lumo::ImageLib::Image> image(Lumo::LoadImageFile(path->second, true));
            if (!image)
                error += path->second + " does not decode ";
        }
        return error + Failed(pages > 0, "no pages");
    }

    // A descriptor, or a widths file beside its picture.
    static std::string ReadFont(const std::string& file)
    {
        const std::string widths = "_widths.txt";
        if (file.size() > widths.size() && file.compare(file.size() - widths.size(), widths.size(), widths) == 0)
        {
            std::unique_ptr<Lumo::ImageLib::Image> picture(
                Lumo::LoadImageFile(file.substr(0, file.size() - widths.size()), false));
            if (!picture)
                return "no picture";
            Lumo::MemoryImage image(nullptr);
            image.Create(picture->mWidth, picture->mHeight);
            std::copy(picture->mBits, picture->mBits + picture->mWidth * picture->mHeight, image.GetBits());
            Lumo::ImageFont font(&image, file);
            return Failed(font.mFontData->mInitialized, "does not load");
        }
        Lumo::ImageFont font(Lumo::gLumoApp, file);
        return Failed(font.mFontData->mInitialized, "does not load");
    }

    // The pack opens with the game's phrase and holds every other shipped file byte for byte.
    static std::string ReadPack(const std::string& file)
    {
        PakInterface pak(Lumo::PakPassPhrase());
        if (!pak.AddPakFile(file))
            return pak.GetErrorText();
        std::string error;
        for (const std::string& shipped : ShippedFiles())
        {
            if (shipped == file)
                continue;
            PakFile* entry = pak.Open(shipped, "rb");
            if (entry == nullptr || entry->mRecord == nullptr)
                error += shipped + " not packed ";
            else
            {
                std::string bytes(entry->mRecord->mSize, '\0');
                pak.Read(&bytes[0], 1, bytes.size(), entry);
                if (bytes != ReadBytes(shipped))
                    error += shipped + " differs ";
            }
            if (entry != nullptr)
                pak.Close(entry);
        }
        return error;
    }

    Platform::FakeClock mClock;
    LumoTest::TestApp mApp;
    std::string mStartFolder = Platform::WorkingFolder();
};
} // namespace

// Every shipped file is of a kind the game reads, and reads whole through that kind's reader.
TEST(SampleData, EveryShippedFileLoadsThroughItsReader)
{
    SampleReaders readers;
    const std::vector<Kind> kinds = readers.Kinds();
    std::map<std::string, int> counts;
    for (const std::string& file : ShippedFiles())
    {
        const auto kind = std::find_if(kinds.begin(), kinds.end(), [&file](const Kind& k) { return k.mIs(file); });
        if (kind == kinds.end())
        {
            ADD_FAILURE() << file << ": of no kind the game reads";
            continue;
        }
        ++counts[kind->mName];
        EXPECT_EQ("", kind->mRead(file)) << file << " (" << kind->mName << ")";
    }
    for (const Kind& kind : kinds)
        EXPECT_GT(counts[kind.mName], 0) << "no file of the kind " << kind.mName;
}

namespace
{
// A path as the game resolves it: the file itself, or the file with one of the extensions the
// readers try, in any letter case (the pack's names have none).
bool IsShipped(const std::string& path, const std::set<std::string>& shipped)
{
    static const char* const kExtensions[] = {"",     ".xml", ".lua", ".png", ".jpg", ".gif", ".tga", ".j2k",
                                              ".jp2", ".wav", ".ogg", ".au",  ".psi", ".swf", ".txt", ".mod"};
    std::string name = Lumo::ToLowerCase(path);
    std::replace(name.begin(), name.end(), '\\', '/');
    return std::any_of(std::begin(kExtensions), std::end(kExtensions),
                       [&](const char* extension) { return shipped.count(name + extension) > 0; });
}
} // namespace

// What the level scripts and the layouts name is there: every attribute and every script text
// that is a path into the data folders.
TEST(SampleData, EveryFileTheDataNamesIsShipped)
{
    static const std::regex dataPath(R"(^(images|sounds|music|fonts|data|navlayers)[/\\][^ ]+$)");
    static const std::regex scriptText(R"((['"])([^'"]+)\1(\s*\.\.)?)");
    std::set<std::string> shipped;
    for (const std::string& file : ShippedFiles())
        shipped.insert(Lumo::ToLowerCase(file));
    int named = 0;
    for (const std::string& file : ShippedFiles())
    {
        // The manifest names folders, checked as its groups load; the dictionaries' keys name
        // no file.
        if (StartsWith(file, "properties/"))
            continue;
        const std::string extension = Extension(file);
        std::vector<std::string> paths;
        if (extension == ".xml")
            for (const Lumo::XMLItem& element : SampleDataFiles::StartElements(SampleFolder() / file))
                for (const auto& attribute : element.mAttributes)
                    paths.push_back(attribute.second);
        else if (extension == ".lua")
        {
            const std::string text = ReadBytes(SampleFolder() / file);
            for (std::sregex_iterator it(text.begin(), text.end(), scriptText), end; it != end; ++it)
                if (!(*it)[3].matched)  // a path completed at run time is not one
                    paths.push_back((*it)[2]);
        }
        for (const std::string& path : paths)
        {
            if (!std::regex_match(path, dataPath))
                continue;
            ++named;
            EXPECT_TRUE(IsShipped(path, shipped)) << file << " names " << path;
        }
    }
    EXPECT_GT(named, 100);
}

// The pack a player downloads stays small.
TEST(SampleData, ThePackIsUnderTenMegabytes)
{
    const fs::path pack = SampleFolder() / "main.pak";
    ASSERT_TRUE(fs::exists(pack));
    EXPECT_LT(fs::file_size(pack), 10u * 1000 * 1000);
}

// A damaged copy of the first file of each kind, read by the kind's reader under the sanitizers:
// it reads what it can or says what failed, and a script's syntax error is caught.
TEST(SampleData, DamagedCopiesOfEachKindReadWithoutFault)
{
    SampleDataFiles::PackSetAside pack;
    TestSupport::TempFolder copy;
    fs::copy(SampleFolder(), copy.Path(), fs::copy_options::recursive);
    SampleReaders readers(copy.Path());
    const std::vector<std::string> files = ShippedFiles();
    for (const Kind& kind : readers.Kinds())
    {
        const auto file = std::find_if(files.begin(), files.end(), kind.mIs);
        ASSERT_NE(file, files.end()) << kind.mName;
        const fs::path path = fs::path(copy.Path()) / *file;
        const std::string bytes = ReadBytes(path);
        std::vector<TestSupport::Damage> damages = {TestSupport::Damage::Cut, TestSupport::Damage::FlippedBytes};
        if (Extension(*file) == ".lua")
            damages.push_back(TestSupport::Damage::LuaError);
        for (TestSupport::Damage damage : damages)
        {
            SCOPED_TRACE(*file + ", " + TestSupport::DamageName(damage));
            std::ofstream(path, std::ios::binary | std::ios::trunc) << TestSupport::Damaged(bytes, damage);
            const std::string result = kind.mRead(*file);
            if (damage == TestSupport::Damage::LuaError)
                EXPECT_NE("", result);
        }
        std::ofstream(path, std::ios::binary | std::ios::trunc) << bytes;
    }
}

// The cups dealer talks over the drawer at the bottom of the screen, where the room writes his
// line in black: his picture must give that line a light panel to stand on and leave the Hint
// button beside it clear.
TEST(SampleData, TheCupsDealersLineStandsOnItsOwnPanelClearOfTheHintButton)
{
    const fs::path sample = SampleFolder();
    std::ifstream layout(sample / "data/layouts/cupsnballs_layout.xml");
    const std::string text((std::istreambuf_iterator<char>(layout)), std::istreambuf_iterator<char>());
    std::smatch dealer;
    const std::regex sprite(R"re(name="dealer" path="([^"]+)" position="([-0-9.]+),([-0-9.]+)")re");
    ASSERT_TRUE(std::regex_search(text, dealer, sprite));
    std::unique_ptr<Lumo::ImageLib::Image> picture(Lumo::LoadImageFile((sample / dealer[1].str()).string(), false));
    std::unique_ptr<Lumo::ImageLib::Image> hint(
        Lumo::LoadImageFile((sample / "images/room_gui/vell_hint_button.png").string(), false));
    ASSERT_TRUE(picture && hint);
    // Sprites stand centred on their position; the Hint button stands 33 pixels above the bottom.
    const int left = static_cast<int>(std::stod(dealer[2].str())) - picture->mWidth / 2;
    const int top = static_cast<int>(std::stod(dealer[3].str())) - picture->mHeight / 2;
    auto pixel = [&](int x, int y) -> uint32_t {
        const int px = x - left, py = y - top;
        if (px < 0 || py < 0 || px >= picture->mWidth || py >= picture->mHeight)
            return 0;
        return picture->mBits[py * picture->mWidth + px];
    };
    int covered = 0;
    for (int y = 768 - hint->mHeight - 33; y < 768 - 33; ++y)
        for (int x = 0; x < hint->mWidth; ++x)
            covered += (pixel(x, y) >> 24) != 0;
    EXPECT_EQ(0, covered) << "pixels of the dealer over the Hint button";
    // The room writes the line into (212, 670, 598, 69).
    int unreadable = 0;
    for (int y = 670; y < 670 + 69; ++y)
        for (int x = 212; x < 212 + 598; ++x)
        {
            const uint32_t p = pixel(x, y);
            const int luma = (((p >> 16) & 255) * 3 + ((p >> 8) & 255) * 6 + (p & 255)) / 10;
            unreadable += (p >> 24) != 255 || luma < 160;
        }
    EXPECT_EQ(0, unreadable) << "pixels under the dealer's line that are not a light, opaque panel";
}

// On the profile page the current player's name stands on a dark label of the page's, under the
// row of tabs: the label keeps clear of the tabs by a few rows, so no tab seems to cover its top.
TEST(SampleData, TheProfilePagesNameLabelStandsClearBelowTheTabs)
{
    const fs::path sample = SampleFolder();
    std::ifstream layout(sample / "data/layouts/profilemenu_layout.xml");
    const std::string text((std::istreambuf_iterator<char>(layout)), std::istreambuf_iterator<char>());
    // Sprites stand centred on their position.
    auto place = [&](const std::string& name, std::unique_ptr<Lumo::ImageLib::Image>& picture, int& left, int& top) {
        std::smatch found;
        const std::regex sprite("<Layer id=\"Main\"[^]*?name=\"" + name + "\" path=\"([^\"]+)\" position=\"([-0-9.]+),([-0-9.]+)\"");
        ASSERT_TRUE(std::regex_search(text, found, sprite)) << name;
        picture.reset(Lumo::LoadImageFile((sample / found[1].str()).string(), false));
        ASSERT_TRUE(picture) << name;
        left = static_cast<int>(std::stod(found[2].str())) - picture->mWidth / 2;
        top = static_cast<int>(std::stod(found[3].str())) - picture->mHeight / 2;
    };
    std::unique_ptr<Lumo::ImageLib::Image> page, tabs;
    int pageLeft = 0, pageTop = 0, tabsLeft = 0, tabsTop = 0;
    ASSERT_NO_FATAL_FAILURE(place("Page", page, pageLeft, pageTop));
    ASSERT_NO_FATAL_FAILURE(place("Tabs", tabs, tabsLeft, tabsTop));
    int tabsBottom = -1;
    for (int y = 0; y < tabs->mHeight; ++y)
        for (int x = 0; x < tabs->mWidth; ++x)
            if ((tabs->mBits[y * tabs->mWidth + x] >> 24) != 0)
                tabsBottom = tabsTop + y;
    // The label's dark inside (its frame, two rows, and the page's own frame are lighter): the
    // first row of the page with a run of dark pixels.
    int labelInside = -1;
    for (int y = 0; y < page->mHeight && labelInside < 0; ++y)
    {
        int dark = 0;
        for (int x = 0; x < page->mWidth; ++x)
        {
            const uint32_t p = page->mBits[y * page->mWidth + x];
            const int luma = (((p >> 16) & 255) * 3 + ((p >> 8) & 255) * 6 + (p & 255)) / 10;
            dark += (p >> 24) == 255 && luma < 70;
        }
        if (dark > 100)
            labelInside = pageTop + y;
    }
    ASSERT_GE(tabsBottom, 0);
    ASSERT_GE(labelInside, 0);
    EXPECT_GE(labelInside - 2 - tabsBottom - 1, 3) << "clear rows between the tabs (to row " << tabsBottom
                                                   << ") and the label's frame (inside from row " << labelInside << ")";
}

// The story folder shows one page at a time: every sprite the dialog puts the current page on
// lies right of the spine, so no page stands on both halves of the open folder.
TEST(SampleData, TheStoryFolderShowsEachPageOnOneHalfOnly)
{
    std::ifstream layout(SampleFolder() / "data/layouts/story_dialog_layout.xml");
    const std::string text((std::istreambuf_iterator<char>(layout)), std::istreambuf_iterator<char>());
    const std::regex holder(
        R"re(name="(innerPage|NextPage|BackPage|FrontPage)" position="0,0">\s*<Sprite name="_placeholder"[^>]*position="([-0-9.]+),)re");
    int found = 0;
    for (std::sregex_iterator it(text.begin(), text.end(), holder), end; it != end; ++it, ++found)
        EXPECT_GT(std::stod((*it)[2].str()), 0.0) << (*it)[1].str() << " shows its page left of the spine";
    EXPECT_GE(found, 2) << "the folder's page sprites were not found";
}

namespace
{
// The fonts and the HUD's pictures of the sample, loaded and bound as the game binds them.
class SampleResources : public testing::Test
{
protected:
    SampleResources() : mClock(1000), mApp(mClock) {}

    void SetUp() override
    {
        mApp.GetImageRegistry().mLoadImageFile = Lumo::LoadImageFile;
        Platform::SetWorkingFolder(SampleFolder().string());
        mManager = std::make_unique<Lumo::ResourceManager>(&mApp);
        ASSERT_TRUE(mManager->LoadManifest("properties\\resources.xml"));
        for (const char* group : {"Init", "ROOM_GUI"})
            ASSERT_TRUE(mManager->LoadResources(group)) << mManager->GetErrorText();
        ASSERT_TRUE(BindInitResources(mManager.get()) && BindRoomGuiResources(mManager.get()));
    }
    void TearDown() override
    {
        UnbindAllResources();
        mManager->DeleteGroup("");
        mManager.reset();
        mApp.GetImageRegistry().DeleteAllSharedImages();
        Platform::SetWorkingFolder(mStartFolder);
    }

    Platform::FakeClock mClock;
    LumoTest::TestApp mApp;
    std::unique_ptr<Lumo::ResourceManager> mManager;
    std::string mStartFolder = Platform::WorkingFolder();
};

// A fresh picture, every pixel 0 (clear).
std::unique_ptr<Lumo::MemoryImage> ClearImage(int width, int height)
{
    auto image = std::make_unique<Lumo::MemoryImage>(nullptr);
    image->Create(width, height);
    std::fill(image->GetBits(), image->GetBits() + width * height, 0u);
    image->BitsChanged();
    return image;
}
} // namespace

// The strip fonts cut each letter from a picture of all of them side by side, where a letter
// may reach beyond its step ("j" and "J" hook back under the letter before them). A letter
// standing on the baseline shows nothing of a neighbour below it: its own ink ends there, its
// glow at most two rows further down.
TEST_F(SampleResources, LettersOnTheBaselineShowNothingBelowIt)
{
    const struct
    {
        const char* mName;
        Lumo::Font* mFont;
    } fonts[] = {{"HUNGARR", FONT_HUNGARR},
                 {"ITEM", FONT_ITEM},
                 {"PROFILE", FONT_PROFILE},
                 {"WORDCROSS", FONT_WORDCROSS},
                 {"WORDCROSS_LARGE", FONT_WORDCROSS_LARGE}};
    const std::string letters = "EFHIKLMNRTXZiklmnrxz";
    constexpr int kBaseline = 50;
    for (const auto& font : fonts)
    {
        ASSERT_NE(font.mFont, nullptr) << font.mName;
        auto* image = dynamic_cast<Lumo::ImageFont*>(font.mFont);
        const int glowRows = image && image->HasTag("glow") ? 2 : 0;
        for (char letter : letters)
        {
            if (font.mFont->CharWidth(letter) == 0)
                continue;
            std::unique_ptr<Lumo::MemoryImage> canvas = ClearImage(100, 100);
            Lumo::Graphics g(canvas.get());
            g.SetFont(font.mFont);
            g.SetColor(Lumo::Color(255, 255, 255));
            g.WriteString(std::string(1, letter), 30, kBaseline);
            int stray = 0;
            for (int y = kBaseline + glowRows + 1; y < 100; ++y)
                for (int x = 0; x < 100; ++x)
                    stray += canvas->GetBits()[y * 100 + x] != 0;
            EXPECT_EQ(0, stray) << font.mName << " '" << letter << "': pixels more than " << glowRows
                                << " rows below the baseline";
        }
    }
}

// A text or a typed name may hold any printable character of the game's 8-bit code page (which
// leaves 0x81, 0x8D, 0x8F, 0x90 and 0x9D without one): every font steps over each and draws it,
// the two spaces without ink.
TEST_F(SampleResources, EveryFontDrawsEveryPrintableCharacter)
{
    const struct
    {
        const char* mName;
        Lumo::Font* mFont;
    } fonts[] = {{"ARIAL_12", FONT_ARIAL_12},
                 {"ARIAL_BOLD_24", FONT_ARIAL_BOLD_24},
                 {"HUNGARR", FONT_HUNGARR},
                 {"ITEM", FONT_ITEM},
                 {"PROFILE", FONT_PROFILE},
                 {"PROFILE_LARGE", FONT_PROFILE_LARGE},
                 {"WORDCROSS", FONT_WORDCROSS},
                 {"WORDCROSS_LARGE", FONT_WORDCROSS_LARGE},
                 {"ROOM_GUI_LIST", FONT_ROOM_GUI_LIST}};
    for (const auto& font : fonts)
    {
        ASSERT_NE(font.mFont, nullptr) << font.mName;
        std::string unstepped, inkless;
        for (int code = 0x20; code <= 0xFF; ++code)
        {
            if (code == 0x7F || code == 0x81 || code == 0x8D || code == 0x8F || code == 0x90 || code == 0x9D)
                continue;
            const char ch = static_cast<char>(code);
            if (font.mFont->CharWidth(ch) <= 0)
                unstepped += Lumo::FormatString(" %02X", code);
            if (code == 0x20 || code == 0xA0)
                continue;
            std::unique_ptr<Lumo::MemoryImage> canvas = ClearImage(64, 64);
            Lumo::Graphics g(canvas.get());
            g.SetFont(font.mFont);
            g.SetColor(Lumo::Color(255, 255, 255));
            g.WriteString(ch == '^' ? std::string("^^") : std::string(1, ch), 16, 40);  // "^" alone starts a colour
            const uint32_t* bits = canvas->GetBits();
            if (std::none_of(bits, bits + 64 * 64, [](uint32_t pixel) { return pixel != 0; }))
                inkless += Lumo::FormatString(" %02X", code);
        }
        EXPECT_EQ(unstepped, "") << font.mName << ": no step for these bytes";
        EXPECT_EQ(inkless, "") << font.mName << ": nothing drawn for these bytes";
    }
}

// The Hint button, a magnifier at the lower left, stands over the drawer's list of things to
// find: no name the sample rooms list, in whatever slot the shuffle puts it, lies under it.
TEST_F(SampleResources, TheHintButtonLeavesEveryNameInTheListClear)
{
    ASSERT_NE(FONT_ROOM_GUI_LIST, nullptr);
    GameScreens::DrawerWidget drawer;
    // The drawer, up, ends at the bottom of the screen; the Hint button stands at the left edge,
    // 33 pixels above it.
    const int drawerTop = 768 - drawer.mHeight;
    std::set<std::string> texts;
    for (const SampleGame::HORoom& room : SampleGame::HORooms())
        for (const SampleGame::Thing& thing : room.mThings)
        {
            const auto copies = std::count_if(room.mThings.begin(), room.mThings.end(),
                                              [&](const SampleGame::Thing& t) { return t.mDisplayName == thing.mDisplayName; });
            texts.insert(copies >= 2 ? thing.mDisplayName + " ^7777ff^x" + std::to_string(copies) : thing.mDisplayName);
        }
    for (Lumo::Image* hint : {IMAGE_ROOM_GUI_VELL_HINT_BUTTON, IMAGE_ROOM_GUI_VELL_HINT_BUTTON_MOUSEOVER,
                              IMAGE_ROOM_GUI_VELL_HINT_BUTTON_MOUSEDOWN})
    {
        auto* picture = dynamic_cast<Lumo::MemoryImage*>(hint);
        ASSERT_NE(picture, nullptr);
        const int width = picture->GetWidth(), height = picture->GetHeight();
        const int hintTop = 768 - height - 33;
        for (const std::string& text : texts)
            for (const Lumo::Rect& slot : drawer.GetListSlots())
            {
                std::unique_ptr<Lumo::MemoryImage> canvas = ClearImage(width, height);
                Lumo::Graphics g(canvas.get());
                g.Translate(0, -hintTop);
                g.SetFont(FONT_ROOM_GUI_LIST);
                g.SetColor(Lumo::Color(255, 255, 255));
                g.WriteWordWrapped(Lumo::Rect(slot.mX, drawerTop + slot.mY, slot.mWidth, slot.mHeight), text, -1, 0);
                int covered = 0;
                for (int i = 0; i < width * height; ++i)
                    covered += canvas->GetBits()[i] != 0 && (picture->GetBits()[i] >> 24) != 0;
                EXPECT_EQ(0, covered) << "\"" << text << "\" in the slot at " << slot.mX << "," << slot.mY;
            }
    }
}

// The HUD's Menu button writes its caption across its middle while the mouse is over it: the
// caption, halo and all, leaves the menu's bars on the picture clear.
TEST_F(SampleResources, TheMenuButtonsCaptionLeavesItsBarsClear)
{
    ASSERT_NE(FONT_ROOM_GUI_LIST, nullptr);
    auto* picture = dynamic_cast<Lumo::MemoryImage*>(IMAGE_ROOM_GUI_VELL_MENU_BUTTON_MOUSEOVER);
    ASSERT_NE(picture, nullptr);
    const int width = picture->GetWidth(), height = picture->GetHeight();
    const uint32_t bar = 0xFF000000u | (240u << 16) | (220u << 8) | 170u;
    ASSERT_GT(std::count(picture->GetBits(), picture->GetBits() + width * height, bar), 0) << "the bars";
    std::unique_ptr<Lumo::MemoryImage> canvas = ClearImage(width, height);
    Lumo::Graphics g(canvas.get());
    g.SetFont(FONT_ROOM_GUI_LIST);
    const int h = FONT_ROOM_GUI_LIST->GetHeight();
    GameScreens::WriteHaloText(&g, "Menu", Lumo::Rect(0, (height - h) / 2, width, h), 164, Lumo::Color::White);
    int covered = 0;
    for (int i = 0; i < width * height; ++i)
        covered += canvas->GetBits()[i] != 0 && picture->GetBits()[i] == bar;
    EXPECT_EQ(0, covered) << "pixels of the caption over the bars";
}
