// Evaluate: "(" NAME ")" is replaced by the variable's value, itself evaluated;
// built-ins are tried first; "\" escapes the next byte ("\r", "\n", "\t").
#include "script/builtins.h"
#include "script/interpreter.h"

namespace quill {

namespace {
char Unescape(char c) {
    switch (c) {
        case 'r':
            return '\r';
        case 'n':
            return '\n';
        case 't':
            return '\t';
        default:
            return c;
    }
}

// Counts the depth of nested expansions while a frame is open.
struct DepthGuard {
    int& depth;
    explicit DepthGuard(int& d) : depth(d) { ++depth; }
    ~DepthGuard() { --depth; }
};
}  // namespace

std::string Interpreter::Evaluate(std::string_view text) {
    std::string out;
    EvaluateInto(text, out);
    return out;
}

void Interpreter::EvaluateInto(std::string_view text, std::string& out) {
    if (text.empty() || text.size() > kMaxEvaluateInput) return;
    size_t special = FindExpansionByte(text);
    if (special == std::string_view::npos) {
        out.append(text);
        return;
    }
    if (evaluateDepth_ >= kMaxEvaluateDepth) return;
    if (evaluateDepth_ == 0) substitutions_ = evaluatedBytes_ = 0;
    DepthGuard guard(evaluateDepth_);

    int depth = 0, nesting = 0;
    std::string group;  // the text of the bracket group being read
    const size_t n = text.size();
    for (size_t i = 0; i < n;) {
        std::string& buffer = depth == 0 ? out : group;
        // Plain bytes up to the next special one are copied as one run.
        if (special == std::string_view::npos) special = n;
        buffer.append(text, i, special - i);
        if (special == n) break;
        const char c = text[special];
        i = special + 1;
        if (c == '\\') {
            // The escaped byte; a "\" that ends the text is dropped.
            if (i < n) buffer += Unescape(text[i++]);
        } else if (c == '(') {
            if (depth == 0) {
                nesting = 1;
                group.clear();
            } else {
                group += c;
                ++nesting;
            }
            ++depth;
        } else {
            if (depth == 1) {
                if (!group.empty()) SubstituteInto(group, nesting, out);
                group.clear();
                nesting = 0;
            } else if (depth > 1) {
                group += c;
            }
            if (depth > 0) --depth;
        }
        special = FindExpansionByte(text, i);
    }
    // The text of a group never closed is dropped.
}

void Interpreter::SubstituteInto(std::string_view group, int nesting, std::string& out) {
    if (auto value = TryBuiltin(*this, group)) {
        out += *value;
        return;
    }
    if (++substitutions_ > kMaxSubstitutions || evaluatedBytes_ > kMaxEvaluatedBytes) return;
    const VariableTable::Found stored = nesting >= 2 ? variables_.FindForExpansion(Evaluate(group))
                                                     : variables_.FindForExpansion(group);
    if (!stored.value || stored.value->empty() || stored.value->size() > kMaxEvaluateInput) return;
    size_t before = out.size();
    if (stored.plain) {
        out += *stored.value;
    } else {
        // A copy: expanding may run procedures that change the table.
        std::string value = *stored.value;
        EvaluateInto(value, out);
    }
    evaluatedBytes_ += out.size() - before;
}

}  // namespace quill
