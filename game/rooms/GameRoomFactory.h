#pragma once

#include <map>
#include <string>

namespace GameScreens
{
class GameRoom;

// Makes rooms of one kind.
class GameRoomCreator
{
public:
    virtual GameRoom* Create() = 0;
    virtual ~GameRoomCreator();
};

// The creators by type key, compared with case; filled by the creators themselves.
std::map<std::string, GameRoomCreator*>& GameRoomCreatorRegistry();

// The creator of rooms of class T, registered under its key when it is made; a later creator of
// the same key replaces it.
template <class T>
class GameRoomConcreteCreator : public GameRoomCreator
{
public:
    explicit GameRoomConcreteCreator(const std::string& key) { GameRoomCreatorRegistry()[key] = this; }
    GameRoom* Create() override { return new T; }
};

// A new room of the key's kind, or null for a key without a creator.
GameRoom* FindGameRoomCreator(const std::string& key);
} // namespace GameScreens
