/*
 * Drives the hot-spot editor through the editor shell as a developer would: F3 opens it, mouse
 * presses pick a point, an edge or a polygon, Delete removes, a right-click chooses a new hot
 * spot's action, and Esc leaves with a save question. The fixture writes a door-and-lamp layer to
 * a temporary file, builds a NavRoomModel from it and binds F3 and an action list to the model's
 * editor. Modal questions are answered from mApp.mOnStep, which runs on each step of the loop that
 * waits for a dialog. Later tests cover saving through a pack file, failed saves and keeping the
 * properties pane's rows valid when the hot-spot list changes or goes away.
 */
#include "editor/EditorTestSupport.h"

#include "editor/LayerPane.h"
#include "editor/PropertiesPane.h"
#include "editor/PropertyTypes.h"
#include "editor/ToolRibbonBar.h"
#include "framework/widgets/EditWidget.h"
#include "framework/widgets/ListWidget.h"
#include "game/base/dialogs/ListWidgetEx.h"
#include "game/base/dialogs/SelectActionDlg.h"
#include "game/rooms/nav/HotSpotEditor.h"
#include "game/rooms/nav/NavRoomModel.h"
#include "framework/base/pak/PakTestHelpers.h"
#include "platform/Files.h"
#include "support/TempFolder.h"

#include <chrono>
#include <filesystem>

namespace
{
using GameState::HotSpot;
using GameState::HotSpotEditor;
using GameState::NavRoomModel;
using Point = Lumo::TPoint<int>;
using Polygon = std::vector<Point>;

// The dialog id of the yes/no text box that Leave and the last test look for.
constexpr int kTextBoxId = 237;
// Left is any positive code; right is -1.
constexpr int kLeft = 1;    // mouse codes
constexpr int kRight = -1;

// A scene with a door (a square) and a lamp (a triangle), and the shell's editor keys bound.
const char* const kLayer =
    "<NavLayer><HotSpots>"
    "<HotSpot action=\"door\" mouseover_text=\"A door\" cursor=\"forward\">"
    "<Point x=\"100\" y=\"100\"/><Point x=\"200\" y=\"100\"/><Point x=\"200\" y=\"200\"/><Point x=\"100\" y=\"200\"/>"
    "</HotSpot>"
    "<HotSpot action=\"lamp\" mouseover_text=\"\" cursor=\"up\">"
    "<Point x=\"400\" y=\"400\"/><Point x=\"500\" y=\"400\"/><Point x=\"450\" y=\"480\"/>"
    "</HotSpot>"
    "</HotSpots></NavLayer>";
// The door as kLayer writes it; a test compares against it to tell whether anything changed.
const Polygon kDoor = {{100, 100}, {200, 100}, {200, 200}, {100, 200}};

class HotSpotEditorTest : public EditorTest::EditorFixture
{
protected:
    // The dialog font is set before any dialog can be built.
    HotSpotEditorTest()
    {
        Dialogs::GetDialogResources().mDialogFont = &mFont;
        mPath = mFolder.WriteFile("scene.xml", kLayer);
        MakeModel(mPath);
    }
    // The model, and the editor it owns, go while the shell of the base fixture still exists.
    ~HotSpotEditorTest() override { mModel.reset(); }

    // Setting the path reads the layer at once, as the reread models below rely on; F3 and the
    // actions go to the editor of this new model.
    void MakeModel(const std::string& path)
    {
        mModel = std::make_unique<NavRoomModel>();
        mModel->SetNavLayerPath(path);
        Editor()->RegisterHotKey(KorvoEdit::EditorShell::KEY_F3);
        Editor()->SetActionList({"door", "lamp", "well"});
    }
    HotSpotEditor* Editor() { return mModel->GetHotSpotEditor(); }
    std::vector<HotSpot>& Spots() { return mModel->GetHotSpots(); }
    KorvoEdit::PropertiesPane& Pane() { return *mShell->GetPropertiesPane(); }

    // Fails the test if the shell did not take F3.
    void Open() { ASSERT_TRUE(mShell->HandleKey(KorvoEdit::EditorShell::KEY_F3)); }
    // Esc, answering every question with the answer; the texts of the boxes shown.
    EditorTest::Lines Leave(bool yes)
    {
        EditorTest::Lines boxes;
        // The step count restarts, so the callback's numbers count from this wait.
        mApp.mSteps = 0;
        mApp.mOnStep = [&](int step) {
            if (auto* box = static_cast<Lumo::Dialog*>(mApp.GetDialog(kTextBoxId)))
            {
                boxes.push_back(box->mDialogLines);
                // A box without a No button is confirmed with Yes even when yes is false.
                box->ButtonClick(box->mNoButton && !yes ? Lumo::Dialog::ID_NO : Lumo::Dialog::ID_YES);
            }
            // Returning false from step 50 on bounds the wait, so an unanswered box cannot hang
            // the test.
            return step < 50;
        };
        mShell->HandleKey(KorvoEdit::EditorShell::KEY_ESCAPE);
        // Cleared before boxes, which the callback captures by reference, goes out of scope; the
        // delete queue then frees closed dialogs.
        mApp.mOnStep = nullptr;
        mApp.ProcessDeleteQueue();
        return boxes;
    }
    void Press(int x, int y, int code = kLeft)
    {
        // Moving first lets the editor see the pointer at the press point before the button goes
        // down.
        Manager().MouseMove(x, y);
        Manager().MouseDown(x, y, code);
    }
    void Release(int x, int y, int code = kLeft) { Manager().MouseUp(x, y, code); }
    void ClickAt(int x, int y, int code = kLeft)
    {
        Press(x, y, code);
        Release(x, y, code);
    }
    // Only a move: between Press and Release the button stays down, so it reaches the editor as a
    // drag.
    void DragTo(int x, int y) { Manager().MouseMove(x, y); }
    std::vector<std::string> RowNames()
    {
        std::vector<std::string> names;
        for (const auto& row : Pane().mRows)
            names.push_back(row.mProperty->GetName());
        return names;
    }
    KorvoEdit::StringProperty* TextRow()
    {
        for (const auto& row : Pane().mRows)
            if (row.mProperty->GetName() == "Text")
                return static_cast<KorvoEdit::StringProperty*>(row.mProperty.Get());
        return nullptr;
    }
    // Opens the "Text" row's edit field and types into it, as the developer would.
    KorvoEdit::StringProperty* OpenTextField()
    {
        KorvoEdit::StringProperty* row = TextRow();
        if (!row)
            return nullptr;
        // Row-local coordinates: 5 pixels right of the split, on the value side, which opens the
        // edit field.
        row->MouseUpButton(row->GetSplit() - row->mX + 5, 2, 0, 1);
        return row;
    }

    TestSupport::TempFolder mFolder;
    std::string mPath;
    std::unique_ptr<NavRoomModel> mModel;
};

TEST_F(HotSpotEditorTest, APressCatchesAPointBeforeAnEdgeBeforeThePolygon)
{
    const struct
    {
        const char* name;
        int mode;
        Point press, dragTo;
        int selected;
        Polygon door;
    } cases[] = {
        {"a corner in selection mode", HotSpotEditor::MODE_SELECTION, {103, 102}, {90, 80}, 0,
         {{90, 80}, {200, 100}, {200, 200}, {100, 200}}},
        {"an edge in selection mode moves the polygon", HotSpotEditor::MODE_SELECTION, {150, 103}, {160, 113}, 0,
         {{110, 110}, {210, 110}, {210, 210}, {110, 210}}},
        {"an edge in edit mode inserts a point", HotSpotEditor::MODE_EDIT_POINTS, {150, 103}, {150, 60}, 0,
         {{100, 100}, {150, 60}, {200, 100}, {200, 200}, {100, 200}}},
        {"the closing edge in edit mode appends", HotSpotEditor::MODE_EDIT_POINTS, {102, 150}, {60, 150}, 0,
         {{100, 100}, {200, 100}, {200, 200}, {100, 200}, {60, 150}}},
        {"inside in edit mode moves the polygon", HotSpotEditor::MODE_EDIT_POINTS, {150, 150}, {140, 150}, 0,
         {{90, 100}, {190, 100}, {190, 200}, {90, 200}}},
        {"empty scene selects nothing", HotSpotEditor::MODE_SELECTION, {700, 300}, {720, 320}, -1, kDoor},
        {"another hot spot selects it", HotSpotEditor::MODE_SELECTION, {450, 420}, {470, 440}, 1, kDoor},
    };
    // A picked point follows the cursor itself: the corner pressed at (103,102) and dragged to
    // (90,80) becomes (90,80). A moved polygon keeps the offset of the drag: pressing (150,103)
    // and dragging to (160,113) shifts every point by (10,10).
    for (const auto& c : cases)
    {
        // Each case starts from the file's polygons; the Leave(false) at the end has dropped the
        // case's edit.
        mModel->LoadNavLayer();
        Open();
        // The press must always start with the door selected.
        ClickAt(150, 150);
        ASSERT_EQ(Editor()->GetSelectedHotSpot(), 0) << c.name;
        Editor()->SetToolMode(c.mode);
        Press(c.press.mX, c.press.mY);
        DragTo(c.dragTo.mX, c.dragTo.mY);
        Release(c.dragTo.mX, c.dragTo.mY);
        EXPECT_EQ(Editor()->GetSelectedHotSpot(), c.selected) << c.name;
        EXPECT_EQ(Spots()[0].mPolygon, c.door) << c.name;
        EXPECT_EQ(Spots()[1].mPolygon, (Polygon{{400, 400}, {500, 400}, {450, 480}})) << c.name;
        // The flag is set exactly when the door's polygon changed, so the two non-selecting cases
        // leave it clear.
        EXPECT_EQ(Editor()->IsModified(), c.door != kDoor) << c.name;
        // The pane has three rows while a hot spot is selected and none otherwise.
        EXPECT_EQ(RowNames(), c.selected == -1 ? std::vector<std::string>{}
                                               : (std::vector<std::string>{"Action", "Text", "Cursor"}))
            << c.name;
        Leave(false);
    }
}

TEST_F(HotSpotEditorTest, TwoPointsHaveNoEdgeButTheirPointsDrag)
{
    Spots()[1].mPolygon = {{400, 400}, {500, 400}};
    Open();
    Editor()->ShowProperties(1);
    Editor()->SetToolMode(HotSpotEditor::MODE_EDIT_POINTS);
    // Pressing a two-point polygon on its segment also clears the selection.
    Press(450, 401);  // on the segment: no edge to insert into, not inside
    Release(450, 401);
    EXPECT_EQ(Editor()->GetSelectedHotSpot(), -1);
    // Reselected, since the press above cleared it; the corner at (500,400) is then caught and
    // ends at the cursor, (520,420).
    Editor()->ShowProperties(1);
    Press(499, 401);
    DragTo(520, 420);
    Release(520, 420);
    EXPECT_EQ(Spots()[1].mPolygon, (Polygon{{400, 400}, {520, 420}}));
    Leave(false);
}

TEST_F(HotSpotEditorTest, DeleteRemovesThePointInEditModeElseTheHotSpot)
{
    const struct
    {
        const char* name;
        int mode;
        bool pickPoint;
        size_t spots, doorPoints;
    } cases[] = {
        {"edit mode, a point picked", HotSpotEditor::MODE_EDIT_POINTS, true, 2, 3},
        {"edit mode, no point picked", HotSpotEditor::MODE_EDIT_POINTS, false, 1, 0},
        {"selection mode, a point picked", HotSpotEditor::MODE_SELECTION, true, 1, 0},
    };
    for (const auto& c : cases)
    {
        mModel->LoadNavLayer();
        Open();
        Editor()->SetToolMode(c.mode);
        // The first click selects the door; the second picks its (200,200) corner.
        ClickAt(150, 150);
        if (c.pickPoint)
            ClickAt(200, 200);
        Key(HotSpotEditor::KEY_DELETE);
        ASSERT_EQ(Spots().size(), c.spots) << c.name;
        // Only a picked point in edit mode leaves both hot spots, the door down to three points.
        if (c.spots == 2)
        {
            EXPECT_EQ(Spots()[0].mPolygon, (Polygon{{100, 100}, {200, 100}, {100, 200}})) << c.name;
            EXPECT_EQ(Editor()->GetSelectedHotSpot(), 0) << c.name;
        }
        else
        {
            EXPECT_EQ(Spots()[0].mAction, "lamp") << c.name;
            EXPECT_EQ(Editor()->GetLayerPane()->GetList()->mLines, (std::vector<std::string>{"lamp"})) << c.name;
            EXPECT_TRUE(RowNames().empty()) << c.name;
        }
        // After either kind of delete no point stays picked.
        EXPECT_EQ(Editor()->GetSelectedPoint(), -1) << c.name;
        EXPECT_TRUE(Editor()->IsModified()) << c.name;
        Leave(false);
    }
}

TEST_F(HotSpotEditorTest, NewHotSpotsTakeClicksAndARightClickChoosesTheirAction)
{
    const struct
    {
        const char* name;
        int line;  // chosen in the chooser; -1 cancels
        const char* action;
    } cases[] = {{"OK on a line", 2, "well"}, {"Cancel", -1, ""}};
    for (const auto& c : cases)
    {
        mModel->LoadNavLayer();
        Open();
        // Through the toolbar, as a click on its button would be.
        mShell->ForwardToolButtonClicked(HotSpotEditor::MODE_NEW);
        for (const Point& p : Polygon{{600, 100}, {700, 100}, {650, 180}})
            ClickAt(p.mX, p.mY);
        // The new hot spot is in the list once clicks have been made in new mode, with one point
        // per click.
        ASSERT_EQ(Spots().size(), 3u) << c.name;
        EXPECT_EQ(Spots()[2].mPolygon, (Polygon{{600, 100}, {700, 100}, {650, 180}})) << c.name;
        EXPECT_EQ(Editor()->GetSelectedHotSpot(), 2) << c.name;
        EXPECT_EQ(Editor()->GetLayerPane()->GetList()->GetLineCount(), 3) << c.name;

        std::vector<std::string> offered;
        mApp.mSteps = 0;
        bool answered = false;
        // Answered once, on the first step the chooser is fully shown; its target y is 768 / 2 -
        // 200 = 184.
        mApp.mOnStep = [&](int step) {
            auto* chooser = static_cast<Dialogs::SelectActionDlg*>(mApp.GetDialog(Dialogs::SelectActionDlg::DIALOG_ID));
            if (chooser && chooser->mState == Dialogs::SelectActionDlg::SHOWN && !answered)
            {
                answered = true;
                offered = chooser->mList->mLines;
                EXPECT_EQ(chooser->mTargetY, 768 / 2 - 200);
                if (c.line >= 0)
                    chooser->ListClicked(0, c.line, 1);
                chooser->ButtonPress(c.line >= 0 ? Lumo::Dialog::ID_OK : Lumo::Dialog::ID_CANCEL);
            }
            return step < 200;
        };
        // The right-click inside the new polygon opens the chooser and then returns the editor to
        // selection mode.
        ClickAt(650, 120, kRight);
        mApp.mOnStep = nullptr;
        mApp.ProcessDeleteQueue();
        EXPECT_TRUE(answered) << c.name;
        EXPECT_EQ(offered, (std::vector<std::string>{"door", "lamp", "well"})) << c.name;
        EXPECT_EQ(Spots()[2].mAction, c.action) << c.name;
        EXPECT_EQ(Editor()->GetMode(), HotSpotEditor::MODE_SELECTION) << c.name;
        EXPECT_EQ(mShell->GetToolRibbonBar()->GetSelectedIndex(), 0) << c.name;  // "Selection Mode"
        EXPECT_TRUE(Editor()->mMouseVisible) << c.name;
        // The new hot spot makes the editor ask once; No reads the file again, so only the two
        // original spots remain.
        EXPECT_EQ(Leave(false).size(), 1u) << c.name;
        EXPECT_EQ(Spots().size(), 2u) << c.name;
    }
}

TEST_F(HotSpotEditorTest, ARightClickOutsideNewHotSpotModeOnlyReturnsToSelection)
{
    Open();
    for (int mode : {HotSpotEditor::MODE_SELECTION, HotSpotEditor::MODE_EDIT_POINTS, HotSpotEditor::MODE_NEW})
    {
        Editor()->SetToolMode(mode);
        mApp.mSteps = 0;
        ClickAt(150, 150, kRight);
        // A zero step count shows no modal wait ran, so no chooser was opened.
        EXPECT_EQ(mApp.mSteps, 0) << mode;  // no chooser waited for
        EXPECT_EQ(Editor()->GetMode(), HotSpotEditor::MODE_SELECTION) << mode;
    }
    EXPECT_FALSE(Editor()->IsModified());
    // With nothing changed, leaving asks no question.
    EXPECT_TRUE(Leave(true).empty());
}

TEST_F(HotSpotEditorTest, LeavingAsksAndYesWritesWhatReadsBackWhileNoReloads)
{
    Open();
    // The door is selected, then dragged 20 pixels right, to x 120..220.
    ClickAt(150, 150);
    Press(150, 150);
    DragTo(170, 150);
    Release(170, 150);
    const std::vector<HotSpot> edited = Spots();
    const EditorTest::Lines asked = Leave(true);
    EXPECT_EQ(asked, (EditorTest::Lines{"Hotspots have been modified.  Would you like to save the changes?"}));
    EXPECT_FALSE(Editor()->IsModified());
    // A fresh model on the same path must read back what Yes wrote.
    NavRoomModel reread;
    reread.SetNavLayerPath(mPath);
    ASSERT_EQ(reread.GetHotSpots().size(), edited.size());
    for (size_t i = 0; i < edited.size(); ++i)
    {
        EXPECT_EQ(reread.GetHotSpots()[i].mPolygon, edited[i].mPolygon);
        EXPECT_EQ(reread.GetHotSpots()[i].mAction, edited[i].mAction);
        EXPECT_EQ(reread.GetHotSpots()[i].mMouseOverText, edited[i].mMouseOverText);
        EXPECT_EQ(reread.GetHotSpots()[i].mCursor, edited[i].mCursor);
    }

    // No: the file's hot spots come back, and the next leave asks only after a new change.
    Open();
    // (180,150) lies inside the moved door; deleting it is the new change that makes No ask and
    // reload.
    ClickAt(180, 150);
    Key(HotSpotEditor::KEY_DELETE);
    ASSERT_EQ(Spots().size(), 1u);
    EXPECT_EQ(Leave(false).size(), 1u);
    EXPECT_EQ(Spots()[0].mPolygon, edited[0].mPolygon);
    // After a No the flag is clear, so leaving straight away asks nothing.
    Open();
    EXPECT_TRUE(Leave(false).empty());
}

// As shipped, the scene's hot spots come from main.pak, with the loose data beside it as old as
// the pack. What the editor saves is what the scene shows when entered again, and after a restart.
TEST_F(HotSpotEditorTest, ASavedEditReachesTheGameOverThePack)
{
    namespace fs = std::filesystem;
    // The temporary folder is the working folder, so the relative layer path and "main.pak"
    // resolve inside it.
    const TestSupport::ScopedWorkingFolder inside(mFolder.Path());
    ASSERT_TRUE(inside.Entered());
    const std::string spots = "levels/lane/spots.xml";
    mFolder.WriteFile(spots, kLayer);
    ASSERT_EQ("", PakTest::BuildPak(mFolder / "main.pak", {{spots, kLayer}}));
    // Pack and loose file get the same date an hour back, so the file the editor writes is newer
    // than both.
    const fs::file_time_type built = fs::file_time_type::clock::now() - std::chrono::hours(1);
    fs::last_write_time(mFolder / spots, built);
    fs::last_write_time(mFolder / "main.pak", built);
    PakTest::NoProcessInterface none;
    auto pak = std::make_unique<PakInterface>(PakTest::Phrase);
    ASSERT_TRUE(pak->AddPakFile("main.pak"));
    // The new pack interface is the process-wide one the models read through.
    ASSERT_EQ(pak.get(), GetProcessPakInterface());

    // Rebuilt on the relative path that the pack also holds.
    mModel.reset();
    MakeModel(spots);
    Open();
    ClickAt(150, 150);
    Press(150, 150);
    DragTo(170, 150);
    Release(170, 150);
    const Polygon moved = Spots()[0].mPolygon;
    ASSERT_NE(moved, kDoor);
    ASSERT_EQ(Leave(true).size(), 1u);
    // The scene entered again, and a "No" that reads the file back, both show the edit.
    NavRoomModel again;
    again.SetNavLayerPath(spots);
    ASSERT_EQ(again.GetHotSpots().size(), 2u);
    EXPECT_EQ(again.GetHotSpots()[0].mPolygon, moved);
    Open();
    ClickAt(180, 150);
    Key(HotSpotEditor::KEY_DELETE);
    ASSERT_EQ(Spots().size(), 1u);
    EXPECT_EQ(Leave(false).size(), 1u);
    ASSERT_EQ(Spots().size(), 2u);
    EXPECT_EQ(Spots()[0].mPolygon, moved);
    // A restart maps the same pack again.
    pak.reset();
    PakInterface restarted(PakTest::Phrase);
    ASSERT_TRUE(restarted.AddPakFile("main.pak"));
    NavRoomModel afterRestart;
    afterRestart.SetNavLayerPath(spots);
    ASSERT_EQ(afterRestart.GetHotSpots().size(), 2u);
    EXPECT_EQ(afterRestart.GetHotSpots()[0].mPolygon, moved);
}

TEST_F(HotSpotEditorTest, EditsInThePaneCountAsChanges)
{
    Open();
    ClickAt(150, 150);
    KorvoEdit::StringProperty* text = OpenTextField();
    ASSERT_NE(text, nullptr);
    ASSERT_TRUE(text->IsEditing());
    // A typed value reaches the hot spot at once and sets the flag, so leaving asks once and Yes
    // saves it.
    text->EditTextChanged(0, "A green door");
    EXPECT_EQ(Spots()[0].mMouseOverText, "A green door");
    EXPECT_EQ(Leave(true).size(), 1u);
    NavRoomModel reread;
    reread.SetNavLayerPath(mPath);
    EXPECT_EQ(reread.GetHotSpots()[0].mMouseOverText, "A green door");
}

TEST_F(HotSpotEditorTest, AFailedSaveSaysSoAndKeepsTheFlag)
{
    // The hot-spot file lies under a plain file: it can be neither read nor written.
    mModel.reset();
    // A path through the plain file "blocker" can neither be read nor created, so the model starts
    // with no hot spots.
    MakeModel(mFolder.WriteFile("blocker", "x") + "/scene.xml");
    Open();
    Editor()->SetToolMode(HotSpotEditor::MODE_NEW);
    // One click in new mode adds a one-point hot spot, which sets the flag.
    ClickAt(300, 300);
    const EditorTest::Lines boxes = Leave(true);
    // The save question comes first, then a box reporting the failure.
    ASSERT_EQ(boxes.size(), 2u);
    EXPECT_NE(boxes[1].find("could not be saved"), std::string::npos) << boxes[1];
    // The flag stays set after the failed save, so the next leave asks again.
    EXPECT_TRUE(Editor()->IsModified());
    EXPECT_EQ(Spots().size(), 1u);
    Open();
    EXPECT_EQ(Leave(false).size(), 1u);  // asked again
}

TEST_F(HotSpotEditorTest, TheSharedRowsNeverPointIntoAChangedList)
{
    // Each step leaves a "Text" field open, changes the list under it, then presses Enter in it:
    // the sanitizers catch a row that still points into the old list.
    Open();
    ClickAt(150, 150);
    KorvoEdit::StringProperty* text = OpenTextField();
    ASSERT_NE(text, nullptr);
    Key(HotSpotEditor::KEY_DELETE);  // a delete
    // The delete cleared the open row's value, so typing into it afterwards changes no hot spot.
    EXPECT_EQ(text->mValue, nullptr);
    text->EditTextChanged(0, "after the delete");
    // Spot 0 is now the lamp, whose text stays empty.
    EXPECT_EQ(Spots()[0].mMouseOverText, "");

    ClickAt(450, 420);
    text = OpenTextField();
    ASSERT_NE(text, nullptr);
    // Leaving with No reloads the list and clears the row again.
    EXPECT_EQ(Leave(false).size(), 1u);  // a reload
    EXPECT_EQ(text->mValue, nullptr);
    text->EditTextChanged(0, "after the reload");

    Open();
    ClickAt(150, 150);
    text = OpenTextField();
    // Each round reenters new mode and adds a one-point spot, giving 2 + 100 = 102 and
    // reallocating the list.
    for (int i = 0; i < 100; ++i)  // a hundred new hot spots move the list
    {
        Editor()->SetToolMode(HotSpotEditor::MODE_NEW);
        ClickAt(300 + i, 600);
    }
    ASSERT_EQ(Spots().size(), 102u);
    text->EditTextChanged(0, "the newest");
    // The open row now edits the newest spot, index 101, in the moved list.
    EXPECT_EQ(Spots()[101].mMouseOverText, "the newest");

    EXPECT_EQ(Leave(false).size(), 1u);
    Open();
    ClickAt(150, 150);
    text = OpenTextField();
    // Forces a reallocation from outside the editor; after one Tick the row points at spot 0's
    // text in the new storage.
    Spots().reserve(Spots().capacity() * 2);  // the model moves its list on its own
    Tick();
    EXPECT_EQ(text->mValue, &Spots()[0].mMouseOverText);
    // Destroying the model clears the row, leaves no active plugin and empties the toolbar.
    mModel.reset();  // the room closes
    EXPECT_EQ(text ? text->mValue : nullptr, nullptr);
    if (text)
        text->EditTextChanged(0, "after the room");
    EXPECT_EQ(mShell->GetActivePlugin(), nullptr);
    EXPECT_TRUE(mShell->GetToolRibbonBar()->mButtons.empty());
}

TEST_F(HotSpotEditorTest, TheActionRowOffersTheLastActionList)
{
    Open();
    for (const std::vector<std::string>& names : {std::vector<std::string>{}, std::vector<std::string>{"b", "a"}})
    {
        Editor()->SetActionList(names);
        ClickAt(150, 150);
        // Row 0 is the action row, a drop-down whose choices are the list set last, an empty list
        // included.
        auto* action = static_cast<KorvoEdit::DropDownStringProperty*>(Pane().mRows.at(0).mProperty.Get());
        EXPECT_EQ(action->mChoices, names);
        EXPECT_EQ(*action->mValue, "door");
        // A click on empty scene clears the selection before the next round.
        ClickAt(700, 300);
    }
    // Changing the action list is not a change to the hot spots, so no question is asked.
    EXPECT_TRUE(Leave(true).empty());
}
} // namespace

namespace
{
// Counts its update ticks.
class UpdateProbe : public Lumo::Widget
{
public:
    void Update() override { ++mUpdates; }
    int mUpdates = 0;
};

TEST_F(HotSpotEditorTest, NothingBelowTheSaveQuestionRunsWhileItIsAsked)
{
    // The room, its view and the game view below the question do not update, so nothing closes
    // the room (and deletes the model that owns the asking editor) before the question returns.
    UpdateProbe game;
    // Added to the widget manager beside the editor, so its count shows whether widgets outside
    // the question update.
    Manager().AddWidget(&game);
    Open();
    ClickAt(150, 150);
    // The delete makes Esc ask the save question.
    Key(HotSpotEditor::KEY_DELETE);
    int first = -1;
    int last = -1;
    mApp.mSteps = 0;
    mApp.mOnStep = [&](int step) {
        auto* box = static_cast<Lumo::Dialog*>(mApp.GetDialog(kTextBoxId));
        // Counts sampled at steps 2 and 20 of the wait must match, showing no update ran while the
        // box was up.
        if (box && step == 2)
            first = game.mUpdates;
        if (box && step == 20)
        {
            last = game.mUpdates;
            box->ButtonClick(Lumo::Dialog::ID_NO);
        }
        return step < 50;
    };
    mShell->HandleKey(KorvoEdit::EditorShell::KEY_ESCAPE);
    mApp.mOnStep = nullptr;
    mApp.ProcessDeleteQueue();
    EXPECT_GE(first, 0);
    EXPECT_EQ(last, first);
    EXPECT_EQ(Spots().size(), 2u);  // No: read again
    const int before = game.mUpdates;
    // One Tick after the question adds exactly one update.
    Tick();
    EXPECT_EQ(game.mUpdates, before + 1);  // and the game runs on after it
    Manager().RemoveWidget(&game);
}
} // namespace
