#pragma once

#include "framework/base/util/Buffer.h"
#include "game/rooms/RoomController.h"
#include "game/rooms/ho/HOList.h"

#include <deque>
#include <map>
#include <memory>
#include <string>
#include <vector>

namespace LumoAnimation
{
class CAnimationDisplay;
}

namespace GameState
{
class Session;
}

namespace GamePlay
{
// Count, extremes and mean of a series, kept as it grows.
struct RunningStat
{
    int mCount = 0;
    float mMin = 1000000.0f;
    float mMax = 0.000001f;
    float mMean = 0.0f;

    void Add(float value);
};

// A clue on screen: shown, then its "Layer2" revealed, then closed.
struct ClueDisplay
{
    explicit ClueDisplay(const std::string& path);
    ~ClueDisplay();
    void Reveal();

    std::unique_ptr<LumoAnimation::CAnimationDisplay> mDisplay;
    int mState = 0;  // 0 shown, 1 revealed, 2 to close
};

// The rules of a hidden-object scene: finds and misses, the random-click penalty, hints, clues,
// completion, the room's statistics and save state. The drawer reads the list through HOList.
class HORoomController : public RoomController, public HOList
{
public:
    HORoomController(GameScreens::RoomView* view, GameState::RoomModel* model);
    ~HORoomController() override;

    void OnMouseUp(int x, int y, int button, int clicks) override;
    void OnViewDetached() override;
    void DrawOverlay(Lumo::Graphics* g) override;
    void LoadRoom(std::string name) override;
    void Update() override;
    void UpdateFraction(float delta) override;
    void SaveState(Lumo::Buffer* buffer) override;
    void OnHint() override;
    void OnLayoutLoaded() override;
    void OnActivate() override;
    void RegisterLuaApi() override;
    void LoadStateSection(int tag, Lumo::Buffer* buffer) override;

    virtual void OnItemFound(int index);
    virtual void SetRequiredItem(const luabind::object& value);
    virtual void AddClue(const std::string& name, const std::string& path);

    int GetItemCount() override;
    std::string GetItemName(int index) override;
    int GetItemRemaining(int index) override;

    // The statistics as the room's record gets them when it closes.
    struct Statistics
    {
        int mHintsUsed, mPenalties, mItemsFound, mTotalClicks;
        RunningStat mClicksPerFind, mTimeBetweenFinds;
        float Accuracy() const;
    };
    Statistics GetStatistics() const;
    bool IsPenaltyActive() const { return mPenaltyActive; }
    bool IsCompletionReported() const { return mCompletionReported; }
    const ClueDisplay* GetClueDisplay() const { return mClue.get(); }
    const std::map<std::string, std::string>& GetClues() const { return mClues; }
    const std::vector<std::string>& GetRequiredItems() const { return mRequiredItems; }
    // The object the last hint pointed at, -1 before any.
    int GetHintTarget() const { return mHintTarget; }

protected:
    // The magnifier over the hinted object.
    virtual void ShowMagnifierAt(int index);

private:
    void Miss();
    void UpdateCursor();
    void ApplyPendingOrBuild();

    bool mCompletionReported = false;
    std::deque<int> mMissTicks;
    int mPenaltyTicks = 0;
    bool mPenaltyActive = false;
    std::unique_ptr<GameState::Session> mSession;
    int mHintsUsed = 0;
    int mPenalties = 0;
    int mItemsFound = 0;
    RunningStat mClicksPerFind;
    int mClicksSinceFind = 0;
    int mTickOfLastFind = 0;
    RunningStat mTimeBetweenFinds;
    int mTotalClicks = 0;
    std::unique_ptr<ClueDisplay> mClue;
    std::map<std::string, std::string> mClues;
    bool mClueShowing = false;
    HOListListener* mDrawer = nullptr;  // not owned
    std::vector<std::string> mRequiredItems;
    std::vector<uint8_t> mPendingState;
    bool mPendingPresent = false;
    // A state is written only from a layout that applied: one saved while loading would hold
    // no list, and the room would continue as complete.
    bool mLayoutApplied = false;
    int mHintTarget = -1;
};
} // namespace GamePlay
