/*
 * Keeps a room's scene and play state: background, animation objects, ambient and overlay particle
 * emitters, emitters the script fires, the sand magnifier, the message queue and banner, and the
 * item index and item list. A layout load runs on its own thread; while IsLoading holds, methods
 * touching the scene return early or report nothing, and UpdateFraction joins the finished thread
 * and runs the completion on the main thread. BuildItemList draws its names from the index
 * BuildItemIndex builds. SaveState and LoadState carry messages, object visibility and the item
 * list as tagged sections.
 */
#include "game/rooms/RoomModel.h"

#include "animation/ParticleEmitter.h"
#include "animation/SpriteServices.h"
#include "framework/base/util/Buffer.h"
#include "framework/base/util/CRandom.h"
#include "framework/base/util/StringUtils.h"
#include "framework/graphics/DDImage.h"
#include "framework/graphics/Font.h"
#include "framework/graphics/Graphics.h"
#include "framework/media/MediaHost.h"
#include "game/base/GameResources.h"
#include "game/base/ObjectNameDB.h"
#include "game/base/WallClock.h"
#include "game/rooms/RoomFileSource.h"
#include "game/rooms/SandEffect.h"
#include "game/rooms/RoomSaveData.h"

#include <algorithm>
#include <set>

namespace GameState
{
namespace
{
int WindowWidth()
{
    return LumoAnimation::GetScreenSize().mWidth;
}

// The C-rand stand-in seeded from the demo-recorded clock, then the standard shuffle.
void ShuffleNames(std::vector<std::string>& names)
{
    Lumo::CSeedRand(static_cast<uint32_t>(WallClockNow()));
    Lumo::RandomShuffle(names.begin(), names.end());
}
} // namespace

RoomModel::RoomModel() : mSource(&RoomFileSource::Default()) {}

RoomModel::~RoomModel()
{
    // The load is stopped first, so the loading thread is not filling the objects that ClearScene
    // frees.
    StopLoading();
    ClearScene();
    StopParticles();
}

void RoomModel::SetFileSource(RoomFileSource* source)
{
    // A null source brings back the default, so mSource is never null and the loads below call it
    // unchecked.
    mSource = source ? source : &RoomFileSource::Default();
}

int RoomModel::CollectItemNames(const std::vector<std::string>& names)
{
    mNameQueue.insert(mNameQueue.end(), names.begin(), names.end());
    // Returns how many names this call added, not the queue's length: three names onto a queue of
    // two return 3.
    return static_cast<int>(names.size());
}

void RoomModel::ClearScene()
{
    // Fired emitters, the sand effect, messages, the item index and the item list all outlive a
    // clear.
    mBackground.reset();
    mObjects.clear();
    mEmitters.clear();
    mOverlayEmitters.clear();
    mEmitterPaths.clear();
    mOverlayEmitterPaths.clear();
}

void RoomModel::Reset()
{
    // While a load runs the scene is left to the loading thread; particles and the sand hint are
    // reset either way.
    if (!IsLoading())
        ClearScene();
    StopParticles();
    if (mSand)
        mSand->ResetHint();
}

void RoomModel::Draw(Lumo::Graphics* g)
{
    // Ambient emitters draw only onto a 3D screen image.
    if (IsLoading() || !Lumo::DDImage::Is3DScreenImage(g->mDestImage))
        return;
    for (auto& emitter : mEmitters)
        emitter->Draw(g);
}

void RoomModel::DrawOverlay(Lumo::Graphics* g)
{
    Lumo::GraphicsStateScope scope(g);
    if (!IsLoading() && Lumo::DDImage::Is3DScreenImage(g->mDestImage))
    {
        for (auto& emitter : mOverlayEmitters)
            emitter->Draw(g);
    }
    // Fired emitters draw even while loading and onto any target, unlike the overlay emitters
    // above.
    for (auto& emitter : mFiredEmitters)
        emitter->Draw(g);
    if (mSand && !IsLoading())
        mSand->Draw(g);
}

void RoomModel::DrawObjects(Lumo::Graphics* g)
{
    if (IsLoading())
        return;
    for (LumoAnimation::CAnimationObject& object : mObjects)
        object.Draw(g, false);
}

void RoomModel::DrawBackground(Lumo::Graphics* g)
{
    if (IsLoading())
        return;
    if (mBackground)
    {
        g->DrawImage(mBackground.get(), 0, 0);
        return;
    }
    // Without a background picture the screen is filled black at the screen size.
    const LumoAnimation::ScreenSize screen = LumoAnimation::GetScreenSize();
    Lumo::GraphicsStateScope scope(g);
    g->SetColor(Lumo::Color(0, 0, 0));
    g->FillRect(0, 0, screen.mWidth, screen.mHeight);
}

void RoomModel::DrawMessage(Lumo::Graphics* g)
{
    std::string text;
    int alpha = 0;
    int bandAlpha = 0;
    if (!mMessages.empty())
    {
        const MessageRecord& record = mMessages.front();
        text = record.mText;
        // A held message shows fully, and an alpha outside 0..255 hides it. The band reaches at
        // most 200: alpha 128 gives 128/255*200, truncated to 100.
        alpha = record.mPhase == 1 ? 255 : record.mAlpha;
        if (alpha < 0 || alpha > 255)
            alpha = 0;
        bandAlpha = static_cast<int>(alpha / 255.0f * 200.0f);
    }
    else if (!mBannerText.empty())
    {
        text = mBannerText;
        // The banner fade runs 0..100 and maps to 0..255 for text and band alike: a fade of 50
        // gives 127.
        alpha = bandAlpha = std::clamp(static_cast<int>(mBannerFade / 100.0f * 255.0f), 0, 255);
    }
    else
    {
        return;
    }
    Lumo::GraphicsStateScope scope(g);
    g->SetFont(FONT_ARIAL_18);
    const int width = WindowWidth();
    // The wrapped height plus one line of the font; the text starts a quarter of that height down,
    // while the band is a fixed 1024 by 62 whatever the window width.
    const int height = g->GetWordWrappedHeight(width, text, -1) + (FONT_ARIAL_18 ? FONT_ARIAL_18->GetHeight() : 0);
    g->SetColorizeImages(true);
    g->SetColor(Lumo::Color(0, 0, 0, bandAlpha));
    g->FillRect(0, 0, 1024, 62);
    g->SetColor(Lumo::Color(255, 255, 255, alpha));
    g->WriteWordWrapped(Lumo::Rect(0, height / 4, width, height), text, -1, 0);
}

void RoomModel::UpdateFraction(float delta)
{
    if (IsLoading())
        return;
    if (mFinished)
    {
        // The thread is done with the scene: it is the main thread's again.
        if (mThread.joinable())
            mThread.join();
        mFinished = false;
        mLoadBegun = false;
        SetLoaderBusy(false);
        // The completion runs from a copy, so it may replace or clear mCompletion while it runs.
        if (std::function<void()> completion = mCompletion)
            completion();
    }
    // State 0 fades in and ends in state 2, state 1 fades out and ends in state 3; starting from 0
    // at delta 1 per call, the fade passes 100 on call 34 (33*3 is only 99) and is clamped.
    if (mBannerState == 0)
    {
        mBannerFade += 3.0f * delta;
        if (mBannerFade > 100.0f)
        {
            mBannerFade = 100.0f;
            mBannerState = 2;
        }
    }
    else if (mBannerState == 1)
    {
        mBannerFade -= 3.0f * delta;
        if (mBannerFade < 0.0f)
        {
            mBannerFade = 0.0f;
            mBannerState = 3;
        }
    }
    UpdateParticles(delta);
    UpdateObjects(delta);
    UpdateMessage();
    // The last grain arriving finishes a room whose items are all found and flown off.
    if (mSand && mSand->Update(delta) && GetRemainingItemCount() <= 0 && mFlyOffList.empty())
        mCompleted = true;
}

void RoomModel::ShowMagnifier(double x, double y)
{
    // The effect is made at the first magnifier and kept; both its images come through the file
    // source.
    if (!mSand)
        mSand = std::make_unique<SandEffect>(mSource->GetSharedImage("images/Room_GUI/magnifier"),
                                             mSource->GetSharedImage("images/particles/sand_particle"));
    mSand->ShowMagnifier(x, y);
}

void RoomModel::RebuildEmitters()
{
    if (IsLoading())
        return;
    // Slots that already hold an emitter are kept; resize drops emitters past the path count, and
    // new slots are filled, restarted and pre-run so they appear already flowing.
    auto rebuild = [](EmitterList& emitters, const std::vector<std::string>& paths) {
        emitters.resize(paths.size());
        for (size_t i = 0; i < paths.size(); ++i)
        {
            if (emitters[i])
                continue;
            emitters[i] = NewEmitter(paths[i]);
            emitters[i]->Restart();
            PreRun(*emitters[i]);
        }
    };
    rebuild(mOverlayEmitters, mOverlayEmitterPaths);
    rebuild(mEmitters, mEmitterPaths);
}

void RoomModel::SetMessage(const std::string& text)
{
    if (text.empty() && !mBannerText.empty())
        mBannerState = 1;
    else if (!text.empty() && mBannerText.empty())
        mBannerState = 0;
    mBannerText = text;
}

int RoomModel::FindItemAt(int x, int y)
{
    if (IsLoading())
        return -1;
    // Only objects under names on the item list are hit-tested; sorting makes the lowest object
    // index, the earliest in the layout, win where items overlap.
    std::vector<int> candidates;
    for (const std::string& name : mItemList)
    {
        const auto found = mItemIndex.find(name);
        if (found != mItemIndex.end())
            candidates.insert(candidates.end(), found->second.mIndices.begin(), found->second.mIndices.end());
    }
    std::sort(candidates.begin(), candidates.end());
    for (int index : candidates)
    {
        if (index < 0 || index >= static_cast<int>(mObjects.size()))
            continue;
        const LumoAnimation::CAnimationObject& object = mObjects[static_cast<size_t>(index)];
        if (object.ContainsClick(x, y) && object.isVisible() && object.HitTestPixels(x, y))
            return index;
    }
    return -1;
}

void RoomModel::RemoveFromItemIndex(int index)
{
    if (IsLoading() || index < 0 || index >= static_cast<int>(mObjects.size()))
        return;
    const auto entry = mItemIndex.find(Lumo::ToLowerCase(mObjects[static_cast<size_t>(index)].GetName()));
    if (entry == mItemIndex.end())
        return;
    std::vector<int>& indices = entry->second.mIndices;
    // Only an index the entry holds goes; an empty entry or a stranger's index changes nothing.
    const auto at = std::find(indices.begin(), indices.end(), index);
    if (at == indices.end())
        return;
    *at = indices.back();
    // The last index takes the removed one's place, so the entry's indices are no longer sorted;
    // FindItemAt sorts its candidates itself.
    indices.pop_back();
}

void RoomModel::BuildItemIndex()
{
    if (IsLoading())
        return;
    mItemIndex.clear();
    for (size_t i = 0; i < mObjects.size(); ++i)
    {
        const LumoAnimation::CAnimationObject& object = mObjects[i];
        // Decorations get no entry; a hidden object still makes one, with no index, so its name
        // can still be listed.
        if (object.IsDecoration())
            continue;
        const std::string key = Lumo::ToLowerCase(object.GetName());
        ItemEntry& entry = mItemIndex[key];
        if (object.isVisible())
            entry.mIndices.push_back(static_cast<int>(i));
        // The name database's name wins; when it gives none, an earlier object's name or else the
        // lowercase key stays.
        const std::string name = ObjectNameDB::Instance().Add(object.GetImagePath(), key);
        if (!name.empty())
            entry.mDisplayName = name;
        else if (entry.mDisplayName.empty())
            entry.mDisplayName = key;
        std::sort(entry.mIndices.begin(), entry.mIndices.end());
    }
}

void RoomModel::BuildItemList()
{
    mItemList.clear();
    mCompleted = false;
    // Required items replace the built list and set the count needed; the name queue is then left
    // untouched.
    if (!mRequiredItems.empty())
    {
        mItemList = mRequiredItems;
        mItemsNeeded = static_cast<int>(mRequiredItems.size());
        return;
    }
    for (const auto& entry : mItemIndex)
        mItemList.push_back(entry.first);
    ShuffleNames(mItemList);

    // Names queued last come first.
    for (size_t position = 0; !mNameQueue.empty() && position < mItemList.size(); ++position)
    {
        // A queue of a then b puts b's item at position 0 and a's at 1, matching display names
        // case-insensitively. A name with no match still uses up its position, and names beyond
        // the list's length stay queued.
        const std::string wanted = ObjectNameDB::Instance().Add(mNameQueue.back(), mNameQueue.back());
        for (size_t i = position; i < mItemList.size(); ++i)
        {
            const auto entry = mItemIndex.find(mItemList[i]);
            if (entry != mItemIndex.end() && Lumo::ToLowerCase(entry->second.mDisplayName) == Lumo::ToLowerCase(wanted))
            {
                std::swap(mItemList[i], mItemList[position]);
                break;
            }
        }
        mNameQueue.pop_back();
    }
    // With 10 names and 6 needed, the first 6 are kept, so queued names survive the cut; the
    // second shuffle then mixes them among the rest.
    if (mItemsNeeded > 0 && mItemsNeeded < static_cast<int>(mItemList.size()))
        mItemList.resize(static_cast<size_t>(mItemsNeeded));
    ShuffleNames(mItemList);
}

void RoomModel::ReleaseImages()
{
    if (IsLoading())
        return;
    if (mBackground)
        mBackground->DeleteDDSurface();
    for (LumoAnimation::CAnimationObject& object : mObjects)
    {
        // Only objects whose memory image is a DDImage give up a surface.
        if (auto* image = dynamic_cast<Lumo::DDImage*>(object.GetMemoryImage()))
            image->DeleteDDSurface();
    }
}

// Counts visible objects, not names: a listed name with three visible objects counts 3, and a load
// in progress counts 0.
int RoomModel::GetRemainingItemCount()
{
    if (IsLoading())
        return 0;
    int count = 0;
    for (const std::string& name : mItemList)
    {
        const auto entry = mItemIndex.find(name);
        if (entry == mItemIndex.end())
            continue;
        for (int index : entry->second.mIndices)
        {
            if (index >= 0 && index < static_cast<int>(mObjects.size()) && mObjects[static_cast<size_t>(index)].isVisible())
                ++count;
        }
    }
    return count;
}

void RoomModel::ShowMessage(const std::string& text, int ticks)
{
    // The fade lengths keep the record's defaults; ticks sets only how long it holds.
    MessageRecord record;
    record.mText = text;
    record.mHoldFrames = ticks;
    mMessages.push_back(record);
}

void RoomModel::SaveState(Lumo::Buffer* buffer)
{
    if (!buffer)
        return;
    // Sections are tag, count, values: 0 the message texts, 1 each object's visibility, 2 the item
    // list, and 3 ends the block. While loading only the end tag is written, and only the block's
    // used bytes go out, as one byte vector.
    Lumo::Buffer block;
    if (!IsLoading())
    {
        if (!mMessages.empty())
        {
            block.WriteLong(0);
            block.WriteLong(static_cast<int32_t>(mMessages.size()));
            for (const MessageRecord& record : mMessages)
                block.WriteString(record.mText);
        }
        if (!mObjects.empty())
        {
            block.WriteLong(1);
            block.WriteLong(static_cast<int32_t>(mObjects.size()));
            for (const LumoAnimation::CAnimationObject& object : mObjects)
                block.WriteBoolean(object.isVisible());
        }
        if (!mItemList.empty())
        {
            block.WriteLong(2);
            block.WriteLong(static_cast<int32_t>(mItemList.size()));
            for (const std::string& name : mItemList)
                block.WriteString(name);
        }
    }
    block.WriteLong(3);
    buffer->WriteByteVector(std::vector<uint8_t>(block.mBytes.begin(), block.mBytes.begin() + block.GetDataLen()));
}

bool RoomModel::LoadState(Lumo::Buffer* buffer)
{
    if (!buffer || IsLoading())
        return false;
    // Read whole first: only a block with the objects' visibilities is a played state.
    std::vector<std::string> messages;
    std::vector<bool> visible;
    std::vector<std::string> items;
    bool hasObjects = false;
    int32_t tag = 0;
    std::string text;
    bool done = false;
    // Sections are read until an unknown tag, the end tag 3 among them, or until no tag can be
    // read.
    while (!done && ReadSectionTag(*buffer, tag))
    {
        switch (tag)
        {
        case 0:
            for (int32_t i = 0, n = ReadSectionCount(*buffer); i < n && ReadSectionString(*buffer, text); ++i)
                messages.push_back(text);
            break;
        case 1:
            hasObjects = true;
            // Every visibility is read, so what follows still reads; only existing objects take one.
            for (int32_t i = 0, n = ReadSectionCount(*buffer); i < n && !buffer->AtEnd(); ++i)
                visible.push_back(buffer->ReadBoolean());
            break;
        case 2:
            for (int32_t i = 0, n = ReadSectionCount(*buffer); i < n && ReadSectionString(*buffer, text); ++i)
                items.push_back(text);
            break;
        default:
            done = true;
            break;
        }
    }
    // Without section 1 nothing changes and false is returned.
    if (!hasObjects)
        return false;
    for (const std::string& text : messages)
        ShowMessage(text, 150);
    // Only the shorter of the two counts is applied: 5 saved values on 4 objects set 4.
    for (size_t i = 0; i < visible.size() && i < mObjects.size(); ++i)
        mObjects[i].SetVisible(visible[i]);
    // The saved list is the list: one the layout built meanwhile is no played state. Each name
    // stands once, as in a list built; saves of earlier builds repeat their list once a session.
    mItemList.clear();
    std::set<std::string> listed;
    for (std::string& name : items)
    {
        if (listed.insert(name).second)
            mItemList.push_back(std::move(name));
    }
    return true;
}

void RoomModel::FireParticles(const std::string& path, int x, int y, bool followPath)
{
    std::unique_ptr<LumoAnimation::ParticleEmitter> emitter = NewEmitter(path);
    emitter->MoveTo(static_cast<float>(x), static_cast<float>(y));
    if (followPath)
        emitter->StartPath(3);
    // A fired emitter stays until UpdateParticles finds it finished with no particles left.
    mFiredEmitters.push_back(std::move(emitter));
}

void RoomModel::StopParticles()
{
    mFiredEmitters.clear();
}

void RoomModel::ReloadLayout()
{
    if (!mLayoutPath.empty())
        LoadInBackground(mLayoutPath, nullptr);
}

void RoomModel::SetBackground(const std::string& path)
{
    if (IsLoading())
        return;
    std::unique_ptr<Lumo::DDImage> image = mSource->LoadBackground(path);
    // A failed load keeps the old background and its path.
    if (!image)
        return;
    mBackgroundPath = path;
    mBackground = std::move(image);
    // Room backgrounds never take the 16-bit texture format.
    mBackground->mTextureFlags |= Lumo::TextureFlagA8R8G8B8;
}

void RoomModel::UpdateObjects(float delta)
{
    // Tween time grows by delta/100 and never goes below 0: delta 50 adds 0.5.
    mTime = std::max(0.0f, mTime + delta / 100.0f);
    for (LumoAnimation::CAnimationObject& object : mObjects)
        object.UpdateTween(mTime);
}

void RoomModel::UpdateParticles(float delta)
{
    // Emitters advance by delta scaled by 0.01: delta 100 updates them by 1.0.
    const float seconds = delta * 0.01f;
    for (EmitterList* list : {&mEmitters, &mOverlayEmitters, &mFiredEmitters})
        for (auto& emitter : *list)
            emitter->Update(seconds);
    // Only fired emitters leave here; ambient and overlay ones stay until the scene is cleared or
    // rebuilt.
    mFiredEmitters.erase(std::remove_if(mFiredEmitters.begin(), mFiredEmitters.end(),
                                        [](const auto& emitter) {
                                            return emitter->mLifeState == LumoAnimation::ParticleEmitter::kLifeFinished &&
                                                   emitter->mCount == 0;
                                        }),
                         mFiredEmitters.end());
}

void RoomModel::UpdateMessage()
{
    if (mMessages.empty())
        return;
    MessageRecord& record = mMessages.front();
    ++record.mTicks;
    // Unset fade lengths step as if 15 frames long: 255/15 gives 17 per tick. The phase ends use
    // the raw fields, so a fade-in of 0 ends phase 0 after one tick.
    const int fadeIn = record.mFadeInFrames < 1 ? 15 : record.mFadeInFrames;
    const int fadeOut = record.mFadeOutFrames < 1 ? 15 : record.mFadeOutFrames;
    const int inStep = 255 / fadeIn;
    const int outStep = 255 / fadeOut;
    // With fades of 15 and a hold of 150, phase 1 starts at tick 15, phase 2 at tick 165, and the
    // record leaves the queue at tick 180.
    switch (record.mPhase)
    {
    case 0:
        record.mAlpha = std::min(255, record.mAlpha + inStep);
        if (record.mTicks >= record.mFadeInFrames)
            record.mPhase = 1;
        break;
    case 1:
        record.mAlpha = 255;
        if (record.mTicks >= record.mFadeInFrames + record.mHoldFrames)
            record.mPhase = 2;
        break;
    case 2:
        record.mAlpha = std::max(0, record.mAlpha - outStep);
        if (record.mTicks >= record.mFadeOutFrames + record.mHoldFrames + record.mFadeInFrames)
        {
            record.mPhase = 3;
            mMessages.pop_front();
        }
        break;
    default:
        mMessages.pop_front();
        break;
    }
}

std::unique_ptr<LumoAnimation::ParticleEmitter> RoomModel::NewEmitter(const std::string& path)
{
    return std::make_unique<LumoAnimation::ParticleEmitter>(path, nullptr, 20, true);
}

void RoomModel::PreRun(LumoAnimation::ParticleEmitter& emitter)
{
    // 2000 steps of 0.01 run the emitter through 20 units of time before it is first drawn.
    for (int i = 0; i < 2000; ++i)
        emitter.Update(0.01f);
}
} // namespace GameState
