#pragma once

#include "editor/EditorShell.h"
#include "editor/IEditorPlugin.h"
#include "framework/app/TestApp.h"
#include "framework/graphics/MemoryImage.h"
#include "framework/widgets/WidgetManager.h"
#include "framework/widgets/WidgetTestSupport.h"
#include "game/base/dialogs/DialogTestSupport.h"

#include <gtest/gtest.h>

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

// The dialogs' screen (the game's 1024 x 768 on a fake clock, whose update step runs a test's
// script) with the editor's shell in its widget tree.
class EditorFixture : public DialogTest::DialogFixture
{
protected:
    EditorFixture()
    {
        mShell = std::make_unique<KorvoEdit::EditorShell>();
        Manager().AddWidget(mShell.get());
    }
    ~EditorFixture() override { mShell.reset(); }

    void Tick(int count = 1)
    {
        for (int i = 0; i < count; ++i)
            Manager().UpdateFrame();
    }
    void MoveMouse(int x, int y) { Manager().MouseMove(x, y); }
    // A left click at the point, in screen coordinates.
    using DialogFixture::Click;
    void Click(int x, int y)
    {
        Manager().MouseMove(x, y);
        Manager().MouseDown(x, y, 1);
        Manager().MouseUp(x, y, 1);
    }
    // Whether the widget lies anywhere in the manager's tree.
    bool Attached(Lumo::Widget* widget) { return widget && widget->mWidgetManager == &Manager(); }

    std::unique_ptr<KorvoEdit::EditorShell> mShell;
};

// An image of one colour to draw on and read back.
using DialogTest::Picture;

inline uint32_t Pixel(Lumo::MemoryImage& image, int x, int y)
{
    return image.GetBits()[y * image.mWidth + x];
}
} // namespace EditorTest
