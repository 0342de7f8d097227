/*
 * Runs the lyric window: a plain top-level window that behaves like a dialog, with the lyric view
 * on top and the settings panel below. Create ties the window to its object through the window's
 * user data, adds the children and sends WM_INITDIALOG itself to fill them. From then on
 * WindowProc finds the object and Handle offers a message to the frame code first, then sends
 * commands through OnCommand to the timing, menu or panel code. Closing saves and hides the
 * window; destroying it clears hwnd_, which is null whenever the object has no window.
 */
#include "engine/ui/lyric_dialog.h"

#include <string>

#include "engine/base/product.h"
#include "engine/lyric/sync.h"
#include "engine/settings/settings.h"
#include "engine/settings/settings_state.h"
#include "platform/win/dialog_template.h"
#include "engine/ui/lyric_frame.h"
#include "engine/ui/lyric_menu.h"
#include "engine/ui/lyric_window_ids.h"
#include "engine/ui/presentation.h"
#include "engine/ui/settings_panel.h"
#include "platform/win/message_queue.h"
#include "platform/win/window.h"

namespace {

constexpr int kWidthDlu = 266;
constexpr int kHeightDlu = 225;
// Space left under the last visible control.
constexpr int kBottomMargin = 6;

// The window paints its push buttons itself.
constexpr DWORD kPushButton = win::BS_OWNERDRAW;

// The settings panel below the lyric view; control 1022 is the hidden marker whose
// bottom the collapsed window ends at.
const win::DialogControl kControls[] = {
    {kIdSmoothDisplay, "Button", "使用平滑显示(占用较高的CPU)", win::BS_AUTOCHECKBOX, 5, 76, 130,
     10},
    {kIdAutoDownload, "Button", "如果本地不存在自动在线下载", win::BS_AUTOCHECKBOX, 5, 87, 130, 10},
    {kIdHalfSecondEarlier, "Button", "加半秒", kPushButton, 138, 74, 33, 14},
    {kIdHalfSecondLater, "Button", "减半秒", kPushButton, 173, 74, 33, 14},
    {kIdCollapse, "Button", "收缩", kPushButton, 217, 74, 40, 14},
    {0, "Static", "下载保存目录", 0, 5, 99, 52, 10},
    {kIdDownloadDirEdit, "Edit", "", win::WS_BORDER | win::ES_AUTOHSCROLL, 59, 99, 177, 12},
    {kIdChooseDownloadDir, "Button", "...", kPushButton, 237, 99, 20, 12},
    {0, "Static", "歌词查找路径", 0, 5, 113, 60, 10},
    {kIdSearchList, "ListBox", "", win::LBS_SORT, 5, 125, 251, 55},
    {kIdAddFolder, "Button", "添加歌词目录", kPushButton, 9, 187, 80, 14},
    {kIdAddPack, "Button", "添加ZIP/RAR歌词包", kPushButton, 99, 187, 80, 14},
    {kIdDeleteEntry, "Button", "删除搜索项", kPushButton, 188, 187, 70, 14},
    {kIdHelp, "Button", "在线帮助、说明", kPushButton, 98, 206, 70, 14},
};

// For a child window the menu argument of CreateWindowEx carries the control's id; intptr_t widens
// it to pointer size first.
HMENU IdAsMenu(int id) {
    return reinterpret_cast<HMENU>(static_cast<intptr_t>(id));
}

}  // namespace

CLyricDlg::~CLyricDlg() {
    HWND hwnd = hwnd_;
    if (!hwnd) return;
    // Whatever follows, the window no longer reaches this object: its messages go
    // to DefWindowProc from here on, on every thread.
    win::SetWindowLongPtr(hwnd, win::GWLP_USERDATA, 0);
    // With the user data cleared, WM_DESTROY and WM_NCDESTROY no longer reach Handle, so their
    // cleanup has to happen here, before the window goes.
    Forget();
    // Only the owner thread may destroy the window. From another thread, WM_CLOSE
    // (which DefWindowProc answers by destroying) goes to the owner's queue: it names
    // the window only, and a thread that ends takes its windows with it.
    if (!win::DestroyWindow(hwnd)) win::PostMessage(hwnd, win::WM_CLOSE, 0, 0);
}

// Runs once per window, from the destructor or from WM_NCDESTROY, whichever comes first. hwnd_ is
// cleared last because the steps before it still need the handle.
void CLyricDlg::Forget() {
    DetachPresentation(hwnd_);
    if (openHook_) openHook_(hwnd_, false);
    view_.Detach();
    hwnd_ = nullptr;
}

HWND CLyricDlg::Create() {
    if (hwnd_) return hwnd_;
    // The class belongs to the process, not to one object. A failed registration leaves this
    // false, so the next Create tries again.
    static bool registered = false;
    if (!registered) {
        win::WNDCLASS wc{};
        wc.lpfnWndProc = WindowProc;
        wc.lpszClassName = kLyricWindowClass;
        registered = win::RegisterClass(&wc) != 0;
    }
    HWND hwnd = win::CreateWindowEx(
        0, kLyricWindowClass, "",
        win::WS_OVERLAPPED | win::WS_CAPTION | win::WS_SYSMENU | win::WS_THICKFRAME,
        win::CW_USEDEFAULT, win::CW_USEDEFAULT, win::Dlu(kWidthDlu), win::Dlu(kHeightDlu), nullptr,
        nullptr, nullptr, nullptr);
    if (!hwnd) return nullptr;
    // WindowProc needs both hwnd_ and the user data before it hands messages on. Messages sent
    // during CreateWindowEx therefore get default handling, while those caused by the children and
    // WM_INITDIALOG below reach this object.
    hwnd_ = hwnd;
    win::SetWindowLongPtr(hwnd, win::GWLP_USERDATA, reinterpret_cast<LONG_PTR>(this));
    view_.Create(hwnd, 0, 0, win::Dlu(kWidthDlu), win::Dlu(65));
    win::CreateWindowEx(0, "Static", "", win::WS_CHILD, win::Dlu(240), win::Dlu(54), win::Dlu(23),
                        win::Dlu(10), hwnd, IdAsMenu(kIdExpand), nullptr, nullptr);
    win::CreateDialogControls(hwnd, kControls);
    // Comes after the controls exist, because InitDialog fills them and measures the marker.
    win::SendMessage(hwnd, win::WM_INITDIALOG, 0, 0);
    return hwnd_;
}

void CLyricDlg::InitDialog() {
    const SettingsState& s = settings::State();
    if (openHook_) openHook_(hwnd_, true);
    win::SetDlgItemText(hwnd_, kIdDownloadDirEdit, s.downloadDir.c_str());
    FillSearchListBox();
    Collapse();
    win::SendDlgItemMessage(hwnd_, kIdSmoothDisplay, win::BM_SETCHECK,
                            s.smoothDisplay ? win::BST_CHECKED : win::BST_UNCHECKED, 0);
    win::SendDlgItemMessage(hwnd_, kIdAutoDownload, win::BM_SETCHECK,
                            s.autoDownload ? win::BST_CHECKED : win::BST_UNCHECKED, 0);
    std::string caption = std::string(kProductName) + " " + kProductVersion;
    win::SetWindowText(hwnd_, caption.c_str());
    AttachPresentation(hwnd_, view_);
}

// The box sorts its lines, so a line's position there need not match its index in searchList;
// entries have to be matched by text. The reset keeps a refill from doubling them.
void CLyricDlg::FillSearchListBox() {
    HWND list = win::GetDlgItem(hwnd_, kIdSearchList);
    win::SendMessage(list, win::LB_RESETCONTENT, 0, 0);
    for (const std::string& entry : settings::State().searchList) {
        win::SendMessage(list, win::LB_ADDSTRING, 0, reinterpret_cast<LPARAM>(entry.c_str()));
    }
}

// Both rectangles are in screen coordinates, so the height includes the caption bar: a window top
// at 100 and a control bottom at 260 give 166. Position and width stay as they are.
void CLyricDlg::ResizeToBottomOf(int controlId) {
    RECT window{}, control{};
    win::GetWindowRect(hwnd_, &window);
    HWND marker = win::GetDlgItem(hwnd_, controlId);
    if (!marker) return;
    win::GetWindowRect(marker, &control);
    int height = control.bottom - window.top + kBottomMargin;
    win::MoveWindow(hwnd_, window.left, window.top, window.right - window.left, height, TRUE);
}

// The marker ends at 64 dialog units and the panel's first controls start at 74, so the shorter
// window cuts the panel off without hiding its controls.
void CLyricDlg::Collapse() {
    ResizeToBottomOf(kIdExpand);
}
void CLyricDlg::Expand() {
    ResizeToBottomOf(kIdHelp);
}

void CLyricDlg::OnCommand(int id) {
    switch (id) {
        case kIdHalfSecondEarlier:
            ShiftCurrentEarlier();
            break;
        case kIdHalfSecondLater:
            ShiftCurrentLater();
            break;
        case kIdStoreTiming:
            StoreTiming();
            break;
        case kIdCollapse:
            Collapse();
            break;
        case kIdExpand:
            Expand();
            break;
        case kIdSmoothDisplay:
            Expand();
            // An automatic check box has already switched when its command arrives, so this reads
            // the new state.
            SetSmoothDisplay(win::SendDlgItemMessage(hwnd_, kIdSmoothDisplay, win::BM_GETCHECK, 0,
                                                     0) == win::BST_CHECKED);
            break;
        case kIdAutoDownload:
            SetAutoDownload(win::SendDlgItemMessage(hwnd_, kIdAutoDownload, win::BM_GETCHECK, 0,
                                                    0) == win::BST_CHECKED);
            break;
        default:
            // The menu code sees the id first; the panel gets only what the menu code did not
            // handle.
            if (!HandleMenuCommand(hwnd_, id)) HandlePanelCommand(*this, id);
            break;
    }
}

void CLyricDlg::OnClose() {
    SaveSettings();
    win::ShowWindow(hwnd_, win::SW_HIDE);
    if (openHook_) openHook_(hwnd_, false);
}

LRESULT CLyricDlg::Handle(UINT msg, WPARAM wParam, LPARAM lParam) {
    LRESULT frameResult = 0;
    if (HandleFrameMessage(hwnd_, msg, wParam, lParam, &frameResult)) return frameResult;
    switch (msg) {
        case win::WM_INITDIALOG:
            InitDialog();
            return TRUE;
        case win::WM_COMMAND:
            OnCommand(win::LOWORD(wParam));
            return 0;
        case win::WM_CHAR:
            // The keys follow the button captions: plus is the button that adds half a second,
            // which shifts the lyric earlier.
            if (wParam == '+') OnCommand(kIdHalfSecondEarlier);
            if (wParam == '-') OnCommand(kIdHalfSecondLater);
            return 0;
        case win::WM_NCRBUTTONDOWN:
            // The whole window is caption, so a right press arrives here.
            ShowLyricMenu(hwnd_, win::GET_X_LPARAM(lParam), win::GET_Y_LPARAM(lParam));
            return win::DefWindowProc(hwnd_, msg, wParam, lParam);
        case win::WM_CLOSE:
            // The window ends as a dialog: hidden, kept for the next show.
            OnClose();
            // Returning without DefWindowProc matters: its answer to WM_CLOSE would destroy the
            // window.
            return 0;
        case win::WM_DESTROY:
            DetachPresentation(hwnd_);
            return 0;
        // The last message a window receives, so the object lets go of the handle here. A later
        // Create then builds a new window.
        case win::WM_NCDESTROY:
            Forget();
            return 0;
        default:
            return win::DefWindowProc(hwnd_, msg, wParam, lParam);
    }
}

LRESULT VELO_STDCALL CLyricDlg::WindowProc(HWND hwnd, UINT msg, WPARAM wParam, LPARAM lParam) {
    auto* self = reinterpret_cast<CLyricDlg*>(win::GetWindowLongPtr(hwnd, win::GWLP_USERDATA));
    // The user data is null until Create sets it and again once the destructor has cleared it. The
    // second test covers the time after Forget, when the user data may still point here but hwnd_
    // is already null.
    if (!self || self->hwnd_ != hwnd) return win::DefWindowProc(hwnd, msg, wParam, lParam);
    return self->Handle(msg, wParam, lParam);
}
