/*
 * Turns a table of controls into child windows of a dialog, passing each id in the menu argument,
 * where CreateWindowEx takes a child's id.
 */
#include "platform/win/dialog_template.h"

#include <cstdint>

#include "platform/win/window.h"

namespace win {

void CreateDialogControls(HWND dialog, std::span<const DialogControl> controls) {
    for (const DialogControl& c : controls) {
        CreateWindowEx(0, c.className, c.text, WS_CHILD | WS_VISIBLE | c.style, Dlu(c.x), Dlu(c.y),
                       Dlu(c.width), Dlu(c.height), dialog,
                       reinterpret_cast<HMENU>(static_cast<intptr_t>(c.id)), nullptr, nullptr);
    }
}

}  // namespace win
