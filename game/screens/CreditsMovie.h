#pragma once

#include "framework/widgets/FlashListener.h"
#include "framework/widgets/Widget.h"
#include "game/base/Stage.h"

#include <memory>
#include <string>

namespace Lumo
{
class FlashWidget;
}

// The end credits as a movie the level scripts start: it plays once and leaves the stage at its
// end or on Esc, whichever comes first.
class CreditsMovie : public Lumo::Widget, public GameTheater::StageListener, public Lumo::FlashListener
{
public:
    explicit CreditsMovie(const std::string& path);
    ~CreditsMovie() override;

    void AddedToManager(Lumo::WidgetManager* manager) override;
    void RemovedFromManager(Lumo::WidgetManager* manager) override;
    void UpdateFraction(float fraction) override;
    void KeyDown(int key) override;
    void FlashMovieEnded(int id) override;
    void FlashCommand(int id, const std::string& command, const std::string& arguments) override {}

    Lumo::FlashWidget* GetFlash() const { return mFlash.get(); }

private:
    void Leave();

    std::string mPath;
    std::unique_ptr<Lumo::FlashWidget> mFlash;
    bool mLeaving = false;
};
