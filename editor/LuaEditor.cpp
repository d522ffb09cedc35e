/*
 * Runs a Lua console plug-in: typed lines are echoed and added to a pending chunk, which runs once
 * CheckSyntax accepts it or an empty line is entered. Update slides the output and input between
 * hidden above the screen and shown at its top, and only while at rest copies the state's captured
 * prints and errors into the output. The backtick or tilde toggles the slide, heard by KeyChar on
 * the editor and by AllowChar in the input. On Activate the properties pane is filled with a tree
 * of the globals, whose rows mGlobalRows keeps alive.
 */
#include "editor/LuaEditor.h"

#include "editor/EditorShell.h"
#include "editor/PropertiesPane.h"
#include "editor/ToolDock.h"
#include "editor/ToolRibbonBar.h"
#include "framework/widgets/EditWidget.h"
#include "framework/widgets/ScrollbarWidget.h"
#include "framework/widgets/TextWidget.h"
#include "framework/widgets/WidgetManager.h"
#include "scripting/CLuaState.h"

#include <lua.h>

#include <cstdio>

namespace KorvoEdit
{
namespace
{
// -225: output and input together sit just above the screen.
constexpr int kHiddenOutputY = -(LuaEditor::kOutputHeight + LuaEditor::kInputHeight);

const char* TypeTag(int type)
{
    switch (type)
    {
    case LUA_TNIL: return "(nil)";
    case LUA_TBOOLEAN: return "(bool)";
    case LUA_TLIGHTUSERDATA: return "(user_l)";
    case LUA_TNUMBER: return "(num)";
    case LUA_TSTRING: return "(str)";
    case LUA_TTABLE: return "(table)";
    case LUA_TFUNCTION: return "(func)";
    case LUA_TUSERDATA: return "(user)";
    case LUA_TTHREAD: return "(thread)";
    default: return "(?)";
    }
}

// The key at the index named without touching it: lua_tostring on a number key turns it into a
// string in place, which breaks lua_next's walk.
std::string KeyName(lua_State* L, int index)
{
    switch (lua_type(L, index))
    {
    case LUA_TSTRING:
    {
        size_t length = 0;
        const char* text = lua_tolstring(L, index, &length);
        return std::string(text, length);
    }
    case LUA_TNUMBER:
    {
        char text[32];
        // snprintf truncates rather than overruns the 32 bytes.
        std::snprintf(text, sizeof text, LUA_NUMBER_FMT, lua_tonumber(L, index));
        return text;
    }
    default: return TypeTag(lua_type(L, index));
    }
}
} // namespace

LuaEditor::LuaEditor(LuaScript::CLuaState* luaState) : mLuaState(luaState)
{
    Resize(0, 0, ScreenWidth(), ScreenHeight());
    // A null pane font gives the editor its own Arial 12.
    mFont.Set(EditorPaneFont());
    mOutput = std::make_unique<Lumo::TextWidget>();
    mOutput->mFont = mFont.Get();
    mOutputScrollbar = std::make_unique<Lumo::ScrollbarWidget>(0, mOutput.get());
    mOutput->mScrollbar = mOutputScrollbar.get();
    mInput = std::make_unique<Lumo::EditWidget>(0, this);
    mInput->SetFont(mFont.Get());
    PlaceChildren(kHiddenOutputY);
    AddWidget(mOutput.get());
    AddWidget(mOutputScrollbar.get());
    AddWidget(mInput.get());
}

LuaEditor::~LuaEditor()
{
    RemoveAllWidgets(false);
}

void LuaEditor::PlaceChildren(int outputY)
{
    // Short of the right edge by the dock's closed strip.
    const int width = mWidth - mFont.Height();
    // The scrollbar takes the last 15 pixels of that width beside the output, and the input spans
    // the full width below it.
    mOutput->Resize(0, outputY, width - kScrollbarWidth, kOutputHeight);
    mOutputScrollbar->ResizeScrollbar(width - kScrollbarWidth, outputY, kScrollbarWidth, kOutputHeight);
    mInput->Resize(0, outputY + kOutputHeight, width, kInputHeight);
}

void LuaEditor::AddedToManager(Lumo::WidgetManager* manager)
{
    IEditorPlugin::AddedToManager(manager);
    // Each time the editor is shown it starts hidden and slides down.
    PlaceChildren(kHiddenOutputY);
    mSlideState = SLIDING_DOWN;
    mOpen = false;
    manager->SetFocus(this);
}

void LuaEditor::Update()
{
    IEditorPlugin::Update();
    // The input takes focus on each tick, before any slide step.
    if (mWidgetManager)
        mWidgetManager->SetFocus(mInput.get());
    if (mSlideState == SLIDING_DOWN)
    {
        // 6 pixels per tick: from -225 the output passes 0 on the 38th tick, at 3, and is snapped
        // to 0.
        PlaceChildren(mOutput->mY + kSlideStep);
        if (mOutput->mY >= 0)
        {
            PlaceChildren(0);
            mSlideState = SHOWN;
            mOpen = true;
            if (mWidgetManager)
                mWidgetManager->SetFocus(mInput.get());
        }
    }
    else if (mSlideState == SLIDING_UP)
    {
        // Upward it passes -225 on the 38th tick, at -228, and is snapped back to -225.
        PlaceChildren(mOutput->mY - kSlideStep);
        if (mOutput->mY < kHiddenOutputY)
        {
            PlaceChildren(kHiddenOutputY);
            mSlideState = HIDDEN;
            mOpen = false;
            if (mWidgetManager)
                mWidgetManager->SetFocus(this);
        }
    }
    else if (mLuaState)
    {
        // Output is read only at rest, so lines wait in the state during a slide.
        ShowLuaOutput(mLuaState);
    }
}

void LuaEditor::ShowLuaOutput(LuaScript::CLuaState* luaState)
{
    if (!luaState)
        return;
    // Reading stops at the first empty string.
    for (std::string line = luaState->ReadCapturedLine(); !line.empty(); line = luaState->ReadCapturedLine())
        AddOutputLine(line);
    // Errors follow all captured lines, each prefixed with ERROR:.
    while (luaState->HasErrors())
        AddOutputLine("ERROR: " + luaState->PopError());
}

void LuaEditor::AddOutputLine(const std::string& text)
{
    // print separates its values with tabs, which the font has no glyph for: they become spaces
    // to the next stop of eight columns, as a terminal shows them.
    std::string line;
    line.reserve(text.size());
    for (char ch : text)
    {
        if (ch == '\t')
            line.append(8 - line.size() % 8, ' ');
        else
            line.push_back(ch);
    }
    mOutput->AddLine(line);
}

void LuaEditor::KeyChar(char ch)
{
    // Heard while the editor itself has focus; starts the slide down.
    if (ch == '`' || ch == '~')
        mSlideState = SLIDING_DOWN;
}

bool LuaEditor::AllowChar(int id, char ch)
{
    if (ch != '`' && ch != '~')
        return true;
    // The toggle character never reaches the input; it starts the slide up.
    mSlideState = SLIDING_UP;
    return false;
}

bool LuaEditor::AllowKey(int id, int key)
{
    const int count = static_cast<int>(mHistory.size());
    if (key == KEY_UP)
    {
        --mHistoryIndex;
        if (mHistoryIndex >= 0 && mHistoryIndex < count)
            mInput->SetText(mHistory[mHistoryIndex]);
        if (mHistoryIndex < 0)
            mHistoryIndex = 0;
    }
    else if (key == KEY_DOWN)
    {
        // Down walks back; reaching count shows nothing and leaves the input's text, and the index
        // never exceeds count.
        ++mHistoryIndex;
        if (mHistoryIndex >= 0 && mHistoryIndex < count)
            mInput->SetText(mHistory[mHistoryIndex]);
        if (mHistoryIndex > count)
            mHistoryIndex = count;
    }
    // Every key still reaches the input.
    return true;
}

void LuaEditor::OnEnter(const std::string& typed)
{
    // A copy: clearing the input below would change the text it refers to.
    const std::string line = typed;
    // A continuation line is echoed with >> while a chunk is pending.
    AddOutputLine((mPending.empty() ? "> " : ">> ") + line);
    if (mLuaState)
    {
        mPending += line + "\n";
        // An empty line runs whatever is pending, complete or not.
        if (line.empty() || mLuaState->CheckSyntax(mPending))
        {
            const std::string chunk = std::move(mPending);
            // A moved-from string is left unspecified, so it is cleared explicitly before the next
            // line appends to it.
            mPending.clear();
            mLuaState->RunString(chunk);
        }
    }
    if (!line.empty())
        mHistory.push_back(line);
    // Navigation restarts past the newest line; empty lines are not remembered.
    mHistoryIndex = static_cast<int>(mHistory.size());
    mInput->SetText("");
}

void LuaEditor::Activate()
{
    EditorShell* shell = EditorShell::Instance();
    if (!shell)
        return;
    // Each pane is used only if it exists, since the getters return null before the shell joined
    // the tree.
    if (PropertiesPane* pane = shell->GetPropertiesPane())
    {
        pane->Clear();
        pane->SetFont(EditorPaneFont());
    }
    if (ToolRibbonBar* ribbon = shell->GetToolRibbonBar())
        ribbon->RemoveAllButtons();
    if (ToolDock* dock = shell->GetToolDock())
        dock->SetFont(EditorPaneFont());
    BrowseGlobals();
}

void LuaEditor::Deactivate()
{
    EditorShell* shell = EditorShell::Instance();
    if (!shell)
        return;
    if (PropertiesPane* pane = shell->GetPropertiesPane())
        pane->Clear();
    if (ToolRibbonBar* ribbon = shell->GetToolRibbonBar())
        ribbon->RemoveAllButtons();
    if (ToolDock* dock = shell->GetToolDock())
        dock->RemoveAllPanes();
}

void LuaEditor::BrowseGlobals()
{
    EditorShell* shell = EditorShell::Instance();
    PropertiesPane* pane = shell ? shell->GetPropertiesPane() : nullptr;
    if (pane)
        pane->Clear();
    mGlobalRows.clear();
    if (mLuaState && pane)
    {
        lua_State* L = mLuaState->GetLuaState();
        const int top = lua_gettop(L);
        // The top is saved and restored around the browse, so the stack is left as it was.
        lua_pushvalue(L, LUA_GLOBALSINDEX);
        BrowseTable(L, -1, 1);
        lua_settop(L, top);
    }
    if (pane)
    {
        pane->Relayout();
        pane->Relayout();
    }
}

void LuaEditor::BrowseTable(lua_State* L, int parent, int iterators)
{
    PropertiesPane* pane = EditorShell::Instance()->GetPropertiesPane();
    const int table = lua_gettop(L);
    // Room for the key, the value and the walk's own entries; without it the table is left out.
    if (!lua_checkstack(L, 4))
        return;
    // lua_next starts from a nil key and pushes key and value; popping only the value keeps the
    // key for the next step.
    lua_pushnil(L);
    while (lua_next(L, table) != 0)
    {
        const std::string key = KeyName(L, -2);
        const bool isTable = lua_type(L, -1) == LUA_TTABLE;
        // Tables named package or _G are skipped below the depth limit, as _G holds the globals
        // table itself; at depth 4 they are listed as plain rows.
        if (!(isTable && iterators < kMaxIterators && (key == "package" || key == "_G")))
        {
            SharedPropertyRef row = SharedPropertyRef::Make(new Property(key + " " + TypeTag(lua_type(L, -1))));
            // The returned row index becomes the parent of any nested rows.
            const int index = pane->AddProperty(row, parent);
            mGlobalRows.push_back(std::move(row));
            // The nested table is on top of the stack here, so the recursive call walks it; depth
            // runs from 1 for the globals to 4, where tables are no longer opened.
            if (isTable && iterators < kMaxIterators)
                BrowseTable(L, index, iterators + 1);
        }
        lua_pop(L, 1);
    }
}
} // namespace KorvoEdit
