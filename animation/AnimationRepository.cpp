/*
 * Keeps named prototype sprites read from repository XML and makes sprites from them. ReadEntries
 * first loads the files named by its src and path attributes. It then turns each child element
 * into a sprite, either a clone of the prototype of that element name or a factory object, lets
 * the sprite read its attributes, and stores it under the name it then reports. Create hands out
 * deep clones of prototypes and falls back to the factory for other names.
 */
#include "animation/AnimationRepository.h"

#include "animation/Sprite.h"
#include "animation/SpriteFactory.h"
#include "animation/SpriteServices.h"
#include "framework/base/util/StringUtils.h"
#include "framework/base/xml/XMLParser.h"

namespace LumoAnimation
{
namespace
{
bool IsRepositoryElement(const std::string& name)
{
    const std::string lowered = Lumo::ToLowerCase(name);
    return lowered == "repository" || lowered == "dictionary";
}
} // namespace

CAnimationRepository::~CAnimationRepository()
{
    // The repository owns every stored prototype.
    for (auto& entry : mPrototypes)
        DeleteViaVirtualDestructor(entry.second);
    mPrototypes.clear();
}

CSprite* CAnimationRepository::Create(const std::string& name, bool* madeByFactory)
{
    // A name held both as a prototype and as a factory key yields the prototype.
    const bool isPrototype = mPrototypes.count(name) != 0;
    if (madeByFactory)
        *madeByFactory = !isPrototype;
    return isPrototype ? ClonePrototype(name) : CreateSprite(name);
}

CSprite* CAnimationRepository::ClonePrototype(const std::string& name)
{
    const auto found = mPrototypes.find(name);
    return found != mPrototypes.end() ? found->second->Clone(true) : nullptr;
}

bool CAnimationRepository::HasAttribute(Lumo::XMLItem* element, const std::string& name)
{
    return HasXMLAttribute(element, name);
}

void CAnimationRepository::LoadFile(const std::string& fileName)
{
    const std::string key = FileReadingKey(fileName);
    // A file already being read is skipped without a message.
    if (!mFilesReading.insert(key).second)
        return;
    Lumo::XMLParser parser;
    if (parser.OpenFile(fileName) && !parser.HasFailed())
    {
        Lumo::XMLItem item;
        while (parser.NextElement(&item))
        {
            if (item.mType == Lumo::XMLItem::Start && IsRepositoryElement(item.mValue))
            {
                ReadEntries(&parser, &item);
                // Only the first repository element of a file is read, unlike display files.
                break;
            }
        }
    }
    mFilesReading.erase(key);
}

void CAnimationRepository::ReadEntries(Lumo::XMLParser* parser, Lumo::XMLItem* element)
{
    if (parser == nullptr || element == nullptr)
        return;
    // Copies: loading the named files must not depend on the element staying as it is.
    const std::string elementName = Lumo::ToLowerCase(element->mValue);
    const auto src = element->mAttributes.find("src");
    const auto path = element->mAttributes.find("path");
    const std::string srcFile = src != element->mAttributes.end() ? src->second : std::string();
    const std::string pathFile = path != element->mAttributes.end() ? path->second : std::string();
    if (src != element->mAttributes.end())
        LoadFile(srcFile);
    if (path != element->mAttributes.end())
        LoadFile(pathFile);

    Lumo::XMLItem item;
    while (parser->NextElement(&item))
    {
        // The end tag is matched without regard to case.
        if (item.mType == Lumo::XMLItem::End && Lumo::ToLowerCase(item.mValue) == elementName)
            break;
        if (item.mType != Lumo::XMLItem::Start)
            continue;
        // An entry named after a prototype derives a new prototype from it.
        CSprite* sprite = ClonePrototype(item.mValue);
        if (sprite == nullptr)
            sprite = CreateSprite(item.mValue);
        if (sprite == nullptr)
            continue;
        // Store keys the sprite by the name it reports after reading its attributes.
        sprite->ReadAttributes(parser, &item);
        Store(sprite);
    }
}

void CAnimationRepository::Store(CSprite* sprite)
{
    const std::string name = sprite->GetName();
    if (!mPrototypes.emplace(name, sprite).second)
        DeleteViaVirtualDestructor(sprite);
}
} // namespace LumoAnimation
