#include "script/count_arithmetic.h"

#include <cstdint>
#include <vector>

#include "script/text.h"

namespace quill {

namespace {
bool IsOperator(std::string_view t) {
    return t.size() == 1 && std::string_view("%*+-/").find(t[0]) != std::string_view::npos;
}

bool IsNumber(std::string_view t) {
    return !t.empty() && ((t[0] >= '0' && t[0] <= '9') || t[0] == '-');
}

// Wrapping arithmetic, as the 32-bit machine did it; INT_MIN / -1 wraps too.
bool Apply(char op, int32_t a, int32_t b, int32_t& out) {
    auto ua = static_cast<uint32_t>(a), ub = static_cast<uint32_t>(b);
    switch (op) {
        case '*':
            out = static_cast<int32_t>(ua * ub);
            return true;
        case '+':
            out = static_cast<int32_t>(ua + ub);
            return true;
        case '-':
            out = static_cast<int32_t>(ua - ub);
            return true;
        case '/':
        case '%':
            if (b == 0) return false;
            if (b == -1) {
                out = op == '/' ? static_cast<int32_t>(0u - ua) : 0;
            } else {
                out = op == '/' ? a / b : a % b;
            }
            return true;
    }
    return false;
}
}  // namespace

std::string ComputeCount(std::string_view expression) {
    if (expression.size() > 200) return "OUT LENGTH!";
    std::vector<std::string> tokens;
    std::string number;
    for (char c : expression) {
        if (c >= '0' && c <= '9') {
            number += c;
        } else if (std::string_view("%*+-/").find(c) != std::string_view::npos) {
            tokens.push_back(std::move(number));
            number.clear();
            tokens.emplace_back(1, c);
        }
    }
    if (!number.empty()) tokens.push_back(std::move(number));
    if (tokens.size() % 2 == 0) return "";
    for (size_t i = 1; i < tokens.size(); i += 2) {
        if (!IsOperator(tokens[i])) return "";
    }
    while (tokens.size() > 1) {
        size_t at = 0;
        for (char op : {'*', '/', '%'}) {
            for (size_t i = 1; i < tokens.size() && at == 0; i += 2) {
                if (tokens[i][0] == op) at = i;
            }
            if (at) break;
        }
        int32_t left = 0, result = 0;
        if (at) {
            if (!IsNumber(tokens[at - 1]) || !IsNumber(tokens[at + 1])) return "";
            left = ParseInt32(tokens[at - 1]);
        } else {
            at = 1;
            if (!IsNumber(tokens[at + 1])) return "";
            if (IsNumber(tokens[at - 1])) {
                left = ParseInt32(tokens[at - 1]);
            } else if (tokens[at][0] != '-') {
                return "";  // a leading sign counts as 0 only for "-"
            }
        }
        if (!Apply(tokens[at][0], left, ParseInt32(tokens[at + 1]), result)) return "";
        tokens[at - 1] = std::to_string(result);
        tokens.erase(tokens.begin() + static_cast<std::ptrdiff_t>(at),
                     tokens.begin() + static_cast<std::ptrdiff_t>(at + 2));
    }
    return std::string(Trim(tokens[0]));
}

}  // namespace quill
