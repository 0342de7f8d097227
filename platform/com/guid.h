// Identifiers of classes and interfaces, and their registry text form
// "{A922A9A0-0212-498A-9B4C-AAA00C1CBF1D}".
#pragma once

#include <cstring>
#include <optional>
#include <string>
#include <string_view>

#include "platform/com/com.h"

inline bool operator==(const GUID& a, const GUID& b) {
    return memcmp(&a, &b, sizeof(GUID)) == 0;
}

namespace com {

// Braces, capital hexadecimal digits and the four hyphens, 38 characters.
std::string GuidToString(const GUID& guid);
// Exactly that form, digits in either case; none for anything else.
std::optional<GUID> ParseGuid(std::string_view text);

}  // namespace com
