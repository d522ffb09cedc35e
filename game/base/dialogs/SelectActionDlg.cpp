/*
 * Builds the action chooser from its picture, a list with a scrollbar hidden when unneeded, and OK
 * and Cancel buttons. Update then drives it frame by frame: it slides the chooser in, raises the
 * veil, slides it out after an answer and finally sets mResult to the answer that started the
 * slide. ListClicked records the chosen text, and Run hands it back only after OK.
 */
#include "game/base/dialogs/SelectActionDlg.h"

#include "framework/app/LumoAppBase.h"
#include "framework/graphics/DDImage.h"
#include "framework/widgets/ButtonWidget.h"
#include "framework/widgets/ScrollbarWidget.h"
#include "framework/widgets/WidgetManager.h"
#include "game/base/dialogs/DialogResources.h"
#include "game/base/dialogs/ListWidgetEx.h"
#include "game/base/dialogs/ScreenVeil.h"

#include <algorithm>

namespace Dialogs
{
namespace
{
// Per update the dialog moves 20 pixels, so going from -600 to a target of 0 takes 30 updates; the
// veil gains or loses 8 alpha and reaches kVeilMax, 128, in 16.
constexpr int kSlideStep = 20;
constexpr int kVeilStep = 8;

Lumo::Image* LoadPicture()
{
    return Lumo::gLumoApp ? Lumo::gLumoApp->GetImage(kSelectActionPicture) : nullptr;
}

std::string Text(const char* id)
{
    return Lumo::gLumoApp ? Lumo::gLumoApp->GetStringOrEmpty(id) : std::string();
}

std::unique_ptr<Lumo::ButtonWidget> MakeButton(int id, const char* label, Lumo::ButtonListener* listener,
                                               Lumo::Font* font)
{
    auto button = std::make_unique<Lumo::ButtonWidget>(id, listener);
    // Captions are looked up by string id; without an application they are empty.
    button->mLabel = Text(label);
    button->SetFont(font);
    button->SetColor(Lumo::ButtonWidget::COLOR_LABEL, Lumo::Color(0, 0, 0));
    button->SetColor(Lumo::ButtonWidget::COLOR_LABEL_HILITE, Lumo::Color(255, 255, 255));
    return button;
}
} // namespace

SelectActionDlg::SelectActionDlg()
    : Dialog(nullptr, nullptr, DIALOG_ID, true, "Select Action", "", "", BUTTONS_NONE), mPicture(LoadPicture())
{
    mComponentImage = mPicture.get();
    Lumo::Font* font = GetDialogResources().mDialogFont;

    mList = std::make_unique<ListWidgetEx>(0, font, this);
    mScrollbar = std::make_unique<Lumo::ScrollbarWidget>(0, mList.get());
    mScrollbar->SetHideWhenUnneeded(true);
    // The list and scrollbar point at each other; the scrollbar is 15 wide along the list's right
    // edge.
    mList->mScrollbar = mScrollbar.get();
    mList->SetColor(Lumo::ListWidget::COLOR_BKG, Lumo::Color(0, 0, 0, 0));
    mList->SetColor(Lumo::ListWidget::COLOR_TEXT, Lumo::Color(251, 226, 209));
    mList->SetColor(Lumo::ListWidget::COLOR_SELECT, Lumo::Color(251, 226, 209));
    mList->mDrawOutline = false;
    mList->Resize(51, 81, 280, 196);
    mScrollbar->Resize(mList->mWidth - 15, 0, 15, mList->mHeight);
    mList->AddWidget(mScrollbar.get());
    AddWidget(mList.get());

    mSpaceAfterHeader = 30;
    UseDialogFrame(*this);
    SetColor(COLOR_BUTTON_TEXT, Lumo::Color(255, 255, 255));
    SetColor(COLOR_BUTTON_TEXT_HILITE, Lumo::Color(0, 0, 0));
    SetColor(COLOR_HEADER, Lumo::Color(0, 0, 0));

    // A chooser without its picture still has the size its fixed places were made for.
    const int width = mPicture ? mPicture->GetCelWidth() : kFallbackWidth;
    const int height = mPicture ? mPicture->GetCelHeight() : kFallbackHeight;
    Resize(512 - width / 2, mCurrentY, width, height);

    // With the fallback width 384, buttons are 132 wide, OK sits at x = (132 - 81) / 2 + 51 = 76
    // and Cancel at 25 + 64 + 132 = 221.
    const int buttonWidth = width / 2 - 60;
    mOkButton = MakeButton(ID_OK, "IDS_OK", this, font);
    mOkButton->Resize((buttonWidth - 81) / 2 + 51, 337, buttonWidth, 30);
    mCancelButton = MakeButton(ID_CANCEL, "IDS_CANCEL", this, font);
    mCancelButton->Resize((buttonWidth - 81) / 2 + 64 + buttonWidth, 336, buttonWidth, 30);
    AddWidget(mOkButton.get());
    AddWidget(mCancelButton.get());
}

SelectActionDlg::~SelectActionDlg()
{
    // Children are detached from the dialog, and the scrollbar from the list, before the owning
    // members delete them after this body.
    RemoveAllWidgets(false, false);
    mList->RemoveAllWidgets(false, false);
}

std::string SelectActionDlg::Run()
{
    // Without an application the dialog is never shown and the answer is empty.
    if (!Lumo::gLumoApp)
        return std::string();
    Lumo::gLumoApp->AddDialogObject(this);
    const int result = WaitForResult(false);
    // OK with no line clicked still gives an empty string, since mAction starts empty.
    const std::string action = result == ID_OK ? mAction : std::string();
    Lumo::gLumoApp->KillDialogObject(this);
    return action;
}

void SelectActionDlg::AddAction(const std::string& name)
{
    mList->AddLine(name, false);
}

void SelectActionDlg::Update()
{
    Dialog::Update();
    if (!mFocusTaken && mWidgetManager)
    {
        // Taken once it is shown: the modal stack has recorded whose focus to give back.
        mFocusTaken = true;
        mWidgetManager->SetFocus(this);
    }
    switch (mState)
    {
    case SLIDING_IN:
        if (mCurrentY < mTargetY)
            mCurrentY += kSlideStep;
        if (mCurrentY >= mTargetY)
        {
            mCurrentY = mTargetY;
            mState = SHOWN;
        }
        Move(mX, mCurrentY);
        break;
    case SHOWN:
        mVeilAlpha = std::min(mVeilAlpha + kVeilStep, kVeilMax);
        MarkDirty();
        break;
    case SLIDING_OUT:
        // Slides back to kHiddenY and thins the veil at the same time; from a target of 0 the veil
        // is gone after 16 of the 30 updates.
        if (mCurrentY > kHiddenY)
            mCurrentY -= kSlideStep;
        if (mCurrentY <= kHiddenY)
        {
            mCurrentY = kHiddenY;
            mState = GONE;
        }
        Move(mX, mCurrentY);
        mVeilAlpha = std::max(mVeilAlpha - kVeilStep, 0);
        MarkDirty();
        break;
    case GONE:
        // The answer is published only when the slide out is over, as the id of the press that
        // began it.
        mResult = mClosingId;
        break;
    }
}

void SelectActionDlg::Draw(Lumo::Graphics* g)
{
    FillScreenBehind(*this, g, Lumo::Color(16, 0, 32, mVeilAlpha));
    Dialog::Draw(g);
}

void SelectActionDlg::KeyDown(int key)
{
    mKeys.KeyDown(key);
    Dialog::KeyDown(key);
}

void SelectActionDlg::KeyUp(int key)
{
    // Only Esc answers here, as Cancel; Enter and other releases do nothing.
    if (mKeys.KeyUp(key) == DialogKeys::KEY_ESCAPE)
        ButtonPress(ID_CANCEL);
}

void SelectActionDlg::ButtonPress(int id)
{
    // The first press decides: a later one does not turn a Cancel into an OK.
    if (id < ID_OK || mState >= SLIDING_OUT)
        return;
    mState = SLIDING_OUT;
    mClosingId = id;
}

void SelectActionDlg::ListClicked(int id, int lineIndex, int clickCount)
{
    // A click only selects and remembers the line; the id and click count are ignored, so a double
    // click does not confirm.
    mList->SetSelect(lineIndex);
    mAction = mList->GetLine(lineIndex);
}
} // namespace Dialogs
