#pragma once

namespace Dialogs
{
// Enter and Esc answer a dialog on their release, and only when their press reached the dialog
// too: the release of the key that opened a dialog (the main menu opens the exit question on
// Esc's release, a name field on Enter's press) answers nothing.
class DialogKeys
{
public:
    enum { KEY_ENTER = 13, KEY_ESCAPE = 27 };

    void KeyDown(int key)
    {
        if (key == KEY_ENTER)
            mEnterDown = true;
        else if (key == KEY_ESCAPE)
            mEscapeDown = true;
    }

    // KEY_ENTER or KEY_ESCAPE when that key's press and release both came, else 0.
    int KeyUp(int key)
    {
        bool* down = key == KEY_ENTER ? &mEnterDown : key == KEY_ESCAPE ? &mEscapeDown : nullptr;
        if (!down || !*down)
            return 0;
        *down = false;
        return key;
    }

private:
    bool mEnterDown = false;
    bool mEscapeDown = false;
};
} // namespace Dialogs
