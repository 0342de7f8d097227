// MessageBox: with a presentation back end (Qt) registered it shows a dialog;
// without one the box is written as a diagnostic line and answered with its default
// button. Tests register a presenter that records boxes and answers them.
#pragma once

#include <functional>
#include <string>

#include "platform/win/types.h"

namespace win {

enum : UINT {
    MB_OK = 0x0,
    MB_OKCANCEL = 0x1,
    MB_YESNOCANCEL = 0x3,
    MB_YESNO = 0x4,
    MB_ICONERROR = 0x10,
    MB_ICONQUESTION = 0x20,
    MB_ICONWARNING = 0x30,
    MB_ICONINFORMATION = 0x40,
    MB_SYSTEMMODAL = 0x1000,
    MB_TYPEMASK = 0xF,
};

enum : int { IDOK = 1, IDCANCEL = 2, IDYES = 6, IDNO = 7 };

struct MessageBoxRequest {
    HWND owner;
    std::string text;
    std::string caption;
    UINT style;
};

// Shows the box and returns the button the user chose (IDOK, IDYES, ...).
using MessageBoxPresenter = std::function<int(const MessageBoxRequest&)>;

// Installs the presenter (empty: back to the diagnostic line) and returns the previous one.
MessageBoxPresenter SetMessageBoxPresenter(MessageBoxPresenter presenter);

// Blocks until the box is answered; returns the chosen button.
int MessageBox(HWND owner, const char* text, const char* caption, UINT style);

}  // namespace win
