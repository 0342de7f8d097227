// The plug-in's property page: a modal dialog in which a person edits the plug-in's
// property text, which nothing else reads.
#pragma once

#include <string>

#include "platform/win/types.h"

// At most this many bytes of the edit box are kept, as in the original's 260-byte field.
inline constexpr size_t kPropertyTextMax = 259;

// Shows the page over owner until OK or Cancel; OK stores the edit box's text in text.
void ShowPropertyPage(HWND owner, std::string& text);
