#pragma once

#include "framework/app/TestApp.h"
#include "framework/graphics/MemoryImage.h"
#include "framework/widgets/ButtonWidget.h"
#include "framework/widgets/Dialog.h"
#include "framework/widgets/WidgetManager.h"
#include "framework/widgets/WidgetTestSupport.h"
#include "game/base/dialogs/DialogResources.h"

#include <gtest/gtest.h>

#include <functional>
#include <memory>
#include <string>
#include <vector>

namespace DialogTest
{
using Lines = std::vector<std::string>;

// The game's screen on a fake clock, whose update step runs a script (so a dialog's wait can be
// driven step by step) and ticks the widgets once per step; it logs dialog button reports.
class StepApp : public LumoTest::TestApp
{
public:
    explicit StepApp(Platform::ClockSource& clock) : TestApp(clock)
    {
        mWidth = 1024;
        mHeight = 768;
        mWidgetManager->SetDisplayRects(Lumo::Rect(0, 0, 1024, 768), Lumo::Rect(0, 0, 1024, 768));
    }
    bool UpdateAppStep(bool* updated) override
    {
        ++mSteps;
        mWidgetManager->UpdateFrame();
        return mOnStep ? mOnStep(mSteps) : mSteps < 10000;
    }
    void DialogButtonClick(int dialogId, int buttonId) override
    {
        mLog.push_back("click " + std::to_string(dialogId) + " " + std::to_string(buttonId));
    }

    int mSteps = 0;
    std::function<bool(int)> mOnStep;
    Lines mLog;
};

// A picture of one colour.
inline std::unique_ptr<Lumo::MemoryImage> Picture(int width, int height, uint32_t argb)
{
    auto image = std::make_unique<Lumo::MemoryImage>(nullptr);
    image->Create(width, height);
    std::fill(image->GetBits(), image->GetBits() + width * height, argb);
    image->BitsChanged();
    return image;
}

// Two colours alike but for the blender's rounding of an opaque picture.
inline bool Alike(uint32_t a, uint32_t b)
{
    for (int shift : {0, 8, 16})
    {
        const int d = static_cast<int>((a >> shift) & 0xFF) - static_cast<int>((b >> shift) & 0xFF);
        if (d < -1 || d > 1)
            return false;
    }
    return true;
}

class DialogFixture : public testing::Test
{
protected:
    DialogFixture() : mClock(1000), mApp(mClock) {}
    ~DialogFixture() override
    {
        mApp.ProcessDeleteQueue();
        Dialogs::GetDialogResources() = Dialogs::DialogResources();
    }

    Lumo::WidgetManager& Manager() { return *mApp.mWidgetManager; }

    // Clicks the centre of a widget through the manager, as the mouse would.
    void Click(Lumo::Widget* widget)
    {
        int x = widget->mX + widget->mWidth / 2;
        int y = widget->mY + widget->mHeight / 2;
        for (Lumo::WidgetContainer* parent = widget->mParent; parent && parent != &Manager();
             parent = static_cast<Lumo::Widget*>(parent)->mParent)
        {
            x += static_cast<Lumo::Widget*>(parent)->mX;
            y += static_cast<Lumo::Widget*>(parent)->mY;
        }
        Manager().MouseMove(x, y);
        Manager().MouseDown(x, y, 1);
        Manager().MouseUp(x, y, 1);
    }

    void Key(int key)
    {
        Manager().KeyDown(key);
        Manager().KeyUp(key);
    }

    bool InTree(Lumo::Widget* widget)
    {
        for (Lumo::Widget* child : Manager().mWidgets)
            if (child == widget)
                return true;
        return false;
    }

    LumoTest::ScopedUserFolders mFolders;
    Platform::FakeClock mClock;
    StepApp mApp;
    WidgetTest::TestFont mFont;
};
} // namespace DialogTest
