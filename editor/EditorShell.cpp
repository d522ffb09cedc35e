/*
 * Runs the editor's root widget: a key pressed in the game picks a registered plug-in, which the
 * shell then shows beneath the ribbon and the dock, with the properties pane docked. Plug-ins bind
 * themselves through the static instance, and their bindings and the shown plug-in live in the
 * EditorShell_State base, which PushState and PopState swap whole. The three panes are made when
 * the shell joins a widget manager and deleted when it leaves or dies, so the getters return null
 * outside the tree.
 */
#include "editor/EditorShell.h"

#include "editor/EditorScreen.h"
#include "editor/IEditorPlugin.h"
#include "editor/PropertiesPane.h"
#include "editor/ToolDock.h"
#include "editor/ToolRibbonBar.h"
#include "framework/widgets/WidgetManager.h"

namespace KorvoEdit
{
namespace
{
EditorShell* sInstance = nullptr;

// Erases every key bound to the plug-in.
void Unbind(std::map<int, IEditorPlugin*>& keys, IEditorPlugin* plugin)
{
    // erase returns the following iterator, so the walk stays valid while entries are removed.
    for (auto it = keys.begin(); it != keys.end();)
        it = it->second == plugin ? keys.erase(it) : std::next(it);
}
} // namespace

EditorShell::EditorShell()
{
    // The game below takes the mouse wherever no pane lies.
    mMouseVisible = false;
    mHasAlpha = true;
    mClip = false;
    // A later shell replaces an earlier one here.
    sInstance = this;
}

EditorShell::~EditorShell()
{
    // Leaves the tree as a shell, so the panes go with its own detach.
    if (mParent)
        mParent->RemoveWidget(this);
    RemoveAllWidgets(false, false);
    DeletePanes();
    // An older shell going away leaves a newer instance in place.
    if (sInstance == this)
        sInstance = nullptr;
}

EditorShell* EditorShell::Instance()
{
    return sInstance;
}

void EditorShell::AddedToManager(Lumo::WidgetManager* manager)
{
    Widget::AddedToManager(manager);
    // The shell spans the screen plus 80 pixels past its right edge.
    Resize(0, 0, ScreenWidth() + 80, ScreenHeight());
    if (mParent)
        mParent->BringToFront(this);
    // Panes that still exist are kept; after RemovedFromManager deleted them, rejoining makes new
    // ones.
    if (!mRibbon)
        mRibbon = std::make_unique<ToolRibbonBar>();
    if (!mDock)
        mDock = std::make_unique<ToolDock>();
    if (!mPropertiesPane)
        mPropertiesPane = std::make_unique<PropertiesPane>();
}

void EditorShell::RemovedFromManager(Lumo::WidgetManager* manager)
{
    Widget::RemovedFromManager(manager);
    RemoveAllWidgets(false, false);
    DeletePanes();
}

void EditorShell::DeletePanes()
{
    // The properties pane asks the dock to follow its size while it goes: the dock goes last.
    mPropertiesPane.reset();
    mRibbon.reset();
    mDock.reset();
}

bool EditorShell::HandleKey(int key)
{
    if (!mWidgetManager)
        return false;
    if (mParent)
        mParent->BringToFront(this);
    auto bound = mKeyMap.find(key);
    if (bound != mKeyMap.end())
    {
        mActive = true;
        mActivePlugin = bound->second;
        RemoveAllWidgets(false, false);
        // The dock is rebuilt from empty on each bound key, starting with the properties pane.
        mDock->RemoveAllPanes();
        mDock->AddPane("Properties", mPropertiesPane.get());
        // A key bound to null shows only the ribbon and the dock.
        if (mActivePlugin)
        {
            // Added before the ribbon and the dock, so those two are stacked above it.
            AddWidget(mActivePlugin);
            mActivePlugin->Activate();
        }
        AddWidget(mRibbon.get());
        AddWidget(mDock.get());
        return true;
    }
    // Esc counts only while a plug-in is shown; otherwise it is left to the game.
    if (mActive && key == KEY_ESCAPE)
    {
        RemoveAllWidgets(false, false);
        mActive = false;
        if (IEditorPlugin* closing = mActivePlugin)
        {
            // Cleared before Deactivate, so during that call the shell already reports no active
            // plug-in.
            mActivePlugin = nullptr;
            closing->Deactivate();
        }
        mMouseVisible = false;
        return true;
    }
    return false;
}

void EditorShell::RegisterPlugin(IEditorPlugin* plugin, int key)
{
    mKeyMap[key] = plugin;
}

void EditorShell::UnregisterPlugin(IEditorPlugin* plugin)
{
    // A shown plug-in leaves the children at once, since a plug-in's destructor calls this.
    if (plugin && plugin == mActivePlugin)
    {
        mActivePlugin = nullptr;
        mActive = false;
        RemoveAllWidgets(false, false);
    }
    Unbind(mKeyMap, plugin);
    // A saved state never brings back a plug-in that has gone.
    for (EditorShell_State& saved : mStateStack)
    {
        Unbind(saved.mKeyMap, plugin);
        if (saved.mActivePlugin == plugin)
        {
            saved.mActivePlugin = nullptr;
            saved.mActive = false;
        }
    }
}

IEditorPlugin* EditorShell::GetActivePlugin()
{
    return mActivePlugin;
}

ToolRibbonBar* EditorShell::GetToolRibbonBar()
{
    return mRibbon.get();
}

ToolDock* EditorShell::GetToolDock()
{
    return mDock.get();
}

PropertiesPane* EditorShell::GetPropertiesPane()
{
    return mPropertiesPane.get();
}

void EditorShell::ForwardToolButtonDown(int commandId)
{
    if (mActivePlugin)
        mActivePlugin->ToolButtonDown(commandId);
}

void EditorShell::ForwardToolButtonClicked(int commandId)
{
    if (mActivePlugin)
        mActivePlugin->ToolButtonClicked(commandId);
}

void EditorShell::PushState()
{
    // The copy slices the shell down to its EditorShell_State base; that base is then reset to no
    // bindings and nothing active.
    mStateStack.push_back(*this);
    static_cast<EditorShell_State&>(*this) = EditorShell_State();
}

void EditorShell::PopState()
{
    if (mStateStack.empty())
        return;
    // Only the base is overwritten; the widget children stay as they were.
    static_cast<EditorShell_State&>(*this) = std::move(mStateStack.back());
    mStateStack.pop_back();
}
} // namespace KorvoEdit
