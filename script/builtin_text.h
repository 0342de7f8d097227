// The pure parts of the built-in functions: what each makes of its argument.
#pragma once

#include <string>
#include <string_view>

namespace quill {

// (_TmFORMAT): local time through strftime; "" when longer than 199 bytes.
std::string FormatLocalTime(std::string_view format);
// (_CtTEXT): t "d"/"x" gives the byte of that value (1..255), "s" unescapes "%%".
std::string CharFromCode(std::string_view typeAndText);
std::string ReverseBytes(std::string_view value);
std::string UpperAscii(std::string_view value);
std::string LowerAscii(std::string_view value);

// The argument of _substr: NAME OFFSET,LENGTH.
struct SubstrArgs {
    std::string name;
    int offset = 0;
    int length = 0;
};
SubstrArgs ParseSubstrArgs(std::string_view arg);
// Negative offsets count from the end (-1 the last byte); see the cases in the code.
std::string Substring(std::string_view value, int offset, int length);

}  // namespace quill
