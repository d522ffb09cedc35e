#pragma once

// May include: game/base, editor and every floor below them; never game/flow or platform/.

#include "animation/CAnimationObject.h"

#include <atomic>
#include <deque>
#include <functional>
#include <map>
#include <memory>
#include <mutex>
#include <string>
#include <thread>
#include <vector>

namespace Lumo
{
class Buffer;
class DDImage;
class Graphics;
class XMLItem;
class XMLParser;
class XMLWriter;
} // namespace Lumo

namespace LumoAnimation
{
class ParticleEmitter;
}

namespace GameState
{
class RoomFileSource;
class SandEffect;

// A message of the room's queue: faded in, held, faded out, one after the other.
struct MessageRecord
{
    int mPhase = 0;  // 0 fade in, 1 hold, 2 fade out, 3 done
    int mTicks = 0;  // frames since shown
    std::string mText;
    int mAlpha = 0;
    int mFadeInFrames = 15;
    int mFadeOutFrames = 15;
    int mHoldFrames = 0;
};

// The visible objects of one lower-case name, by object index, and the name the list shows.
struct ItemEntry
{
    std::vector<int> mIndices;
    std::string mDisplayName;
};

// The scene of a script-driven room: the background, the objects and particle effects of its
// layout file, the hidden-object item list and index, the message queue and banner, the found
// items' fly-offs and the state of the background load.
//
// The layout loads on a thread of its own while the main thread runs on. There is no lock: the
// loading thread builds the background, objects and scene emitters, and the main thread keeps
// its hands off them while IsLoading is true; every operation that reads or changes them does
// nothing then. The main thread marks the load begun before the thread starts and learns of its
// end in UpdateFraction, which runs the completion there.
class RoomModel
{
public:
    RoomModel();
    // Stops a running load and waits for its thread first.
    virtual ~RoomModel();
    RoomModel(const RoomModel&) = delete;
    RoomModel& operator=(const RoomModel&) = delete;

    virtual int CollectItemNames(const std::vector<std::string>& names);
    // The scene goes: background, objects, emitters of both layers, fired effects. During a load
    // only the fired effects go; the rest belongs to the loading thread.
    virtual void Reset();
    virtual void Draw(Lumo::Graphics* g);
    virtual void DrawOverlay(Lumo::Graphics* g);
    virtual void DrawObjects(Lumo::Graphics* g);
    virtual void DrawBackground(Lumo::Graphics* g);
    virtual void DrawMessage(Lumo::Graphics* g);
    // Once per drawn frame, with the update ticks since the last.
    virtual void UpdateFraction(float delta);
    virtual void RebuildEmitters();
    virtual bool IsLoading() const { return mLoading; }
    // The scene objects; the loading thread's while IsLoading.
    virtual std::vector<LumoAnimation::CAnimationObject>& GetObjects() { return mObjects; }
    virtual void SetMessage(const std::string& text);
    // -1 when no listed item is there, or while loading.
    virtual int FindItemAt(int x, int y);
    virtual void RemoveFromItemIndex(int index);
    virtual void BuildItemIndex();
    virtual void BuildItemList();
    virtual void ReleaseImages();
    virtual int GetRemainingItemCount();
    virtual std::string GetLayoutPath() const { return mLayoutPath; }
    virtual std::string GetNavLayerPath() const { return mNavLayerPath; }
    virtual void SetNavLayerPath(const std::string& path) { mNavLayerPath = path; }
    virtual void ShowMessage(const std::string& text, int ticks);
    virtual float GetTime() const { return mTime; }
    virtual void SetTime(float time) { mTime = time; }
    virtual bool IsComplete() const { return mCompleted; }
    virtual void SetComplete(bool complete) { mCompleted = complete; }
    // Appends the messages, the objects' visibilities and the item list as one block.
    virtual void SaveState(Lumo::Buffer* buffer);
    // Applies a block of SaveState: its item list replaces the model's. A block without an object
    // section (written while a layout loaded) is no played state and changes nothing; neither
    // does any block while loading. True when the block was applied.
    virtual bool LoadState(Lumo::Buffer* buffer);
    virtual void FireParticles(const std::string& path, int x, int y, bool followPath);
    // The hint: the magnifier dissolves into sand that spirals into the point.
    virtual void ShowMagnifier(double x, double y);
    SandEffect* GetSand() const { return mSand.get(); }
    virtual void StopParticles();
    // Loads the layout on a thread and runs the completion on the main thread once it ends. A
    // call while a load runs only replaces the path and the completion: the running load keeps
    // its path, and the completion that runs is the newest.
    virtual void LoadInBackground(const std::string& path, std::function<void()> completion);
    virtual void SaveLayout();
    virtual bool SaveFile(const std::string& path);
    virtual void ReloadLayout();
    virtual void SetBackground(const std::string& path);
    // The room file readers and writer. ReadXML and LoadFile run on the loading thread (or on
    // the main thread while no load runs).
    virtual void ReadXML(Lumo::XMLParser* parser, Lumo::XMLItem* element);
    virtual bool WriteXML(Lumo::XMLWriter* writer);
    virtual bool HasAttribute(const Lumo::XMLItem* element, const std::string& name) const;
    virtual void ReadParticle(Lumo::XMLParser* parser, Lumo::XMLItem* element);
    virtual bool FileExists(const std::string& path);
    virtual void LoadFile();
    virtual void ShowError(const std::string& text);
    virtual void UpdateObjects(float delta);
    virtual void UpdateParticles(float delta);
    virtual void UpdateMessage();

    // Where the loads read from; the default source unless a test gives another (not owned).
    void SetFileSource(RoomFileSource* source);
    // Stops a running load and waits for its thread; its completion never runs. A model whose
    // own reader reads fields of its own calls this first in its destructor.
    void StopLoading();
    bool IsStopRequested() const { return mStop; }
    bool HasError() const { return mError; }
    std::string GetErrorText() const;
    const std::vector<std::string>& GetItemList() const { return mItemList; }
    std::vector<std::string>& GetRequiredItems() { return mRequiredItems; }
    const std::map<std::string, ItemEntry>& GetItemIndex() const { return mItemIndex; }
    int GetItemsNeeded() const { return mItemsNeeded; }
    void SetItemsNeeded(int count) { mItemsNeeded = count; }
    const std::deque<MessageRecord>& GetMessages() const { return mMessages; }
    // The text SetMessage gave (the banner's).
    const std::string& GetBannerText() const { return mBannerText; }
    int GetBannerState() const { return mBannerState; }
    float GetBannerFade() const { return mBannerFade; }
    Lumo::DDImage* GetBackground() const { return mBackground.get(); }
    const std::string& GetBackgroundPath() const { return mBackgroundPath; }
    const std::vector<std::string>& GetEmitterPaths() const { return mEmitterPaths; }
    const std::vector<std::string>& GetOverlayEmitterPaths() const { return mOverlayEmitterPaths; }
    size_t GetEmitterCount() const { return mEmitters.size(); }
    size_t GetOverlayEmitterCount() const { return mOverlayEmitters.size(); }
    size_t GetFiredEmitterCount() const { return mFiredEmitters.size(); }

    // Found items (the hidden-object rules fill them): copies playing their fly-off, the time
    // each has played, and the indices of the objects found.
    std::vector<LumoAnimation::CAnimationObject> mFlyOffList;
    std::vector<float> mFlyOffTimes;
    std::vector<int> mFoundList;

protected:
    using EmitterList = std::vector<std::unique_ptr<LumoAnimation::ParticleEmitter>>;

    // Deletes what the layout built; the loading thread's reader and Reset share it.
    void ClearScene();
    // The room file's children up to the end tag "Room", stopping when told to.
    void ReadChildren(Lumo::XMLParser* parser);
    // A child element of "Room" that the base does not know; room types read their own.
    virtual void ReadChild(Lumo::XMLParser* parser, Lumo::XMLItem* element) {}
    // Opens the file through the source and reads its first start element; false when it cannot
    // be opened, has none, or the parser failed on the way.
    bool OpenFirstElement(Lumo::XMLParser& parser, const std::string& path, Lumo::XMLItem& element);
    void ParseLayout(const std::string& path);
    static std::unique_ptr<LumoAnimation::ParticleEmitter> NewEmitter(const std::string& path);
    static void PreRun(LumoAnimation::ParticleEmitter& emitter);
    static void SetLoaderBusy(bool busy);

    std::deque<MessageRecord> mMessages;
    std::string mBannerText;
    float mBannerFade = 0.0f;
    int mBannerState = 3;  // 0 fading in, 1 fading out, 2 shown, 3 hidden
    bool mCompleted = false;
    std::unique_ptr<Lumo::DDImage> mBackground;
    std::string mBackgroundPath;
    int mItemsNeeded = 10;
    std::string mLayoutPath;
    float mTime = 0.0f;  // seconds of scene time
    std::string mNavLayerPath;
    std::function<void()> mCompletion;
    std::vector<LumoAnimation::CAnimationObject> mObjects;
    std::vector<std::string> mItemList;
    std::vector<std::string> mRequiredItems;
    std::map<std::string, ItemEntry> mItemIndex;
    std::deque<std::string> mNameQueue;
    EmitterList mEmitters;
    EmitterList mOverlayEmitters;
    std::vector<std::string> mEmitterPaths;
    std::vector<std::string> mOverlayEmitterPaths;
    EmitterList mFiredEmitters;
    std::unique_ptr<SandEffect> mSand;  // made by the first hint

private:
    void RunLoad(std::string path);

    RoomFileSource* mSource;
    // The load: begun on the main thread, loading until the thread is done with the scene,
    // finished once it is (set before loading is cleared), stop when the model goes.
    bool mLoadBegun = false;
    std::atomic<bool> mLoading{false};
    std::atomic<bool> mFinished{false};
    std::atomic<bool> mStop{false};
    std::thread mThread;
    std::string mLoadPath;  // the path the running load reads
    std::atomic<bool> mError{false};
    mutable std::mutex mErrorLock;  // guards mErrorText
    std::string mErrorText;
};
} // namespace GameState
