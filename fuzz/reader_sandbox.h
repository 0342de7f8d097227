// What every reader's fuzz program shares: a temp folder standing in for the home and
// the settings folder, silent diagnostics, and a check that stops the run with a message.
#pragma once

#include <sys/stat.h>

#include <cstdio>
#include <cstdlib>
#include <string>

#include "platform/win/diagnostics.h"
#include "testing/temp_dir.h"

namespace fuzzing {

// The process's temp folder, made on first use; HOME, XDG_* and VELO_WINDIR point into
// it so that no reader touches the real home. Diagnostics go nowhere: the readers
// report every damaged input, and the output would drown libFuzzer's.
inline const velotest::TempDir& Sandbox() {
    static const velotest::TempDir* dir = [] {
        // The writers sync each file they replace; in memory that costs nothing, so the
        // runs reach many more inputs.
        struct stat shm;
        if (!getenv("TMPDIR") && stat("/dev/shm", &shm) == 0 && S_ISDIR(shm.st_mode)) {
            setenv("TMPDIR", "/dev/shm", 1);
        }
        static velotest::TempDir d;
        const std::string root = d.path().string();
        setenv("HOME", root.c_str(), 1);
        setenv("XDG_CONFIG_HOME", (root + "/config").c_str(), 1);
        setenv("XDG_DATA_HOME", (root + "/data").c_str(), 1);
        setenv("XDG_CACHE_HOME", (root + "/cache").c_str(), 1);
        setenv("VELO_WINDIR", (root + "/windows").c_str(), 1);
        win::SetDiagnosticStream(nullptr);
        return &d;
    }();
    return *dir;
}

// A broken property of the reader: libFuzzer keeps the input as a crash.
[[noreturn]] inline void Fail(const char* what, const char* file, int line) {
    fprintf(stderr, "%s:%d: check failed: %s\n", file, line, what);
    abort();
}

}  // namespace fuzzing

#define FUZZ_CHECK(cond) ((cond) ? (void)0 : ::fuzzing::Fail(#cond, __FILE__, __LINE__))
