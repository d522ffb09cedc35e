#pragma once

#include "framework/widgets/ButtonListener.h"
#include "framework/widgets/FlashListener.h"
#include "framework/widgets/Widget.h"
#include "game/base/Stage.h"

#include <memory>
#include <string>

namespace Lumo
{
class FlashWidget;
}

namespace GameScreens
{
// A movie over the whole of the screen given, as the game's movie screens play them: the flash
// child neither takes the keyboard nor the mouse, so both reach the screen; the movie plays once
// with the application's volumes as text percentages.
std::unique_ptr<Lumo::FlashWidget> StartScreenMovie(Lumo::Widget& screen, Lumo::FlashListener* listener,
                                                    const std::string& path);
} // namespace GameScreens

// One movie between levels, full screen. It leaves the stage when the movie ends, or on a key or
// a left click once it has run 8.75 s; whichever comes first asks the stage, the rest do nothing.
class SWFMovie : public Lumo::Widget,
                 public Lumo::ButtonListener,
                 public GameTheater::StageListener,
                 public Lumo::FlashListener
{
public:
    // Update ticks before a key or a click may end the movie.
    static constexpr int kSkippableAfter = 875;

    explicit SWFMovie(const std::string& path);
    ~SWFMovie() override;

    virtual void StartMovie();

    void AddedToManager(Lumo::WidgetManager* manager) override;
    void RemovedFromManager(Lumo::WidgetManager* manager) override;
    void Update() override;
    void Draw(Lumo::Graphics* g) override {}
    void KeyDown(int key) override;
    void MouseUpButton(int x, int y, int button, int clickCount) override;
    void FlashMovieEnded(int id) override;
    void FlashCommand(int id, const std::string& command, const std::string& arguments) override {}

    Lumo::FlashWidget* GetFlash() const { return mFlash.get(); }
    const std::string& GetPath() const { return mPath; }
    bool IsKeyArmed() const { return mKeyArmed; }

private:
    void Leave();

    std::unique_ptr<Lumo::FlashWidget> mFlash;
    std::string mPath;
    bool mKeyArmed = true;
    bool mLeaving = false;
};
