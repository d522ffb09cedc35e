#pragma once

#include "framework/media/MusicInterface.h"

namespace Platform
{
class Window;
}

namespace Lumo
{
// The alternative playing music interface, chosen by the application's use-FMOD option.
class FModMusicInterface : public MusicInterface
{
public:
    explicit FModMusicInterface(Platform::Window* window);

    void SetVolume(double volume) override;

    Platform::Window* mWindow;
    double mVolume = 1.0;
};
} // namespace Lumo
