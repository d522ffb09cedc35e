#pragma once

#include "framework/widgets/ButtonListener.h"
#include "framework/widgets/Widget.h"

#include <memory>
#include <string>
#include <vector>

namespace Lumo
{
class Image;
}

namespace Credits
{
class CreditAnimation;

// The menu's credits: over a picture, one credit line after another, round and round until a
// click. Typing the hidden word plays a page of thanks once instead.
class CreditScreen : public Lumo::Widget, public Lumo::ButtonListener
{
public:
    static constexpr const char* kBackground = "images/credits";
    static constexpr const char* kHiddenWord = "KQWRT";

    CreditScreen();
    ~CreditScreen() override;

    // The main page again from its first line.
    virtual void BuildCredits();

    void AddedToManager(Lumo::WidgetManager* manager) override;
    void RemovedFromManager(Lumo::WidgetManager* manager) override;
    void Update() override;
    void Draw(Lumo::Graphics* g) override;
    // The game's pointer: the page takes clicks, and the system shows none over the game.
    void DrawOverlay(Lumo::Graphics* g) override;
    void KeyDown(int key) override;
    void MouseUpAt(int x, int y) override;
    void ButtonPress(int id) override;

    const std::vector<std::unique_ptr<CreditAnimation>>& GetLines() const { return mLines; }
    int GetIndex() const { return mIndex; }
    const std::string& GetTyped() const { return mTyped; }

private:
    void StartLine();

    std::unique_ptr<Lumo::Image> mBackground;
    std::vector<std::unique_ptr<CreditAnimation>> mLines;
    int mIndex = 0;
    std::string mTyped;
    bool mLeaving = false;
};
} // namespace Credits
