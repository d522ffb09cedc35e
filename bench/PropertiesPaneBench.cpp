// The editor's properties pane with 2,000 rows three deep (20 top rows, 9 children each, 10
// grandchildren under each child, all four row types bound to variables, every row unfolded), in
// the pane's own "Arial" 12: laid out again, as every fold, unfold and filling does, and drawn
// whole into the screen. The peer is the toolkit's list laying out (measuring) and drawing 2,000
// lines in the same font, the floor for a column of text.
#include <benchmark/benchmark.h>

#include <memory>
#include <string>
#include <vector>

#include "editor/PropertiesPane.h"
#include "editor/PropertyTypes.h"
#include "framework/graphics/MemoryImage.h"
#include "framework/media/SysFont.h"
#include "framework/widgets/ListWidget.h"
#include "framework/widgets/ScrollbarWidget.h"
#include "framework/widgets/WidgetManager.h"

namespace
{
using namespace KorvoEdit;

constexpr int kScreenW = 1024;
constexpr int kScreenH = 768;

struct Screen
{
    Screen() : mManager(nullptr), mImage(nullptr)
    {
        mImage.Create(kScreenW, kScreenH);
        mImage.GetBits();
        mManager.SetDisplayRects(Lumo::Rect(0, 0, kScreenW, kScreenH), Lumo::Rect(0, 0, kScreenW, kScreenH));
        mManager.mScreenImage = &mImage;
    }

    Lumo::WidgetManager mManager;
    Lumo::MemoryImage mImage;
};

// The bound variables of a pane's rows.
struct Variables
{
    std::vector<std::string> mTexts = std::vector<std::string>(2000);
    std::vector<int> mNumbers = std::vector<int>(2000);
};

void Fill(PropertiesPane& pane, Variables& vars)
{
    int n = 0;
    auto make = [&](const std::string& name) -> Property* {
        const int i = n++;
        vars.mTexts[i] = "value " + std::to_string(i * 7);
        vars.mNumbers[i] = i % 3;
        switch (i % 4)
        {
        case 0: return new Property(name);
        case 1: return new StringProperty(name, &vars.mTexts[i]);
        case 2:
        {
            auto* row = new EnumProperty(name, &vars.mNumbers[i]);
            for (const char* value : {"arrow", "hand", "door"})
                row->AddValue(value, static_cast<int>(row->mValues.size()));
            return row;
        }
        default:
        {
            auto* row = new DropDownStringProperty(name, &vars.mTexts[i]);
            row->AddChoice("walk");
            row->AddChoice("take");
            return row;
        }
        }
    };
    for (int t = 0; t < 20; ++t)
    {
        const int top = pane.AddProperty(SharedPropertyRef::Make(make("Hot spot " + std::to_string(t))));
        for (int c = 0; c < 9; ++c)
        {
            const int child = pane.AddProperty(SharedPropertyRef::Make(make("Point " + std::to_string(c))), top);
            for (int g = 0; g < 10; ++g)
                pane.AddProperty(SharedPropertyRef::Make(make("Coordinate " + std::to_string(g))), child);
        }
    }
}

struct Pane
{
    Pane()
    {
        Fill(mPane, mVars);
        mScreen.mManager.AddWidget(&mPane);
        mPane.Relayout();
        mPane.ExpandAll();
    }
    ~Pane() { mScreen.mManager.RemoveWidget(&mPane); }

    Screen mScreen;
    Variables mVars;
    PropertiesPane mPane;
};

Pane& ThePane()
{
    static Pane sPane;
    return sPane;
}

void BM_PropertiesPaneRelayout(benchmark::State& state)
{
    Pane& p = ThePane();
    for (auto _ : state)
        p.mPane.Relayout();
    state.counters["rows"] = static_cast<double>(p.mPane.mContent->mWidgets.size());
}
BENCHMARK(BM_PropertiesPaneRelayout)->Unit(benchmark::kMicrosecond);

void BM_PropertiesPaneDraw(benchmark::State& state)
{
    Pane& p = ThePane();
    for (auto _ : state)
    {
        p.mPane.MarkDirty();
        benchmark::DoNotOptimize(p.mScreen.mManager.DrawScreen());
    }
}
BENCHMARK(BM_PropertiesPaneDraw)->Unit(benchmark::kMicrosecond);

// A plug-in filling the pane afresh: every row made, added and laid out the first time.
void BM_PropertiesPaneFill(benchmark::State& state)
{
    Screen screen;
    Variables vars;
    PropertiesPane pane;
    screen.mManager.AddWidget(&pane);
    for (auto _ : state)
    {
        pane.Clear();
        Fill(pane, vars);
        pane.ExpandAll();
    }
    screen.mManager.RemoveWidget(&pane);
}
BENCHMARK(BM_PropertiesPaneFill)->Unit(benchmark::kMicrosecond);

struct List
{
    List() : mFont("Arial", 12), mList(0, &mFont, nullptr), mBar(0, &mList)
    {
        for (int i = 0; i < 2000; ++i)
            mList.AddLine("Coordinate " + std::to_string(i) + "   value " + std::to_string(i * 7), false);
        mList.mScrollbar = &mBar;
        mScreen.mManager.AddWidget(&mList);
        mScreen.mManager.AddWidget(&mBar);
        Layout();
    }
    // Sized to its widest line, as a column fitted to its contents is.
    void Layout()
    {
        const int width = mList.GetOptimalWidth();
        mList.Resize(0, 0, width, kScreenH - mFont.GetHeight());
        mBar.ResizeScrollbar(width, 0, 15, kScreenH - mFont.GetHeight());
        mBar.SetMaxValue(mList.GetLineCount());
    }
    ~List()
    {
        mScreen.mManager.RemoveWidget(&mList);
        mScreen.mManager.RemoveWidget(&mBar);
    }

    Screen mScreen;
    Lumo::SysFont mFont;
    Lumo::ListWidget mList;
    Lumo::ScrollbarWidget mBar;
};

List& TheList()
{
    static List sList;
    return sList;
}

void BM_Peer_ListWidgetLayout(benchmark::State& state)
{
    List& l = TheList();
    for (auto _ : state)
        l.Layout();
}
BENCHMARK(BM_Peer_ListWidgetLayout)->Unit(benchmark::kMicrosecond);

void BM_Peer_ListWidgetDraw(benchmark::State& state)
{
    List& l = TheList();
    for (auto _ : state)
    {
        l.mList.MarkDirty();
        benchmark::DoNotOptimize(l.mScreen.mManager.DrawScreen());
    }
}
BENCHMARK(BM_Peer_ListWidgetDraw)->Unit(benchmark::kMicrosecond);
} // namespace

BENCHMARK_MAIN();
