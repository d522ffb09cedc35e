#pragma once

#include "platform/Messages.h"

namespace Lumo
{
// One window message as the system gave it: the queued form of input for the main loop.
using AppMessage = Platform::Message;

// The window message ids the application shell handles, in the platform's numbering, which demo
// files and the input queue rely on.
using Platform::WM_DESTROY;
using Platform::WM_MOVE;
using Platform::WM_SIZE;
using Platform::WM_ENABLE;
using Platform::WM_PAINT;
using Platform::WM_CLOSE;
using Platform::WM_QUERYOPEN;
using Platform::WM_ERASEBKGND;
using Platform::WM_SYSCOLORCHANGE;
using Platform::WM_ENDSESSION;
using Platform::WM_ACTIVATEAPP;
using Platform::WM_SETCURSOR;
using Platform::WM_DISPLAYCHANGE;
using Platform::WM_NCLBUTTONDOWN;
using Platform::WM_KEYDOWN;
using Platform::WM_KEYUP;
using Platform::WM_CHAR;
using Platform::WM_SYSKEYDOWN;
using Platform::WM_SYSKEYUP;
using Platform::WM_SYSCHAR;
using Platform::WM_TIMER;
using Platform::WM_MOUSEMOVE;
using Platform::WM_LBUTTONDOWN;
using Platform::WM_LBUTTONUP;
using Platform::WM_LBUTTONDBLCLK;
using Platform::WM_RBUTTONDOWN;
using Platform::WM_RBUTTONUP;
using Platform::WM_RBUTTONDBLCLK;
using Platform::WM_MBUTTONDOWN;
using Platform::WM_MBUTTONUP;
using Platform::WM_MBUTTONDBLCLK;
using Platform::WM_MOUSEWHEEL;
using Platform::WM_MOUSELEAVE;
} // namespace Lumo
