#pragma once

#include <map>
#include <set>
#include <string>

namespace Lumo
{
class XMLItem;
class XMLParser;
} // namespace Lumo

namespace LumoAnimation
{
class CSprite;

// Named prototype sprites read from XML. A layer or display asks for a sprite by name and gets a
// deep clone of the prototype, or for any other name a fresh object of the sprite factory.
class CAnimationRepository
{
public:
    CAnimationRepository() = default;
    CAnimationRepository(const CAnimationRepository&) = delete;
    CAnimationRepository& operator=(const CAnimationRepository&) = delete;
    virtual ~CAnimationRepository();

    // madeByFactory (may be null) tells whether the name was a factory key rather than a
    // prototype. The caller owns the result.
    virtual CSprite* Create(const std::string& name, bool* madeByFactory);
    virtual CSprite* ClonePrototype(const std::string& name);
    // The entries of a "Repository" or "Dictionary" element, after the files its "src" and
    // "path" attributes name.
    virtual void ReadEntries(Lumo::XMLParser* parser, Lumo::XMLItem* element);
    // A missing or malformed file adds nothing and reports nothing.
    virtual void LoadFile(const std::string& fileName);
    virtual bool HasAttribute(Lumo::XMLItem* element, const std::string& name);

    size_t GetPrototypeCount() const { return mPrototypes.size(); }

private:
    // The first prototype of a name stays; a later sprite of that name is deleted.
    void Store(CSprite* sprite);

    std::map<std::string, CSprite*> mPrototypes;
    // The files being read: a file reached again through its own src or path is skipped.
    std::set<std::string> mFilesReading;
};
} // namespace LumoAnimation
