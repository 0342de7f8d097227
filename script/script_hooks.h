// What the file and library statements need from the interpreter that runs them:
// variables, the evaluator and the console.
#pragma once

#include <functional>
#include <string>
#include <string_view>

#include "script/text_commands.h"

namespace quill {

class Interpreter;
struct Statement;

struct ScriptHooks {
    std::function<void(std::string_view name, std::string_view value)> setVar;
    // Evaluates a text: references, built-ins, escapes.
    Evaluator evaluate;
    // One message line on the console (shown only when there is one).
    std::function<void(std::string_view line)> console;
};

// The hooks of a running interpreter; through a statement, setting "result" also
// sets the current value.
ScriptHooks HooksFor(Interpreter& in);
ScriptHooks HooksFor(Statement& st);
// The interpreter's Evaluate as an Evaluator.
Evaluator EvaluatorFor(Interpreter& in);

}  // namespace quill
