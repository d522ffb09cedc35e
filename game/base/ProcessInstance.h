#pragma once

#include <memory>

namespace Lumo
{
// The one object of a kind in the process, made on first use. The application releases it while
// it still stands, so nothing of the game outlives the application into the process's exit.
template <typename T>
class ProcessInstance
{
public:
    static T& Get()
    {
        if (!sInstance)
            sInstance = std::make_unique<T>();
        return *sInstance;
    }
    static void Release() { sInstance.reset(); }

private:
    static inline std::unique_ptr<T> sInstance;
};
} // namespace Lumo
