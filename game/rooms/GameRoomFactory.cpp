/*
 * Keeps one registry of room creators, built on first use, and turns a type key into a new room
 * from its creator, or null when the key is absent.
 */
#include "game/rooms/GameRoomFactory.h"

namespace GameScreens
{
GameRoomCreator::~GameRoomCreator() = default;

std::map<std::string, GameRoomCreator*>& GameRoomCreatorRegistry()
{
    static std::map<std::string, GameRoomCreator*> registry;
    return registry;
}

GameRoom* FindGameRoomCreator(const std::string& key)
{
    const auto& registry = GameRoomCreatorRegistry();
    const auto found = registry.find(key);
    return found == registry.end() ? nullptr : found->second->Create();
}
} // namespace GameScreens
