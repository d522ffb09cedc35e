#pragma once

#include <string>

struct SDL_Renderer;

// Layer-internal: what renderer SDL would give a window of this display, and whether a software
// rasteriser draws behind it. Asking means making an OpenGL context, which loads the GL library,
// its driver and (for a software rasteriser) LLVM and a pool of threads that never leave the
// process again: tens of megabytes for a question whose answer is usually "no 3D". So the question
// is asked in a short child process (this program started again), and only the answer comes back.
namespace Platform
{
struct RendererAnswer
{
    std::string mName = "software";  // SDL's renderer name
    bool mSoftware = true;           // drawn in software, whatever the renderer is called
    std::string mGlRenderer;         // an OpenGL renderer's GL_RENDERER, else empty
};

// A driver that has not answered by then is taken to hang; a loaded machine answers in well under
// a second.
constexpr int kRendererAnswerWaitMs = 10000;

// Asks in a child process; where none can be started (or the video driver has no GL at all) the
// question is asked here. A child that ends without an answer (its driver crashed), or has not
// answered within answerWaitMs (negative: however long it takes), counts as software: a driver
// that cannot answer is not one to draw with. The child is ended and gone on return.
RendererAnswer AskRenderer(int answerWaitMs = kRendererAnswerWaitMs);

// The question asked in this process: a hidden window of its own with an accelerated renderer.
RendererAnswer AskRendererHere();

// What an existing renderer is.
RendererAnswer DescribeRenderer(SDL_Renderer* renderer);
} // namespace Platform
