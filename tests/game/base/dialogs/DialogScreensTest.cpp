// The dialogs drawn on the sample data, as the player would see them: each screen is checked on
// a few pixels and, when LUMO_SCREENSHOT_DIR names a folder, written there as a PNG to look at.
#include "DialogTestSupport.h"

#include "framework/graphics/DDImage.h"
#include "framework/graphics/Graphics.h"
#include "framework/graphics/Font.h"
#include "framework/media/ImageLib.h"
#include "framework/media/ImageWriters.h"
#include "framework/media/ResourceManager.h"
#include "framework/widgets/DialogListener.h"
#include "game/base/dialogs/MessageBoxes.h"
#include "game/base/dialogs/PictureDialogs.h"
#include "game/base/dialogs/SelectActionDlg.h"
#include "platform/Files.h"
#include "support/SampleData.h"

#include <algorithm>
#include <cstdlib>
#include <filesystem>
#include <functional>
#include <utility>
#include <vector>

namespace
{
using Lumo::Dialog;

// A sample picture behind the dialogs: the room panels of the sample data on a dark green ground,
// with a white square in the top-left corner to measure the veil on.
class Backdrop : public Lumo::Widget
{
public:
    // Takes the full 1024 x 768 screen, so it lies under every dialog; the resource manager it
    // draws from must outlive it.
    explicit Backdrop(Lumo::ResourceManager& manager) : mManager(manager) { Resize(0, 0, 1024, 768); }
    void Draw(Lumo::Graphics* g) override
    {
        // Dark green ground over the whole widget, then a 40 x 40 white square at the origin: the
        // tests read pixel (10, 10), which falls inside that square, to measure a veil over white.
        g->SetColor(Lumo::Color(30, 60, 40));
        g->FillRect(0, 0, mWidth, mHeight);
        g->SetColor(Lumo::Color(255, 255, 255));
        g->FillRect(0, 0, 40, 40);
        // The list pane where the raised drawer shows it, the corner at the right edge.
        g->DrawImage(mManager.GetImageThrow("IMAGE_ROOM_GUI_VELL_HO_LIST_PANE").GetImage(), 0, 627);
        Lumo::Image* corner = mManager.GetImageThrow("IMAGE_ROOM_GUI_VELL_HUD_CORNER_RIGHT").GetImage();
        // Right-aligned by subtracting the picture's own width from the backdrop's.
        g->DrawImage(corner, mWidth - corner->GetWidth(), 0);
        g->DrawImage(mManager.GetImageThrow("IMAGE_MENU_BUTTON_OVER").GetImage(), 60, 60);
        // Eight buttons in four columns 130 apart; odd ones are map buttons, 64 right and 80 down
        // of their journal partner. For example, i = 3 lands at (40 + 130 + 64, 380) = (234, 380).
        for (int i = 0; i < 8; ++i)
            g->DrawImage(mManager.GetImageThrow(i % 2 ? "IMAGE_ROOM_GUI_MAP_BUTTON" : "IMAGE_ROOM_GUI_JOURNAL_BUTTON")
                             .GetImage(),
                         40 + 130 * (i / 2) + 64 * (i % 2), 300 + 80 * (i % 2));
    }
    // A reference, so the fixture's manager has to be alive whenever the backdrop draws.
    Lumo::ResourceManager& mManager;
};

class DialogScreens : public DialogTest::DialogFixture
{
protected:
    // Skips rather than fails when the sample data is not built. The working folder is switched to
    // the data folder so that the manifest's relative paths resolve, and TearDown switches it
    // back.
    void SetUp() override
    {
        // Resolved to a full path before the working folder changes, so a relative sample folder
        // is still read against the starting folder.
        const std::string data = std::filesystem::weakly_canonical(TestSupport::SampleDataFolder()).string();
        if (!std::filesystem::exists(data + "/properties/resources.xml"))
            GTEST_SKIP() << "build the target sample_data";
        // Kept for TearDown. It stays empty when the test is skipped earlier, and TearDown then
        // leaves the folder alone.
        mStartFolder = Platform::WorkingFolder();
        Platform::SetWorkingFolder(data);
        mManager = std::make_unique<Lumo::ResourceManager>(&mApp);
        ASSERT_TRUE(mManager->LoadManifest("properties\\resources.xml"));
        // Each group has to load, and a failure prints the manager's error text.
        for (const char* group : {"Init", "MainMenu", "ROOM_GUI"})
            ASSERT_TRUE(mManager->LoadResources(group)) << mManager->GetErrorText();
        // The group "Game" holds sounds as well: its two dialog pictures are read on their own.
        mDialogBox.reset(mApp.GetImage("images/dialog_box"));
        mDialogButton.reset(mApp.GetImage("images/dialog_button"));
        mApp.LoadProperties("properties\\default.xml", true, false);
        // The dialogs ask for pictures and fonts by id: the two dialog pictures come from the
        // images read just above, and every other id goes to the manager.
        Dialogs::BindDialogResources(
            [this](const std::string& id) -> Lumo::Image* {
                if (id == "IMAGE_DIALOG_BOX")
                    return mDialogBox.get();
                if (id == "IMAGE_DIALOG_BUTTON")
                    return mDialogButton.get();
                return mManager->GetImageThrow(id).GetImage();
            },
            [this](const std::string& id) { return mManager->GetFontThrow(id); });
        mBackdrop = std::make_unique<Backdrop>(*mManager);
        Manager().AddWidget(mBackdrop.get());
        // The screen starts as all-zero bits; DrawScreen paints into it through mScreenImage.
        mScreen = DialogTest::Picture(1024, 768, 0);
        Manager().mScreenImage = mScreen.get();
    }
    // Order matters: the backdrop leaves the widget tree and the dialogs are freed before the
    // resource bindings (whose lambdas capture this fixture) are cleared and the manager is
    // destroyed.
    void TearDown() override
    {
        if (mBackdrop)
            Manager().RemoveWidget(mBackdrop.get());
        Manager().mScreenImage = nullptr;
        mApp.ProcessDeleteQueue();
        Dialogs::GetDialogResources() = Dialogs::DialogResources();
        mManager.reset();
        if (!mStartFolder.empty())
            Platform::SetWorkingFolder(mStartFolder);
    }

    // Draws the whole screen, writes it as name.png when asked to, and gives back a pixel reader.
    uint32_t* Shoot(const std::string& name)
    {
        // Everything is marked dirty so the whole screen is redrawn, not just the areas that
        // changed since the last draw.
        Manager().MarkAllDirty();
        Manager().DrawScreen();
        uint32_t* bits = mScreen->GetBits();
        // The file is written only when the variable is set; the returned bits are the same either
        // way.
        if (const char* folder = std::getenv("LUMO_SCREENSHOT_DIR"))
        {
            Lumo::ImageLib::Image image;
            image.mWidth = 1024;
            image.mHeight = 768;
            image.mBits = new uint32_t[1024 * 768];
            for (int i = 0; i < 1024 * 768; ++i)
                image.mBits[i] = bits[i] | 0xFF000000u;
            EXPECT_TRUE(Lumo::WritePngImage(std::string(folder) + "/" + name + ".png", image));
        }
        return bits;
    }

    std::string mStartFolder;
    std::unique_ptr<Lumo::ResourceManager> mManager;
    std::unique_ptr<Lumo::Image> mDialogBox;
    std::unique_ptr<Lumo::Image> mDialogButton;
    std::unique_ptr<Backdrop> mBackdrop;
    std::unique_ptr<Lumo::MemoryImage> mScreen;
};

// Reads one 8-bit channel: shift 16 gives red, 8 green and 0 blue. For example, 0x005B5B5B at
// shift 0 gives 0x5B = 91.
int Channel(uint32_t pixel, int shift)
{
    return static_cast<int>((pixel >> shift) & 0xFF);
}

TEST_F(DialogScreens, ConfirmDialogsOverASamplePicture)
{
    // Made with no listener and never added here, so it puts itself on screen; its rect sits at
    // the right edge of the screen.
    auto* exit = new GameScreens::ConfirmExitGameDlg(nullptr);
    EXPECT_EQ(exit->GetRect(), Lumo::Rect(674, 60, 350, 470));
    // Hovers the middle of the Yes button, so the shot shows it lit.
    Manager().MouseMove(exit->mYesButton->mX + 50, exit->mYesButton->mY + 17);
    const uint32_t* bits = Shoot("confirm_exit_dialog");
    // The white square seen through the veil drops to about 91 in blue.
    EXPECT_NEAR(Channel(bits[10 * 1024 + 10], 0), 91, 1);  // the white square under the veil
    // Blue equal to red means the veil darkens without tinting.
    EXPECT_EQ(bits[10 * 1024 + 10] & 0xFF, Channel(bits[10 * 1024 + 10], 16));
    exit->ButtonClick(Dialog::ID_NO);

    const std::string question = "Save the hot spots of this scene before you leave the editor?";
    Lumo::Font* font = Dialogs::GetDialogResources().mDialogFont;
    // One extra line height for each whole 254 pixels of text width, by integer division. A
    // 300-pixel question, for instance, adds one line.
    const int extra = font->GetHeight() * (font->StringWidth(question) / 254);
    EXPECT_GT(extra, 0);
    // At step 1 the box is open; Esc closes it, and returning false after step 5 ends the wait
    // even if the box stayed.
    mApp.mOnStep = [&](int step) {
        if (step == 1)
        {
            Dialog* box = mApp.GetDialog(237);
            // Centred on 1024 x 768: x = (1024 - 300) / 2 = 362, and the top moves up by half the
            // extra height. An extra of 30 gives y = 384 - 15 - 75 = 294.
            EXPECT_EQ(box->GetRect(), Lumo::Rect(362, 384 - extra / 2 - 75, 300, 150 + extra));
            Shoot("confirm_box");
            Key(27);
        }
        return step < 5;
    };
    // Esc answers no, so the box gives false.
    EXPECT_FALSE(GameScreens::ShowConfirmBox(question, nullptr));
}

// Where a picture dialog draws the slot of one of its buttons: the rim of the recess, found on
// the picture from the button's middle outwards, as screen columns.
std::pair<int, int> SlotColumns(const Dialog& dialog, const Lumo::Widget& button)
{
    // Only a memory picture exposes its bits; for any other picture the pair is (0, 0).
    auto* picture = dynamic_cast<Lumo::MemoryImage*>(dialog.mComponentImage);
    if (!picture)
        return {0, 0};
    // The row 4 pixels below the button's top, in picture coordinates; the button's place is taken
    // in the same space as the dialog's.
    const uint32_t* row = picture->GetBits() + (button.mY - dialog.mY + 4) * picture->GetWidth();
    // A column counts as rim when it has the rim colour (alpha ignored) or is the picture's first
    // or last column, so both scans always stop.
    const auto rim = [&](int x) { return x <= 0 || x >= picture->GetWidth() - 1 || (row[x] & 0xFFFFFF) == 0xE6C878; };
    // Both scans start from the button's middle, in picture columns.
    int left = button.mX + button.mWidth / 2 - dialog.mX;
    int right = left;
    while (!rim(left))
        --left;
    while (!rim(right))
        ++right;
    // Back to screen columns by adding the dialog's left edge.
    return {dialog.mX + left, dialog.mX + right};
}

// For each dialog and each of Yes and No, one column outside the slot must neither light the
// button nor click it, while the rim columns themselves both light it and click it.
TEST_F(DialogScreens, AButtonLightsAndTakesClicksOnItsDrawnSlotOnly)
{
    struct Heard : Lumo::DialogListener
    {
        void DialogButtonClick(int, int button) override { mButtons.push_back(button); }
        std::vector<int> mButtons;
    };
    // The last two makers ignore the listener; their dialogs are built without one.
    const std::function<Dialog*(Lumo::DialogListener*)> makers[] = {
        [](auto* l) { return new GameScreens::ConfirmNewGameDlg(l); },
        [](auto* l) { return new GameScreens::ConfirmExitGameDlg(l); },
        [](auto* l) { return new GameScreens::NoProfileSelectedDlg(l); },
        [](auto* l) { return new GameScreens::ProfileExistsDlg(l); },
        [](auto* l) { return new GameScreens::BonusScreenDlg(l); },
        [](auto* l) { return new GameScreens::AboutDlg(l); },
        [](auto* l) { return new GameScreens::RestartGameDlg(l); },
        [](auto* l) { return new GameScreens::BonusDlg(); },
        [](auto* l) { return new GameScreens::BonusUnlockedDlg(); },
    };
    for (size_t d = 0; d < std::size(makers); ++d)
        for (int id : {Dialog::ID_YES, Dialog::ID_NO})
        {
            SCOPED_TRACE("dialog " + std::to_string(d) + " button " + std::to_string(id));
            Heard heard;
            Dialog* dialog = makers[d](&heard);
            Lumo::ButtonWidget* button = id == Dialog::ID_YES ? dialog->mYesButton.get() : dialog->mNoButton.get();
            // Some dialogs add themselves to the manager when built; the others are added here and
            // removed again below.
            const bool selfShown = std::find(Manager().mWidgets.begin(), Manager().mWidgets.end(), dialog) !=
                                   Manager().mWidgets.end();
            if (!selfShown)
                Manager().AddWidget(dialog);
            // A dialog may lack a button, such as a No button, in which case only the setup and
            // cleanup run.
            if (button)
            {
                const auto [left, right] = SlotColumns(*dialog, *button);
                const int y = button->mY + button->mHeight / 2;
                for (int x : {left - 1, right + 1})
                {
                    Manager().MouseMove(x, y);
                    EXPECT_FALSE(button->mIsOver) << x;
                    Manager().MouseDown(x, y, 1);
                    Manager().MouseUp(x, y, 1);
                }
                // No click outside the slot gave an answer.
                EXPECT_EQ(dialog->mResult, Dialog::kNoResult);
                for (int x : {right, left})
                {
                    Manager().MouseMove(x, y);
                    EXPECT_TRUE(button->mIsOver) << x;
                }
                Manager().MouseDown(left, y, 1);
                Manager().MouseUp(left, y, 1);
                EXPECT_EQ(dialog->mResult, id);
                // The listener's report is checked only for dialogs that showed themselves.
                if (selfShown)
                    EXPECT_EQ(heard.mButtons, std::vector<int>{id});
            }
            // Dialogs added here are taken out and deleted here. A self-shown dialog with no
            // button is closed through Yes, because nothing answered it above.
            if (!selfShown)
            {
                Manager().RemoveWidget(dialog);
                delete dialog;
            }
            else if (!button)
            {
                dialog->ButtonClick(Dialog::ID_YES);
            }
            // Frees any dialog that queued itself for deletion on closing.
            mApp.ProcessDeleteQueue();
        }
}

TEST_F(DialogScreens, ActionChooserOverASamplePicture)
{
    auto* chooser = new Dialogs::SelectActionDlg();
    // Starts above the screen at y = -600, with x centred: (1024 - 384) / 2 = 320.
    EXPECT_EQ(chooser->GetRect(), Lumo::Rect(320, -600, 384, 400));  // its own picture's size
    chooser->mTargetY = 768 / 2 - 200;
    for (const char* action : {"GoForward", "GoBack", "PickUpLamp", "OpenDrawer", "ReadLetter", "TalkToClerk",
                               "UseKey", "InspectDesk", "LeaveOffice", "RingBell", "Wait"})
        chooser->AddAction(action);
    mApp.AddDialogObject(chooser);
    // 40 ticks to slide in and 16 for the veil to reach 128 at 8 a tick.
    for (int tick = 0; tick < 40 + 16; ++tick)
        Manager().UpdateFrame();
    ASSERT_EQ(chooser->mVeilAlpha, 128);
    chooser->ListClicked(0, 2, 1);
    // Hovers a lower row, reckoned at 17 pixels a line below the list's 4-pixel top margin. The
    // check further down shows that hovering does not change the chosen action.
    Manager().MouseMove(chooser->mX + 51 + 60, chooser->mY + 81 + 4 + 4 * 17 + 5);
    const uint32_t* bits = Shoot("select_action");
    // White under (16, 0, 32) at 128.
    EXPECT_NEAR(Channel(bits[10 * 1024 + 10], 16), 135, 2);
    EXPECT_NEAR(Channel(bits[10 * 1024 + 10], 8), 127, 2);
    EXPECT_NEAR(Channel(bits[10 * 1024 + 10], 0), 143, 2);
    EXPECT_EQ(chooser->mAction, "PickUpLamp");
    mApp.KillDialogObject(chooser);
}
} // namespace
