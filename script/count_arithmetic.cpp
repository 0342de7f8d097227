#include "script/count_arithmetic.h"

#include <algorithm>
#include <array>
#include <cstdint>

namespace quill {

namespace {
bool IsOperator(char c) {
    return c == '%' || c == '*' || c == '+' || c == '-' || c == '/';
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

// An operand: the digits between two operators, or none (before a leading or a
// doubled operator), or a result.
struct Operand {
    bool present = false;
    int32_t value = 0;
};
constexpr size_t kMaxExpression = 200;
}  // namespace

std::string ComputeCount(std::string_view expression) {
    if (expression.size() > kMaxExpression) return "OUT LENGTH!";
    // Bytes other than digits and operators are skipped. Operand k stands before
    // operator k; fixed arrays, as the length bound allows.
    std::array<Operand, kMaxExpression + 1> operands;
    std::array<char, kMaxExpression> ops;
    size_t count = 0;    // operators
    std::string digits;  // all digits, the answer when there is no operator
    bool inNumber = false;
    uint32_t number = 0;
    for (char c : expression) {
        if (c >= '0' && c <= '9') {
            // As ParseInt32 reads the digits: wrapping at 32 bits.
            number = number * 10u + static_cast<uint32_t>(c - '0');
            inNumber = true;
            if (count == 0) digits += c;
        } else if (IsOperator(c)) {
            operands[count] = {inNumber, static_cast<int32_t>(number)};
            ops[count++] = c;
            inNumber = false;
            number = 0;
        }
    }
    // A trailing operator leaves nothing to apply it to; no digits at all, nothing.
    if (!inNumber) return "";
    if (count == 0) return digits;
    operands[count] = {true, static_cast<int32_t>(number)};
    while (count > 0) {
        size_t at = count;
        for (char op : {'*', '/', '%'}) {
            for (size_t k = 0; k < count && at == count; ++k) {
                if (ops[k] == op) at = k;
            }
            if (at < count) break;
        }
        int32_t left = 0, result = 0;
        if (at < count) {
            if (!operands[at].present || !operands[at + 1].present) return "";
            left = operands[at].value;
        } else {
            at = 0;
            if (!operands[1].present) return "";
            if (operands[0].present) {
                left = operands[0].value;
            } else if (ops[0] != '-') {
                return "";  // a leading sign counts as 0 only for "-"
            }
        }
        if (!Apply(ops[at], left, operands[at + 1].value, result)) return "";
        operands[at] = {true, result};
        std::copy(operands.begin() + at + 2, operands.begin() + count + 1,
                  operands.begin() + at + 1);
        std::copy(ops.begin() + at + 1, ops.begin() + count, ops.begin() + at);
        --count;
    }
    return std::to_string(operands[0].value);
}

}  // namespace quill
