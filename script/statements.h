// How statements are written. Every statement is one handler in the table of
// statement_table.cpp; the run loop (run_loop.cpp) finds a line's entry, cuts the
// operand and calls the handler with a Statement record.
//
// A handler:
// - reads its operand from st.operand: the rest of the line after the keyword,
//   untrimmed and unevaluated. It applies its own width (First(op, 1000)), Trim and
//   st.in.Evaluate as its form says;
// - works on the current value st.value(): reads it, replaces it. After every line
//   that did not fail, the variable "result" has the current value (it reads
//   through it, uncopied), so a handler never writes "result" for that purpose and
//   changes st.value() only as its last step, after any evaluation;
// - writes variables with SetVariable(st, name, value), which also applies the
//   rule that assigning the name "result" (exact case) replaces the current value;
// - returns Flow::kNext normally, Flow::kFail to fail the line (message box, the
//   procedure ends with the value as before the line: fail before changing
//   st.value()), Flow::kReturn to end the procedure with st.value(), or
//   Flow::kJump with st.jumpLabel set to continue at the line ":" + label.
// Each handler opens with a one-line comment giving its form.
#pragma once

#include <string>
#include <string_view>
#include <vector>

#include "script/interpreter.h"

namespace quill {

// kFailTooDeep fails the line like kFail, for a call past the call limits; only the
// first such line of a host's call shows its box, so a branching recursion does not
// bury the user in boxes.
enum class Flow { kNext, kFail, kFailTooDeep, kReturn, kJump };

// The if-state of one activation.
struct IfState {
    enum class Mode { kNone, kExecuting, kSkipping };
    static constexpr size_t kStackLimit = 1024;  // two entries per open if
    int depth = 0;
    Mode mode = Mode::kNone;
    int activeDepth = 0;
    std::vector<int> saved;
};

// One run of a procedure body.
struct Activation {
    std::string value;  // the current value
    IfState ifState;
};

struct Statement {
    Interpreter& in;
    Activation& activation;
    std::string_view line;      // the whole line, trimmed when procedures were loaded
    std::string_view operand;   // the line after the keyword
    const PatternTable* table;  // the operand cut at load, for pattern-table statements
    std::string jumpLabel;      // set with Flow::kJump

    std::string& value() { return activation.value; }
};

// Sets the variable; a name that is exactly "result" also sets the current value.
void SetVariable(Statement& st, std::string_view name, std::string_view value);

// Control flow (control_statements.cpp).
Flow Comment(Statement& st);
Flow If(Statement& st);
Flow IfNum(Statement& st);
Flow IfMatch(Statement& st);
Flow IfNotMatch(Statement& st);
Flow Else(Statement& st);
Flow EndIf(Statement& st);
Flow Goto(Statement& st);
Flow Return(Statement& st);
Flow ReturnValue(Statement& st);
Flow Call(Statement& st);
Flow BaseOption(Statement& st);

// Variables and arithmetic (variable_statements.cpp).
Flow Set(Statement& st);
Flow SetVar(Statement& st);
Flow Define(Statement& st);
Flow DefineVar(Statement& st);
Flow Free(Statement& st);
Flow Count(Statement& st);

// Text processing of the current value (text_statements.cpp).
Flow BeginSessionStatement(Statement& st);
Flow EndSessionStatement(Statement& st);
Flow OffsetStatement(Statement& st);
Flow LengthStatement(Statement& st);
Flow TrimLeftStatement(Statement& st);
Flow TrimRightStatement(Statement& st);
Flow StartCharsStatement(Statement& st);
Flow EndCharsStatement(Statement& st);
Flow AllowCharsStatement(Statement& st);
Flow RemoveCharsStatement(Statement& st);
Flow RemoveStrFirstStatement(Statement& st);
Flow RemoveStrAllStatement(Statement& st);
Flow ReplaceStrAllStatement(Statement& st);
Flow ProcessStatement(Statement& st);
Flow MatchStatement(Statement& st);
Flow MatchPatternStatement(Statement& st);
Flow ProcessReturnStatement(Statement& st);
Flow MatchReturnStatement(Statement& st);

// Files and system (system_statement_handlers.cpp).
Flow LoadFromFileStatement(Statement& st);
Flow SaveToFileStatement(Statement& st);
Flow LogStatement(Statement& st);
Flow ShellExecuteStatement(Statement& st);
Flow WinExecStatement(Statement& st);
Flow ShowMessageStatement(Statement& st);
Flow MessageBoxStatement(Statement& st);
Flow BeepStatement(Statement& st);
Flow MessageBeepStatement(Statement& st);
Flow SleepStatement(Statement& st);
Flow ExternStatement(Statement& st);

// Libraries (library_statements.cpp).
Flow DllLoadStatement(Statement& st);
Flow DllUnloadStatement(Statement& st);
Flow DllGetProcStatement(Statement& st);
Flow DllCallStatement(Statement& st);

}  // namespace quill
