#pragma once

#include <map>
#include <string>

namespace GameScreens
{
class GameRoom;

// Makes one class of room; the factory keeps one per type key.
class GameRoomCreator
{
public:
    virtual GameRoom* Create() = 0;
    virtual ~GameRoomCreator();
};

// The process-wide registry from type key (letter case counts) to creator, filled by the
// creators' static objects before the program starts.
std::map<std::string, GameRoomCreator*>& GameRoomCreatorRegistry();

// A static object per room class: it registers itself under its key, replacing an earlier
// creator of the key, and stays in the registry until the process ends.
template <class T>
class GameRoomConcreteCreator : public GameRoomCreator
{
public:
    explicit GameRoomConcreteCreator(const std::string& key) { GameRoomCreatorRegistry()[key] = this; }
    GameRoom* Create() override { return new T; }
};

// A new room of the key's class (the caller owns it and loads it), or null for an unknown key.
GameRoom* FindGameRoomCreator(const std::string& key);
} // namespace GameScreens
