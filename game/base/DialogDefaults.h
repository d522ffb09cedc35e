#pragma once

namespace Lumo
{
class Font;
class Image;

// The look every dialog of the game starts from, and the font of the editor's panes: pointed at
// the loaded resources once loading has finished; null before.
struct DialogDefaults
{
    Font* mFont = nullptr;
    Image* mBoxImage = nullptr;
    Image* mButtonImage = nullptr;
};

DialogDefaults& GetDialogDefaults();
} // namespace Lumo
