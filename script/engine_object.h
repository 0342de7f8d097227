// The interpreter behind an IScriptEngine made by NEW_quill, for programs of this
// folder that need more than the slots offer (the vquill runner).
#pragma once

#include "script/interpreter.h"
#include "velo/script_engine.h"

namespace quill {

Interpreter& InterpreterOf(IScriptEngine* engine);

}  // namespace quill
