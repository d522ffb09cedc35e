/*
 * Ties a plug-in's lifetime and hot key to the current shell, doing nothing without one.
 */
#include "editor/IEditorPlugin.h"

#include "editor/EditorShell.h"

namespace KorvoEdit
{
IEditorPlugin::~IEditorPlugin()
{
    if (EditorShell* shell = EditorShell::Instance())
        shell->UnregisterPlugin(this);
}

void IEditorPlugin::RegisterHotKey(int key)
{
    if (EditorShell* shell = EditorShell::Instance())
        shell->RegisterPlugin(this, key);
}
} // namespace KorvoEdit
