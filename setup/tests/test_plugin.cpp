// A stand-in for the media player effect plug-in: its registration entry answers
// $VELO_TEST_REGISTER_RESULT (0 when unset) and notes each load and call in the file
// $VELO_TEST_PLUGIN_LOG names.
#include <cstdio>
#include <cstdlib>

#include "platform/com/com.h"

namespace {

void Note(const char* what) {
    const char* log = getenv("VELO_TEST_PLUGIN_LOG");
    if (!log) return;
    if (FILE* f = fopen(log, "a")) {
        fprintf(f, "%s\n", what);
        fclose(f);
    }
}

struct LoadNote {
    LoadNote() { Note("load"); }
} gLoadNote;

}  // namespace

extern "C" __attribute__((visibility("default"))) HRESULT VELO_STDCALL DllRegisterServer110() {
    Note("register");
    const char* result = getenv("VELO_TEST_REGISTER_RESULT");
    return result ? static_cast<HRESULT>(strtol(result, nullptr, 0)) : S_OK;
}
