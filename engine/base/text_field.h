// Bounded copies into the engine's fixed text fields.
#pragma once

#include <cstddef>
#include <string_view>

// Copies at most size - 1 bytes of text (never half a UTF-8 character) and a zero byte.
void CopyField(char* field, size_t size, std::string_view text);

// text cut to at most maxBytes bytes, never inside a UTF-8 character.
std::string_view CutText(std::string_view text, size_t maxBytes);
