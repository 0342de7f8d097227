/*
 * Opens shared libraries on demand and hands out the addresses of their functions. LoadOnUse
 * records each handle in gLoaded under gMutex, and FunctionOnUse looks only there, so LoadOnUse
 * must have succeeded with the same name first. IsLoaded asks the dynamic loader instead, and so
 * also sees libraries that came in another way.
 */
#include "platform/win/load_on_use.h"

#include <dlfcn.h>
#include <link.h>

#include <cstdio>
#include <cstdlib>
#include <map>
#include <mutex>
#include <string>
#include <string_view>

#include "platform/win/diagnostics.h"
#include "platform/win/module.h"

namespace win {

namespace {

std::mutex gMutex;
std::map<std::string, void*, std::less<>> gLoaded;

}  // namespace

void* LoadOnUse(const char* soname) {
    std::lock_guard lock(gMutex);
    if (auto it = gLoaded.find(soname); it != gLoaded.end()) return it->second;
    // Never unloaded: the forwarders keep addresses in it for the rest of the process.
    void* handle = dlopen(soname, RTLD_NOW | RTLD_LOCAL | RTLD_NODELETE);
    if (!handle) {
        const char* why = dlerror();
        WriteDiagnosticLine(std::string("the library ") + soname +
                            " could not be loaded: " + (why ? why : "no reason given"));
        return nullptr;
    }
    // Only success is recorded; after a failure the next call tries again.
    gLoaded.emplace(soname, handle);
    return handle;
}

std::string OwnLibraryPath(const char* name) {
    // The function's own address tells which module to look beside.
    return FileBesideModule(reinterpret_cast<const void*>(&OwnLibraryPath), name);
}

bool IsLoaded(const char* soname) {
    std::string_view wanted(soname);
    auto matches = [](dl_phdr_info* info, size_t, void* data) -> int {
        const std::string_view path(info->dlpi_name ? info->dlpi_name : "");
        // Without a slash, npos + 1 wraps to 0 and the whole path is the name.
        const std::string_view name = path.substr(path.find_last_of('/') + 1);
        // A nonzero answer ends the iteration and becomes the result of dl_iterate_phdr.
        return name == *static_cast<const std::string_view*>(data) ? 1 : 0;
    };
    return dl_iterate_phdr(matches, &wanted) != 0;
}

void* FunctionOnUse(const char* soname, const char* name) {
    void* handle = nullptr;
    {
        std::lock_guard lock(gMutex);
        if (auto it = gLoaded.find(soname); it != gLoaded.end()) handle = it->second;
    }
    void* function = handle ? dlsym(handle, name) : nullptr;
    if (!function) {
        fprintf(stderr, "%s of %s called before the library was loaded, or missing from it\n", name,
                soname);
        abort();
    }
    return function;
}

}  // namespace win
