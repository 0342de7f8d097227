// Dialog templates written as code: controls laid out in dialog units, as the windows
// were designed, and made into child windows of the table.
#pragma once

#include <span>

#include "platform/win/messages.h"

namespace win {

// One dialog unit is 1.5 pixels both ways, near what the windows' 10-point font gives
// on a 96-dpi screen.
constexpr int Dlu(int units) {
    return units * 3 / 2;
}

struct DialogControl {
    int id;
    const char* className;
    const char* text;
    DWORD style;              // besides WS_CHILD | WS_VISIBLE
    int x, y, width, height;  // dialog units
};

// Makes each control a visible child of dialog at its place in pixels.
void CreateDialogControls(HWND dialog, std::span<const DialogControl> controls);

}  // namespace win
