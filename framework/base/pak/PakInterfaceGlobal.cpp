#include "framework/base/pak/PakInterface.h"
#include "framework/base/pak/PakScrambler.h"

// Made before the entry point runs and never deleted: open files and searches may outlive any
// owner, and the pack stays mapped until the process ends.
PakInterface* gPakInterface = new PakInterface(Lumo::PakPassPhrase());
