#include "editor/EditorShell.h"

#include "game/base/ProcessInstance.h"

namespace KorvoEdit
{
EditorShell::EditorShell()
{
    mMouseVisible = false;
}

EditorShell& EditorShell::Instance()
{
    return Lumo::ProcessInstance<EditorShell>::Get();
}

void EditorShell::Release()
{
    Lumo::ProcessInstance<EditorShell>::Release();
}

bool EditorShell::HandleKey(int key)
{
    return false;
}
} // namespace KorvoEdit
