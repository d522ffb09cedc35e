#pragma once

#include "editor/EditorShell.h"
#include "editor/IEditorPlugin.h"
#include "framework/app/TestApp.h"
#include "framework/graphics/MemoryImage.h"
#include "framework/widgets/WidgetManager.h"
#include "framework/widgets/WidgetTestSupport.h"

#include <gtest/gtest.h>

#include <functional>
#include <memory>
#include <string>
#include <vector>

namespace EditorTest
{
using Lines = std::vector<std::string>;

// A plug-in that writes down what the shell tells it, as "<name> <call>".
class RecordingPlugin : public KorvoEdit::IEditorPlugin
{
public:
    RecordingPlugin(Lines& log, std::string name) : mLog(log), mName(std::move(name)) {}

    void ToolButtonDown(int id) override { mLog.push_back(mName + " down " + std::to_string(id)); }
    void ToolButtonClicked(int id) override { mLog.push_back(mName + " clicked " + std::to_string(id)); }
    void Activate() override { mLog.push_back(mName + " activate"); }
    void Deactivate() override { mLog.push_back(mName + " deactivate"); }

    Lines& mLog;
    std::string mName;
};

// An application whose update step, while a test gives it a script, runs the script and ticks
// the widgets, so that a modal dialog's wait can be driven step by step.
class StepApp : public LumoTest::TestApp
{
public:
    using TestApp::TestApp;

    bool UpdateAppStep(bool* updated) override
    {
        if (!mOnStep)
            return TestApp::UpdateAppStep(updated);
        ++mSteps;
        mWidgetManager->UpdateFrame();
        return mOnStep(mSteps);
    }

    int mSteps = 0;
    std::function<bool(int)> mOnStep;
};

// The game's 1024 x 768 screen on a fake clock, with the editor's shell in its widget tree.
class EditorFixture : public testing::Test
{
protected:
    EditorFixture() : mClock(1000), mApp(mClock)
    {
        mApp.mWidth = 1024;
        mApp.mHeight = 768;
        Manager().SetDisplayRects(Lumo::Rect(0, 0, 1024, 768), Lumo::Rect(0, 0, 1024, 768));
        mShell = std::make_unique<KorvoEdit::EditorShell>();
        Manager().AddWidget(mShell.get());
    }
    ~EditorFixture() override
    {
        mShell.reset();
        mApp.ProcessDeleteQueue();
    }

    Lumo::WidgetManager& Manager() { return *mApp.mWidgetManager; }

    void Tick(int count = 1)
    {
        for (int i = 0; i < count; ++i)
            Manager().UpdateFrame();
    }
    void MoveMouse(int x, int y) { Manager().MouseMove(x, y); }
    // A left click at the point, in screen coordinates.
    void Click(int x, int y)
    {
        Manager().MouseMove(x, y);
        Manager().MouseDown(x, y, 1);
        Manager().MouseUp(x, y, 1);
    }
    void Key(int key)
    {
        Manager().KeyDown(key);
        Manager().KeyUp(key);
    }
    // Whether the widget lies anywhere in the manager's tree.
    bool InTree(Lumo::Widget* widget) { return widget && widget->mWidgetManager == &Manager(); }

    LumoTest::ScopedUserFolders mFolders;
    Platform::FakeClock mClock;
    StepApp mApp;
    std::unique_ptr<KorvoEdit::EditorShell> mShell;
    WidgetTest::TestFont mFont;
};

// An image of one colour to draw on and read back.
inline std::unique_ptr<Lumo::MemoryImage> Canvas(int width, int height, uint32_t argb = 0xFF000000)
{
    auto image = std::make_unique<Lumo::MemoryImage>(nullptr);
    image->Create(width, height);
    std::fill(image->GetBits(), image->GetBits() + width * height, argb);
    image->BitsChanged();
    return image;
}

inline uint32_t Pixel(Lumo::MemoryImage& image, int x, int y)
{
    return image.GetBits()[y * image.mWidth + x];
}
} // namespace EditorTest
