#pragma once

#include "framework/widgets/ButtonListener.h"
#include "framework/widgets/Widget.h"

#include <memory>

namespace Lumo
{
class DDImage;
class HyperlinkWidget;
class LumoAppBase;

// The loading screen: a background picture with a clock hand that turns while the resource
// groups load. It ends itself when told that loading has finished.
class TitleScreen : public Widget, public ButtonListener
{
public:
    explicit TitleScreen(LumoAppBase* app);
    ~TitleScreen() override;

    void CreateLink();
    void LoadingFinished();

    void AddedToManager(WidgetManager* manager) override;
    void RemovedFromManager(WidgetManager* manager) override;
    // Marks itself dirty when another resource has loaded; the clock hand turns by updates.
    void Update() override;
    void Draw(Graphics* g) override;
    void ButtonClick(int id) override;

    LumoAppBase* mApp;
    std::unique_ptr<HyperlinkWidget> mLink;
    std::unique_ptr<DDImage> mBackground;
    std::unique_ptr<DDImage> mClockHand;
    int mTasksSeen = 0;  // the loading thread's count when last marked
};
} // namespace Lumo
