/*
 * Tests the Lua console plug-in, bound to F2 over a fresh Lua state with the fixture's font as the
 * dialog font. Open shows the console and runs enough ticks to finish the slide down. Type enters
 * one line, and Output reads what the console has written. Results of running a chunk only appear
 * after a further tick. Tree walks the properties pane's rows under a named top row into sorted
 * paths, so the globals browser can be checked whatever order Lua gives its keys.
 */
#include "EditorTestSupport.h"

#include "editor/LuaEditor.h"
#include "editor/PropertiesPane.h"
#include "framework/widgets/EditWidget.h"
#include "framework/widgets/TextWidget.h"
#include "scripting/CLuaState.h"

#include <lua.h>

#include <algorithm>

namespace
{
using KorvoEdit::LuaEditor;

class LuaEditorTest : public EditorTest::EditorFixture
{
protected:
    LuaEditorTest()
    {
        // The console's widgets take their font from the dialog resources, so it is set before the
        // console is built.
        Dialogs::GetDialogResources().mDialogFont = &mFont;
        mLua = std::make_unique<LuaScript::CLuaState>();
        mConsole = std::make_unique<LuaEditor>(mLua.get());
        mConsole->RegisterHotKey(KorvoEdit::EditorShell::KEY_F2);
    }
    // The console goes first since it was built over the Lua state.
    ~LuaEditorTest() override
    {
        mConsole.reset();
        mLua.reset();
    }

    // F2, then the ticks of the slide down.
    void Open()
    {
        mShell->HandleKey(KorvoEdit::EditorShell::KEY_F2);
        // Forty ticks take the slide all the way to SHOWN, as the first test asserts.
        Tick(40);
    }
    // The line as typed into the input, then Enter.
    void Type(const std::string& line)
    {
        for (char ch : line)
            Manager().KeyChar(ch);
        Key(13);
    }
    EditorTest::Lines Output() { return mConsole->GetOutput()->GetLines(); }

    // The rows under the top row named so, as "parent/child" paths, sorted (Lua's table order
    // is its own).
    EditorTest::Lines Tree(const std::string& top)
    {
        KorvoEdit::PropertiesPane& pane = *mShell->GetPropertiesPane();
        EditorTest::Lines paths;
        // Each row's name is appended to its parent's path with a "/", so nesting shows as "t
        // (table)/a (table)".
        std::function<void(int, const std::string&)> walk = [&](int row, const std::string& path) {
            const std::string here = path + pane.mRows[row].mProperty->GetName();
            paths.push_back(here);
            for (int child : pane.mRows[row].mChildren)
                walk(child, here + "/");
        };
        for (int row : pane.mTopRows)
            if (pane.mRows[row].mProperty->GetName() == top)
                walk(row, "");
        std::sort(paths.begin(), paths.end());
        return paths;
    }

    std::unique_ptr<LuaScript::CLuaState> mLua;
    std::unique_ptr<LuaEditor> mConsole;
};

TEST_F(LuaEditorTest, LinesAreEchoedAndRunWhenTheChunkIsComplete)
{
    Open();
    ASSERT_EQ(mConsole->mSlideState, LuaEditor::SHOWN);
    EXPECT_EQ(mConsole->GetInput()->mY, 200);
    EXPECT_EQ(Manager().mFocusWidget, mConsole->GetInput());
    Type("print(6 * 7)");
    EXPECT_EQ(Output(), (EditorTest::Lines{"> print(6 * 7)"}));  // the printed value comes a tick later
    Tick();
    EXPECT_EQ(Output(), (EditorTest::Lines{"> print(6 * 7)", "42"}));

    // A function is gathered until it compiles, then runs once.
    mConsole->GetOutput()->Clear();
    // Lines from "function" on are echoed with ">>" after the first and held until "end" completes
    // the chunk. The whole chunk then runs once, before the print that follows it.
    for (const char* line : {"function twice(x)", "  return 2 * x", "end", "print(twice(4))"})
        Type(line);
    Tick();
    EXPECT_EQ(Output(), (EditorTest::Lines{"> function twice(x)", ">>   return 2 * x", ">> end", "> print(twice(4))", "8"}));

    // A line without "function" runs at once, error or not; an empty line runs a newline.
    mConsole->GetOutput()->Clear();
    // A line that fails to compile still runs at once and reports an "ERROR: " line after the
    // tick. The empty line is echoed as "> " but kept out of the history, and nothing is left
    // pending.
    Type("x = = 1");
    Type("");
    Tick();
    const EditorTest::Lines out = Output();
    ASSERT_EQ(out.size(), 3u);
    EXPECT_EQ(out[0], "> x = = 1");
    EXPECT_EQ(out[1], "> ");
    EXPECT_EQ(out[2].rfind("ERROR: ", 0), 0u) << out[2];
    EXPECT_EQ(mConsole->mHistory, (EditorTest::Lines{"print(6 * 7)", "function twice(x)", "  return 2 * x", "end",
                                                     "print(twice(4))", "x = = 1"}));
    EXPECT_TRUE(mConsole->mPending.empty());

    // Values printed together stand apart at tab stops of eight columns.
    mConsole->GetOutput()->Clear();
    // Each value but the last is padded to the next multiple of eight columns: "1" to 8, the
    // twelve characters to 16 and "nil" to 8, and the empty string adds nothing.
    Type("print(1, 'twelve chars', nil, '')");
    Tick();
    EXPECT_EQ(Output(), (EditorTest::Lines{"> print(1, 'twelve chars', nil, '')", "1       twelve chars    nil     "}));
}

// Up with an empty history keeps the draft. After two lines, Up stops at the oldest entry, index
// 0, and Down stops at 2, one past the newest, while the last recalled text stays in the input.
TEST_F(LuaEditorTest, HistoryStopsAtBothEnds)
{
    Open();
    Lumo::EditWidget* input = mConsole->GetInput();
    input->SetText("draft");
    Key(LuaEditor::KEY_UP);  // nothing to recall
    EXPECT_EQ(input->mString, "draft");
    EXPECT_EQ(mConsole->mHistoryIndex, 0);
    Type("a = 1");
    Type("b = 2");
    Key(LuaEditor::KEY_UP);
    EXPECT_EQ(input->mString, "b = 2");
    Key(LuaEditor::KEY_UP);
    Key(LuaEditor::KEY_UP);
    EXPECT_EQ(input->mString, "a = 1");
    EXPECT_EQ(mConsole->mHistoryIndex, 0);
    Key(LuaEditor::KEY_DOWN);
    Key(LuaEditor::KEY_DOWN);
    Key(LuaEditor::KEY_DOWN);
    EXPECT_EQ(input->mString, "b = 2");  // past the newest, the last shown stays
    EXPECT_EQ(mConsole->mHistoryIndex, 2);
}

// Either key is dropped from the typed text and starts the slide up. Forty ticks later the console
// is hidden with its output at y -225, and Esc closes the plug-in before the next round opens it
// again.
TEST_F(LuaEditorTest, GraveAndTildeSlideTheConsoleUpAndAreNeverTyped)
{
    for (char key : {'`', '~'})
    {
        Open();
        Type(std::string("x") + key + "y");
        EXPECT_EQ(Output().back(), "> xy") << key;
        EXPECT_EQ(mConsole->mSlideState, LuaEditor::SLIDING_UP) << key;
        Tick(40);
        EXPECT_EQ(mConsole->mSlideState, LuaEditor::HIDDEN) << key;
        EXPECT_EQ(mConsole->GetOutput()->mY, -225) << key;
        EXPECT_FALSE(mConsole->mOpen) << key;
        mShell->HandleKey(KorvoEdit::EditorShell::KEY_ESCAPE);
    }
}

// Without a state, every line is echoed with a single ">" and none is gathered into a function.
// History is still kept, and the globals browser adds no rows.
TEST_F(LuaEditorTest, WithoutALuaStateLinesEchoAndNothingRuns)
{
    mConsole = std::make_unique<LuaEditor>(nullptr);
    mConsole->RegisterHotKey(KorvoEdit::EditorShell::KEY_F2);
    Open();
    Type("function f()");
    Type("print(1)");
    Tick();
    EXPECT_EQ(Output(), (EditorTest::Lines{"> function f()", "> print(1)"}));
    EXPECT_EQ(mConsole->mHistory.size(), 2u);
    EXPECT_TRUE(mShell->GetPropertiesPane()->mRows.empty());
}

// Rows are named "key (type)". Non-string keys show as their type in brackets, while numbers show
// their value. Each top table opens three levels: t/a/b/c appears without c's children, and
// self/self/self ends the cycle. package and _G are not opened, and a function is a leaf.
TEST_F(LuaEditorTest, TheGlobalsBrowserNamesEveryKeyAndOpensThreeLevels)
{
    ASSERT_TRUE(mLua->RunString("t = { flag = true, [7] = 'seven', [2.5] = 0, [true] = 1, [{}] = 'a table key',\n"
                                "      [print] = 'a function key', f = function() end,\n"
                                "      a = { b = { c = { d = { e = { deepest = 6 } } } } } }\n"
                                "t.self = t\n"
                                "package.loaded.hidden = 1\n"));
    const int top = lua_gettop(mLua->GetLuaState());
    Open();
    EXPECT_EQ(Tree("t (table)"), (EditorTest::Lines{
                                     "t (table)",
                                     "t (table)/(bool) (num)",
                                     "t (table)/(func) (str)",
                                     "t (table)/(table) (str)",
                                     "t (table)/2.5 (num)",
                                     "t (table)/7 (str)",
                                     "t (table)/a (table)",
                                     "t (table)/a (table)/b (table)",
                                     "t (table)/a (table)/b (table)/c (table)",
                                     "t (table)/f (func)",
                                     "t (table)/flag (bool)",
                                     "t (table)/self (table)",
                                     "t (table)/self (table)/(bool) (num)",
                                     "t (table)/self (table)/(func) (str)",
                                     "t (table)/self (table)/(table) (str)",
                                     "t (table)/self (table)/2.5 (num)",
                                     "t (table)/self (table)/7 (str)",
                                     "t (table)/self (table)/a (table)",
                                     "t (table)/self (table)/a (table)/b (table)",
                                     "t (table)/self (table)/f (func)",
                                     "t (table)/self (table)/flag (bool)",
                                     "t (table)/self (table)/self (table)",
                                     "t (table)/self (table)/self (table)/(bool) (num)",
                                     "t (table)/self (table)/self (table)/(func) (str)",
                                     "t (table)/self (table)/self (table)/(table) (str)",
                                     "t (table)/self (table)/self (table)/2.5 (num)",
                                     "t (table)/self (table)/self (table)/7 (str)",
                                     "t (table)/self (table)/self (table)/a (table)",
                                     "t (table)/self (table)/self (table)/f (func)",
                                     "t (table)/self (table)/self (table)/flag (bool)",
                                     "t (table)/self (table)/self (table)/self (table)",
                                 }));
    EXPECT_TRUE(Tree("package (table)").empty());
    EXPECT_TRUE(Tree("_G (table)").empty());
    EXPECT_EQ(Tree("print (func)"), (EditorTest::Lines{"print (func)"}));
    // The walk left the state as it found it: the keys are intact and nothing is queued.
    EXPECT_EQ(lua_gettop(mLua->GetLuaState()), top);
    EXPECT_FALSE(mLua->HasErrors());
    // t's constructor gives eight keys and t.self a ninth, so nine keys confirm that the walk
    // removed or added none.
    ASSERT_TRUE(mLua->RunString("local n = 0 for k in pairs(t) do n = n + 1 end assert(n == 9 and t[7] == 'seven')"));
    // The rows live until the next browse, which starts afresh.
    const size_t rows = mConsole->mGlobalRows.size();
    // Browsing again rebuilds the rows instead of appending, so the count is unchanged.
    mConsole->BrowseGlobals();
    EXPECT_EQ(mConsole->mGlobalRows.size(), rows);
}
} // namespace
