// The colour the automation interface sets, in its text form "#RRGGBB".
#pragma once

#include <optional>
#include <string>

#include "platform/com/com.h"
#include "platform/qt/gdi.h"

namespace effect {

// "#" and red, green and blue as two capital hexadecimal digits each.
std::string FormatColour(win::COLORREF colour);
// Exactly seven characters, the first of any kind and then six hexadecimal digits in
// either case; none for any other text.
std::optional<win::COLORREF> ParseColour(const OLECHAR* text, UINT length);

}  // namespace effect
