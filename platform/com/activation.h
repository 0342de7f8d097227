// Making objects of registered classes: the class's library is the default value of
// HKEY_CLASSES_ROOT\CLSID\{...}\InprocServer32, loaded by its path and asked through
// its DllGetClassObject. A library stays loaded until CoFreeUnusedLibraries finds it
// unused.
#pragma once

#include <string>

#include "platform/com/com.h"

namespace com {

// REGDB_E_CLASSNOTREG when the class or its library path is not registered,
// CO_E_DLLNOTFOUND when the library does not load, CO_E_ERRORINDLL when it has no
// DllGetClassObject; otherwise what the library's factory answers.
HRESULT CoGetClassObject(const CLSID* clsid, DWORD context, const IID* iid, void** object);
HRESULT CoCreateInstance(const CLSID* clsid, IUnknown* outer, DWORD context, const IID* iid,
                         void** object);
// Frees each library loaded here whose DllCanUnloadNow answers S_OK.
void CoFreeUnusedLibraries();

// How calling a library's registration entry went.
struct EntryCall {
    enum Outcome { Called, NotLoaded, NoEntry } outcome;
    HRESULT result;     // the entry's answer, when called
    std::string error;  // why the library did not load
};

// Loads library by its path (a bare name is searched as LoadLibrary does), calls its
// export entry as a DllRegisterServer-shaped function, and frees it again.
EntryCall CallRegistrationEntry(const std::string& library, const char* entry);

}  // namespace com
