/*
 * Sends formatted debug text to standard error and keeps a process-wide pause counter that
 * DiagnosticsPauseHold raises and lowers around a block.
 */
#include "framework/base/util/Diagnostics.h"

#include <cstdarg>
#include <cstdio>

namespace Lumo
{
namespace
{
// A plain int, not guarded by any lock.
int gDiagnosticsPauseCount = 0;
} // namespace

void DebugPrint(const char* format, ...)
{
    va_list args;
    va_start(args, format);
    const std::string text = FormatStringV(format, args);
    va_end(args);
    std::fputs(text.c_str(), stderr);
}

void DiagnosticsPause(bool leave)
{
    if (!leave)
        ++gDiagnosticsPauseCount;
    else if (gDiagnosticsPauseCount > 0)
        --gDiagnosticsPauseCount;
}

int DiagnosticsPauseCount()
{
    return gDiagnosticsPauseCount;
}
} // namespace Lumo
