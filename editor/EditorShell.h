#pragma once

#include "framework/widgets/Widget.h"

namespace KorvoEdit
{
// Stand-in for the in-game editor's shell until the editor is built: a top-level widget that
// covers nothing and takes no mouse, and consumes no developer key.
class EditorShell : public Lumo::Widget
{
public:
    EditorShell();

    // The one shell of the program, made on first use; Release destroys it, which the
    // application does while it still stands.
    static EditorShell& Instance();
    static void Release();

    // True when the key was the editor's.
    bool HandleKey(int key);
};
} // namespace KorvoEdit
