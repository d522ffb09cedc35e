#pragma once

// May include: animation, scripting, framework/ and platform/.

#include <map>
#include <memory>
#include <set>
#include <string>
#include <vector>

namespace Lumo
{
class Graphics;
class XMLItem;
class XMLParser;
} // namespace Lumo

namespace LumoAnimation
{
class CAnimationRepository;
class CSprite;
class CSpriteLayer;
class CustomDrawLayerCallbackFunctor;

// One entry of the drawing order; the layer belongs to the display.
struct DisplayLayerEntry
{
    CSpriteLayer* mLayer;
    bool mVisible;
    bool mUpdating;
    std::string mName;
};

// The composition of one screen: named layers drawn back to front, each shown or hidden and
// updating or frozen, and the sprite prototypes all of them create sprites from. Filled from a
// display file (root "Display" or "AnimationDisplay").
class CAnimationDisplay
{
public:
    CAnimationDisplay();
    CAnimationDisplay(const CAnimationDisplay&) = delete;
    CAnimationDisplay& operator=(const CAnimationDisplay&) = delete;
    virtual ~CAnimationDisplay();

    virtual void Update(float elapsed);
    virtual void Draw(Lumo::Graphics* g);
    // Hiding with freeze also stops the updates; indices and names that match nothing do nothing.
    virtual void HideLayerAt(int index, bool freeze);
    virtual void HideLayer(const std::string& name, bool freeze);
    // Showing never restarts updates: a frozen layer stays frozen until SetLayerFrozen.
    virtual void ShowLayerAt(int index, bool freeze);
    virtual void ShowLayer(const std::string& name, bool freeze);
    virtual void SetLayerFrozen(const std::string& name, bool freeze);
    virtual CSpriteLayer* GetLayer(const std::string& name);
    // "Layer/sprite/.../sprite" searches that layer part by part; anything else (or a miss) looks
    // for the whole path as one name in every layer, in name order.
    virtual CSprite* FindSprite(const std::string& path);
    virtual CAnimationRepository* GetRepository();
    virtual int GetLayerCount();
    // The layer takes the functor; false, leaving it with the caller, when the layer is missing or
    // draws no custom content.
    virtual bool SetCustomDrawCallback(const std::string& layerName, CustomDrawLayerCallbackFunctor* callback);
    virtual void LoadFile(const std::string& path);
    virtual void ReadElement(Lumo::XMLParser* parser, Lumo::XMLItem* element);
    virtual void Clear();
    virtual bool HasAttribute(Lumo::XMLItem* element, const std::string& name);

    const std::vector<DisplayLayerEntry>& GetEntries() const { return mEntries; }

private:
    // Every layer read, including those whose name was taken: the display deletes each once.
    std::vector<std::unique_ptr<CSpriteLayer>> mLayers;
    std::map<std::string, CSpriteLayer*> mLayerTable;
    std::unique_ptr<CAnimationRepository> mRepository;
    std::vector<DisplayLayerEntry> mEntries;
    // The files being read: a file reached again through its own src or path is skipped.
    std::set<std::string> mFilesReading;

    DisplayLayerEntry* EntryAt(int index);
    DisplayLayerEntry* EntryNamed(const std::string& name);
    void AddLayer(std::unique_ptr<CSpriteLayer> layer, Lumo::XMLParser* parser, Lumo::XMLItem* element);
};
} // namespace LumoAnimation
