#pragma once

#include <string>

namespace TestSupport
{
// What this process, and any process it starts meanwhile, writes to the standard error stream
// from CaptureStderr() until GetCapturedStderr() returns it; one capture at a time. The bytes are
// kept in a file under TMPDIR that has no name, so a test ended at any moment (by a time limit,
// say) leaves nothing behind; GoogleTest's capture keeps them in a named file in /tmp.
void CaptureStderr();
std::string GetCapturedStderr();
} // namespace TestSupport
