/*
 * Reads a sprite from XML text through the sprite factory, and writes one to a temporary file
 * whose text it returns, so tests can check both directions.
 */
#include "SpriteTestSupport.h"

#include "animation/SpriteFactory.h"

namespace SpriteTest
{
LumoAnimation::CSprite* ReadSprite(const std::string& text)
{
    Lumo::XMLParser parser;
    Lumo::XMLItem item;
    if (!OpenFirstElement(parser, &item, text))
        return nullptr;
    // The start element's name picks the class; a null result skips reading attributes.
    LumoAnimation::CSprite* sprite = LumoAnimation::CreateSprite(item.mValue);
    if (sprite != nullptr)
        sprite->ReadAttributes(&parser, &item);
    return sprite;
}

std::string WriteSprite(LumoAnimation::CSprite* sprite, const TestSupport::TempFolder& folder)
{
    const std::string path = folder / "written.xml";
    {
        Lumo::XMLWriter writer;
        EXPECT_TRUE(writer.OpenFile(path));
        sprite->WriteElement(&writer);
        EXPECT_TRUE(writer.CloseFile());
    }
    return TestSupport::TempFolder::ReadFile(path);
}
} // namespace SpriteTest
