/*
 * Finds and loads shared objects under their Windows names on top of dlopen, dlsym and dlclose. A
 * load turns the name into its native form, then tries the folder of the module that holds the
 * caller's address, the program's folder, the current folder and at last dlopen's own search,
 * stopping at the first handle. The address-to-path lookup that gives the caller's folder also
 * serves to build paths of files lying beside a module.
 */
#include "platform/win/module.h"

#include <dlfcn.h>
#include <errno.h>
#include <unistd.h>

#include <cstdio>
#include <filesystem>
#include <string>

#include "platform/win/files.h"

namespace win {

std::string NativeLibraryName(const std::string& name) {
    // A bare ".dll" has nothing before the extension and stays as it is; "Velocore0.DLL" becomes
    // "Velocore0.so", with the stem's letter case kept.
    if (name.size() > 4) {
        std::string ext = name.substr(name.size() - 4);
        for (auto& c : ext) c = static_cast<char>(tolower(static_cast<unsigned char>(c)));
        if (ext == ".dll") return name.substr(0, name.size() - 4) + ".so";
    }
    return name;
}

std::string ModuleFileNameOf(const void* address) {
    Dl_info info{};
    if (address && dladdr(address, &info) && info.dli_fname && *info.dli_fname) {
        std::string path = info.dli_fname;
        // The main program reports the name it was started with, which may be relative
        // to a folder that is no longer current: the kernel knows where it is.
        if (path.find('/') == std::string::npos || path == program_invocation_name) {
            char exe[4096];
            // readlink writes no terminating zero, so the string is built from the returned
            // length. If it fails, the name dladdr gave is returned unchanged.
            ssize_t n = readlink("/proc/self/exe", exe, sizeof exe - 1);
            if (n > 0) return std::string(exe, static_cast<size_t>(n));
        } else if (path[0] != '/') {
            path = CurrentDirectory() + "/" + path;
        }
        return path;
    }
    return {};
}

std::string FileBesideModule(const void* address, const std::string& name) {
    const std::string module = ModuleFileNameOf(address);
    // With an unknown module find_last_of gives npos, and npos + 1 wraps to 0, so the folder part
    // is empty and the name is returned alone.
    return module.substr(0, module.find_last_of('/') + 1) + name;
}

static HMODULE OpenPath(const std::string& path) {
    return reinterpret_cast<HMODULE>(dlopen(path.c_str(), RTLD_NOW | RTLD_LOCAL));
}

static HMODULE TryFolder(const std::string& folder, const std::string& file) {
    if (folder.empty()) return nullptr;
    std::string path = ResolveCaseInsensitive(folder + "/" + file);
    // A missing file and one that dlopen refuses both give null, so the caller moves on to its
    // next folder.
    if (access(path.c_str(), F_OK) != 0) return nullptr;
    return OpenPath(path);
}

HMODULE LoadLibraryFrom(const char* name, const void* callerAddress) {
    if (!name || !*name) return nullptr;
    std::string file = NativeLibraryName(name);
    // A name with a folder in it is opened from there only; none of the search folders is tried.
    if (file.find('/') != std::string::npos) return OpenPath(ResolveCaseInsensitive(file));
    std::string caller = ModuleFileNameOf(callerAddress);
    if (auto cut = caller.rfind('/'); cut != std::string::npos) {
        if (HMODULE m = TryFolder(caller.substr(0, cut), file)) return m;
    }
    // A plug-in in a folder of its own finds the libraries beside the program, as
    // Windows searches the application's folder.
    std::error_code error;
    const std::filesystem::path program = std::filesystem::read_symlink("/proc/self/exe", error);
    if (!error) {
        if (HMODULE m = TryFolder(program.parent_path().string(), file)) return m;
    }
    if (HMODULE m = TryFolder(CurrentDirectory(), file)) return m;
    return OpenPath(file);
}

// Must stay out of line: inlined, the return address would belong to the caller's own caller,
// perhaps in another module, and the wrong folder would be searched first.
__attribute__((noinline)) HMODULE LoadLibrary(const char* name) {
    return LoadLibraryFrom(name, __builtin_return_address(0));
}

void* GetProcAddress(HMODULE module, const char* symbol) {
    // On Linux a null handle is RTLD_DEFAULT to dlsym, so without this check a failed load could
    // still yield symbols from elsewhere in the process.
    if (!module || !symbol) return nullptr;
    return dlsym(reinterpret_cast<void*>(module), symbol);
}

BOOL FreeLibrary(HMODULE module) {
    return module && dlclose(reinterpret_cast<void*>(module)) == 0;
}

}  // namespace win
