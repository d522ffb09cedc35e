#pragma once

namespace Lumo
{
class SliderListener
{
public:
    virtual ~SliderListener() = default;

    // The value lies in [0, 1].
    virtual void SliderValueChanged(int id, double value) {}
};
} // namespace Lumo
