/*
 * Turns command-line words into checked values; TakeLengthValue is built from the other two.
 */
#include "hosts/common/int_argument.h"

#include <cerrno>
#include <climits>
#include <cstdlib>

bool ParseIntArgument(const std::string& text, int& out) {
    if (text.empty()) return false;
    errno = 0;
    char* end = nullptr;
    long v = strtol(text.c_str(), &end, 10);
    // strtol stops at the first character it can't use, so "12x" leaves end on the x and is
    // refused. ERANGE catches what overflows long, the comparisons what overflows int.
    if (*end != 0 || errno == ERANGE || v < INT_MIN || v > INT_MAX) return false;
    out = static_cast<int>(v);
    return true;
}

bool TakeOptionValue(const std::vector<std::string>& args, size_t& i, std::string& out,
                     std::string& error) {
    if (i + 1 >= args.size()) {
        error = args[i] + " needs a value";
        return false;
    }
    out = args[++i];
    return true;
}

bool TakeLengthValue(const std::vector<std::string>& args, size_t& i, int& out,
                     std::string& error) {
    // Bound before TakeOptionValue moves i, so the message below names the option and not its
    // value.
    const std::string& option = args[i];
    std::string text;
    if (!TakeOptionValue(args, i, text, error)) return false;
    if (!ParseIntArgument(text, out) || out <= 0) {
        error = option + " needs a number, not \"" + text + "\"";
        return false;
    }
    return true;
}
