#pragma once

namespace Lumo
{
// Flags of the system message box (`LumoAppBase::MsgBox`) for callers that do not reach the
// platform layer; the application checks them against the layer's own.
constexpr unsigned kMsgBoxWarning = 0x30;         // OK, with the warning sign
constexpr unsigned kMsgBoxYesNoQuestion = 0x24;   // Yes and No, with the question mark
} // namespace Lumo
