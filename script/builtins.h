// Built-in functions: bracket groups like (_upper NAME) that the evaluator tries,
// in table order, before it treats the group as a variable name.
//
// A built-in gets the group's text after its word, unexpanded, and returns the
// text that replaces the group; it never fails (what it can't produce is "").
// It may read variables (st.in.Variables()) and run procedures
// (Interpreter::RunProcedure). Each opens with a one-line comment giving its form.
#pragma once

#include <optional>
#include <string>
#include <string_view>

#include "script/interpreter.h"

namespace quill {

using BuiltinFunction = std::string (*)(Interpreter& in, std::string_view argument);

struct BuiltinEntry {
    std::string_view word;  // the group must begin with it, letter case counting
    BuiltinFunction function;
};

// The value of the first built-in the group begins with; nullopt when none does.
std::optional<std::string> TryBuiltin(Interpreter& in, std::string_view group);

}  // namespace quill
