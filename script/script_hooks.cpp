/*
 * Wraps an interpreter's variables, evaluator and console in callbacks that capture the
 * interpreter by reference, the statement form replacing only setVar with one that captures the
 * statement, so hooks must not be called once what they refer to is gone.
 */
#include "script/script_hooks.h"

#include "script/interpreter.h"
#include "script/statements.h"
#include "script/trace.h"

namespace quill {

ScriptHooks HooksFor(Interpreter& in) {
    ScriptHooks h;
    h.setVar = [&in](std::string_view name, std::string_view value) {
        in.Variables().Set(name, value);
    };
    h.evaluate = EvaluatorFor(in);
    h.console = [](std::string_view line) { ConsoleMessage(line); };
    return h;
}

Evaluator EvaluatorFor(Interpreter& in) {
    return [&in](std::string_view text) { return in.Evaluate(text); };
}

ScriptHooks HooksFor(Statement& st) {
    ScriptHooks h = HooksFor(st.in);
    // Through the statement, so that setting "result" also sets the current value.
    h.setVar = [&st](std::string_view name, std::string_view value) {
        SetVariable(st, name, value);
    };
    return h;
}

}  // namespace quill
