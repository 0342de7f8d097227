// The statement hook the script fuzz programs install: statements that start a
// program, call a library, touch a file, sleep or call the host are refused, and so is
// every statement past a step budget, so a fuzzed script runs nothing outside and
// always ends.
#pragma once

#include <cstddef>
#include <string_view>

#include "script/engine_object.h"

namespace fuzzsetup {

inline bool ReachesOutside(std::string_view keyword) {
    static constexpr std::string_view kRefused[] = {
        "ShellExecute ", "WinExec ",  "extern ",     "dll_load ",    "dll_unload ",
        "dll_getproc ",  "dll_call ", "savetofile ", "LOG ",         "loadfromfile ",
        "sleep ",        "Beep",      "MessageBeep", "ShowMessage ", "MessageBox "};
    for (std::string_view refused : kRefused) {
        if (keyword == refused) return true;
    }
    return false;
}

// Installs the hook on the interpreter of script; steps counts the statements run,
// and the caller sets it back to 0 for each input.
inline void GuardStatements(IScriptEngine* script, size_t& steps, size_t budget) {
    quill::Interpreter& in = quill::InterpreterOf(script);
    in.trace = false;
    in.allowStatement = [&steps, budget](std::string_view keyword, std::string_view) {
        return !ReachesOutside(keyword) && ++steps <= budget;
    };
}

}  // namespace fuzzsetup
