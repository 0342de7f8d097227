/*
 * Builds the installer's dialog as a plain window of its own class and answers its messages.
 * CreateSetupDialog makes a SetupDialog, whose Create makes the window, stores the object's
 * pointer in the window's user data, adds the controls and sends WM_INITDIALOG. From then on
 * DialogProc fetches that pointer and passes messages to Handle, which hands commands, drawing and
 * colour questions to the other methods. The window owns the object: WM_NCDESTROY deletes it, and
 * the Installation inside unloads the effect plug-in.
 */
#include "setup/setup_dialog.h"

#include <memory>
#include <optional>

#include "engine/ui/hand_painted_button.h"
#include "platform/qt/gdi.h"
#include "platform/win/dialog_template.h"
#include "platform/win/message_box.h"
#include "platform/win/message_queue.h"
#include "platform/win/pickers.h"
#include "platform/win/window.h"
#include "setup/installer.h"

namespace setup {
namespace {

constexpr const char* kFontFace = "宋体";
constexpr const char* kPictureFile = "setupvelo_picture.png";
constexpr int kWidthDlu = 267;
constexpr int kHeightDlu = 159;
constexpr int kSeparatorTopDlu = 120;
constexpr int kLinePixels = 2;
constexpr win::COLORREF kLineColour = win::RGB(204, 255, 0);
constexpr win::COLORREF kText = win::RGB(255, 255, 255);
// A group box of the button class; hidden, so only its rectangle counts.
constexpr DWORD kGroupBox = 0x00000007;

constexpr const char* kDescription =
    "  霁川歌词是一款功能超强的同步歌词播放插件，支持WMP9/10,WINAMP，独家支持WMA,ASF,WMV文件。\n"
    "独家支持RAR/ZIP压缩包歌词文件加载，智能自动在线下载所需歌词，无需手动上网查找。\n"
    "独家支持在线播放MP3/WMA/ASF时显示歌词，给您带来的卡拉OK无穷乐趣。\n"
    "\n"
    "\t－－－更多其他精彩功能等者你:)";

// The picture is an owner-drawn button that takes no input, which the back end shows
// as the dialog paints it.
const win::DialogControl kControls[] = {
    {kIdInstall, "Button", "安　装", win::BS_OWNERDRAW | win::WS_TABSTOP, 55, 132, 57, 15},
    {kIdPicture, "Button", "", win::BS_OWNERDRAW | win::WS_DISABLED, 17, 20, 32, 32},
    {kIdChooseFolder, "Button", "选择", win::BS_OWNERDRAW | win::WS_TABSTOP, 225, 100, 26, 11},
    {kIdWinampFolder, "Edit", "", win::WS_BORDER | win::ES_AUTOHSCROLL | win::WS_TABSTOP, 15, 100,
     201, 12},
    {kIdSupportWinamp, "Button", "支持 Winamp 请选择 Winamp 的安装目录",
     win::BS_AUTOCHECKBOX | win::WS_TABSTOP, 15, 89, 190, 8},
    {kIdDescription, "Static", kDescription, 0, 63, 13, 183, 68},
    {kIdSeparator, "Button", "", kGroupBox, 6, kSeparatorTopDlu, 254, 9},
    {kIdResult, "Static", "Velo 恭喜您安装成功！", 0, 14, 131, 144, 21},
};
// OnSupportWinamp brings back the folder box and its button, Install the result line. The result's
// sample text is replaced before it is shown. The separator stays hidden.
constexpr int kHiddenAtStart[] = {kIdChooseFolder, kIdWinampFolder, kIdSeparator, kIdResult};

class SetupDialog {
  public:
    explicit SetupDialog(const SetupStart& start)
        : start_(start),
          version_(EngineVersion(start.engine)),
          installation_(start.packageFolder, version_) {}

    HWND Create();
    LRESULT Handle(UINT msg, WPARAM wParam, LPARAM lParam);

  private:
    void InitDialog();
    void OnCommand(int id);
    void OnSupportWinamp();
    void ChooseFolder();
    void Install();
    void Paint(const win::DRAWITEMSTRUCT& item);
    LRESULT AnswerColour(UINT msg, WPARAM wParam, LPARAM lParam);
    void Show(int id, bool shown) const {
        win::ShowWindow(win::GetDlgItem(hwnd_, id), shown ? win::SW_SHOW : win::SW_HIDE);
    }

    SetupStart start_;
    // Must stay declared before installation_: members are initialised in this order, and
    // installation_ copies version_.
    std::string version_;
    Installation installation_;
    HWND hwnd_ = nullptr;
    std::string startFolder_;  // where the folder picker opens
    win::UniqueBitmap picture_;
    // AnswerColour hands out these brushes as bare handles, so they live as long as the dialog
    // instead of being made per request.
    win::UniqueBrush lineBrush_{win::CreateSolidBrush(kLineColour)};
    win::UniqueBrush boxBrush_{win::CreateSolidBrush(win::RGB(255, 255, 255))};
};

LRESULT VELO_STDCALL DialogProc(HWND hwnd, UINT msg, WPARAM wParam, LPARAM lParam) {
    auto* dialog = reinterpret_cast<SetupDialog*>(win::GetWindowLongPtr(hwnd, win::GWLP_USERDATA));
    // Messages sent while CreateWindowEx is still running arrive before Create has stored the
    // pointer, and go to the default handling.
    if (!dialog) return win::DefWindowProc(hwnd, msg, wParam, lParam);
    if (msg == win::WM_NCDESTROY) {
        // Cleared before the object goes, so that a later message can't reach it; owned deletes it
        // only after DefWindowProc has returned.
        win::SetWindowLongPtr(hwnd, win::GWLP_USERDATA, 0);
        // The effect plug-in goes with the dialog.
        std::unique_ptr<SetupDialog> owned(dialog);
        return win::DefWindowProc(hwnd, msg, wParam, lParam);
    }
    return dialog->Handle(msg, wParam, lParam);
}

HWND SetupDialog::Create() {
    // The class is registered once per process, on the first call; a failure is remembered too,
    // and later dialogs are refused.
    static const bool registered = [] {
        win::WNDCLASS wc{};
        wc.lpfnWndProc = DialogProc;
        wc.lpszClassName = kSetupClass;
        return win::RegisterClass(&wc) != 0;
    }();
    if (!registered) return nullptr;
    hwnd_ = win::CreateWindowEx(
        win::WS_EX_TOPMOST, kSetupClass, kInitialTitle,
        win::WS_POPUP | win::WS_CAPTION | win::WS_SYSMENU | DWORD{win::DS_CENTER},
        win::CW_USEDEFAULT, win::CW_USEDEFAULT, win::Dlu(kWidthDlu), win::Dlu(kHeightDlu), nullptr,
        nullptr, nullptr, nullptr);
    if (!hwnd_) return nullptr;
    // Has to precede the controls and WM_INITDIALOG, whose messages need the object. From here on
    // Create must not return null: CreateSetupDialog would delete the object while the window
    // still points to it.
    win::SetWindowLongPtr(hwnd_, win::GWLP_USERDATA, reinterpret_cast<LONG_PTR>(this));
    win::CreateDialogControls(hwnd_, kControls);
    for (int id : kHiddenAtStart) Show(id, false);
    // The line runs across the whole client area at the top edge of the separator.
    RECT client{};
    win::GetClientRect(hwnd_, &client);
    win::CreateWindowEx(0, "Static", "", win::WS_CHILD | win::WS_VISIBLE, 0,
                        win::Dlu(kSeparatorTopDlu), client.right - client.left, kLinePixels, hwnd_,
                        reinterpret_cast<HMENU>(static_cast<intptr_t>(kIdLine)), nullptr, nullptr);
    // No dialog manager is at work for a window made by CreateWindowEx, so the message is sent by
    // hand, once the controls that InitDialog fills exist.
    win::SendMessage(hwnd_, win::WM_INITDIALOG, 0, 0);
    return hwnd_;
}

void SetupDialog::InitDialog() {
    picture_.reset(win::LoadBitmapFile((start_.packageFolder + "/" + kPictureFile).c_str()));
    win::SetDlgItemText(hwnd_, kIdWinampFolder, DefaultWinampFolder(start_.packageFolder).c_str());
    win::SetWindowText(hwnd_, OpeningTitle(version_).c_str());
}

LRESULT SetupDialog::Handle(UINT msg, WPARAM wParam, LPARAM lParam) {
    if (IsColourRequest(msg)) return AnswerColour(msg, wParam, lParam);
    switch (msg) {
        case win::WM_INITDIALOG:
            InitDialog();
            return TRUE;
        case win::WM_COMMAND:
            OnCommand(win::LOWORD(wParam));
            return 0;
        case win::WM_KEYDOWN:
            // The keys a dialog gives its OK and cancel commands.
            if (wParam == win::VK_RETURN) OnCommand(kIdInstall);
            if (wParam == win::VK_ESCAPE) OnCommand(kIdCancel);
            return 0;
        case win::WM_DRAWITEM: {
            const auto* item = reinterpret_cast<const win::DRAWITEMSTRUCT*>(lParam);
            if (!item || item->CtlType != win::ODT_BUTTON) break;
            Paint(*item);
            return TRUE;
        }
        case win::WM_CLOSE:
            // The object may be deleted by the time this returns, as WM_NCDESTROY is part of
            // destroying the window, so no member may be used after it.
            win::DestroyWindow(hwnd_);
            return 0;
        case win::WM_DESTROY:
            if (start_.quitOnClose) win::PostQuitMessage(0);
            return 0;
    }
    return win::DefWindowProc(hwnd_, msg, wParam, lParam);
}

LRESULT SetupDialog::AnswerColour(UINT msg, WPARAM wParam, LPARAM lParam) {
    const auto control = reinterpret_cast<HWND>(lParam);
    if (control == win::GetDlgItem(hwnd_, kIdLine)) {
        win::SetBkMode(reinterpret_cast<HDC>(wParam), win::OPAQUE);
        return reinterpret_cast<LRESULT>(lineBrush_.get());
    }
    // Called for the check box too, so whatever it sets on the device context holds; only the
    // brush is then swapped.
    const LRESULT panel = AnswerColourRequest(msg, wParam, lParam, kText);
    // The check box's own box stays white, so the tick shows on the blue.
    if (control == win::GetDlgItem(hwnd_, kIdSupportWinamp)) {
        return reinterpret_cast<LRESULT>(boxBrush_.get());
    }
    return panel;
}

// id is the low word of WM_COMMAND's wParam; the notification code is dropped. Ids without a case,
// such as the edit box's, do nothing.
void SetupDialog::OnCommand(int id) {
    switch (id) {
        case kIdInstall:
            return Install();
        case kIdSupportWinamp:
            return OnSupportWinamp();
        case kIdChooseFolder:
            return ChooseFolder();
        case kIdCancel:
            win::SendMessage(hwnd_, win::WM_CLOSE, 0, 0);
            return;
    }
}

void SetupDialog::OnSupportWinamp() {
    // An auto check box has flipped itself before its command arrives, so this reads the new
    // state.
    const bool checked = win::SendDlgItemMessage(hwnd_, kIdSupportWinamp, win::BM_GETCHECK, 0, 0) ==
                         win::BST_CHECKED;
    win::EnableWindow(win::GetDlgItem(hwnd_, kIdWinampFolder), checked);
    Show(kIdWinampFolder, checked);
    Show(kIdChooseFolder, checked);
}

void SetupDialog::ChooseFolder() {
    // The picker opens at the default folder every time, whatever the box holds.
    startFolder_ = DefaultWinampFolder(start_.packageFolder);
    const std::string chosen = win::BrowseForFolder(hwnd_, startFolder_);
    if (chosen.empty()) return;
    startFolder_ = chosen;
    win::SetDlgItemText(hwnd_, kIdWinampFolder, chosen.c_str());
}

void SetupDialog::Install() {
    // nullopt, not an empty string, tells Installation to leave Winamp out.
    std::optional<std::string> winamp;
    if (win::SendDlgItemMessage(hwnd_, kIdSupportWinamp, win::BM_GETCHECK, 0, 0) ==
        win::BST_CHECKED) {
        char folder[4096] = {};
        win::GetDlgItemText(hwnd_, kIdWinampFolder, folder, sizeof folder);
        winamp = folder;
    }
    std::optional<InstallOutcome> outcome = installation_.Install(winamp);
    if (!outcome) {
        // The install button is still there, so another attempt can be made.
        win::MessageBox(hwnd_, kMissingSourceText, kProgramName, win::MB_OK);
        return;
    }
    // The button goes after a success and a failure alike. It and the result line share the same
    // place: in dialog units the button spans 55 to 112 across and 132 to 147 down, inside the
    // result's 14 to 158 and 131 to 152.
    Show(kIdInstall, false);
    win::SetWindowText(hwnd_, outcome->title.c_str());
    win::SetDlgItemText(hwnd_, kIdResult, outcome->text.c_str());
    Show(kIdResult, true);
    // Not waited for, so the dialog goes on answering messages.
    if (outcome->state == InstallState::kInstalled) installation_.RunFinishingScript(false);
}

void SetupDialog::Paint(const win::DRAWITEMSTRUCT& item) {
    if (item.CtlID != kIdPicture) {
        PaintHandPaintedButton(item, kFontFace);
        return;
    }
    HDC dc = item.hDC;
    const RECT& r = item.rcItem;
    const win::UniqueBrush panel(win::CreateSolidBrush(kPanelColour));
    win::FillRect(dc, &r, panel.get());
    if (!picture_) return;
    win::BITMAP size{};
    win::GetObject(picture_.get(), sizeof size, &size);
    const win::UniqueDC source(win::CreateCompatibleDC(dc));
    // Declared after source, so it goes first and puts the old bitmap back before the context is
    // deleted.
    const win::ScopedSelect<HBITMAP> select(source.get(), picture_.get());
    win::StretchBlt(dc, r.left, r.top, r.right - r.left, r.bottom - r.top, source.get(), 0, 0,
                    size.bmWidth, size.bmHeight, win::SRCCOPY);
}

}  // namespace

HWND CreateSetupDialog(const SetupStart& start) {
    auto dialog = std::make_unique<SetupDialog>(start);
    HWND hwnd = dialog->Create();
    // From here the window owns the dialog and lets it go with WM_NCDESTROY.
    if (hwnd) static_cast<void>(dialog.release());
    return hwnd;
}

}  // namespace setup
