#pragma once

#include "framework/widgets/Dialog.h"
#include "game/base/dialogs/DialogKeys.h"

namespace Lumo
{
class DialogListener;
class Graphics;
class Image;
}

namespace GameScreens
{
// Darkens the whole application area behind the dialog, black at alpha 164 whatever the dialog's
// place, then draws the dialog.
void DimScreenThenDrawDialog(Lumo::Dialog& dialog, Lumo::Graphics* g);

// A dialog whose whole look is one picture that carries the question: it adds only its buttons,
// each at a fixed offset from the picture's corner. Without its picture it takes the size the
// offsets were made for and its buttons show their own captions, so it can still be answered.
// Enter answers as the first button, Esc as the last.
class PictureDialog : public Lumo::Dialog
{
public:
    void Draw(Lumo::Graphics* g) override;
    void KeyDown(int key) override;
    void KeyUp(int key) override;

    struct Layout
    {
        int mFallbackWidth, mFallbackHeight;
        // The picture's top-left corner for its size.
        int (*mLeft)(int width);
        int (*mTop)(int height);
        int mButtonX[2], mButtonY[2];  // from the corner: Yes (or the one button), No
    };

protected:
    PictureDialog(Lumo::DialogListener* listener, int id, Lumo::Image* picture, int buttonMode, const Layout& layout);

    Dialogs::DialogKeys mKeys;
};

// The two families that show themselves when made and go at their first click: the listener hears
// the click, then the dialog leaves the modal stack and the tree, once, and is deleted later.
class SelfClosingDialog : public PictureDialog
{
public:
    void ButtonClick(int id) override;

protected:
    SelfClosingDialog(Lumo::DialogListener* listener, int id, Lumo::Image* picture, int buttonMode);

private:
    bool mClosed = false;
};

// One button (1000) at (149, 429) of a picture centred on (849, 295).
class OkDlg : public SelfClosingDialog
{
public:
    OkDlg(Lumo::DialogListener* listener, int id, Lumo::Image* picture);
};

// Yes (1000) at (37, 418) and No (1001) at (249, 418) of a picture centred on (849, 295).
class YesNoDlg : public SelfClosingDialog
{
public:
    YesNoDlg(Lumo::DialogListener* listener, int id, Lumo::Image* picture);
};

class ConfirmNewGameDlg : public YesNoDlg
{
public:
    explicit ConfirmNewGameDlg(Lumo::DialogListener* listener);
};

class ConfirmExitGameDlg : public YesNoDlg
{
public:
    explicit ConfirmExitGameDlg(Lumo::DialogListener* listener);
};

class NoProfileSelectedDlg : public OkDlg
{
public:
    explicit NoProfileSelectedDlg(Lumo::DialogListener* listener);
};

class ProfileExistsDlg : public OkDlg
{
public:
    explicit ProfileExistsDlg(Lumo::DialogListener* listener);
};

class BonusScreenDlg : public OkDlg
{
public:
    explicit BonusScreenDlg(Lumo::DialogListener* listener);
};

class AboutDlg : public OkDlg
{
public:
    explicit AboutDlg(Lumo::DialogListener* listener);
};

class RestartGameDlg : public YesNoDlg
{
public:
    explicit RestartGameDlg(Lumo::DialogListener* listener);
};

// The bonus game's two pictures: one button (1000) at (183, 269) of a picture whose corner lies at
// half its size. The opener registers them and waits for the click, which removes them.
class BonusPictureDialog : public PictureDialog
{
public:
    void Update() override;

protected:
    explicit BonusPictureDialog(Lumo::Image* picture);

private:
    bool mFocusTaken = false;
};

class BonusDlg : public BonusPictureDialog
{
public:
    BonusDlg();
};

class BonusUnlockedDlg : public BonusPictureDialog
{
public:
    BonusUnlockedDlg();
};
} // namespace GameScreens
