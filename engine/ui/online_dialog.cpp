/*
 * Runs a modeless dialog that searches for lyrics to the current song and downloads the selected
 * one. A search leaves its answers in a shared flat list of text and address pairs; the list view
 * shows the texts, and a row number leads back to the address. The window is created on first
 * show, hidden on close and reused, with gDialog naming it for all functions here. Creation,
 * message handling and teardown depend on when gDialog is set and cleared, since the window
 * procedure handles messages for that window alone.
 */
#include "engine/ui/online_dialog.h"

#include <string>
#include <vector>

#include "engine/base/byte_buffer.h"
#include "engine/base/product.h"
#include "engine/finder/finder_state.h"
#include "engine/lyric/lyric_files.h"
#include "engine/online/lrclib_source.h"
#include "engine/online/online_search.h"
#include "engine/online/service_connection.h"
#include "engine/settings/settings_state.h"
#include "platform/win/dialog_template.h"
#include "engine/ui/hand_painted_button.h"
#include "platform/win/list_view.h"
#include "platform/win/message_box.h"
#include "platform/win/message_queue.h"
#include "platform/win/window.h"

namespace {

enum : int {
    kIdCancel = 2,  // Escape in a dialog
    kIdArtist = 6002,
    kIdTitle = 6009,
    kIdResults = 6006,
    kIdSearch = 6007,
    kIdDownload = 6008,
};

constexpr const char* kClassName = "VeloOnlineDialog";
constexpr const char* kCaption = "歌词在线查找/下载";
constexpr const char* kFontFace = "宋体";
constexpr const char* kColumnTitle = "－－查找结果－－";
constexpr int kWidthDlu = 290;
constexpr int kHeightDlu = 167;
constexpr win::COLORREF kEditText = win::RGB(250, 250, 250);

// The boxes are created read-only, and InitDialog lifts that once they exist.
constexpr DWORD kNameBox = win::WS_BORDER | win::ES_READONLY | win::ES_AUTOHSCROLL;
// Positions and sizes are in dialog units, like the dialog's own width and height.
const win::DialogControl kControls[] = {
    {kIdArtist, "Edit", "", kNameBox, 7, 7, 66, 12},
    {kIdTitle, "Edit", "", kNameBox, 117, 7, 166, 12},
    {kIdResults, win::WC_LISTVIEW, "",
     DWORD{win::WS_BORDER} | win::LVS_REPORT | win::LVS_SINGLESEL | win::LVS_SHOWSELALWAYS |
         win::LVS_NOSORTHEADER,
     7, 24, 276, 100},
    {kIdSearch, "Button", "在线查找", win::BS_OWNERDRAW, 42, 138, 77, 12},
    {kIdDownload, "Button", "下  载", win::BS_OWNERDRAW, 173, 138, 70, 12},
};

// The one dialog of the process; its window is made on first show and kept.
HWND gDialog = nullptr;

LRESULT SendToResults(UINT msg, WPARAM wParam = 0, LPARAM lParam = 0) {
    return win::SendDlgItemMessage(gDialog, kIdResults, msg, wParam, lParam);
}

// Every search and download uses the engine's artist and title, never the boxes.
void ShowSong() {
    const FinderState& song = finder::State();
    SendToResults(win::LVM_DELETEALLITEMS);
    win::SetDlgItemText(gDialog, kIdArtist, song.artist);
    win::SetDlgItemText(gDialog, kIdTitle, song.title);
}

void InitDialog() {
    RECT list{};
    win::GetClientRect(win::GetDlgItem(gDialog, kIdResults), &list);
    // The column structure takes a pointer to writable text, so the constant is copied into a
    // string that outlives the message.
    std::string title = kColumnTitle;
    win::LVCOLUMN column{};
    column.mask = win::LVCF_FMT | win::LVCF_WIDTH | win::LVCF_TEXT;
    column.fmt = win::LVCFMT_CENTER;
    // The single column takes the list's whole client width.
    column.cx = list.right - list.left;
    column.pszText = title.data();
    SendToResults(win::LVM_INSERTCOLUMN, 0, reinterpret_cast<LPARAM>(&column));
    SendToResults(win::LVM_SETEXTENDEDLISTVIEWSTYLE, 0,
                  win::LVS_EX_GRIDLINES | win::LVS_EX_FULLROWSELECT | win::LVS_EX_ONECLICKACTIVATE |
                      win::LVS_EX_UNDERLINEHOT);
    win::SendDlgItemMessage(gDialog, kIdArtist, win::EM_SETREADONLY, FALSE, 0);
    win::SendDlgItemMessage(gDialog, kIdTitle, win::EM_SETREADONLY, FALSE, 0);
}

void OnSearch() {
    // The old rows go before the search starts, so a failed search leaves the list empty rather
    // than showing rows of an earlier one.
    SendToResults(win::LVM_DELETEALLITEMS);
    const FinderState& s = finder::State();
    const OnlineSong song{s.songPath, s.artist, s.title};
    // Zero and negative results are both reported to the user as a failed search.
    if (RunOnlineSearch(&song) <= 0) {
        win::MessageBox(gDialog, "- X 在线下载歌词出现错误，可能是网络不通!", "出现错误",
                        win::MB_OK);
        return;
    }
    const std::vector<std::string>& results = online::Results();
    // Even positions hold the text to show and odd ones the address, so row n stands for
    // results[2n] and results[2n + 1]. Rows are added in this order and must stay so, as
    // OnDownload computes the address from the row number.
    for (size_t i = 0; i < results.size(); i += 2) {
        std::string text = results[i];
        win::LVITEM item{};
        item.mask = win::LVIF_TEXT;
        // The count before insertion is the index just past the last row, so each item is
        // appended.
        item.iItem = static_cast<int>(SendToResults(win::LVM_GETITEMCOUNT));
        item.pszText = text.data();
        SendToResults(win::LVM_INSERTITEM, 0, reinterpret_cast<LPARAM>(&item));
    }
}

void OnDownload() {
    // Starting from -1 searches from the first row; the answer is -1 when nothing is selected.
    const auto selected = static_cast<int>(
        SendToResults(win::LVM_GETNEXTITEM, static_cast<WPARAM>(-1), win::LVNI_SELECTED));
    const std::vector<std::string>& results = online::Results();
    // An odd last line has no address.
    if (selected < 0 || static_cast<size_t>(selected) >= results.size() / 2) return;
    const std::string url = results[2 * static_cast<size_t>(selected) + 1];
    ByteBuffer lyric;
    // An LRCLIB record answers JSON that holds the lyric, not the lyric itself.
    if (IsLrclibRecordUrl(url)) {
        FetchLrclibLyric(url.c_str(), lyric);
    } else {
        FetchUrl(lyric, url.c_str(), "");
    }
    // An empty answer ends the download without a message, and nothing is passed on to be loaded.
    if (lyric.Size() == 0) return;
    const FinderState& s = finder::State();
    const int loaded = LoadDownloadedLyric(lyric, settings::State().downloadDir, s.artist, s.title);
    // Zero and one each have their own error message; every other value is reported as success.
    if (loaded == 0) {
        win::MessageBox(gDialog, "ERR 找不到所选歌词，请选择其它歌词!", kProductName, win::MB_OK);
    } else if (loaded == 1) {
        win::MessageBox(gDialog, "ERR 此歌词可能有问题，请选择其它歌词!", kProductName, win::MB_OK);
    } else {
        win::MessageBox(gDialog, "OK 歌词下载成功!", kProductName,
                        win::MB_OK | win::MB_ICONINFORMATION);
    }
}

LRESULT VELO_STDCALL DialogProc(HWND hwnd, UINT msg, WPARAM wParam, LPARAM lParam) {
    // Holds for messages that arrive while CreateWindowEx is still running, before gDialog is set,
    // and for a window that CloseOnlineDialog has already let go.
    if (hwnd != gDialog) return win::DefWindowProc(hwnd, msg, wParam, lParam);
    if (IsColourRequest(msg)) return AnswerColourRequest(msg, wParam, lParam, kEditText);
    switch (msg) {
        case win::WM_INITDIALOG:
            InitDialog();
            return TRUE;
        case win::WM_COMMAND:
            switch (win::LOWORD(wParam)) {
                case kIdSearch:
                    OnSearch();
                    break;
                case kIdDownload:
                    OnDownload();
                    break;
                case kIdCancel:
                    win::ShowWindow(hwnd, win::SW_HIDE);
                    break;
            }
            return 0;
        case win::WM_DRAWITEM: {
            const auto* item = reinterpret_cast<const win::DRAWITEMSTRUCT*>(lParam);
            // Leaving the switch passes the message to DefWindowProc instead of claiming it was
            // drawn.
            if (!item || item->CtlType != win::ODT_BUTTON) break;
            PaintHandPaintedButton(*item, kFontFace);
            return TRUE;
        }
        case win::WM_CLOSE:
            // Closing hides the dialog; its list and window stay for the next show.
            win::ShowWindow(hwnd, win::SW_HIDE);
            return 0;
        case win::WM_NCDESTROY:
            // Once the window is gone, the next ShowOnlineDialog creates a new one.
            gDialog = nullptr;
            return 0;
    }
    return win::DefWindowProc(hwnd, msg, wParam, lParam);
}

HWND CreateDialog() {
    static bool registered = false;
    if (!registered) {
        win::WNDCLASS wc{};
        wc.lpfnWndProc = DialogProc;
        wc.lpszClassName = kClassName;
        // A failed registration leaves the flag false, so the next attempt registers again.
        registered = win::RegisterClass(&wc) != 0;
    }
    HWND hwnd = win::CreateWindowEx(
        0, kClassName, kCaption,
        win::WS_POPUP | win::WS_CAPTION | win::WS_SYSMENU | DWORD{win::DS_CENTER},
        win::CW_USEDEFAULT, win::CW_USEDEFAULT, win::Dlu(kWidthDlu), win::Dlu(kHeightDlu), nullptr,
        nullptr, nullptr, nullptr);
    if (!hwnd) return nullptr;
    // Must come before the controls and WM_INITDIALOG: DialogProc passes over windows other than
    // gDialog, and InitDialog reaches the controls through it.
    gDialog = hwnd;
    win::CreateDialogControls(hwnd, kControls);
    // CreateWindowEx does not send WM_INITDIALOG, so it is sent by hand, after the controls that
    // InitDialog sets up exist.
    win::SendMessage(hwnd, win::WM_INITDIALOG, 0, 0);
    return hwnd;
}

// The window goes with the library that holds its procedure.
struct DialogLifetime {
    DialogLifetime() = default;
    DialogLifetime(const DialogLifetime&) = delete;
    DialogLifetime& operator=(const DialogLifetime&) = delete;
    ~DialogLifetime() { CloseOnlineDialog(); }
} gLifetime;

}  // namespace

void ShowOnlineDialog() {
    // IsWindow is false both before the first show and after the window was destroyed, so either
    // case creates it. If that fails, nothing is shown.
    if (!win::IsWindow(gDialog) && !CreateDialog()) return;
    SendToResults(win::LVM_DELETEALLITEMS);
    win::ShowWindow(gDialog, win::SW_SHOW);
    ShowSong();
}

void RefreshOnlineDialog() {
    // A hidden dialog is updated too; without a window there is nothing to do, and none is
    // created.
    if (win::IsWindow(gDialog)) ShowSong();
}

HWND OnlineDialogWindow() {
    return win::IsWindow(gDialog) ? gDialog : nullptr;
}

// Lets go of the window for good, unlike WM_CLOSE, which hides it. The handle is kept in a local
// because gDialog is cleared first, after which DialogProc leaves the window's messages to the
// default handling.
void CloseOnlineDialog() {
    HWND hwnd = gDialog;
    if (!win::IsWindow(hwnd)) return;
    gDialog = nullptr;
    // From here on its messages, on any thread, go to code that stays loaded.
    win::SetWindowLongPtr(hwnd, win::GWLP_WNDPROC, reinterpret_cast<LONG_PTR>(&win::DefWindowProc));
    // DestroyWindow fails on a thread that does not own the window. The posted WM_CLOSE then
    // reaches the owner, where DefWindowProc, installed above, answers it by destroying the
    // window; DialogProc would have hidden it instead.
    if (!win::DestroyWindow(hwnd)) win::PostMessage(hwnd, win::WM_CLOSE, 0, 0);
}
