// Control statements: conditional blocks, jumps, returns, calls, engine options.
#include "script/statements.h"
#include "script/text.h"

namespace quill {

namespace {
using Mode = IfState::Mode;

// Splits at the first blank outside parentheses. Without one, both halves are the
// whole text (so "if (a) ==" compares a with "==").
void SplitToken(std::string_view text, std::string_view& token, std::string_view& rest) {
    int depth = 0;
    for (size_t i = 0; i < text.size(); ++i) {
        char c = text[i];
        if (c == '(') {
            ++depth;
        } else if (c == ')') {
            if (depth > 0) --depth;
        } else if (c == ' ' && depth == 0) {
            token = text.substr(0, i);
            rest = text.substr(i + 1);
            return;
        }
    }
    token = rest = text;
}

template <typename T>
bool Compare(const T& a, const T& b, std::string_view op) {
    if (op == ">") return a > b;
    if (op == ">=") return a >= b;
    if (op == "<") return a < b;
    if (op == "<=") return a <= b;
    if (op == "==") return a == b;
    if (op == "!=") return a != b;
    return false;
}

bool IsNumber(std::string_view s) {
    return !s.empty() && ((s[0] >= '0' && s[0] <= '9') || s[0] == '-');
}

// The condition "A OP B" of if and ifnum.
bool Condition(Statement& st, bool numeric) {
    std::string_view operand = Trim(First(st.operand, 1000));
    if (operand.find(' ') == std::string_view::npos) return false;
    std::string_view first, rest, op, tail;
    SplitToken(operand, first, rest);
    std::string a = st.in.Evaluate(first);
    SplitToken(Trim(rest), op, tail);
    op = Trim(op);
    if (op.empty()) return false;
    std::string b = st.in.Evaluate(Trim(tail));
    if (!numeric) return Compare(std::string_view(a), std::string_view(b), op);
    std::string_view na = Trim(a), nb = Trim(b);
    if (!IsNumber(na) || !IsNumber(nb)) return false;
    return Compare(ParseInt32(na), ParseInt32(nb), op);
}

// Counts the if; while skipping nothing else happens, else the block opens.
template <typename Test>
Flow OpenBlock(Statement& st, Test test) {
    IfState& s = st.activation.ifState;
    ++s.depth;
    if (s.mode == Mode::kSkipping) return Flow::kNext;
    bool holds = test();
    // A push onto a full stack is dropped, and its endif then restores nothing.
    if (s.saved.size() + 2 <= IfState::kStackLimit) {
        s.saved.push_back(static_cast<int>(s.mode));
        s.saved.push_back(s.activeDepth);
    }
    s.mode = holds ? Mode::kExecuting : Mode::kSkipping;
    s.activeDepth = s.depth;
    return Flow::kNext;
}
}  // namespace

// /comment
Flow Comment(Statement&) {
    return Flow::kNext;
}

// if A OP B
Flow If(Statement& st) {
    return OpenBlock(st, [&] { return Condition(st, false); });
}

// ifnum A OP B
Flow IfNum(Statement& st) {
    return OpenBlock(st, [&] { return Condition(st, true); });
}

// ifmatch T
Flow IfMatch(Statement& st) {
    return OpenBlock(
        st, [&] { return Occurs(st.value(), st.in.Evaluate(Trim(st.operand)), st.in.codePage); });
}

// ifnmatch T
Flow IfNotMatch(Statement& st) {
    return OpenBlock(
        st, [&] { return !Occurs(st.value(), st.in.Evaluate(Trim(st.operand)), st.in.codePage); });
}

// else
Flow Else(Statement& st) {
    IfState& s = st.activation.ifState;
    if (s.activeDepth != s.depth) return Flow::kNext;
    if (s.mode == Mode::kExecuting) {
        s.mode = Mode::kSkipping;
    } else if (s.mode == Mode::kSkipping) {
        s.mode = Mode::kExecuting;
    }
    return Flow::kNext;
}

// endif
Flow EndIf(Statement& st) {
    IfState& s = st.activation.ifState;
    if (s.activeDepth == s.depth && s.saved.size() >= 2) {
        s.activeDepth = s.saved.back();
        s.saved.pop_back();
        s.mode = static_cast<Mode>(s.saved.back());
        s.saved.pop_back();
    }
    if (s.depth > 0) --s.depth;
    return Flow::kNext;
}

// goto LABEL
Flow Goto(Statement& st) {
    st.jumpLabel = Trim(st.operand);
    return Flow::kJump;
}

// return
Flow Return(Statement&) {
    return Flow::kReturn;
}

// return X
Flow ReturnValue(Statement& st) {
    st.value() = st.in.Evaluate(st.operand);
    return Flow::kReturn;
}

// call NAME [ARG]
Flow Call(Statement& st) {
    std::string_view operand = Trim(First(st.operand, 1000));
    if (operand.size() < 2) return Flow::kNext;
    std::string_view name = operand;
    size_t blank = operand.find(' ');
    std::string argument = st.value();
    if (blank != std::string_view::npos) {
        name = Trim(operand.substr(0, blank));
        argument = Trim(operand.substr(blank + 1));
    }
    auto called = st.in.RunProcedure(name, std::move(argument));
    // Too deep a chain of calls fails the line, so endless recursion ends with one box.
    if (called.entry == Interpreter::Entry::kTooDeep) return Flow::kFailTooDeep;
    st.value() = std::move(called.value);
    return Flow::kNext;
}

// baseoption NAME=VALUE
Flow BaseOption(Statement& st) {
    std::string_view operand = Trim(First(st.operand, 1000));
    if (operand.empty()) return Flow::kFail;
    size_t eq = operand.find('=');
    if (eq == std::string_view::npos) return Flow::kNext;
    if (EqualsIgnoreCase(Trim(operand.substr(0, eq)), "Debug")) {
        st.in.trace = !EqualsIgnoreCase(operand.substr(eq + 1), "No");
    }
    return Flow::kNext;
}

}  // namespace quill
