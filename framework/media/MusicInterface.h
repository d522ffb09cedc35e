#pragma once

namespace Lumo
{
// The silent music interface: every operation does nothing. Used when sound is off, and the
// base of the playing interfaces.
class MusicInterface
{
public:
    MusicInterface() = default;
    virtual ~MusicInterface() = default;
    MusicInterface(const MusicInterface&) = delete;
    MusicInterface& operator=(const MusicInterface&) = delete;

    virtual void SetVolume(double volume) {}  // master music volume 0..1
    virtual void StopAllMusic() {}
    virtual void Update() {}                  // once per logic update: moves fades on
};
} // namespace Lumo
