// The integer arithmetic of the count statement: "*" first, then "/", then "%",
// then "+" and "-" left to right, on signed 32-bit numbers that wrap.
#pragma once

#include <string>
#include <string_view>

namespace quill {

// "" for an invalid expression or a zero divisor; "OUT LENGTH!" above 200 bytes.
std::string ComputeCount(std::string_view expression);

}  // namespace quill
