#include "platform/win/message_box.h"

#include <utility>

#include "platform/win/console.h"
#include "platform/win/diagnostics.h"

namespace win {

namespace {
MessageBoxPresenter& Presenter() {
    static MessageBoxPresenter presenter;
    return presenter;
}

// Without anyone to ask, the box takes the answer a user pressing Enter would give.
int DefaultButton(UINT style) {
    switch (style & MB_TYPEMASK) {
        case MB_YESNO:
        case MB_YESNOCANCEL:
            return IDYES;
        default:
            return IDOK;
    }
}
}  // namespace

MessageBoxPresenter SetMessageBoxPresenter(MessageBoxPresenter presenter) {
    return std::exchange(Presenter(), std::move(presenter));
}

int MessageBox(HWND owner, const char* text, const char* caption, UINT style) {
    MessageBoxRequest request{owner, text ? text : "", caption ? caption : "", style};
    // The trace that led to the box is on the console before the box is.
    FlushConsole();
    if (Presenter()) {
        // A copy, so a presenter that replaces itself while showing stays alive.
        MessageBoxPresenter presenter = Presenter();
        return presenter(request);
    }
    WriteDiagnosticLine("[" + request.caption + "] " + request.text);
    return DefaultButton(style);
}

}  // namespace win
