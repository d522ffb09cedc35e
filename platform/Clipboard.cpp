#include "platform/Clipboard.h"

#include "platform/SdlVideo.h"
#include "platform/Windows1252.h"

#include <SDL.h>

#include <cstring>

namespace Platform
{
namespace
{
// The clipboard's owner is the program's video connection: it stays open to the end so what
// was copied can still be pasted elsewhere.
bool VideoReady()
{
    static SdlVideo video;
    return video.IsOpen();
}
} // namespace

bool SetClipboardText(const std::string& text)
{
    if (!VideoReady())
        return false;
    const std::string bytes(text.c_str(), std::strlen(text.c_str()));
    return SDL_SetClipboardText(Windows1252ToUtf8(bytes).c_str()) == 0;
}

std::string GetClipboardText()
{
    if (!VideoReady() || !SDL_HasClipboardText())
        return std::string();
    char* utf8 = SDL_GetClipboardText();
    if (utf8 == nullptr)
        return std::string();
    std::string text = Utf8ToWindows1252(utf8);
    SDL_free(utf8);
    return text.substr(0, std::strlen(text.c_str()));
}
} // namespace Platform
