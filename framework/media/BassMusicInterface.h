#pragma once

#include "framework/media/MusicInterface.h"

namespace Platform
{
class Window;
}

namespace Lumo
{
// The default playing music interface; given the hidden auxiliary window.
class BassMusicInterface : public MusicInterface
{
public:
    explicit BassMusicInterface(Platform::Window* window);

    void SetVolume(double volume) override;

    Platform::Window* mWindow;
    double mVolume = 1.0;
};
} // namespace Lumo
