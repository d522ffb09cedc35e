#include "framework/base/util/CriticalSection.h"

namespace Lumo
{
CriticalSection& FontDrawLock()
{
    // Built on first use, so a caller in another static initialiser still finds it.
    static CriticalSection lock;
    return lock;
}
} // namespace Lumo
