// Statements that write variables: set, setvar, define, definevar, free, count.
#include "script/count_arithmetic.h"
#include "script/statements.h"
#include "script/text.h"

namespace quill {

namespace {
enum class Name { kLiteral, kEvaluated };
// kStored keeps the text after "=" as written; kEvaluated stores what the evaluator makes of it.
enum class Value { kEvaluated, kStored };

// NAME=VALUE: an empty operand fails the line, one without "=" does nothing.
Flow Assign(Statement& st, std::string_view operand, Name name, Value value) {
    operand = Trim(operand);
    if (operand.empty()) return Flow::kFail;
    size_t eq = operand.find('=');
    if (eq == std::string_view::npos) return Flow::kNext;
    // Only the name is trimmed on both sides. The value keeps the blanks after "=", though those
    // at its end went with the operand's: "a = b " stores " b" under "a".
    std::string_view rawName = Trim(operand.substr(0, eq)), rawValue = operand.substr(eq + 1);
    std::string n = name == Name::kEvaluated ? st.in.Evaluate(rawName) : std::string(rawName);
    if (value == Value::kStored) {
        SetVariable(st, n, rawValue);
    } else {
        SetVariable(st, n, st.in.Evaluate(rawValue));
    }
    return Flow::kNext;
}
}  // namespace

// set NAME=VALUE
Flow Set(Statement& st) {
    return Assign(st, st.operand, Name::kLiteral, Value::kEvaluated);
}

// setvar NAME=VALUE
Flow SetVar(Statement& st) {
    return Assign(st, st.operand, Name::kEvaluated, Value::kEvaluated);
}

// define NAME=VALUE
Flow Define(Statement& st) {
    // Bounded to 1000 bytes before the split, name included; Set and SetVar pass their operand
    // whole.
    return Assign(st, First(st.operand, 1000), Name::kLiteral, Value::kStored);
}

// definevar NAME=VALUE
Flow DefineVar(Statement& st) {
    return Assign(st, First(st.operand, 1000), Name::kEvaluated, Value::kStored);
}

// free NAME1,NAME2,...
Flow Free(Statement& st) {
    std::string_view operand = Trim(First(st.operand, 1000));
    if (operand.empty()) return Flow::kFail;
    while (true) {
        size_t comma = operand.find(',');
        // Without a comma, substr takes all that is left, so the last name is deleted before the
        // loop ends. "a, b" deletes "a", then "b".
        st.in.Variables().Delete(Trim(operand.substr(0, comma)));
        if (comma == std::string_view::npos) break;
        operand.remove_prefix(comma + 1);
    }
    return Flow::kNext;
}

// count NAME=EXPR
Flow Count(Statement& st) {
    std::string_view operand = Trim(First(st.operand, 1000));
    size_t eq = operand.find('=');
    // Unlike Assign, an empty operand is passed over here and doesn't fail the line.
    if (operand.empty() || eq == std::string_view::npos) return Flow::kNext;
    // Evaluated before the variable is written, so EXPR can build on the old value of NAME. The
    // name itself is taken literally.
    std::string expression = st.in.Evaluate(Trim(First(operand.substr(eq + 1), 1000)));
    SetVariable(st, Trim(operand.substr(0, eq)), ComputeCount(expression));
    return Flow::kNext;
}

}  // namespace quill
