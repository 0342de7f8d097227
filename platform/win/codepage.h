// Text inside the system is UTF-8; bytes from legacy sources (GBK lyric files,
// ID3v1 fields, old scripts) are decoded where they enter, and bytes for peers
// that speak GB2312 are encoded where they leave.
#pragma once

#include <cstddef>
#include <optional>
#include <string>
#include <string_view>

namespace win {

// The legacy code page as an iconv name; "GBK" unless set otherwise.
std::string LegacyCodePage();
void SetLegacyCodePage(const std::string& name);

bool IsValidUtf8(std::string_view bytes);

// Decodes legacy bytes to UTF-8; an undecodable byte becomes "?".
std::string LegacyToUtf8(std::string_view bytes);
// Line by line ("\n" ends a line and is kept): a line of valid UTF-8 as it stands, any
// other decoded from the legacy code page, so one stray byte spoils only its own line.
std::string ToUtf8(std::string_view bytes);
// Encodes UTF-8 to the legacy code page; nullopt when a character has no mapping.
std::optional<std::string> Utf8ToLegacy(std::string_view text);

// The longest prefix of text, at most maxBytes long, that ends on a character
// boundary (text read as UTF-8; a byte that starts no valid sequence counts alone).
size_t Utf8PrefixLength(std::string_view text, size_t maxBytes);

}  // namespace win
