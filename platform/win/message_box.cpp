#include "platform/win/message_box.h"

#include <cstdio>
#include <utility>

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
    if (Presenter()) {
        // A copy, so a presenter that replaces itself while showing stays alive.
        MessageBoxPresenter presenter = Presenter();
        return presenter(request);
    }
    fprintf(stderr, "[%s] %s\n", request.caption.c_str(), request.text.c_str());
    fflush(stderr);
    return DefaultButton(style);
}

}  // namespace win
