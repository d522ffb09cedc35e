#pragma once

#include "framework/widgets/Widget.h"

namespace KorvoEdit
{
// An editor plug-in: a widget that edits one kind of room data, shown by the shell while the key
// it is bound to is the last one pressed. It saves through the room that owns it.
class IEditorPlugin : public Lumo::Widget
{
public:
    IEditorPlugin() = default;
    // A plug-in that dies is never left bound or active.
    ~IEditorPlugin() override;

    // The ribbon's buttons, by command id: pressed, then released (clicked).
    virtual void ToolButtonDown(int commandId) {}
    virtual void ToolButtonClicked(int commandId) {}
    virtual void Activate() {}
    virtual void Deactivate() {}
    // Binds the key to this plug-in in the shell, when there is one.
    virtual void RegisterHotKey(int key);
};
} // namespace KorvoEdit
