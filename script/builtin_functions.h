// The built-in functions, each as the evaluator's table (builtin_table.cpp) calls
// it: the interpreter and the group's text after the built-in's word.
#pragma once

#include <string>
#include <string_view>

#include "script/interpreter.h"

namespace quill {

std::string TimeBuiltin(Interpreter& in, std::string_view arg);
std::string CharBuiltin(Interpreter& in, std::string_view arg);
std::string GetEnvBuiltin(Interpreter& in, std::string_view arg);
std::string SafeBuiltin(Interpreter& in, std::string_view arg);
std::string ReverseBuiltin(Interpreter& in, std::string_view arg);
std::string UpperBuiltin(Interpreter& in, std::string_view arg);
std::string LowerBuiltin(Interpreter& in, std::string_view arg);
std::string StrlenBuiltin(Interpreter& in, std::string_view arg);
std::string SubstrBuiltin(Interpreter& in, std::string_view arg);
std::string CallBuiltin(Interpreter& in, std::string_view arg);
std::string FileSizeBuiltin(Interpreter& in, std::string_view arg);
std::string FileInfoBuiltin(Interpreter& in, std::string_view arg);

}  // namespace quill
