/*
 * Every caller shares one set of defaults, made on the first call.
 */
#include "game/base/DialogDefaults.h"

namespace Lumo
{
DialogDefaults& GetDialogDefaults()
{
    static DialogDefaults defaults;
    return defaults;
}
} // namespace Lumo
