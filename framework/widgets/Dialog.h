#pragma once

#include "framework/widgets/ButtonListener.h"
#include "framework/widgets/Widget.h"

#include <climits>
#include <memory>
#include <string>

namespace Lumo
{
class DialogButton;
class DialogListener;
class Font;
class Image;

// The default button captions, used when the application's texts "ID_YES", "ID_NO", "ID_OK" and
// "ID_CANCEL" are absent.
extern std::string DIALOG_YES_STRING;
extern std::string DIALOG_NO_STRING;
extern std::string DIALOG_OK_STRING;
extern std::string DIALOG_CANCEL_STRING;

// A framed box: a centred header line, word-wrapped body lines, an optional footer and a row of
// one or two buttons (ids 1000 and 1001), reported to its listener. The buttons are the dialog's
// siblings in the manager, kept directly in front of it, so they are placed in the dialog's
// parent coordinates.
class Dialog : public Widget, public ButtonListener
{
public:
    enum { ID_YES = 1000, ID_NO = 1001, ID_OK = 1000, ID_CANCEL = 1001 };
    // Any other mode has no buttons.
    enum { BUTTONS_NONE, BUTTONS_YES_NO, BUTTONS_OK_CANCEL, BUTTONS_FOOTER };
    enum
    {
        COLOR_HEADER,
        COLOR_LINES,
        COLOR_FOOTER,
        COLOR_BUTTON_TEXT,
        COLOR_BUTTON_TEXT_HILITE,
        COLOR_BKG,
        COLOR_OUTLINE,
    };
    // The result while no button was clicked.
    static constexpr int kNoResult = INT_MAX;

    Dialog(Image* componentImage, Image* buttonImage, int id, bool modal, const std::string& header,
           const std::string& lines, const std::string& footer, int buttonMode);
    ~Dialog() override;

    virtual void SetButtonFont(Font* font);
    virtual void SetHeaderFont(Font* font);
    virtual void SetLinesFont(Font* font);
    virtual int GetPreferredHeight(int width);
    virtual bool IsModal() { return mIsModal; }
    // Runs the application's update step until a button is clicked, the dialog leaves the tree or
    // the program is leaving its loop; with kill the application then kills the dialog. Returns
    // the result (kNoResult when nothing was clicked).
    virtual int WaitForResult(bool kill = false);

    void AddedToManager(WidgetManager* manager) override;
    void RemovedFromManager(WidgetManager* manager) override;
    void Update() override;
    void Draw(Graphics* g) override;
    void OrderChanged() override;
    void SetColor(int index, const Color& color) override;
    void Resize(int x, int y, int width, int height) override;
    void MouseDownButton(int x, int y, int button, int clickCount) override;
    void MouseUpButton(int x, int y, int button, int clickCount) override;

    void ButtonPress(int id) override;
    void ButtonClick(int id) override;

    DialogListener* mDialogListener;
    Image* mComponentImage;
    std::unique_ptr<DialogButton> mYesButton;
    std::unique_ptr<DialogButton> mNoButton;
    std::string mDialogHeader;
    std::string mDialogFooter;
    std::string mDialogLines;
    int mButtonMode;
    std::unique_ptr<Font> mHeaderFont;
    std::unique_ptr<Font> mLinesFont;
    int mTextAlign = 0;
    int mLineSpacingOffset = 0;
    int mButtonHeight;
    WidgetInsets mBackgroundInsets;
    WidgetInsets mContentInsets{24, 24, 24, 24};
    int mSpaceAfterHeader = 10;
    bool mDragging = false;
    int mPressX = 0;
    int mPressY = 0;
    int mId;
    bool mIsModal;
    int mResult = kNoResult;
    int mButtonHorzSpacing = 8;
    int mButtonSidePadding = 0;

private:
    void EnsureFonts();
    int LinesSpacing();
};
} // namespace Lumo
