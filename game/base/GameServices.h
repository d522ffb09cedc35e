#pragma once

namespace DaskLib
{
class SoundPlayer;
}

namespace Lumo
{
// What the floors below the game flow ask of the master logic and the game application. The
// flow implements it and the application installs it; no file below the flow includes a flow
// header.
class GameServices
{
public:
    virtual ~GameServices() = default;

    // The application's rate-limited sound player.
    virtual DaskLib::SoundPlayer* GetSoundPlayer() = 0;
};

// The installed services; null before the application has installed them and after it has gone.
GameServices* GetGameServices();
void SetGameServices(GameServices* services);
} // namespace Lumo
