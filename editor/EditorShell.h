#pragma once

#include "framework/widgets/Widget.h"

#include <map>
#include <memory>
#include <vector>

namespace KorvoEdit
{
class IEditorPlugin;
class PropertiesPane;
class ToolDock;
class ToolRibbonBar;

// What the shell's state stack saves and restores whole.
struct EditorShell_State
{
    std::map<int, IEditorPlugin*> mKeyMap;  // virtual-key code to plug-in; not owned
    bool mActive = false;                   // a plug-in is shown
    IEditorPlugin* mActivePlugin = nullptr;
};

// The in-game editor's root: a transparent widget over the whole screen that shows the plug-in
// bound to the last key pressed, with the ribbon and the dock above it. It owns its three panes
// while it is in the widget tree, and stores and saves nothing of the game.
class EditorShell : public Lumo::Widget, public EditorShell_State
{
public:
    enum
    {
        KEY_ESCAPE = 27,
        KEY_F1 = 112,
        KEY_F2 = 113,
        KEY_F3 = 114,
    };

    // The newest shell becomes the application's one shell until it is destroyed.
    EditorShell();
    ~EditorShell() override;

    // The application's shell, or null when it has none (before the game made it, after it
    // went): every caller checks.
    static EditorShell* Instance();

    void AddedToManager(Lumo::WidgetManager* manager) override;
    void RemovedFromManager(Lumo::WidgetManager* manager) override;

    // True when the key was the editor's: a bound key shows its plug-in, Esc closes the one shown.
    // A shell outside the widget tree takes no key.
    virtual bool HandleKey(int key);
    // A key already bound is bound anew.
    virtual void RegisterPlugin(IEditorPlugin* plugin, int key);
    // Drops every binding of the plug-in, here and in the saved states; closes it when shown.
    virtual void UnregisterPlugin(IEditorPlugin* plugin);
    virtual IEditorPlugin* GetActivePlugin();
    // Null before the shell joined the widget tree.
    virtual ToolRibbonBar* GetToolRibbonBar();
    virtual ToolDock* GetToolDock();
    virtual PropertiesPane* GetPropertiesPane();
    virtual void ForwardToolButtonDown(int commandId);
    virtual void ForwardToolButtonClicked(int commandId);
    // Saves the bindings and the shown plug-in and starts afresh; the children stay as they are.
    virtual void PushState();
    // Restores the last saved state; nothing with none saved.
    virtual void PopState();

    std::vector<EditorShell_State> mStateStack;

private:
    void DeletePanes();

    std::unique_ptr<ToolRibbonBar> mRibbon;
    std::unique_ptr<ToolDock> mDock;
    std::unique_ptr<PropertiesPane> mPropertiesPane;
};
} // namespace KorvoEdit
