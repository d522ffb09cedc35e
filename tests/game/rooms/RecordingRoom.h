#pragma once

#include "game/rooms/GameRoom.h"
#include "game/rooms/GameRoomFactory.h"
#include "game/rooms/RoomController.h"

#include <functional>
#include <stdexcept>
#include <string>
#include <vector>

namespace RoomTest
{
// What the recording rooms did, in order: "load P", "save P", "closed P", "activated P 'M'",
// "deleted P", each with the room's path.
inline std::vector<std::string> gRoomLog;
// Run by a recording room's controller when its room closes (a completion asked from there).
inline std::function<void()> gOnClosed;

class RecordingController : public GamePlay::RoomController
{
public:
    explicit RecordingController(const std::string& path) : RoomController(nullptr, nullptr), mPath(path) {}
    void OnRoomClosed() override
    {
        gRoomLog.push_back("closed " + mPath);
        if (gOnClosed)
            gOnClosed();
    }
    void OnRoomActivated(std::string message) override { gRoomLog.push_back("activated " + mPath + " '" + message + "'"); }

private:
    const std::string& mPath;
};

// A room kind ("Recording") that writes down what the game state asks of it. A path holding
// "throw" fails to load.
class RecordingRoom : public GameScreens::GameRoom
{
public:
    RecordingRoom() : mController(mPath) {}
    ~RecordingRoom() override { gRoomLog.push_back("deleted " + mPath); }

    void LoadRoom(std::string name) override
    {
        mPath = name;
        gRoomLog.push_back("load " + name);
        if (name.find("throw") != std::string::npos)
            throw std::runtime_error("the room cannot load");
    }
    void SaveRoomState() override { gRoomLog.push_back("save " + mPath); }
    GamePlay::RoomController* GetController() override { return &mController; }

private:
    std::string mPath;
    RecordingController mController;
};

inline GameScreens::GameRoomConcreteCreator<RecordingRoom> gRecordingRooms("Recording");
} // namespace RoomTest
