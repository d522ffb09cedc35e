/*
 * Shows modal confirm and message boxes built on the framework dialog, each styled by one of two
 * fixed style records. RunTextBox sizes the box from the width of its text, adds the box to the
 * application, gives it focus and blocks until it is answered. The public functions only pick the
 * style and read the answer. The TextBox subclass turns complete Enter and Esc presses into button
 * clicks.
 */
#include "game/base/dialogs/MessageBoxes.h"

#include "framework/app/LumoAppBase.h"
#include "framework/media/Font.h"
#include "framework/widgets/Dialog.h"
#include "framework/widgets/WidgetManager.h"
#include "game/base/dialogs/DialogKeys.h"
#include "game/base/dialogs/DialogResources.h"

namespace GameScreens
{
namespace
{
constexpr int kTextBoxId = 237;
// Each further 254 pixels of text width adds one line to the box's height.
constexpr int kWrapWidth = 254;

// The framework's dialog answering Enter and Esc.
class TextBox : public Lumo::Dialog
{
public:
    using Dialog::Dialog;

    void KeyDown(int key) override
    {
        mKeys.KeyDown(key);
        Dialog::KeyDown(key);
    }
    // Only a release whose press this box also saw counts; key releases are not passed on to the
    // base dialog.
    void KeyUp(int key) override
    {
        const int answered = mKeys.KeyUp(key);
        // Enter clicks Yes; Esc clicks No when the box has a No button, and Yes otherwise.
        if (answered == Dialogs::DialogKeys::KEY_ENTER)
            ButtonClick(ID_YES);
        else if (answered == Dialogs::DialogKeys::KEY_ESCAPE)
            ButtonClick(mNoButton ? ID_NO : ID_YES);
    }

private:
    Dialogs::DialogKeys mKeys;
};

struct TextBoxStyle
{
    const char* mHeaderId;
    bool mFooterOk;
    int mButtonMode;
    // Colours indexed by dialog colour number, 0 to 4.
    Lumo::Color mColors[5];
    // Says whether the COLOR_FOOTER entry is applied; without it the dialog keeps its own footer
    // colour.
    bool mSetsColor2;
};

const Lumo::Color kSand(246, 220, 171);
const Lumo::Color kRose(251, 226, 209);

const TextBoxStyle kConfirmStyle = {
    "IDS_CONFIRM_BOX_HEADER", false, Lumo::Dialog::BUTTONS_YES_NO, {kSand, kRose, kSand, kRose, Lumo::Color(0, 0, 0)},
    false};
const TextBoxStyle kMessageStyle = {
    "IDS_MESSAGE_BOX_HEADER", true, Lumo::Dialog::BUTTONS_FOOTER, {kSand, kSand, kSand, kSand, Lumo::Color(255, 255, 255)},
    true};

int RunTextBox(Lumo::LumoAppBase& app, const std::string& text, Lumo::Widget* parent, const TextBoxStyle& style)
{
    const int width = parent ? parent->mWidth : 1024;
    const int height = parent ? parent->mHeight : 768;
    const Dialogs::DialogResources& r = Dialogs::GetDialogResources();
    Lumo::Font* font = r.mDialogFont;
    // Example: a text 600 pixels wide gives 600 / 254 = 2 extra lines, so with a font 16 high the
    // box is 182 high and starts 16 pixels higher. Without a font nothing is added.
    const int lines = font ? font->StringWidth(text) / kWrapWidth : 0;
    const int extra = font ? font->GetHeight() * lines : 0;

    // The message style passes the OK string as the footer, while the confirm style passes an
    // empty one.
    auto* box = new TextBox(r.mDialogBox, r.mDialogButton, kTextBoxId, true, app.GetStringOrEmpty(style.mHeaderId),
                            text, style.mFooterOk ? app.GetStringOrEmpty("IDS_OK") : std::string(), style.mButtonMode);
    Dialogs::UseDialogFrame(*box);
    box->SetLinesFont(font);
    for (int i = 0; i < 5; ++i)
    {
        if (i != Lumo::Dialog::COLOR_FOOTER || style.mSetsColor2)
            box->SetColor(i, style.mColors[i]);
    }
    box->Resize(width / 2 - 150, height / 2 - extra / 2 - 75, 300, extra + 150);
    app.AddDialog(kTextBoxId, box);
    // Given after the modal stack recorded whose focus to restore.
    app.mWidgetManager->SetFocus(box);
    return box->WaitForResult(true);
}
} // namespace

bool ShowConfirmBox(const std::string& text, Lumo::Widget* parent)
{
    // With no application this returns false before any box is made.
    return Lumo::gLumoApp && RunTextBox(*Lumo::gLumoApp, text, parent, kConfirmStyle) == Lumo::Dialog::ID_YES;
}

void ShowMessageBox(const std::string& text, Lumo::Widget* parent)
{
    if (Lumo::gLumoApp)
        RunTextBox(*Lumo::gLumoApp, text, parent, kMessageStyle);
}
} // namespace GameScreens
