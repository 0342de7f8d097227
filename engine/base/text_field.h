// Bounded copies into the engine's fixed text fields.
#pragma once

#include <cstddef>
#include <string_view>

// Copies at most size - 1 bytes of text (never half a UTF-8 character) and a zero byte.
void CopyField(char* field, size_t size, std::string_view text);

// text cut to at most maxBytes bytes, never inside a UTF-8 character.
std::string_view CutText(std::string_view text, size_t maxBytes);

// A title searched for without its leading track number ("01.", "03_", "1-"): the
// digits and the separators "_,.-" before the first other character go. A title made
// only of them ("1984") stays whole, or it would be searched for as nothing.
std::string_view WithoutTrackNumber(std::string_view title);
