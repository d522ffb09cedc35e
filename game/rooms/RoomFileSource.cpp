/*
 * Serves the process-wide room file source: existence checks go to the Lua file layer, layouts
 * open directly in the caller's parser, backgrounds come from the application's media host and
 * shared images from the sprite services.
 */
#include "game/rooms/RoomFileSource.h"

#include "animation/SpriteServices.h"
#include "framework/base/xml/XMLParser.h"
#include "framework/graphics/DDImage.h"
#include "framework/media/MediaHost.h"
#include "scripting/LuaBase.h"

namespace GameState
{
RoomFileSource& RoomFileSource::Default()
{
    static RoomFileSource source;
    return source;
}

bool RoomFileSource::Exists(const std::string& path)
{
    return LuaScript::LuaFileExists(path);
}

bool RoomFileSource::OpenLayout(Lumo::XMLParser& parser, const std::string& path)
{
    return parser.OpenFile(path);
}

std::unique_ptr<Lumo::DDImage> RoomFileSource::LoadBackground(const std::string& path)
{
    Lumo::MediaHost* host = Lumo::gMediaHost;
    // With no media host the result is null, and SetBackground then keeps its current picture.
    return std::unique_ptr<Lumo::DDImage>(host ? host->GetImage(path, true) : nullptr);
}

Lumo::SharedImageHandle RoomFileSource::GetSharedImage(const std::string& key)
{
    return LumoAnimation::GetSpriteSharedImage(key, "", nullptr);
}
} // namespace GameState
