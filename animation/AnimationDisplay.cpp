/*
 * Holds one screen's layers and the repository of prototypes they make sprites from, and fills
 * both from display XML. LoadFile finds every Display or AnimationDisplay start element and hands
 * it to ReadElement. ReadElement first loads the files named by its src and path attributes, then
 * reads repository entries and layers until the matching end tag. Each layer is owned by mLayers,
 * found by name through mLayerTable, and updated and drawn in mEntries order, which is reading
 * order. Update and Draw read each entry's flags on every call, so hiding, showing and freezing
 * take effect on the next frame.
 */
#include "animation/AnimationDisplay.h"

#include "animation/AnimationRepository.h"
#include "animation/Sprite.h"
#include "animation/SpriteLayer.h"
#include "animation/SpriteServices.h"
#include "framework/base/util/StringUtils.h"
#include "framework/base/xml/XMLParser.h"

#include <cstdio>

namespace LumoAnimation
{
namespace
{
bool IsDisplayElement(const std::string& name)
{
    const std::string lowered = Lumo::ToLowerCase(name);
    // Root names are matched without regard to case.
    return lowered == "display" || lowered == "animationdisplay";
}

std::string AttributeOr(const Lumo::XMLItem& item, const char* name, const std::string& fallback)
{
    const auto found = item.mAttributes.find(name);
    return found != item.mAttributes.end() ? found->second : fallback;
}
} // namespace

CAnimationDisplay::CAnimationDisplay() : mRepository(std::make_unique<CAnimationRepository>()) {}

// Entries and table hold plain pointers into mLayers. Clearing the layers here destroys them while
// the repository they were given still exists; by member destruction order alone, mRepository
// would go first.
CAnimationDisplay::~CAnimationDisplay()
{
    mEntries.clear();
    mLayerTable.clear();
    mLayers.clear();
}

void CAnimationDisplay::Update(float elapsed)
{
    for (const DisplayLayerEntry& entry : mEntries)
    {
        // Visibility and updating are independent: a hidden layer keeps updating unless frozen,
        // and a frozen one is still drawn if visible.
        if (entry.mUpdating && entry.mLayer != nullptr)
            entry.mLayer->Update(elapsed);
    }
}

void CAnimationDisplay::Draw(Lumo::Graphics* g)
{
    for (const DisplayLayerEntry& entry : mEntries)
    {
        if (entry.mVisible && entry.mLayer != nullptr)
            entry.mLayer->Draw(g);
    }
}

DisplayLayerEntry* CAnimationDisplay::EntryAt(int index)
{
    // Negative or too-large indices give null, which the callers treat as "do nothing".
    if (index < 0 || static_cast<size_t>(index) >= mEntries.size())
        return nullptr;
    return &mEntries[static_cast<size_t>(index)];
}

DisplayLayerEntry* CAnimationDisplay::EntryNamed(const std::string& name)
{
    for (DisplayLayerEntry& entry : mEntries)
    {
        // Names are not unique among entries; the first entry of a name is the one changed.
        if (entry.mName == name)
            return &entry;
    }
    return nullptr;
}

namespace
{
void Hide(DisplayLayerEntry* entry, bool freeze)
{
    if (entry == nullptr)
        return;
    entry->mVisible = false;
    // Hiding without freeze sets updating on, so a frozen layer hidden with freeze false starts
    // updating again.
    entry->mUpdating = !freeze;
}

void Show(DisplayLayerEntry* entry, bool freeze)
{
    if (entry == nullptr)
        return;
    entry->mVisible = true;
    if (freeze)
        entry->mUpdating = false;
}
} // namespace

void CAnimationDisplay::HideLayerAt(int index, bool freeze) { Hide(EntryAt(index), freeze); }
void CAnimationDisplay::HideLayer(const std::string& name, bool freeze) { Hide(EntryNamed(name), freeze); }
void CAnimationDisplay::ShowLayerAt(int index, bool freeze) { Show(EntryAt(index), freeze); }
void CAnimationDisplay::ShowLayer(const std::string& name, bool freeze) { Show(EntryNamed(name), freeze); }

void CAnimationDisplay::SetLayerFrozen(const std::string& name, bool freeze)
{
    // A false freeze is the way to resume updates on a frozen layer.
    if (DisplayLayerEntry* entry = EntryNamed(name))
        entry->mUpdating = !freeze;
}

CSpriteLayer* CAnimationDisplay::GetLayer(const std::string& name)
{
    const auto found = mLayerTable.find(name);
    return found != mLayerTable.end() ? found->second : nullptr;
}

CSprite* CAnimationDisplay::FindSprite(const std::string& path)
{
    // Example: "Main/Hero/Arm" takes layer "Main", starts at its camera, finds "Hero" there and
    // then "Arm" under "Hero".
    const size_t slash = path.find('/');
    if (slash != std::string::npos)
    {
        if (CSpriteLayer* layer = GetLayer(path.substr(0, slash)))
        {
            CSprite* current = layer->GetCamera();
            size_t start = slash + 1;
            for (;;)
            {
                const size_t end = path.find('/', start);
                // On the last part, end is npos and substr clamps the count, so the part runs to
                // the end of the path.
                current = LumoAnimation::FindSprite(current, path.substr(start, end - start));
                if (current == nullptr || end == std::string::npos)
                    break;
                start = end + 1;
            }
            if (current != nullptr)
                return current;
        }
    }
    // The fallback treats the whole path, slashes included, as one name and asks each layer in
    // mLayerTable's name order.
    for (const auto& named : mLayerTable)
    {
        if (CSprite* found = named.second->FindSprite(path))
            return found;
    }
    return nullptr;
}

CAnimationRepository* CAnimationDisplay::GetRepository() { return mRepository.get(); }

int CAnimationDisplay::GetLayerCount() { return static_cast<int>(mEntries.size()); }

bool CAnimationDisplay::SetCustomDrawCallback(const std::string& layerName, CustomDrawLayerCallbackFunctor* callback)
{
    // Null both when no layer has that name and when the layer is not a custom draw layer.
    auto* layer = dynamic_cast<CCustomDrawLayer*>(GetLayer(layerName));
    if (layer == nullptr)
        return false;
    layer->SetCallback(callback);
    return true;
}

bool CAnimationDisplay::HasAttribute(Lumo::XMLItem* element, const std::string& name)
{
    return HasXMLAttribute(element, name);
}

void CAnimationDisplay::LoadFile(const std::string& path)
{
    const std::string key = FileReadingKey(path);
    // A file that leads back to itself through src or path attributes would otherwise be read
    // recursively without end.
    if (!mFilesReading.insert(key).second)
    {
        std::fprintf(stderr, "Display file %s is already being read; it is not read again\n", path.c_str());
        return;
    }
    Lumo::XMLParser parser;
    if (parser.OpenFile(path) && !parser.HasFailed())
    {
        Lumo::XMLItem item;
        while (parser.NextElement(&item))
        {
            // Every display element in the file is read, not only the first.
            if (item.mType == Lumo::XMLItem::Start && IsDisplayElement(item.mValue))
                ReadElement(&parser, &item);
        }
        // Layers and prototypes read before the failure stay in place.
        if (parser.HasFailed())
            std::fprintf(stderr, "Display file %s: %s at line %d; kept what came before\n", path.c_str(),
                         parser.GetErrorText().c_str(), parser.GetLineNumber());
    }
    // Removing the key lets the same file be loaded again later.
    mFilesReading.erase(key);
}

void CAnimationDisplay::AddLayer(std::unique_ptr<CSpriteLayer> layer, Lumo::XMLParser* parser, Lumo::XMLItem* element)
{
    // The name comes from id, else name, else "Layer" plus the table size. With two names already
    // in the table, an unnamed layer becomes "Layer2".
    const std::string name = AttributeOr(
        *element, "id", AttributeOr(*element, "name", Lumo::FormatString("Layer%i", static_cast<int>(mLayerTable.size()))));
    layer->ReadElement(parser, element);
    // emplace keeps an existing layer of the same name in the table; the new layer is still owned,
    // updated and drawn.
    mLayerTable.emplace(name, layer.get());
    mEntries.push_back(DisplayLayerEntry{layer.get(), true, true, name});
    mLayers.push_back(std::move(layer));
}

void CAnimationDisplay::ReadElement(Lumo::XMLParser* parser, Lumo::XMLItem* element)
{
    if (parser == nullptr || element == nullptr)
        return;
    const std::string endName = Lumo::ToLowerCase(element->mValue);
    const auto src = element->mAttributes.find("src");
    const auto path = element->mAttributes.find("path");
    const bool hasSrc = src != element->mAttributes.end();
    const bool hasPath = path != element->mAttributes.end();
    // Copies: reading the named files must not depend on the element staying as it is.
    const std::string srcFile = hasSrc ? src->second : std::string();
    const std::string pathFile = hasPath ? path->second : std::string();
    // Included files are read before this element's children, so their layers come earlier in
    // drawing order.
    if (hasSrc)
        LoadFile(srcFile);
    if (hasPath)
        LoadFile(pathFile);

    Lumo::XMLItem item;
    while (parser->NextElement(&item))
    {
        const std::string name = Lumo::ToLowerCase(item.mValue);
        if (item.mType == Lumo::XMLItem::End && name == endName)
            break;
        if (item.mType != Lumo::XMLItem::Start)
            continue;
        // Entries go into the one shared repository, whichever display element they sit in.
        if (name == "repository" || name == "dictionary")
            mRepository->ReadEntries(parser, &item);
        else if (name == "layer")
            AddLayer(std::make_unique<CSpriteLayer>(mRepository.get()), parser, &item);
        else if (name == "customdrawlayer")
            AddLayer(std::make_unique<CCustomDrawLayer>(mRepository.get()), parser, &item);
    }
}

void CAnimationDisplay::Clear()
{
    mEntries.clear();
    mLayerTable.clear();
    mLayers.clear();
    // The prototypes read before are dropped too. The layers are cleared first, while the
    // repository they point at still exists.
    mRepository = std::make_unique<CAnimationRepository>();
}
} // namespace LumoAnimation
