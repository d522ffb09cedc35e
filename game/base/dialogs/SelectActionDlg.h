#pragma once

#include "framework/widgets/Dialog.h"
#include "framework/widgets/ListListener.h"
#include "game/base/dialogs/DialogKeys.h"

#include <memory>
#include <string>

namespace Lumo
{
class ButtonWidget;
class Image;
class ScrollbarWidget;
}

namespace Dialogs
{
class ListWidgetEx;

// "Select Action": a list of action names with OK and Cancel on a picture centred across the
// 1024-wide screen. It slides down from above the screen to mTargetY (set by the caller before it
// is shown) while a veil darkens the screen behind it, and slides back up once OK or Cancel is
// pressed or Esc released; the slide ends with the answer that started it, unless the release on
// the button answered first.
class SelectActionDlg : public Lumo::Dialog, public Lumo::ListListener
{
public:
    enum { DIALOG_ID = 454 };
    enum State { SLIDING_IN, SHOWN, SLIDING_OUT, GONE };
    static constexpr int kHiddenY = -600;
    static constexpr int kVeilMax = 128;
    // The picture's size when its file is missing: the fixed places of list and buttons lie on it.
    static constexpr int kFallbackWidth = 384;
    static constexpr int kFallbackHeight = 400;

    SelectActionDlg();
    ~SelectActionDlg() override;

    // Registers the dialog, waits for its answer and kills it (it is deleted later): the chosen
    // action after OK, "" otherwise. The dialog must have been made with new.
    virtual std::string Run();
    // Appends a line to the list, unsorted.
    virtual void AddAction(const std::string& name);

    void Update() override;
    void Draw(Lumo::Graphics* g) override;
    void KeyDown(int key) override;
    void KeyUp(int key) override;
    void ButtonPress(int id) override;
    void ListClicked(int id, int lineIndex, int clickCount) override;

    std::unique_ptr<Lumo::Image> mPicture;  // before the children, which the dialog's size needs
    std::unique_ptr<ListWidgetEx> mList;
    std::unique_ptr<Lumo::ScrollbarWidget> mScrollbar;
    std::unique_ptr<Lumo::ButtonWidget> mOkButton;
    std::unique_ptr<Lumo::ButtonWidget> mCancelButton;
    std::string mAction;  // the text of the line clicked last
    int mTargetY = 0;
    int mCurrentY = kHiddenY;
    int mVeilAlpha = 0;
    int mState = SLIDING_IN;
    int mClosingId = ID_OK;  // what the slide out ends with

private:
    DialogKeys mKeys;
    bool mFocusTaken = false;
};
} // namespace Dialogs
