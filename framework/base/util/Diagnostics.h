#pragma once

#include "framework/base/util/StringUtils.h"

// The debugger's output and the diagnostics pause counter.
namespace Lumo
{
// One formatted text to the debugger's output (standard error here), as it stands: callers put
// the line end in the format.
void DebugPrint(const char* format, ...) LUMO_PRINTF_FORMAT(1, 2);

// With false the pause counter goes up by one; with true down by one, never below 0.
void DiagnosticsPause(bool leave);
int DiagnosticsPauseCount();

// Holds the pause counter for the enclosing block.
class DiagnosticsPauseHold
{
public:
    DiagnosticsPauseHold() { DiagnosticsPause(false); }
    ~DiagnosticsPauseHold() { DiagnosticsPause(true); }
    DiagnosticsPauseHold(const DiagnosticsPauseHold&) = delete;
    DiagnosticsPauseHold& operator=(const DiagnosticsPauseHold&) = delete;
};
} // namespace Lumo
