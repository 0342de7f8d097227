// Evaluate: "(" NAME ")" is replaced by the variable's value, itself evaluated;
// built-ins are tried first; "\" escapes the next byte ("\r", "\n", "\t").
#include <cstring>

#include "script/builtins.h"
#include "script/interpreter.h"

namespace quill {

namespace {
// Three memchr passes: far quicker than find_first_of on long page texts.
bool NeedsExpansion(std::string_view text) {
    for (char c : {'(', ')', '\\'}) {
        if (memchr(text.data(), c, text.size())) return true;
    }
    return false;
}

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
    if (!NeedsExpansion(text)) {
        out.append(text);
        return;
    }
    if (evaluateDepth_ >= kMaxEvaluateDepth) return;
    if (evaluateDepth_ == 0) substitutions_ = evaluatedBytes_ = 0;
    DepthGuard guard(evaluateDepth_);

    bool escaped = false;
    int depth = 0, nesting = 0;
    std::string group;  // the text of the bracket group being read
    for (size_t i = 0; i < text.size(); ++i) {
        char c = text[i];
        std::string& buffer = depth == 0 ? out : group;
        if (escaped) {
            buffer += Unescape(c);
            escaped = false;
        } else if (c == '\\') {
            escaped = true;
        } else if (c == '(') {
            if (depth == 0) {
                nesting = 1;
                group.clear();
            } else {
                group += c;
                ++nesting;
            }
            ++depth;
        } else if (c == ')') {
            if (depth == 1) {
                if (!group.empty()) SubstituteInto(group, nesting, out);
                group.clear();
                nesting = 0;
            } else if (depth > 1) {
                group += c;
            }
            if (depth > 0) --depth;
        } else {
            buffer += c;
        }
    }
    // The text of a group never closed is dropped.
}

void Interpreter::SubstituteInto(std::string_view group, int nesting, std::string& out) {
    if (auto value = TryBuiltin(*this, group)) {
        out += *value;
        return;
    }
    if (++substitutions_ > kMaxSubstitutions || evaluatedBytes_ > kMaxEvaluatedBytes) return;
    const std::string* stored =
        nesting >= 2 ? variables_.Find(Evaluate(group)) : variables_.Find(group);
    if (!stored || stored->empty() || stored->size() > kMaxEvaluateInput) return;
    size_t before = out.size();
    if (!NeedsExpansion(*stored)) {
        out += *stored;
    } else {
        // A copy: expanding may run procedures that change the table.
        std::string value = *stored;
        EvaluateInto(value, out);
    }
    evaluatedBytes_ += out.size() - before;
}

}  // namespace quill
