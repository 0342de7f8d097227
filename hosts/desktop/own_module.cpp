/*
 * Joins the module's file name to the caller's folder, loads it and looks the function up by name;
 * the handle is dropped, so nothing here unloads it.
 */
#include "hosts/desktop/own_module.h"

#include <dlfcn.h>

#include <string>

#include "platform/win/diagnostics.h"
#include "platform/win/load_on_use.h"
#include "platform/win/module.h"

void* OwnModuleFunction(const char* module, const char* function, const void* callerAddress) {
    const std::string path = win::FileBesideModule(callerAddress, module);
    void* handle = win::LoadOnUse(path.c_str());
    if (!handle) return nullptr;
    void* address = dlsym(handle, function);
    if (!address) win::WriteDiagnosticLine(path + " has no " + function);
    return address;
}
