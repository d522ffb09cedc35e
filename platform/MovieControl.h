#pragma once

#include "platform/Cursor.h"
#include "platform/PixelRect.h"

#include <cstddef>
#include <cstdint>
#include <memory>
#include <string>
#include <vector>

// The movie player control that the game hosts in a widget. It plays the part of the movie format
// that our player knows (MovieFile.h): frames move on at the movie's rate counted in the host's
// update ticks, each changed frame asks the host to draw again, the movie's "FSCommand:" links
// reach the host as commands, and after frame count / frame rate seconds, or when the movie stops
// itself, it reports that it no longer plays. Variables are stored, mouse messages accepted and
// the cursor stays the arrow. A scripted fake (MovieControlScript) serves tests.
namespace Platform
{
// The movie header: signature "FWS" (plain) or "CWS" (zlib after the first 8 bytes), version,
// file length, then the frame rectangle in twips, the frame rate in 8.8 fixed point and the
// frame count.
struct MovieHeader
{
    int mVersion = 0;
    bool mCompressed = false;
    uint32_t mFileLength = 0;
    int mWidth = 0;           // pixels (twips / 20)
    int mHeight = 0;
    int mFrameRate256 = 0;    // frames per second × 256
    int mFrameCount = 0;

    // Playing time in 10 ms ticks, rounded up.
    int DurationTicks() const;
};

// False for an unknown signature, a short or damaged header, or a frame rate or count of 0.
bool ReadMovieHeader(const uint8_t* bytes, size_t size, MovieHeader* header);

// An argument of a command that a movie sends to its host.
struct MovieArgument
{
    bool mIsString = true;
    std::string mText;
};

// What the control tells its host.
class MovieEvents
{
public:
    virtual ~MovieEvents() = default;
    // A command from the movie with its arguments, as the movie gave them.
    virtual void MovieCommand(const std::vector<MovieArgument>& arguments) = 0;
    // Part of the control's area (null: all of it) must be drawn again.
    virtual void MovieInvalidate(const PixelRect* rect) = 0;
};

class MovieControl
{
public:
    virtual ~MovieControl() = default;

    // The control for the host; null when it cannot be created. The scripted fake stands in while
    // one is installed.
    static std::unique_ptr<MovieControl> Create(MovieEvents* events);

    // Hands over the movie's bytes; false when the movie cannot be read (it then never plays).
    virtual bool LoadMovie(const std::vector<uint8_t>& bytes) = 0;
    // Why the last movie handed over cannot be played; empty when it can.
    virtual std::string LoadError() const { return std::string(); }
    // False when the control refuses to play.
    virtual bool Play() = 0;
    virtual void StopPlay() = 0;
    virtual bool IsPlaying() = 0;
    // One update tick of the host (10 ms); only a playing movie moves on.
    virtual void Tick() = 0;
    virtual void SetVariable(const std::string& name, const std::string& value) = 0;
    virtual std::string GetVariable(const std::string& name) = 0;
    // Position and clip of the control in window coordinates.
    virtual void SetObjectRects(const PixelRect& position, const PixelRect& clip) = 0;
    // Mouse messages in the window message numbering, coordinates packed in lParam.
    virtual void WindowMessage(uint32_t message, uintptr_t wParam, intptr_t lParam) = 0;
    virtual SystemCursor GetCursor() = 0;
    // Draws the current frame, fitted whole and centred, into opaque 0xFFRRGGBB pixels of the
    // host's size (rows `pitch` pixels apart), within the clip; the movie's background colour, when
    // it has one, covers the rest.
    virtual void Draw(uint32_t* pixels, int width, int height, int pitch, const PixelRect& clip) = 0;
};

// The script of the fake control, installed by a test for the controls created afterwards. The
// fake plays movies like the real control, and also does what the script says; it writes what it
// was told into the log ("load ok", "play", "stop", "var NAME=VALUE", "msg ID WPARAM X,Y",
// "rects L,T,R,B").
struct MovieControlScript
{
    struct Command
    {
        int mTick = 0;  // playing ticks after which it is sent
        std::vector<MovieArgument> mArguments;
    };

    bool mFailCreate = false;
    bool mFailPlay = false;
    int mEndTick = -1;  // playing ticks after which the movie stops on its own; -1 from the header
    std::vector<Command> mCommands;
    std::vector<PixelRect> mInvalidations;  // sent, one per tick, from the first playing tick
    SystemCursor mCursor = SystemCursor::Arrow;
    std::vector<std::string> mLog;
};

// Installs the script (null: the real control); the script must outlive the controls made with it.
void SetMovieControlScript(MovieControlScript* script);
} // namespace Platform
