// What the text, file, system and library statements need from the interpreter
// that runs them: the variable table, procedures and the console.
#pragma once

#include <functional>
#include <optional>
#include <string>
#include <string_view>

#include "script/text_commands.h"

namespace quill {

struct ScriptHooks {
    // The stored (unexpanded) value of a variable; nullopt when there is none.
    std::function<std::optional<std::string>(std::string_view name)> lookup;
    std::function<void(std::string_view name, std::string_view value)> setVar;
    // Evaluates a text: references, built-ins, escapes.
    Evaluator evaluate;
    // Runs a procedure with an argument; "" when there is no such procedure.
    std::function<std::string(std::string_view name, std::string_view arg)> callProc;
    // One message line on the console (shown only when there is one).
    std::function<void(std::string_view line)> console;
};

}  // namespace quill
