// velo-regsvr [-u] [-s] LIBRARY [--entry NAME]: registers an in-process server library,
// or removes it with -u, by calling its registration export as regsvr32 does, so that a
// player finds the plug-ins it serves. The exit codes are regsvr32's.
#include <cstdio>
#include <cstring>
#include <filesystem>
#include <string>

#include "platform/com/activation.h"

namespace {

// The value 2 is left unused. kFailed means the export ran and returned a failure code, whereas
// kNoEntry means that nothing was called.
enum ExitCode { kSucceeded = 0, kBadArguments = 1, kLoadFailed = 3, kNoEntry = 4, kFailed = 5 };

constexpr const char* kUsage =
    "usage: velo-regsvr [-u] [-s] LIBRARY [--entry NAME]\n"
    "  -u            remove the registration (DllUnregisterServer)\n"
    "  -s            silent: say nothing, only the exit code tells\n"
    "  --entry NAME  call the export NAME instead\n";

struct Options {
    bool unregister = false;
    bool silent = false;
    std::string library;
    std::string entry;
};

// Fills options from the arguments in whatever order they come. It returns false, which prints the
// usage, for an unknown option, a second library name or no library at all.
bool ParseOptions(int argc, char** argv, Options& options) {
    for (int i = 1; i < argc; ++i) {
        std::string arg = argv[i];
        if (arg == "-u" || arg == "/u") {
            options.unregister = true;
        } else if (arg == "-s" || arg == "/s") {
            options.silent = true;
        } else if (arg == "--entry" && i + 1 < argc) {
            // As the last argument, "--entry" has no name to take. It then matches no later branch
            // that accepts it and ends in the return false below.
            options.entry = argv[++i];
        } else if (arg.starts_with("--entry=")) {
            // 8 is the length of "--entry=". With nothing after the sign the entry stays empty and
            // the default name is chosen.
            options.entry = arg.substr(8);
        } else if (options.library.empty() && !arg.empty() && arg[0] != '-') {
            // A leading slash is allowed here, so an absolute path works; "/u" and "/s" were
            // already taken as options above.
            options.library = arg;
        } else {
            return false;
        }
    }
    // Chosen after the loop because -u may follow the library: "LIBRARY -u" must still end with
    // the unregister export.
    if (options.entry.empty()) {
        options.entry = options.unregister ? VELO_DLL_UNREGISTER_SERVER : VELO_DLL_REGISTER_SERVER;
    }
    return !options.library.empty();
}

}  // namespace

int main(int argc, char** argv) {
    Options options;
    if (!ParseOptions(argc, argv, options)) {
        fputs(kUsage, stderr);
        return kBadArguments;
    }
    // A library named by a path that exists is that file, whatever lies beside this program.
    std::error_code error;
    if (std::filesystem::exists(options.library, error)) {
        // "./a.so" run in /opt/x becomes "/opt/x/a.so". A name that does not exist goes on
        // unchanged.
        options.library = std::filesystem::absolute(options.library, error).lexically_normal();
    }

    com::EntryCall call = com::CallRegistrationEntry(options.library, options.entry.c_str());
    // Taken after the assignment above, which may move the string's buffer.
    const char* library = options.library.c_str();
    const char* entry = options.entry.c_str();
    switch (call.outcome) {
        case com::EntryCall::NotLoaded:
            if (!options.silent) {
                fprintf(stderr, "The module \"%s\" failed to load: %s\n", library,
                        call.error.c_str());
            }
            return kLoadFailed;
        case com::EntryCall::NoEntry:
            if (!options.silent) {
                fprintf(stderr,
                        "The module \"%s\" was loaded but the entry-point %s was not found.\n",
                        library, entry);
            }
            return kNoEntry;
        case com::EntryCall::Called:
            break;
    }
    // FAILED tests the sign, so a non-negative code such as S_FALSE counts as success.
    if (FAILED(call.result)) {
        if (!options.silent) {
            fprintf(stderr,
                    "The module \"%s\" was loaded but the call to %s failed with error code "
                    "0x%08X.\n",
                    library, entry, static_cast<unsigned>(call.result));
        }
        return kFailed;
    }
    if (!options.silent) printf("%s in %s succeeded.\n", entry, library);
    return kSucceeded;
}
