// String resources: the texts a library carries for others to read by number, as a
// player reads "res://wmp_velo.dll/RT_STRING/#102". A library holds a table of
// StringResource entries, ended by one whose text is null, and exports it under the
// name VELO_STRING_TABLE_SYMBOL.
#pragma once

#include <optional>
#include <string>
#include <string_view>

#include "platform/win/types.h"

#define VELO_STRING_TABLE_SYMBOL "VeloStringTable"

namespace win {

struct StringResource {
    UINT id;
    const char* text;  // UTF-8
};

// The text numbered id in module's table (looked up by the exported name), copied into
// buffer of size bytes, cut on a character boundary and ended with a zero. Its length
// in bytes; 0 when the module has no table or the table no such text.
int LoadString(HMODULE module, UINT id, char* buffer, int size);

// The parts of a "res://LIBRARY/RT_STRING/#ID" reference; none for any other text.
struct StringReference {
    std::string library;
    UINT id;
};
std::optional<StringReference> ParseStringReference(std::string_view text);

// The text a reference names, loading its library by name (LoadLibrary's search) for
// the moment of the read; any other text is its own value. A reference that can't be
// read stays as it is.
std::string ResolveStringReference(std::string_view text);

}  // namespace win
