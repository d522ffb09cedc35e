/*
 * Shows a sequence of story pictures in an animated folder, turning pages on a timer or by clicks
 * on buttons drawn in the layout. The constructor loads the layout, binds the sprites it needs by
 * path and, given a path, reads the page list from XML; StoryDialogForLevel instead reads journal
 * pages up to a level. The folder's root animation drives each turn: Turn plays its "next"
 * animation and puts the new page on the turning sprites, the script event "swap" moves it to the
 * front page, and "anim_done" restarts the count that Update compares with PageTime. Every way out
 * goes through Leave, which pops the actor once.
 */
#include "game/screens/StoryDialog.h"

#include "animation/AnimationDisplay.h"
#include "animation/Sprite.h"
#include "animation/SpriteLayer.h"
#include "framework/app/LumoAppBase.h"
#include "framework/base/util/StringUtils.h"
#include "framework/base/xml/XMLParser.h"
#include "framework/graphics/Graphics.h"
#include "framework/widgets/WidgetManager.h"
#include "game/base/DeveloperMode.h"
#include "game/base/GamePointer.h"
#include "game/base/GameResources.h"
#include "game/base/GameServices.h"
#include "game/base/ProfileDB.h"
#include "game/screens/ScreenHelpers.h"

#include <cstdio>
#include <cstdlib>
#include <list>

namespace GameScreens
{
namespace
{
// Given to a button under the pointer in MouseMove; 0 removes the highlight.
constexpr int kHighlight = 164;

// The element is a page: "Page" in any letter case, with a path.
bool IsPage(const Lumo::XMLItem& item)
{
    // The element name is compared in lower case, the attribute name exactly.
    return item.mType == Lumo::XMLItem::Start && Lumo::ToLowerCase(item.mValue) == "page" &&
           item.mAttributes.count("path") != 0;
}

void ShowAllNamed(LumoAnimation::CSprite* root, const char* name, bool visible)
{
    // Every match under the sprite is changed, not just the first.
    std::list<LumoAnimation::CSprite*> found;
    LumoAnimation::FindAllSprites(root, name, found);
    for (LumoAnimation::CSprite* sprite : found)
        sprite->SetVisible(visible);
}

bool Hits(LumoAnimation::CSprite* sprite, int x, int y)
{
    // A null sprite never hits, so a button missing from the layout ignores clicks.
    return sprite && sprite->HitTestPixels(x, y);
}
} // namespace

StoryDialog::StoryDialog(const std::string& storyPath) : mDisplay(std::make_unique<LumoAnimation::CAnimationDisplay>())
{
    if (Lumo::gLumoApp)
        Resize(0, 0, Lumo::gLumoApp->mWidth, Lumo::gLumoApp->mHeight);
    mDisplay->LoadFile(kLayout);
    BindLayers();
    if (!storyPath.empty())
        LoadPages(storyPath);
}

StoryDialog::~StoryDialog()
{
    RemoveAllWidgets(true, false);
    // The root is unhooked only while it still points at this dialog, before the display that owns
    // it goes.
    if (mRoot && mRoot->GetScriptListener() == this)
        mRoot->SetScriptListener(nullptr);
    mDisplay.reset();
}

StoryDialog* StoryDialog::StoryDialogForLevel(int level)
{
    // The caller owns the result. The empty path skips LoadPages so that mLevel is set before the
    // journal is read, since ReadPages filters on it.
    auto* dialog = new StoryDialog(std::string());
    dialog->mLevel = level;
    dialog->LoadJournalPages(kJournal);
    return dialog;
}

void StoryDialog::BindLayers()
{
    // Every pointer is cleared first, so a sprite missing from a reloaded layout is null rather
    // than left pointing into the old one.
    mRoot = nullptr;
    mNextButton = mBackButton = mSkipButton = nullptr;
    mNextPage = mBackPage = mFrontPage = mInnerPage = nullptr;
    // A "_root" that is not a CAnimation leaves mRoot null, and Update then closes the dialog.
    if (auto* root = dynamic_cast<LumoAnimation::CAnimation*>(mDisplay->FindSprite("_root")))
    {
        mRoot = root;
        mRoot->SetScriptListener(this);
    }
    // A path that misses would fall back to a search of every layer by the whole path: none of
    // these names is a sprite's, so a miss stays a miss.
    mNextButton = mDisplay->FindSprite("FolderLayer/_root/FrontPage/NextButton");
    mBackButton = mDisplay->FindSprite("FolderLayer/_root/FrontPage/BackButton");
    mSkipButton = mDisplay->FindSprite("FolderLayer/_root/Folder/SkipButton");
    mNextPage = mDisplay->FindSprite("FolderLayer/_root/NextPage/_placeholder");
    mBackPage = mDisplay->FindSprite("FolderLayer/_root/BackPage/_placeholder");
    mFrontPage = mDisplay->FindSprite("FolderLayer/_root/FrontPage/_placeholder");
    mInnerPage = mDisplay->FindSprite("FolderLayer/_root/Folder/innerPage/_placeholder");
}

void StoryDialog::LoadPages(const std::string& path)
{
    ReadPages(path, Source::kStory);
}

void StoryDialog::LoadJournalPages(const std::string& path)
{
    ReadPages(path, Source::kJournal);
}

void StoryDialog::ReadPages(const std::string& path, Source source)
{
    Lumo::XMLParser parser;
    // A file that cannot be opened leaves the current path, pages and index untouched.
    if (!parser.OpenFile(path))
        return;
    mStoryPath = path;
    mPages.clear();
    mPage = 0;
    // Starting at 0 means pages of level 0 or below never move mPage.
    int highest = 0;
    Lumo::XMLItem item;
    // A damaged file keeps the pages before the damage.
    while (parser.NextElement(&item))
    {
        if (!IsPage(item))
            continue;
        if (source == Source::kJournal)
        {
            const auto level = item.mAttributes.find("level");
            if (level == item.mAttributes.end())
                continue;
            // atoi gives 0 for a level that is not a number, so such a page always passes the
            // filter.
            const int pageLevel = std::atoi(level->second.c_str());
            if (pageLevel > mLevel)
                continue;
            // Example: with mLevel 3 and pages at levels 1, 3, 3, 5, the last is dropped and mPage
            // becomes 1, the first level-3 page; the strict comparison keeps the earliest page of
            // the highest level.
            if (pageLevel > highest)
            {
                highest = pageLevel;
                mPage = static_cast<int>(mPages.size());
            }
        }
        // Story pages are all kept, in file order.
        mPages.push_back(item.mAttributes["path"]);
    }
    // With no pages the folder keeps the layout's own pictures and buttons.
    if (mPages.empty())
        return;
    ShowPage({mInnerPage, mFrontPage});
    UpdateButtons();
}

void StoryDialog::ShowPage(std::initializer_list<LumoAnimation::CSprite*> sprites)
{
    // An index out of range, no application or a picture that fails to load leaves the sprites as
    // they are.
    if (mPage < 0 || mPage >= static_cast<int>(mPages.size()) || !Lumo::gLumoApp)
        return;
    Lumo::SharedImageHandle image = Lumo::gLumoApp->GetSharedImage(mPages[static_cast<size_t>(mPage)]);
    if (!image.GetImage())
        return;
    for (LumoAnimation::CSprite* sprite : sprites)
        if (sprite)
            sprite->SetImage(image);
}

void StoryDialog::UpdateButtons()
{
    // Next always shows, because a turn past the last page closes the dialog.
    ShowAllNamed(mRoot, "BackButton", mPage > 0);
    ShowAllNamed(mRoot, "NextButton", true);
}

void StoryDialog::UpdatePageButtons()
{
    // The buttons drawn on the turning pages are looked up anew on each call.
    for (const char* side : {"FolderLayer/_root/BackPage", "FolderLayer/_root/NextPage"})
    {
        LumoAnimation::CSprite* page = mDisplay->FindSprite(side);
        ShowAllNamed(page, "BackButton", mPage > 0);
        ShowAllNamed(page, "NextButton", true);
    }
}

void StoryDialog::AddedToManager(Lumo::WidgetManager* manager)
{
    Widget::AddedToManager(manager);
    // Focus brings key characters to KeyChar.
    manager->SetFocus(this);
    // Its pages turn by clicks: the game's pointer, whatever the screen before it left.
    if (Lumo::gLumoApp)
        Lumo::gLumoApp->SetCursor(GameTheater::kCursorDrawnByGame);
    // The music is replaced only while mLevel is -1.
    if (mLevel != -1)
        return;
    if (Lumo::GameServices* services = Lumo::GetGameServices())
    {
        services->ClearPlayList();
        services->AddMusicToPlayList("music/maintheme.ogg");
        services->NextSong();
    }
}

void StoryDialog::RemovedFromManager(Lumo::WidgetManager* manager)
{
    Widget::RemovedFromManager(manager);
    ReleaseScreen(this);
}

void StoryDialog::UpdateFraction(float fraction)
{
    FrameStep(fraction);
}

void StoryDialog::FrameStep(float delta)
{
    mDisplay->Update(delta);
    // Each frame step marks the dialog for drawing; no look is compared here.
    MarkDirty();
}

int StoryDialog::PageTime(int page)
{
    // Update ticks a page waits after its animation: 300 for page 0, 400 for pages 1 to 3, 1200
    // for page 4 and 600 from page 5 on.
    if (page == 0)
        return 300;
    if (page <= 3)
        return 400;
    return page == 4 ? 1200 : 600;
}

bool StoryDialog::AtRest() const
{
    return mRoot && mRoot->IsStopped();
}

void StoryDialog::Update()
{
    Widget::Update();
    // Without frames paced between the updates the folder moves with them.
    if (!Lumo::gLumoApp || !Lumo::gLumoApp->IsFractionPaced())
        FrameStep(1.0f);
    if (!mRoot)
    {
        // Without its folder the dialog has nothing to turn.
        if (!mLeaving)
            std::fprintf(stderr, "%s has no \"_root\" animation: the story closes\n", kLayout);
        Leave();
        return;
    }
    // The wait counts from the last "anim_done", which resets mUpdateCount, and only once the
    // folder has stopped.
    if (!AtRest() || mUpdateCount <= PageTime(mPage))
        return;
    Turn(1);
    UpdatePageButtons();
}

void StoryDialog::Turn(int delta)
{
    mPage += delta;
    const int count = static_cast<int>(mPages.size());
    if (mPage >= count)
    {
        // Clearing mRoot stops the folder from being played or clicked while the pop is pending.
        mPage = count > 0 ? count - 1 : 0;
        mRoot = nullptr;
        Leave();
        return;
    }
    // A turn before the first page replays the animation on page 0 without the sound.
    if (mPage < 0)
        mPage = 0;
    else
        PlayScreenSound(SOUND_SILHOUETTE_TURN_PAGE);
    // The new page goes on the turning sprites now; the front page takes it at "swap".
    mRoot->Play("next", 0.0f);
    ShowPage({mBackPage, mNextPage});
}

void StoryDialog::Leave()
{
    PopActorOnce(mLeaving, 1);
}

void StoryDialog::OnScript(const std::string& text)
{
    if (text == "swap")
    {
        ShowPage({mFrontPage});
        UpdateButtons();
    }
    else if (text == "anim_done")
    {
        mUpdateCount = 0;
    }
}

void StoryDialog::MouseUpButton(int x, int y, int button, int clickCount)
{
    // Clicks are ignored while the folder moves or once the dialog is leaving.
    if (!AtRest() || mLeaving)
        return;
    if (Hits(mSkipButton, x, y))
    {
        Leave();
        return;
    }
    if (Hits(mNextButton, x, y))
    {
        // The highlight is cleared because MouseMove sets none while the folder turns.
        mNextButton->SetHighlight(0);
        Turn(1);
    }
    else if (Hits(mBackButton, x, y))
    {
        mBackButton->SetHighlight(0);
        Turn(-1);
    }
    if (!mLeaving)
        UpdatePageButtons();
}

void StoryDialog::MouseMove(int x, int y)
{
    if (!AtRest())
        return;
    for (LumoAnimation::CSprite* button : {mSkipButton, mNextButton, mBackButton})
        if (button)
            button->SetHighlight(button->HitTestPixels(x, y) ? kHighlight : 0);
}

void StoryDialog::KeyChar(char ch)
{
    if (ch != 'r' || !Lumo::DeveloperMode())
        return;
    // The listener is unhooked before Clear destroys the old root, and BindLayers hooks the new
    // one; the pages and index stay, but the new layout shows its own pictures until the next
    // ShowPage.
    if (mRoot && mRoot->GetScriptListener() == this)
        mRoot->SetScriptListener(nullptr);
    mDisplay->Clear();
    mDisplay->LoadFile(kLayout);
    BindLayers();
}

void StoryDialog::Draw(Lumo::Graphics* g)
{
    g->SetColor(Lumo::Color(0, 0, 0));
    g->FillRect(0, 0, mWidth, mHeight);
    g->SetColor(Lumo::Color(255, 255, 255));
    GameTheater::CentreMouseLayer(*mDisplay, GetAbsolutePosition());
    mDisplay->Draw(g);
    DeferOverlay(4);
}

void StoryDialog::DrawOverlay(Lumo::Graphics* g)
{
    // The pointer is drawn over everything, at the dialog's absolute position.
    GameTheater::DrawGamePointer(g, IMAGE_CURSOR_POINTER, GetAbsolutePosition());
}
} // namespace GameScreens
