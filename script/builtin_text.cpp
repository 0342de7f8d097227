/*
 * Turns the argument text of the built-ins into their result strings, working only on what is
 * passed in, except that the time text also reads the clock and time zone. Input that yields
 * nothing gives an empty string rather than an error. For substrings, the parsed name, offset and
 * length go back to the caller, which looks up the value before the cut is made.
 */
#include "script/builtin_text.h"

#include <algorithm>
#include <cstdlib>
#include <ctime>

#include "script/text_commands.h"

namespace quill {

std::string FormatLocalTime(std::string_view format) {
    // localtime_r need not read TZ itself, so this picks up a changed zone on each call.
    tzset();
    const time_t now = time(nullptr);
    tm local{};
    localtime_r(&now, &local);
    char out[200];
    const std::string fmt(format);
    const size_t n = strftime(out, sizeof out, fmt.c_str(), &local);
    return std::string(out, n);
}

std::string CharFromCode(std::string_view arg) {
    if (arg.empty()) return {};
    const char type = arg[0];
    const std::string text(First(arg.substr(1), 100));
    if (type == 'd' || type == 'x') {
        const long value = strtol(text.c_str(), nullptr, type == 'd' ? 10 : 16);
        // Text without leading digits parses as 0 and so ends here too; "d65" passes and gives
        // "A".
        if (value < 1 || value > 255) return {};
        return std::string(1, static_cast<char>(value));
    }
    if (type != 's') return {};
    // Only "%%" and "%s" mean something; any other "%" stays as written.
    std::string out;
    for (size_t i = 0; i < text.size(); ++i) {
        if (text[i] == '%' && i + 1 < text.size() && (text[i + 1] == '%' || text[i + 1] == 's')) {
            // "%s" adds nothing, as there is no value to insert: "a%sb%%" gives "ab%".
            if (text[i + 1] == '%') out += '%';
            ++i;
        } else {
            out += text[i];
        }
    }
    return out;
}

std::string ReverseBytes(std::string_view value) {
    return std::string(value.rbegin(), value.rend());
}

std::string UpperAscii(std::string_view value) {
    std::string out(value);
    for (char& c : out) {
        if (c >= 'a' && c <= 'z') c = static_cast<char>(c - 'a' + 'A');
    }
    return out;
}

std::string LowerAscii(std::string_view value) {
    std::string out(value);
    for (char& c : out) {
        if (c >= 'A' && c <= 'Z') c = static_cast<char>(c - 'A' + 'a');
    }
    return out;
}

SubstrArgs ParseSubstrArgs(std::string_view arg) {
    SubstrArgs out;
    const size_t blank = arg.find(' ');
    if (blank == std::string_view::npos) {
        out.name = Trim(arg);
        return out;
    }
    out.name = arg.substr(0, blank);
    const std::string_view rest = Trim(arg.substr(blank + 1));
    const size_t comma = rest.find(',');
    out.offset = ParseInt32(rest.substr(0, comma));
    // Without a comma the length stays 0, which Substring answers with "".
    if (comma != std::string_view::npos) out.length = ParseInt32(rest.substr(comma + 1));
    return out;
}

std::string Substring(std::string_view value, int offset, int length) {
    const long long len = static_cast<long long>(value.size());
    if (length == 0) return {};
    long long from = 0, to = 0;  // the half-open byte range [from, to)
    if (offset >= 0) {
        if (offset >= len) return {};
        from = offset;
        to = length < 0 ? len : std::min(len, from + length);
    } else {
        // With "abcdef", offset -2 and length 3, last is 4 and the range [2, 5) gives "cde": the
        // cut ends at the named byte and reaches backwards. A negative length takes everything
        // from the start.
        const long long last = len + offset;  // the byte the offset names
        if (last < 0) return {};
        to = last + 1;
        from = length < 0 ? 0 : std::max(0LL, to - length);
    }
    return std::string(value.substr(static_cast<size_t>(from), static_cast<size_t>(to - from)));
}

}  // namespace quill
