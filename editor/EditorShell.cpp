#include "editor/EditorShell.h"

#include <memory>

namespace KorvoEdit
{
namespace
{
std::unique_ptr<EditorShell> gShell;
}

EditorShell::EditorShell()
{
    mMouseVisible = false;
}

EditorShell& EditorShell::Instance()
{
    if (!gShell)
        gShell = std::make_unique<EditorShell>();
    return *gShell;
}

void EditorShell::Release()
{
    gShell.reset();
}

bool EditorShell::HandleKey(int key)
{
    return false;
}
} // namespace KorvoEdit
