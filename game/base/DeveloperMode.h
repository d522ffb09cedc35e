#pragma once

namespace Lumo
{
// True when the application runs in developer mode (its developer keys are on); false without one.
// The game's developer keys ('r' reload and the like) act only then.
bool DeveloperMode();
} // namespace Lumo
