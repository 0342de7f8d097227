// vquill: runs one procedure of a script the way the engine loads it, for script
// authors. The result goes to standard output, the trace to standard error.
//
//   vquill [--var NAME=VALUE]... FILE PROC [ARG]
#include <cstdio>
#include <cstring>
#include <string>
#include <utility>
#include <vector>

#include "platform/win/console.h"
#include "script/engine_object.h"
#include "velo/script_engine.h"

namespace {
// Status 2 marks a bad command line; 1 is kept for an engine, script or procedure that can't be
// had.
int Usage() {
    fputs("usage: vquill [--var NAME=VALUE]... FILE PROC [ARG]\n", stderr);
    return 2;
}
}  // namespace

int main(int argc, char** argv) {
    // Kept in the order given, so of two assignments to one name the later is applied last.
    std::vector<std::pair<std::string, std::string>> vars;
    std::vector<std::string> positional;
    for (int i = 1; i < argc; ++i) {
        if (strcmp(argv[i], "--var") == 0) {
            // Steps on to the assignment; when --var is the last word there is none.
            if (++i == argc) return Usage();
            std::string assignment = argv[i];
            // The first "=" splits, so "A=b=c" gives A the value "b=c". "A=" gives an empty value,
            // while "=b" is refused for its missing name.
            size_t eq = assignment.find('=');
            if (eq == std::string::npos || eq == 0) {
                fprintf(stderr, "vquill: --var wants NAME=VALUE, not \"%s\"\n", argv[i]);
                return 2;
            }
            vars.emplace_back(assignment.substr(0, eq), assignment.substr(eq + 1));
        } else {
            positional.emplace_back(argv[i]);
        }
    }
    if (positional.size() < 2 || positional.size() > 3) return Usage();
    const std::string& file = positional[0];
    const std::string& proc = positional[1];
    std::string arg = positional.size() == 3 ? positional[2] : "";

    win::SetConsoleStream(stderr);
    IScriptEngine* engine = nullptr;
    // The pointer starts as null, which is how a failed creation shows afterwards.
    NEW_quill("uqill", reinterpret_cast<void**>(&engine));
    if (!engine) {
        fputs("vquill: out of memory\n", stderr);
        return 1;
    }
    const IScriptEngineVtbl* q = engine->lpVtbl;
    int status = 0;
    if (q->LoadScript(engine, file.c_str(), "<search>", "</search>") <= 0) {
        fprintf(stderr, "vquill: can't read a script from \"%s\"\n", file.c_str());
        status = 1;
    } else {
        q->LoadProcedures(engine, "<过程>", "</过程>");
        q->LoadVariables(engine, "<变量>", "</变量>", "");
        // Comes after LoadVariables, so that the command line has its say after the script's own
        // variables.
        for (const auto& [name, value] : vars) q->SetVar(engine, name.c_str(), value.c_str());
        if (!quill::InterpreterOf(engine).HasProcedure(proc)) {
            fprintf(stderr, "vquill: \"%s\" has no procedure \"%s\"\n", file.c_str(), proc.c_str());
            status = 1;
        } else {
            const char* result = q->CallProc(engine, proc.c_str(), arg.c_str());
            // Pushes the trace out before the result, which keeps their order when both streams
            // share a terminal.
            fflush(stderr);
            printf("%s\n", result);
        }
    }
    // Reached from failures after creation as well, and only after the result has been printed.
    q->Release(engine);
    return status;
}
