// Parts of velo kept in modules of their own beside the program, each loaded by the
// command that needs it, so that the other commands start without what it links.
#pragma once

// The function of the module (a file name in the folder of the program or module
// holding callerAddress), loading the module once and for good; null, with the
// loader's reason on the diagnostic stream, when either can't be had.
void* OwnModuleFunction(const char* module, const char* function, const void* callerAddress);
