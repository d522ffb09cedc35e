#pragma once

#include "animation/Animation.h"
#include "framework/widgets/ButtonListener.h"
#include "framework/widgets/Widget.h"

#include <memory>
#include <string>
#include <vector>

namespace LumoAnimation
{
class CAnimationDisplay;
class CSprite;
} // namespace LumoAnimation

namespace GameScreens
{
// Illustrated story pages in a folder whose pages turn: a story between levels, or the journal of
// the pages the player has reached. The folder and its page-turn come from the story layout; the
// dialog swaps page pictures into its placeholder sprites, plays its "next" sequence and hears its
// cues "swap" (the turned page is under the fold) and "anim_done" (the turn has ended). Pages
// turn by themselves after a while, or by the folder's buttons; past the last one, or on skip,
// the dialog leaves the stage, once.
class StoryDialog : public Lumo::Widget, public Lumo::ButtonListener, public LumoAnimation::CAnimationScriptListener
{
public:
    static constexpr const char* kLayout = "data/layouts/story_dialog_layout.xml";
    static constexpr const char* kJournal = "data/dialogs/MasterStoryFile.xml";

    // A story of the pages in the file; none for an empty path.
    explicit StoryDialog(const std::string& storyPath);
    ~StoryDialog() override;
    // The journal: the pages of the levels up to the given one.
    static StoryDialog* StoryDialogForLevel(int level);

    virtual void LoadPages(const std::string& path);
    virtual void LoadJournalPages(const std::string& path);
    virtual void BindLayers();
    virtual void UpdateButtons();
    virtual void UpdatePageButtons();

    void AddedToManager(Lumo::WidgetManager* manager) override;
    void RemovedFromManager(Lumo::WidgetManager* manager) override;
    void UpdateFraction(float fraction) override;
    void Update() override;
    void Draw(Lumo::Graphics* g) override;
    void DrawOverlay(Lumo::Graphics* g) override;
    void KeyChar(char ch) override;
    void MouseMove(int x, int y) override;
    void MouseUpButton(int x, int y, int button, int clickCount) override;
    void OnScript(const std::string& text) override;

    // Update ticks a page stays before it turns by itself.
    static int PageTime(int page);

    const std::vector<std::string>& GetPages() const { return mPages; }
    int GetPage() const { return mPage; }
    int GetLevel() const { return mLevel; }
    const std::string& GetStoryPath() const { return mStoryPath; }
    LumoAnimation::CAnimation* GetRoot() const { return mRoot; }
    LumoAnimation::CAnimationDisplay* GetDisplay() const { return mDisplay.get(); }
    LumoAnimation::CSprite* GetNextButton() const { return mNextButton; }
    LumoAnimation::CSprite* GetBackButton() const { return mBackButton; }
    LumoAnimation::CSprite* GetSkipButton() const { return mSkipButton; }
    bool IsLeaving() const { return mLeaving; }

private:
    enum class Source
    {
        kStory,
        kJournal,
    };
    void ReadPages(const std::string& path, Source source);
    // The picture of pages[page] on the sprites given; nothing for a page out of range or a
    // picture that does not load.
    void ShowPage(std::initializer_list<LumoAnimation::CSprite*> sprites);
    // The folder moves on by delta update ticks and is drawn again.
    void FrameStep(float delta);
    // The root's sequence has ended: the folder lies still.
    bool AtRest() const;
    // Turns on (delta 1) or back (-1); past the last page the dialog leaves instead.
    void Turn(int delta);
    // Asks the stage to take the dialog off, once.
    void Leave();

    std::unique_ptr<LumoAnimation::CAnimationDisplay> mDisplay;
    LumoAnimation::CAnimation* mRoot = nullptr;
    LumoAnimation::CSprite* mNextButton = nullptr;
    LumoAnimation::CSprite* mBackButton = nullptr;
    LumoAnimation::CSprite* mSkipButton = nullptr;
    LumoAnimation::CSprite* mNextPage = nullptr;
    LumoAnimation::CSprite* mBackPage = nullptr;
    LumoAnimation::CSprite* mFrontPage = nullptr;
    LumoAnimation::CSprite* mInnerPage = nullptr;
    std::vector<std::string> mPages;
    int mPage = 0;
    std::string mStoryPath;
    int mLevel = -1;
    bool mLeaving = false;
};
} // namespace GameScreens
