// Byte-string helpers the interpreter shares: trimming, operand widths, letter
// case, line cutting, whole-file reading and the multibyte-aware search.
#pragma once

#include <cstdint>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

namespace quill {

// The code page of the text the search functions walk: a match never starts on a
// byte that continues a character.
enum class CodePage { kUtf8, kGbk936 };

// Blanks, tabs, CR and LF off both ends.
std::string_view Trim(std::string_view s);
// Blanks and tabs off both ends (the rule for variable names).
std::string_view TrimBlanks(std::string_view s);
// The first n bytes (most statements read only the first 1000 of their operand).
inline std::string_view First(std::string_view s, size_t n) {
    return s.substr(0, n);
}

// ASCII letters to lower case, other bytes as they are.
inline char FoldCase(char c) {
    return (c >= 'A' && c <= 'Z') ? static_cast<char>(c - 'A' + 'a') : c;
}
bool EqualsIgnoreCase(std::string_view a, std::string_view b);
inline bool BeginsWith(std::string_view s, std::string_view prefix) {
    return s.substr(0, prefix.size()) == prefix;
}

// Position of the first occurrence of needle in text that starts on a character
// boundary of the code page; npos when none. An empty needle occurs at 0.
size_t Find(std::string_view text, std::string_view needle, CodePage cp = CodePage::kUtf8);
inline bool Occurs(std::string_view text, std::string_view needle, CodePage cp = CodePage::kUtf8) {
    return Find(text, needle, cp) != std::string_view::npos;
}

// The first byte at or after from that the evaluator acts on: "(", ")" or "\";
// npos when none.
size_t FindExpansionByte(std::string_view text, size_t from = 0);
inline bool HasExpansionBytes(std::string_view text) {
    return FindExpansionByte(text) != std::string_view::npos;
}

// Cut after every "\n", trailing CR and LF bytes removed from each piece; a last
// piece without "\n" is a line when not empty.
std::vector<std::string> CutLines(std::string_view text);

// The whole of a regular file, unaltered; nullopt, with why, when it is no regular
// file, too large, or can't be opened or read. An empty file reads as an empty string.
std::optional<std::string> ReadWholeFile(const std::string& path, std::string& why);

// Leading blanks, an optional sign and the digits that follow, wrapping at 32 bits
// as the old run-time library did; anything else ends the number.
int32_t ParseInt32(std::string_view s);

}  // namespace quill
