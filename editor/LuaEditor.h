#pragma once

#include "editor/EditorScreen.h"
#include "editor/IEditorPlugin.h"
#include "editor/Property.h"
#include "framework/widgets/EditListener.h"

#include <memory>
#include <string>
#include <vector>

struct lua_State;

namespace Lumo
{
class EditWidget;
class ScrollbarWidget;
class TextWidget;
}

namespace LuaScript
{
class CLuaState;
}

namespace KorvoEdit
{
// A console on a room's Lua state: a panel that slides down from the top of the screen with an
// output area and a one-line input. Lines typed are echoed and gathered into a chunk that runs
// once it is complete; what the script prints and its errors show on the next update tick. While
// it is active the properties pane shows the state's globals, three table levels deep.
class LuaEditor : public IEditorPlugin, public Lumo::EditListener
{
public:
    enum SlideState
    {
        SLIDING_DOWN,
        SHOWN,
        SLIDING_UP,
        HIDDEN,
    };
    enum
    {
        KEY_UP = 38,
        KEY_DOWN = 40,
        kOutputHeight = 200,
        kInputHeight = 25,
        kScrollbarWidth = 15,
        kSlideStep = 6,
        kMaxIterators = 4,
    };

    // The state is the room's, not owned; null runs nothing.
    explicit LuaEditor(LuaScript::CLuaState* luaState);
    ~LuaEditor() override;

    // Fills the properties pane with the globals, read-only.
    virtual void BrowseGlobals();
    // Moves the state's captured lines, then its errors, into the output.
    virtual void ShowLuaOutput(LuaScript::CLuaState* luaState);
    virtual void AddOutputLine(const std::string& text);

    void AddedToManager(Lumo::WidgetManager* manager) override;
    void Update() override;
    void KeyChar(char ch) override;
    void Activate() override;
    void Deactivate() override;

    // Enter in the input: the typed line.
    void EditTextChanged(int id, const std::string& text) override { OnEnter(text); }
    void OnEnter(const std::string& line);
    bool AllowKey(int id, int key) override;
    bool AllowChar(int id, char ch) override;

    Lumo::TextWidget* GetOutput() const { return mOutput.get(); }
    Lumo::EditWidget* GetInput() const { return mInput.get(); }

    LuaScript::CLuaState* mLuaState;  // not owned; may be null
    int mSlideState = HIDDEN;
    bool mOpen = false;
    std::string mPending;  // each line ending in "\n"
    std::vector<std::string> mHistory;
    int mHistoryIndex = 0;
    std::vector<SharedPropertyRef> mGlobalRows;  // the browser's rows, kept until the next browse

private:
    void PlaceChildren(int outputY);
    // The rows of the table on top of the Lua stack, under the parent row.
    void BrowseTable(lua_State* L, int parent, int iterators);

    PanelFont mFont;
    std::unique_ptr<Lumo::TextWidget> mOutput;
    std::unique_ptr<Lumo::ScrollbarWidget> mOutputScrollbar;
    std::unique_ptr<Lumo::EditWidget> mInput;
};
} // namespace KorvoEdit
