// The wildcard patterns of "matchpattern": * ? % # @ and \ over bytes.
#pragma once

#include <string_view>

namespace quill {

// True when the whole of text matches pattern. "*" any run, "?" one byte, "%" one
// byte or none, "#" one digit, "@" one digit or none, "\" takes the next byte
// literally; letter case counts. Runs in time proportional to pattern x text.
bool MatchWildcard(std::string_view pattern, std::string_view text);

}  // namespace quill
