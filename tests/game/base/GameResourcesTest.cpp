/*
 * Loads the sample resource manifest through an application with no display and a null sound
 * device, binds each group's globals, and checks every global against the manager's own lookup, by
 * name and after UnbindAllResources. A second test writes a manifest lacking one font and checks
 * that binding stops there with a named error. BindingApp swaps the process-wide working folder
 * and app-data folder for the test and restores both when destroyed.
 */
#include "game/base/GameResources.h"

#include "framework/app/TestApp.h"
#include "framework/base/util/FileUtils.h"
#include "framework/graphics/ImageRegistry.h"
#include "framework/media/DSoundManager.h"
#include "framework/media/ImageLib.h"
#include "framework/media/ResourceManager.h"
#include "platform/ClockSource.h"
#include "platform/Files.h"
#include "platform/SoundDevice.h"
#include "support/TempFolder.h"
#include "support/SampleData.h"

#include <gtest/gtest.h>

#include <cstdlib>
#include <filesystem>
#include <string>

namespace
{
// An application that loads image files without a display and sounds on the null device, in a
// working folder of the test's choosing; the sound cache goes to a folder of its own.
class BindingApp : public LumoTest::TestApp
{
public:
    // The old folders are read in the initializer list, before the body changes them; app data
    // moves to the temporary mAppData, with a trailing slash.
    BindingApp(Platform::FakeClock& clock, const std::string& folder)
        : LumoTest::TestApp(clock), mOldWorking(Platform::WorkingFolder()), mOldAppData(Lumo::GetAppDataFolder())
    {
        GetImageRegistry().mLoadImageFile = Lumo::LoadImageFile;
        mSoundManager = std::make_unique<Lumo::DSoundManager>(Platform::SoundDevice::OpenNull(), false, clock);
        Platform::SetWorkingFolder(folder);
        Lumo::SetAppDataFolder(mAppData.Path() + "/");
    }
    ~BindingApp() override
    {
        // Resources and shared images are released before the folders are restored.
        mResourceManager->DeleteGroup("");
        GetImageRegistry().DeleteAllSharedImages();
        Platform::SetWorkingFolder(mOldWorking);
        Lumo::SetAppDataFolder(mOldAppData);
    }
    // Popups are recorded instead of shown, so a test can check that none appeared.
    void Popup(const std::string& text) override { mPopups.push_back(text); }

    std::string mOldWorking;
    std::string mOldAppData;
    TestSupport::TempFolder mAppData;
    std::vector<std::string> mPopups;
};

// The globals back to unbound, so that no test sees another's freed resources.
std::string SampleData()
{
    // weakly_canonical gives an absolute form of the sample path without every part of it having
    // to exist.
    return std::filesystem::weakly_canonical(TestSupport::SampleDataFolder()).string();
}

TEST(GameResources, TheSampleManifestBindsEveryGroup)
{
    Platform::FakeClock clock(1000);
    BindingApp app(clock, SampleData());
    Lumo::ResourceManager& manager = *app.mResourceManager;
    ASSERT_TRUE(manager.LoadManifest("properties\\resources.xml")) << manager.GetErrorText();
    const struct
    {
        const char* mGroup;
        bool (*mBind)(Lumo::ResourceManager*);
    } groups[] = {{"Init", BindInitResources},           {"Game", BindGameResources},
                  {"OptionsDlg", BindOptionsDlgResources}, {"User_TopPlayers", BindUserTopPlayersResources},
                  {"MainMenu", BindMainMenuResources},   {"ROOM_GUI", BindRoomGuiResources}};
    for (const auto& group : groups)
    {
        // Each group is loaded before its bind function looks its ids up.
        ASSERT_TRUE(manager.LoadResources(group.mGroup)) << manager.GetErrorText();
        EXPECT_TRUE(group.mBind(&manager)) << group.mGroup << ": " << manager.GetErrorText();
    }
    // Every global holds what its id names in the manager.
    const struct
    {
        // Each LUMO_RESOURCES_ALL entry stringizes its id with #id, so the name looked up in the
        // manager is exactly the global's name; each entry sets just one of the three pointers.
        const char* mId;
        Lumo::Font** mFont;
        Lumo::Image** mImage;
        int* mSound;
    } globals[] = {
#define GLOBAL_FONT(id) {#id, &id, nullptr, nullptr},
#define GLOBAL_IMAGE(id) {#id, nullptr, &id, nullptr},
#define GLOBAL_SOUND(id) {#id, nullptr, nullptr, &id},
        LUMO_RESOURCES_ALL(GLOBAL_FONT, GLOBAL_IMAGE, GLOBAL_SOUND)
#undef GLOBAL_FONT
#undef GLOBAL_IMAGE
#undef GLOBAL_SOUND
    };
    int count = 0;
    for (const auto& global : globals)
    {
        ++count;
        if (global.mFont)
            EXPECT_EQ(manager.GetFont(global.mId), *global.mFont) << global.mId;
        else if (global.mImage)
            EXPECT_EQ(manager.GetImageThrow(global.mId).GetImage(), *global.mImage) << global.mId;
        else
            EXPECT_EQ(manager.GetSoundThrow(global.mId), *global.mSound) << global.mId;
    }
    // The count pins the length of the macro's list, so adding or removing a global must update
    // it.
    EXPECT_EQ(152, count);
    EXPECT_NE(nullptr, FONT_ARIAL_14);
    EXPECT_NE(nullptr, IMAGE_DIALOG_BOX);
    EXPECT_NE(SOUND_MOUSE_CLICK, SOUND_MOUSE_OVER);
    // By name, for the tables kept by id elsewhere.
    EXPECT_EQ(IMAGE_DIALOG_BOX, BoundImage("IMAGE_DIALOG_BOX"));
    EXPECT_EQ(FONT_ARIAL_14, BoundFont("FONT_ARIAL_14"));
    // A font's name asked for as an image gives null, as does a name no group defines.
    EXPECT_EQ(nullptr, BoundImage("FONT_ARIAL_14"));
    EXPECT_EQ(nullptr, BoundImage("IMAGE_NOT_IN_ANY_GROUP"));
    EXPECT_TRUE(app.mPopups.empty());
    // Released, every global is null or 0 again.
    UnbindAllResources();
    for (const auto& global : globals)
    {
        if (global.mFont)
            EXPECT_EQ(nullptr, *global.mFont) << global.mId;
        else if (global.mImage)
            EXPECT_EQ(nullptr, *global.mImage) << global.mId;
        else
            EXPECT_EQ(0, *global.mSound) << global.mId;
    }
}

TEST(GameResources, AMissingIdIsNamedAndTheIdsAfterItStayUnbound)
{
    TestSupport::TempFolder folder;
    // The manifest defines ARIAL_12, 14 and 24 under the FONT_ prefix, but not 18.
    folder.WriteFile("properties/resources.xml",
                     "<ResourceManifest><Resources id=\"Init\"><SetDefaults path=\"fonts\" idprefix=\"FONT_\"/>"
                     "<Font id=\"ARIAL_12\" path=\"!sys:Liberation Sans\" size=\"12\"/>"
                     "<Font id=\"ARIAL_14\" path=\"!sys:Liberation Sans\" size=\"14\"/>"
                     "<Font id=\"ARIAL_24\" path=\"!sys:Liberation Sans\" size=\"24\"/>"
                     "</Resources></ResourceManifest>");
    Platform::FakeClock clock(1000);
    BindingApp app(clock, folder.Path());
    Lumo::ResourceManager& manager = *app.mResourceManager;
    ASSERT_TRUE(manager.LoadManifest("properties\\resources.xml")) << manager.GetErrorText();
    ASSERT_TRUE(manager.LoadResources("Init")) << manager.GetErrorText();
    // Clears any globals a previous test left set, so a null below comes only from this bind.
    UnbindAllResources();
    EXPECT_FALSE(BindInitResources(&manager));
    EXPECT_EQ("Font resource not found: FONT_ARIAL_18", manager.GetErrorText());
    // Binding stops at the missing id: the fonts before it are bound, while FONT_ARIAL_24, after
    // it, stays null.
    EXPECT_EQ(manager.GetFont("FONT_ARIAL_12"), FONT_ARIAL_12);
    EXPECT_NE(nullptr, FONT_ARIAL_14);
    EXPECT_EQ(nullptr, FONT_ARIAL_24);
    // Leaves no global pointing at resources freed when the app is destroyed.
    UnbindAllResources();
}
} // namespace
