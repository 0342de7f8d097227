// Libraries a module uses without depending on them at load time, so that a short run
// that never does their work never pays for loading them. The module defines, in a
// file of its own, each function of the library it calls, forwarding to the library's
// through FunctionOnUse; the code that begins the library's work calls LoadOnUse first
// and gives its usual failure when that fails, so no forwarder runs without it.
#pragma once

#include <string>

namespace win {

// The library (a file name the loader searches, such as "libcurl.so.4"), loaded now
// or before; null, with a diagnostic line naming it and why, when it can't be.
void* LoadOnUse(const char* soname);

// Where a library of ours (a file name, such as "velogdi.so") is: beside velowin.so, as
// every one of them is. Loading it by that path, not by its name, does not depend on
// which object the loader takes for the caller (a sanitizer's dlopen has no $ORIGIN).
std::string OwnLibraryPath(const char* name);

// Whether the library (a file name, as for LoadOnUse) is in the process already, by
// whatever means it came; loads nothing and opens no file.
bool IsLoaded(const char* soname);

// The function name of a library that LoadOnUse loaded. Ends the process, saying why,
// when the library is not loaded or lacks the function: a call has no other way on.
void* FunctionOnUse(const char* soname, const char* name);

}  // namespace win

// Defines the function NAME, declared by the library's header, as a forwarder to the
// library's own: RESULT NAME PARAMS { return NAME ARGS; }.
#define VELO_FORWARD_ON_USE(soname, result, name, params, args)                   \
    result name params {                                                          \
        static const auto call =                                                  \
            reinterpret_cast<decltype(&name)>(win::FunctionOnUse(soname, #name)); \
        return call args;                                                         \
    }
