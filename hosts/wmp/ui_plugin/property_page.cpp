/*
 * Builds the property page from an ordinary window and a table of controls, then runs a message
 * loop of its own until the page is finished. ShowPropertyPage keeps a Page on its stack and ties
 * it to the window; PageProc writes the result there and sets done, which RunModalLoop watches.
 * The owner is disabled for as long as the loop runs, and the window is destroyed by
 * ShowPropertyPage, not by its buttons.
 */
#include "hosts/wmp/ui_plugin/property_page.h"

#include "platform/win/dialog_template.h"
#include "platform/win/message_queue.h"
#include "platform/win/window.h"

namespace {

// OK and Cancel have the values of the standard IDOK and IDCANCEL.
enum : int { kIdLabel = -1, kIdOk = 1, kIdCancel = 2, kIdText = 1000 };

constexpr const char* kClassName = "VeloWmpPropertyPage";
constexpr const char* kCaption = "wmp_velo Properties";
// Dialog template 104, laid out in "MS Shell Dlg" 8-point units.
constexpr int kWidthDlu = 170;
constexpr int kHeightDlu = 75;
// The button Enter presses.
constexpr DWORD kDefaultPushButton = 0x00000001;

// The last four numbers are x, y, width and height in dialog units. They leave a margin of 7: the
// text box ends at 7 + 156 = 163 of 170, and the buttons at 54 + 14 = 68 of 75.
const win::DialogControl kControls[] = {
    {kIdLabel, "Static", "Text displayed in plugin window:", 0, 7, 7, 156, 8},
    {kIdText, "Edit", "", DWORD{win::WS_BORDER} | win::WS_TABSTOP | win::ES_AUTOHSCROLL, 7, 20, 156,
     14},
    {kIdOk, "Button", "OK", win::WS_TABSTOP | kDefaultPushButton, 59, 54, 50, 14},
    {kIdCancel, "Button", "Cancel", DWORD{win::WS_TABSTOP}, 113, 54, 50, 14},
};

// Lives just as long as the ShowPropertyPage call; text points to the caller's string.
struct Page {
    std::string* text;
    bool done = false;
};

Page* PageOf(HWND hwnd) {
    return reinterpret_cast<Page*>(win::GetWindowLongPtr(hwnd, win::GWLP_USERDATA));
}

LRESULT VELO_STDCALL PageProc(HWND hwnd, UINT msg, WPARAM wParam, LPARAM lParam) {
    Page* page = PageOf(hwnd);
    // Null while the window is being created and again while it is torn down; such messages get
    // the default handling.
    if (!page) return win::DefWindowProc(hwnd, msg, wParam, lParam);
    switch (msg) {
        case win::WM_COMMAND:
            if (win::LOWORD(wParam) == kIdOk) {
                // Room for 259 bytes and the terminator, so 300 typed characters are stored as the
                // first 259.
                char text[kPropertyTextMax + 1];
                win::GetDlgItemText(hwnd, kIdText, text, sizeof text);
                *page->text = text;
                page->done = true;
            } else if (win::LOWORD(wParam) == kIdCancel) {
                page->done = true;
            }
            return 0;
        case win::WM_CLOSE:
            // Not passed to the default handling, which would destroy the window at once.
            // ShowPropertyPage has to enable the owner first.
            page->done = true;
            return 0;
        case win::WM_DESTROY:
            // Ends the loop when something else destroys the window.
            page->done = true;
            return 0;
    }
    return win::DefWindowProc(hwnd, msg, wParam, lParam);
}

// The top-left corner that centres a window of this size over owner, in screen
// coordinates; none without an owner.
bool CentreOver(HWND owner, int width, int height, POINT& corner) {
    RECT area{};
    // On failure corner is left as it was, so the caller's CW_USEDEFAULT stays in force.
    if (!owner || !win::GetClientRect(owner, &area)) return false;
    // In client coordinates: an area of 400 by 300 gives (200, 150), which is then moved to the
    // screen.
    POINT centre{(area.left + area.right) / 2, (area.top + area.bottom) / 2};
    if (!win::ClientToScreen(owner, &centre)) return false;
    corner = {centre.x - width / 2, centre.y - height / 2};
    return true;
}

// Handles messages until the page is done, as a modal dialog's own loop does. A quit
// request ends the loop and is put back for the loop outside.
void RunModalLoop(HWND dialog, const Page& page) {
    while (!page.done && win::IsWindow(dialog)) {
        MSG msg{};
        const BOOL got = win::GetMessage(&msg, nullptr, 0, 0);
        if (got == 0) {
            win::PostQuitMessage(static_cast<int>(msg.wParam));
            return;
        }
        // A negative result is an error and msg holds nothing to dispatch.
        if (got < 0) return;
        win::TranslateMessage(&msg);
        win::DispatchMessage(&msg);
    }
}

}  // namespace

void ShowPropertyPage(HWND owner, std::string& text) {
    // Runs once while the library is loaded. The outcome is kept, so a failed registration is not
    // tried again.
    static const bool registered = [] {
        win::WNDCLASS wc{};
        wc.lpfnWndProc = PageProc;
        wc.lpszClassName = kClassName;
        return win::RegisterClass(&wc) != 0;
    }();
    if (!registered) return;
    const int width = win::Dlu(kWidthDlu);
    const int height = win::Dlu(kHeightDlu);
    POINT corner{win::CW_USEDEFAULT, win::CW_USEDEFAULT};
    DWORD style = win::WS_POPUP | win::WS_CAPTION | win::WS_SYSMENU;
    if (!CentreOver(owner, width, height, corner)) style |= win::DS_CENTER;
    HWND dialog = win::CreateWindowEx(0, kClassName, kCaption, style, corner.x, corner.y, width,
                                      height, owner, nullptr, nullptr, nullptr);
    if (!dialog) return;
    Page page{&text};
    // Must precede the loop, since without the pointer PageProc ignores the buttons.
    win::SetWindowLongPtr(dialog, win::GWLP_USERDATA, reinterpret_cast<LONG_PTR>(&page));
    win::CreateDialogControls(dialog, kControls);
    win::SetDlgItemText(dialog, kIdText, text.c_str());

    // Remembered so that an owner which was already disabled is not enabled afterwards.
    const bool ownerEnabled = owner && win::IsWindowEnabled(owner);
    if (ownerEnabled) win::EnableWindow(owner, FALSE);
    win::ShowWindow(dialog, win::SW_SHOW);
    RunModalLoop(dialog, page);
    // Before the page is destroyed, so that the owner can take the activation back; a disabled
    // window cannot.
    if (ownerEnabled) win::EnableWindow(owner, TRUE);
    if (win::IsWindow(dialog)) {
        // DestroyWindow sends WM_DESTROY, and page is about to go out of scope, so the window must
        // lose its pointer first.
        win::SetWindowLongPtr(dialog, win::GWLP_USERDATA, 0);
        win::DestroyWindow(dialog);
    }
}
