#pragma once

namespace Lumo
{
// One playing copy of a loaded sound.
class DSoundInstance
{
public:
    virtual ~DSoundInstance() = default;

    virtual void SetPan(int pan) = 0;
    virtual bool Play(bool looping, bool autoRelease) = 0;
};
} // namespace Lumo
