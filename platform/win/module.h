// Dynamic libraries by the names the Windows suite used: "velocore0.dll" finds
// velocore0.so in the caller's folder, the program's folder, the current folder, then
// the library path.
#pragma once

#include <string>

#include "platform/win/types.h"

namespace win {

// Loads a library by name; the caller's folder is that of the module calling this.
HMODULE LoadLibrary(const char* name);
// The same with the caller's folder taken from the module holding callerAddress.
HMODULE LoadLibraryFrom(const char* name, const void* callerAddress);
void* GetProcAddress(HMODULE module, const char* symbol);
BOOL FreeLibrary(HMODULE module);

// "x.dll" (any letter case) becomes "x.so"; any other name stays as it is.
std::string NativeLibraryName(const std::string& name);

// Full path of the shared object or program holding address; empty when unknown.
std::string ModuleFileNameOf(const void* address);
// The file name in the folder of the shared object or program holding address; the
// name alone when that is unknown.
std::string FileBesideModule(const void* address, const std::string& name);

}  // namespace win
