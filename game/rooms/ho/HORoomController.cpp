/*
 * Runs the rules of a hidden-object scene. Clicks are matched to scene objects. A find hides the
 * object and sends a copy flying to the screen centre, and the item leaves the index only when
 * that fly-off ends. Three quick misses lock input and shake the drawn cursor for a while. Saved
 * model state is kept as raw bytes until the layout loads, and then it is either applied or
 * replaced by a fresh build. After every item is found, any clues the script added are shown one
 * at a time before the room is reported complete. Per-room statistics go into a session record
 * when the controller is destroyed.
 */
#include "game/rooms/ho/HORoomController.h"

#include "animation/AnimationDisplay.h"
#include "animation/CAnimationObject.h"
#include "framework/app/LumoAppBase.h"
#include "framework/base/util/CRandom.h"
#include "framework/base/util/StringUtils.h"
#include "framework/graphics/Graphics.h"
#include "framework/widgets/WidgetManager.h"
#include "game/base/GamePointer.h"
#include "game/base/GameResources.h"
#include "game/base/GameServices.h"
#include "game/base/ObjectNameDB.h"
#include "game/base/ProfileDB.h"
#include "game/base/StatsManager.h"
#include "game/rooms/GameView.h"
#include "game/rooms/RoomModel.h"
#include "game/rooms/RoomSaveData.h"
#include "game/rooms/ho/HORoomView.h"
#include "scripting/CLuaState.h"
#include "scripting/MemberDispatch.h"

#include <algorithm>
#include <luabind/luabind.hpp>

namespace GamePlay
{
namespace
{
constexpr int kPenaltyTicks = 300;
constexpr int kPenaltyGap = 100;
constexpr int kSaveTag = 2;

void Play(int sound)
{
    if (Lumo::gLumoApp)
        Lumo::gLumoApp->PlaySample(sound);
}

void SaveGame()
{
    if (Lumo::GameServices* services = Lumo::GetGameServices())
        services->SaveGameState();
}
} // namespace

void RunningStat::Add(float value)
{
    if (value <= mMin)
        mMin = value;
    if (value >= mMax)
        mMax = value;
    // Running mean without a stored sum: after two values with mean 3, adding 6 gives (6 + 3 * 2)
    // / 3 = 5.
    mMean = (value + mMean * static_cast<float>(mCount)) / static_cast<float>(mCount + 1);
    ++mCount;
}

ClueDisplay::ClueDisplay(const std::string& path)
{
    try
    {
        // Any failure while loading drops the display and sets mState to 2, which UpdateFraction
        // treats as finished, so the clue closes on the next frame.
        mDisplay = std::make_unique<LumoAnimation::CAnimationDisplay>();
        if (!path.empty())
            mDisplay->LoadFile(path);
        // The second layer stays hidden until the first click reveals it.
        if (mDisplay->GetLayer("Layer2"))
            mDisplay->HideLayer("Layer2", true);
    }
    catch (...)
    {
        mDisplay.reset();
        mState = 2;
    }
}

ClueDisplay::~ClueDisplay() = default;

void ClueDisplay::Reveal()
{
    if (mDisplay && mDisplay->GetLayer("Layer2"))
        mDisplay->ShowLayer("Layer2", true);
    // Each click advances the state; UpdateFraction closes the clue once it passes 1.
    ++mState;
}

float HORoomController::Statistics::Accuracy() const
{
    // No clicks, no misses: a room finished without a click is not a statistic of nothing.
    return mTotalClicks > 0 ? static_cast<float>(mItemsFound) / static_cast<float>(mTotalClicks) * 100.0f : 0.0f;
}

HORoomController::HORoomController(GameScreens::RoomView* view, GameState::RoomModel* model)
    : RoomController(view, model)
{
}

HORoomController::~HORoomController()
{
    if (mSession)
    {
        // Statistics are written into the session record before the session is released; tick
        // spans are divided by 100 and truncated to int.
        const Statistics s = GetStatistics();
        GameState::XMLTreeLeaf& record = mSession->GetRecord();
        record.SetIntAttribute("hints_used", s.mHintsUsed);
        record.SetIntAttribute("penalties", s.mPenalties);
        record.SetIntAttribute("items_found", s.mItemsFound);
        record.SetIntAttribute("clicks_to_find_item_min", static_cast<int>(s.mClicksPerFind.mMin));
        record.SetIntAttribute("clicks_to_find_item_max", static_cast<int>(s.mClicksPerFind.mMax));
        record.SetIntAttribute("clicks_to_find_item_avg", static_cast<int>(s.mClicksPerFind.mMean));
        record.SetIntAttribute("total_clicks", s.mTotalClicks);
        record.SetFloatAttribute("accuracy", s.Accuracy());
        record.SetIntAttribute("time_between_items_found_min", static_cast<int>(s.mTimeBetweenFinds.mMin / 100.0));
        record.SetIntAttribute("time_between_items_found_max", static_cast<int>(s.mTimeBetweenFinds.mMax / 100.0));
        record.SetIntAttribute("time_between_items_found_avg", static_cast<int>(s.mTimeBetweenFinds.mMean / 100.0));
        mSession.reset();
    }
    mClue.reset();
}

HORoomController::Statistics HORoomController::GetStatistics() const
{
    return {mHintsUsed, mPenalties, mItemsFound, mTotalClicks, mClicksPerFind, mTimeBetweenFinds};
}

void HORoomController::LoadRoom(std::string name)
{
    RoomController::LoadRoom(name);
    // The session starts paused and runs only while the room is active (OnActivate /
    // OnViewDetached).
    mSession = std::make_unique<GameState::Session>("HORoomSession", "LevelSessions");
    mSession->GetRecord().SetStringAttribute("path", name);
    mSession->GetRecord().SetStringAttribute("player", GameState::ProfileDB::Instance().GetCurrentUserName());
    mSession->SetPaused(true);
    // Until the layout applies, SaveState writes no model section of its own.
    mLayoutApplied = false;
    RunRoomScript(name);
    // Cleared after the room script runs, so this room can report completion once.
    mCompletionReported = false;
}

void HORoomController::RegisterLuaApi()
{
    RoomController::RegisterLuaApi();
    lua_State* L = mLuaState->GetLuaState();
    LuaScript::RegisterRoomDispatchObject(L, "SetRequiredItem", this, &HORoomController::SetRequiredItem);
    LuaScript::RegisterDispatchStringString(L, "AddClue", this, &HORoomController::AddClue);
}

void HORoomController::OnActivate()
{
    RoomController::OnActivate();
    if (mSession)
        mSession->SetPaused(false);
    Lumo::GameServices* services = Lumo::GetGameServices();
    GameScreens::GameView* view = services ? services->GetGameView() : nullptr;
    // The drawer is whatever the game view returns for this list; without a view no drawer is
    // kept, and finds are then not filtered by the list.
    mDrawer = view ? view->SetHUDHOList(this) : nullptr;
    if (mDrawer)
        mDrawer->OnListRebuilt();
    if (Lumo::gLumoApp)
        Lumo::gLumoApp->SetCursor(GameTheater::kCursorDrawnByGame);
}

void HORoomController::OnViewDetached()
{
    if (mSession)
        mSession->SetPaused(true);
}

void HORoomController::OnLayoutLoaded()
{
    std::unique_lock<std::timed_mutex> lock(mLoadMutex, std::defer_lock);
    (void)lock.try_lock_for(std::chrono::seconds(2));
    if (!mModel)
        return;
    mModel->CollectItemNames(mRequiredItems);
    mRequiredItems.clear();
    ApplyPendingOrBuild();
    // Set only after the model holds a restored or freshly built list, so saves from here on write
    // the model.
    mLayoutApplied = true;
    if (mDrawer)
        mDrawer->OnListRebuilt();
}

void HORoomController::ApplyPendingOrBuild()
{
    if (mPendingPresent)
    {
        Lumo::Buffer pending;
        // The pending bytes are consumed exactly once; the flag is cleared before loading, so a
        // failed load falls through to a fresh build.
        pending.WriteBytes(mPendingState.data(), static_cast<int>(mPendingState.size()));
        pending.SeekFront();
        mPendingState.clear();
        mPendingPresent = false;
        // Only a played state with a list to find is restored: a state without one (written
        // before a layout ever applied) would let the room continue as complete.
        if (mModel->LoadState(&pending) && !mModel->GetItemList().empty())
        {
            mModel->BuildItemIndex();
            mModel->SetComplete(mModel->GetRemainingItemCount() <= 0);
            return;
        }
    }
    // Fresh build, saved at once so the saved game holds the new layout.
    RoomController::OnLayoutLoaded();
    SaveGame();
}

void HORoomController::SaveState(Lumo::Buffer* buffer)
{
    if (!buffer || !mModel)
        return;
    if (mPendingPresent)
    {
        // The restored state has not applied yet: it is still the room's, written again.
        buffer->WriteLong(kSaveTag);
        buffer->WriteByteVector(mPendingState);
    }
    else if (mLayoutApplied)
    {
        buffer->WriteLong(kSaveTag);
        mModel->SaveState(buffer);
    }
    RoomController::SaveState(buffer);
}

void HORoomController::LoadStateSection(int tag, Lumo::Buffer* buffer)
{
    // Only the hidden-object tag is taken; the bytes wait in mPendingState until OnLayoutLoaded.
    if (tag != kSaveTag || !buffer)
        return;
    buffer->ReadByteVector(mPendingState);
    mPendingPresent = true;
}

void HORoomController::OnMouseUp(int x, int y, int button, int clicks)
{
    // During a penalty a click is ignored outright and not even counted.
    if (mPenaltyActive)
        return;
    RoomController::OnMouseUp(x, y, button, clicks);
    ++mClicksSinceFind;
    ++mTotalClicks;
    if (mClue)
    {
        // An open clue takes the click; it is counted, but nothing is searched.
        mClue->Reveal();
        return;
    }
    if (!mModel || mModel->IsLoading())
        return;
    const int index = mModel->FindItemAt(x, y);
    auto& objects = mModel->GetObjects();
    if (index < 0 || index >= static_cast<int>(objects.size()))
    {
        // No object under the click, or an index outside the objects, counts as a miss.
        Miss();
        return;
    }
    LumoAnimation::CAnimationObject& object = objects[static_cast<size_t>(index)];
    if (mDrawer)
    {
        const std::string display =
            ObjectNameDB::Instance().Add(object.GetImagePath(), Lumo::ToLowerCaseCopy(object.GetName()));
        // An object whose display name is not in the drawer is neither a find nor a miss.
        if (!mDrawer->HasEntry(display))
            return;
    }
    OnItemFound(index);
    Play(SOUND_ITEM_FOUND);
    // A find wipes the miss history, so quick misses must follow one another without a find in
    // between.
    mMissTicks.clear();
}

void HORoomController::Miss()
{
    Play(SOUND_ITEM_MISS);
    mMissTicks.push_back(mTickCount);
    if (mMissTicks.size() < 3)
        return;
    const int t3 = mMissTicks[mMissTicks.size() - 1];
    const int t2 = mMissTicks[mMissTicks.size() - 2];
    const int t1 = mMissTicks[mMissTicks.size() - 3];
    // Penalty when the last two gaps average under 100 ticks: misses at 10, 60 and 130 give (50 +
    // 70) / 2 = 60, which triggers it; 0, 100 and 220 give 110, which does not.
    if (((t3 - t2) + (t2 - t1)) / 2 >= kPenaltyGap)
        return;
    mPenaltyActive = true;
    mPenaltyTicks = kPenaltyTicks;
    // The history restarts, so a new penalty needs three fresh misses.
    mMissTicks.clear();
    ++mPenalties;
    Play(SOUND_RANDOM_CLICK_PENALTY);
}

void HORoomController::OnItemFound(int index)
{
    if (!mModel)
        return;
    auto& objects = mModel->GetObjects();
    if (index < 0 || index >= static_cast<int>(objects.size()))
        return;
    mClicksPerFind.Add(static_cast<float>(mClicksSinceFind));
    mTimeBetweenFinds.Add(static_cast<float>(mTickCount - mTickOfLastFind));
    mClicksSinceFind = 0;
    ++mItemsFound;
    mTickOfLastFind = mTickCount;
    // The object stays in the item index until its fly-off finishes; only the found list records
    // it now.
    mModel->mFoundList.push_back(index);
    LumoAnimation::CAnimationObject& object = objects[static_cast<size_t>(index)];
    object.ClearAllKeyFrames();
    object.SetVisible(false);
    if (mModel->GetRemainingItemCount() > 2)
        SaveGame();

    // The fly-off is a copy: at 0 it sits where the original was; at 1.0 it is at the view centre
    // with its rotation mirrored; at 1.25 it is scaled to 1.5 and faded out; 1.5 holds that end.
    LumoAnimation::CAnimationObject copy(object);
    copy.SetVisible(true);
    copy.SetHighlight(255);
    copy.SaveKeyFrame(0.0f);
    if (mView)
    {
        copy.SetPosition(Lumo::FPoint(mView->mWidth * 0.5f, mView->mHeight * 0.5f));
        copy.SetRotationDegrees(-copy.GetRotationDegrees());
        copy.SetShade(255);
        copy.SetAlpha(255);
        copy.SetAdditive(false);
        copy.SetHighlight(255);
        copy.SaveKeyFrame(1.0f);
        copy.SetXScale(1.5f);
        copy.SetYScale(1.5f);
        copy.SetAlpha(0);
        copy.SetHighlight(255);
        copy.SaveKeyFrame(1.25f);
        copy.SetHighlight(255);
        copy.SaveKeyFrame(1.5f);
    }
    copy.SyncTween();
    copy.RestartAnimation();
    // Poses the copy on its first keyframe before it is first drawn.
    copy.UpdateTween(0.0f);
    const std::string name = Lumo::ToLowerCaseCopy(copy.GetName());
    mModel->mFlyOffList.push_back(copy);
    mModel->mFlyOffTimes.push_back(0.0f);

    if (!mDrawer)
        return;
    const auto& list = mModel->GetItemList();
    for (size_t i = 0; i < list.size(); ++i)
    {
        // The first list entry matching the lower-cased name is marked found in the drawer.
        if (Lumo::ToLowerCaseCopy(list[i]) == name)
        {
            mDrawer->OnEntryFound(GetItemName(static_cast<int>(i)));
            return;
        }
    }
}

void HORoomController::Update()
{
    RoomController::Update();
    UpdateCursor();
    // Completion waits for the model flag, a previous report or an open clue; each closed clue
    // recomputes the flag, so the next call opens the next clue.
    if (!mModel || !mModel->IsComplete() || mCompletionReported || mClueShowing)
        return;
    if (!mClues.empty())
    {
        // The first stored clue is shown and removed; completion is reported only after none are
        // left.
        mClue = std::make_unique<ClueDisplay>(mClues.begin()->second);
        mClues.erase(mClues.begin());
        mClueShowing = true;
        return;
    }
    // Reported before the call: a dialog the next level waits for runs updates, which must not
    // report the room a second time.
    mCompletionReported = true;
    if (Lumo::GameServices* services = Lumo::GetGameServices())
        services->RoomComplete();
    Play(SOUND_ALL_ITEMS_FOUND);
}

void HORoomController::UpdateCursor()
{
    auto* view = dynamic_cast<GameScreens::HORoomView*>(mView);
    if (!view)
        return;
    const int width = Lumo::gLumoApp ? Lumo::gLumoApp->mWidth : 1024;
    const int height = Lumo::gLumoApp ? Lumo::gLumoApp->mHeight : 768;
    if (mPenaltyActive)
    {
        // The penalty counts down one tick per call and ends once the count falls below 1.
        if (--mPenaltyTicks < 1)
        {
            mPenaltyActive = false;
            return;
        }
        if (mPenaltyTicks % 5 != 0)
            return;
        // Every fifth tick the drawn cursor drops by 40 plus 1200 / (ticks / 5): at 300 ticks that
        // is 40 + 20 = 60, at 10 ticks 40 + 600, clamped to between 0 and height - 16.
        int y = view->mCursorY + 40 + (mPenaltyTicks > 5 ? 1200 / (mPenaltyTicks / 5) : 0);
        y = std::max(0, std::min(y, height - 16));
        view->mCursorY = y;
        view->mCursorX = std::max(0, std::min(view->mCursorX, width));
        return;
    }
    if (Lumo::WidgetManager* manager = view->mWidgetManager)
    {
        // Outside a penalty the drawn cursor follows the real mouse.
        view->mCursorX = manager->mMouseX;
        view->mCursorY = manager->mMouseY;
    }
}

void HORoomController::UpdateFraction(float delta)
{
    RoomController::UpdateFraction(delta);
    if (mClue)
    {
        if (mClue->mState > 1)
        {
            mClue.reset();
            mClueShowing = false;
            if (mModel)
                mModel->SetComplete(mModel->mFlyOffList.empty() && mModel->GetRemainingItemCount() <= 0);
        }
        else if (mClue->mDisplay)
        {
            mClue->mDisplay->Update(delta);
        }
    }
    if (!mModel || !mView)
        return;
    auto& flyOffs = mModel->mFlyOffList;
    auto& times = mModel->mFlyOffTimes;
    for (size_t i = 0; i < flyOffs.size() && i < times.size();)
    {
        // Fly-off time advances by delta / 100; with delta 1 each call, the 1.5 end is reached
        // after 150 calls.
        times[i] += delta / 100.0f;
        flyOffs[i].UpdateTween(times[i]);
        if (!flyOffs[i].IsAnimationFinished())
        {
            ++i;
            continue;
        }
        const std::string name = Lumo::ToLowerCaseCopy(flyOffs[i].GetName());
        const std::string path = Lumo::ToLowerCaseCopy(flyOffs[i].GetImagePath());
        auto& objects = mModel->GetObjects();
        auto& found = mModel->mFoundList;
        // Every found entry whose object matches the finished copy by lower-cased name or image
        // path leaves both the found list and the item index.
        for (size_t k = 0; k < found.size();)
        {
            const int index = found[k];
            const bool same = index >= 0 && index < static_cast<int>(objects.size()) &&
                              (Lumo::ToLowerCaseCopy(objects[static_cast<size_t>(index)].GetName()) == name ||
                               Lumo::ToLowerCaseCopy(objects[static_cast<size_t>(index)].GetImagePath()) == path);
            if (!same)
            {
                ++k;
                continue;
            }
            found.erase(found.begin() + static_cast<std::ptrdiff_t>(k));
            mModel->RemoveFromItemIndex(index);
        }
        // i is not advanced after an erase, because the next fly-off has moved into slot i.
        flyOffs.erase(flyOffs.begin() + static_cast<std::ptrdiff_t>(i));
        times.erase(times.begin() + static_cast<std::ptrdiff_t>(i));
        mModel->SetComplete(flyOffs.empty() && mModel->GetRemainingItemCount() <= 0);
    }
}

void HORoomController::OnHint()
{
    // A hint is counted even when no target can be shown.
    ++mHintsUsed;
    if (!mModel)
        return;
    Play(SOUND_HINT);
    std::vector<int> candidates;
    // Candidates are items with copies left that the drawer lists; without a drawer there are
    // none.
    for (int i = 0; mDrawer && i < GetItemCount(); ++i)
        if (GetItemRemaining(i) > 0 && mDrawer->HasEntry(GetItemName(i)))
            candidates.push_back(i);
    if (candidates.empty())
        return;
    // The demo's seeded generator, so that a replayed hint points where the recorded one did.
    for (size_t i = candidates.size(); i > 1; --i)
        std::swap(candidates[i - 1], candidates[static_cast<size_t>(Lumo::CRand()) % i]);
    const auto& index = mModel->GetItemIndex();
    const auto entry = index.find(mModel->GetItemList()[static_cast<size_t>(candidates.front())]);
    if (entry == index.end() || entry->second.mIndices.empty())
        return;
    mHintTarget = entry->second.mIndices.front();
    ShowMagnifierAt(mHintTarget);
}

void HORoomController::ShowMagnifierAt(int index)
{
    auto& objects = mModel->GetObjects();
    if (index < 0 || index >= static_cast<int>(objects.size()))
        return;
    const Lumo::FPoint at = objects[static_cast<size_t>(index)].GetPosition();
    mModel->ShowMagnifier(at.mX, at.mY);
}

void HORoomController::DrawOverlay(Lumo::Graphics* g)
{
    if (FONT_PROFILE)
        g->SetFont(FONT_PROFILE);
    if (mClue && mClue->mDisplay)
        mClue->mDisplay->Draw(g);
}

void HORoomController::SetRequiredItem(const luabind::object& value)
{
    // Non-string values are ignored; the list stays sorted and unique, so "b", "a", "b" gives
    // {"a", "b"}.
    if (luabind::type(value) != LUA_TSTRING)
        return;
    mRequiredItems.push_back(luabind::object_cast<std::string>(value));
    std::sort(mRequiredItems.begin(), mRequiredItems.end());
    mRequiredItems.erase(std::unique(mRequiredItems.begin(), mRequiredItems.end()), mRequiredItems.end());
}

void HORoomController::AddClue(const std::string& name, const std::string& path)
{
    const std::string key = Lumo::ToLowerCaseCopy(name);
    const std::string file = Lumo::ToLowerCaseCopy(path);
    // Lower-cased key; a second clue for the same name replaces the first, and empty names or
    // paths are ignored.
    if (!key.empty() && !file.empty())
        mClues[key] = file;
}

int HORoomController::GetItemCount()
{
    return mModel ? static_cast<int>(mModel->GetItemList().size()) : 0;
}

std::string HORoomController::GetItemName(int index)
{
    if (!mModel || index < 0 || index >= GetItemCount())
        return {};
    const auto& items = mModel->GetItemIndex();
    const auto found = items.find(mModel->GetItemList()[static_cast<size_t>(index)]);
    return found == items.end() ? std::string() : found->second.mDisplayName;
}

int HORoomController::GetItemRemaining(int index)
{
    if (!mModel || index < 0 || index >= GetItemCount())
        return 0;
    const auto& items = mModel->GetItemIndex();
    const auto found = items.find(mModel->GetItemList()[static_cast<size_t>(index)]);
    // The count is the number of object indices the item still has in the index; a list entry
    // missing from the index counts 0.
    return found == items.end() ? 0 : static_cast<int>(found->second.mIndices.size());
}
} // namespace GamePlay
