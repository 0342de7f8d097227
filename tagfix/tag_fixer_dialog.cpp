/*
 * Runs the window in which a person lists MP3 files, edits their tag records, renames them and
 * keeps a list of singers. Commands arrive through DialogProc, Handle and OnCommand, while
 * ControlProc watches the file list and singer controls and folds a burst of selection changes
 * into one posted message. A record goes from the file into boxes_ and through Show to the
 * controls; ReadBack takes the opposite way and rebuilds edited_, which ApplyChanges writes in
 * single mode. caretItem_ and caretFile_ tie this state to list rows, so removing rows has to
 * reset both.
 */
#include "tagfix/tag_fixer_dialog.h"

#include <algorithm>
#include <array>
#include <cstdint>
#include <filesystem>
#include <map>
#include <memory>
#include <optional>
#include <set>
#include <vector>

#include "platform/qt/gdi.h"
#include "platform/win/dialog_template.h"
#include "platform/win/files.h"
#include "platform/win/list_view.h"
#include "platform/win/menu.h"
#include "platform/win/message_box.h"
#include "platform/win/message_queue.h"
#include "platform/win/pickers.h"
#include "platform/win/process.h"
#include "platform/win/window.h"
#include "tagfix/tag_operations.h"

namespace tagfix {
namespace {

constexpr const char* kCaption = "TagMend";
constexpr const char* kSingerListName = "Singer.lst";
constexpr const char* kFontFace = "宋体";
// Width and height are in dialog units; win::Dlu scales them when the window is created.
constexpr int kWidthDlu = 471;
constexpr int kHeightDlu = 295;
// Shared by the labels, which no code looks up by id.
constexpr int kStatic = -1;
constexpr int kFieldCount = 5;
// An exclusive limit counted in characters, not bytes: text of 29 characters is copied to the
// artist box, text of 30 is not.
constexpr size_t kMaxSingerTextChars = 30;
// The file list tells of a person's selection once it has settled.
constexpr UINT kMsgSelectionChanged = win::WM_APP + 1;
constexpr win::COLORREF kToolbarFace = win::RGB(236, 233, 216);

constexpr DWORD kCheck = win::BS_AUTOCHECKBOX | win::WS_TABSTOP;
constexpr DWORD kEdit = win::WS_BORDER | win::ES_AUTOHSCROLL | win::WS_TABSTOP;
constexpr DWORD kNumber = win::WS_BORDER | win::ES_READONLY;
constexpr DWORD kButton = win::BS_PUSHBUTTON | win::WS_TABSTOP;
// Owner-drawn buttons do not paint themselves; they send WM_DRAWITEM, which Handle passes to
// PaintToolButton.
constexpr DWORD kTool = win::BS_OWNERDRAW;

struct ToolButton {
    int id;
    const char* label;
    const char* icon;  // beside the program
};
// The order matters: InitDialog loads icons_ in this order, and PaintToolButton uses one index for
// both.
constexpr ToolButton kToolbar[] = {
    {kIdOpen, "打开", "tagmend_open.png"},
    {kIdClose, "关闭", "tagmend_close.png"},
    {kIdCloseAll, "关闭全部", "tagmend_close_all.png"},
    {kIdAddSinger, "添加此歌手", "tagmend_add_singer.png"},
    {kIdExit, "返回", "tagmend_exit.png"},
};

// Rows of the record's boxes on the right; the check box of each enables its edit.
constexpr int kFieldIds[kFieldCount] = {kIdTitle, kIdArtist, kIdAlbum, kIdYear, kIdComment};
// Runs parallel to kFieldIds. The same index i also selects boxes_.fields[i] and the tag field
// kTagTitle + i, so all of them must keep the order title, artist, album, year, comment.
constexpr int kUseIds[kFieldCount] = {kIdUseTitle, kIdUseArtist, kIdUseAlbum, kIdUseYear,
                                      kIdUseComment};

// Each row gives id, window class, text, style, then x, y, width and height in dialog units. The
// starting texts of the pattern and record boxes agree with the defaults in Boxes, which
// InitDialog shows over them.
const win::DialogControl kControls[] = {
    {kIdOpen, "Button", "打开", kTool, 4, 1, 44, 33},
    {kIdClose, "Button", "关闭", kTool, 49, 1, 44, 33},
    {kIdCloseAll, "Button", "关闭全部", kTool, 94, 1, 44, 33},
    {kIdAddSinger, "Button", "添加此歌手", kTool, 139, 1, 44, 33},
    {kIdExit, "Button", "返回", kTool, 184, 1, 44, 33},
    {kIdOperationMenu, "Button", "Operation", kButton, 420, 4, 46, 12},

    {kIdFileList, win::WC_LISTVIEW, "",
     DWORD{win::WS_BORDER} | win::LVS_REPORT | win::LVS_SHOWSELALWAYS | win::LVS_NOSORTHEADER, 6,
     36, 262, 186},
    {kStatic, "Static", "文件名格式:", 0, 6, 228, 44, 10},
    {kIdPattern, "Edit", kDefaultRenamePattern, kEdit, 50, 226, 130, 12},
    {kIdRename, "Button", "把文件名换成歌名", kButton, 186, 226, 82, 13},
    {kIdArtistInName, "Button", "文件名＝歌手－歌名", kCheck, 6, 244, 100, 10},
    {kIdTitleFromName, "Button", "用文件名作歌名", kCheck, 112, 244, 80, 10},
    {kIdMapFile, "Button", "MapFile", kButton, 6, 262, 60, 14},
    {kIdApply, "Button", "应用修改", kButton, 186, 262, 82, 14},

    {kIdUseTitle, "Button", "歌曲", kCheck, 278, 38, 36, 10},
    {kIdTitle, "Edit", "", kEdit, 316, 36, 148, 12},
    {kIdUseArtist, "Button", "歌手", kCheck, 278, 54, 36, 10},
    {kIdArtist, "Edit", "", kEdit, 316, 52, 148, 12},
    {kIdUseAlbum, "Button", "专辑", kCheck, 278, 70, 36, 10},
    {kIdAlbum, "Edit", "", kEdit, 316, 68, 148, 12},
    {kIdUseYear, "Button", "年代", kCheck, 278, 86, 36, 10},
    {kIdYear, "Edit", "", kEdit, 316, 84, 40, 12},
    {kIdUseComment, "Button", "备注", kCheck, 278, 102, 36, 10},
    {kIdComment, "Edit", "", kEdit, 316, 100, 148, 12},

    {kStatic, "Static", "记录", 0, 278, 120, 24, 10},
    {kIdRecordNumber, "Edit", "1", kNumber, 316, 118, 24, 12},
    {kIdRecordUp, "Button", "▲", kButton, 342, 118, 14, 12},
    {kIdRecordDown, "Button", "▼", kButton, 358, 118, 14, 12},
    {kStatic, "Static", "共", 0, 380, 120, 12, 10},
    {kIdRecordCount, "Edit", "1", kNumber, 394, 118, 24, 12},

    {kStatic, "Static", "处理范围", 0, 278, 138, 60, 10},
    {kIdBatchMode, "Button", "全部处理", kCheck, 290, 150, 60, 10},
    {kIdSingleMode, "Button", "单独处理", kCheck, 360, 150, 60, 10},

    {kStatic, "Static", "选择歌手", 0, 278, 166, 60, 10},
    {kIdSingerText, "Edit", "", kEdit, 290, 178, 174, 12},
    {kIdSingerList, "ListBox", "", DWORD{win::WS_BORDER} | win::LBS_SORT, 290, 192, 174, 50},

    {kIdAutoAddSinger, "Button", "允许单击时自动扩充歌手集", kCheck, 278, 248, 130, 10},
    {kIdClearReadOnly, "Button", "自动更改只读属性", kCheck, 278, 264, 100, 10},
};

std::string TextOf(HWND hwnd) {
    const int length = win::GetWindowTextLength(hwnd);
    // One byte more than the length leaves room for the terminator, which the resize below drops
    // again. A failed or negative count gives an empty string.
    std::string text(static_cast<size_t>(length) + 1, '\0');
    const int n = win::GetWindowText(hwnd, text.data(), length + 1);
    text.resize(static_cast<size_t>(std::max(n, 0)));
    return text;
}

// Counts the bytes that start a character by leaving out UTF-8 continuation bytes, whose top bits
// are 10. "歌手" takes six bytes and counts as 2.
size_t Utf8Characters(const std::string& text) {
    return static_cast<size_t>(std::count_if(text.begin(), text.end(), [](char c) {
        return (static_cast<unsigned char>(c) & 0xC0) != 0x80;
    }));
}

// Holds the state of one dialog window. Create makes the window point back to the object through
// its user data, and DialogProc deletes the object when the window goes, so it has to live on the
// heap.
class TagFixerDialog {
  public:
    explicit TagFixerDialog(const TagFixerStart& start) : start_(start) {}

    HWND Create(const std::function<void(HWND)>& beforeInit);
    LRESULT Handle(UINT msg, WPARAM wParam, LPARAM lParam);

  private:
    // What the boxes hold, as the dialog's data exchange reads and writes it.
    struct Boxes {
        // Indexed like kFieldIds; fields[1] is the artist, which the singer code uses directly.
        std::array<std::string, kFieldCount> fields;
        int count = 1;
        // Counts from 1. OnRecordSpin keeps it between 1 and count.
        int current = 1;
        std::string pattern = kDefaultRenamePattern;
    };

    void InitDialog();
    void OnCommand(int id);
    void ReadBack();
    void Show();
    void OpenSongFiles();
    bool AddFile(const std::string& path);
    void OnSelectionChanged();
    void OnFileSelected();
    void LoadRecordIntoBoxes(int k);
    void OnRecordSpin(int step);
    void ApplyChanges();
    void RenameFilesByPattern();
    void RunInfoFile();
    void AddSingerFromArtist();
    void PlayFile();
    void RemoveSelectedFiles();
    void RemoveAllFiles();
    void ShowOperationMenu();
    void SetMode(bool batch);
    void OnSingerPicked();
    void OnSingerTextEdited();
    void PaintToolButton(const win::DRAWITEMSTRUCT& item);

    // The file list.
    LRESULT ToList(UINT msg, WPARAM wParam = 0, LPARAM lParam = 0) const {
        // hwnd_ has to be set before this is used, as the list is found through its parent window.
        return win::SendDlgItemMessage(hwnd_, kIdFileList, msg, wParam, lParam);
    }
    int FileCount() const { return static_cast<int>(ToList(win::LVM_GETITEMCOUNT)); }
    std::string FilePath(int index) const;
    void SetFilePath(int index, const std::string& path);
    std::vector<int> SelectedFiles() const;
    void SelectOnly(int index);
    std::vector<std::string> Singers() const;

    bool Checked(int id) const {
        return win::SendDlgItemMessage(hwnd_, id, win::BM_GETCHECK, 0, 0) == win::BST_CHECKED;
    }
    void SetCheck(int id, bool on) const {
        win::SendDlgItemMessage(hwnd_, id, win::BM_SETCHECK, on ? WPARAM{win::BST_CHECKED} : 0, 0);
    }
    void Enable(int id, bool on) const { win::EnableWindow(win::GetDlgItem(hwnd_, id), on); }
    void SetText(int id, const std::string& text);
    // Built anew for each operation, so a change of the read-only check box takes effect with the
    // next one.
    WriteOptions Options() const { return {clearReadOnly_}; }
    Report Reporter() const;

    static LRESULT VELO_STDCALL ControlProc(HWND hwnd, UINT msg, WPARAM wParam, LPARAM lParam);
    static TagFixerDialog* Of(HWND control);

    TagFixerStart start_;
    // Set once by InitDialog and used again when AddSingerFromArtist saves a name.
    std::string singerListPath_;
    HWND hwnd_ = nullptr;
    Boxes boxes_;
    // What single mode writes to the file. ReadBack rebuilds it from a blank record, so a change
    // to boxes_ alone does not reach it.
    TagRecord edited_ = BlankTagRecord();
    bool batch_ = false;
    bool clearReadOnly_ = false;
    bool titleFromName_ = false;
    bool autoAddSinger_ = false;
    int caretItem_ = -1;  // the list item a person selected last
    int caretFile_ = -1;  // the item whose record the boxes show
    // The rows selected when the dialog last looked. OnSelectionChanged compares against it to
    // find the row a person has just added.
    std::set<int> lastSelection_;
    // Set while the dialog itself changes controls, so the change is no person's input.
    bool changing_ = false;
    // True while a kMsgSelectionChanged waits in the queue, so that a burst of changes posts only
    // one.
    bool selectionPosted_ = false;
    std::map<int, win::WNDPROC> controlProcs_;  // what the subclassed controls had
    // Parallel to kToolbar. An icon that failed to load keeps its empty place, otherwise the later
    // ones would move to the wrong buttons.
    std::vector<win::UniqueBitmap> icons_;
};

// Each control's dialog object, found through the dialog window's user data.
TagFixerDialog* TagFixerDialog::Of(HWND control) {
    HWND dialog = win::GetParent(control);
    // Null once DialogProc has cleared the user data during WM_NCDESTROY, so callers have to check
    // the result.
    return reinterpret_cast<TagFixerDialog*>(win::GetWindowLongPtr(dialog, win::GWLP_USERDATA));
}

LRESULT VELO_STDCALL DialogProc(HWND hwnd, UINT msg, WPARAM wParam, LPARAM lParam) {
    auto* dialog =
        reinterpret_cast<TagFixerDialog*>(win::GetWindowLongPtr(hwnd, win::GWLP_USERDATA));
    // Messages sent while CreateWindowEx is still running arrive before Create has stored the
    // object, and get the default treatment.
    if (!dialog) return win::DefWindowProc(hwnd, msg, wParam, lParam);
    if (msg == win::WM_NCDESTROY) {
        // The pointer is cleared first, so a later message can't reach the object. The unique_ptr
        // deletes it only after DefWindowProc has returned.
        win::SetWindowLongPtr(hwnd, win::GWLP_USERDATA, 0);
        std::unique_ptr<TagFixerDialog> owned(dialog);
        return win::DefWindowProc(hwnd, msg, wParam, lParam);
    }
    return dialog->Handle(msg, wParam, lParam);
}

// The order of steps matters: the object is stored in the window, the controls are made, three of
// them are subclassed, the caller's beforeInit runs, and only then does InitDialog fill the
// controls. WM_INITDIALOG is sent, not posted, so the dialog is ready on return.
HWND TagFixerDialog::Create(const std::function<void(HWND)>& beforeInit) {
    // The class is registered once per process, on the first call. A failure is remembered too,
    // and later calls then return null at once.
    static const bool registered = [] {
        win::WNDCLASS wc{};
        wc.lpfnWndProc = DialogProc;
        wc.lpszClassName = kTagFixerClass;
        return win::RegisterClass(&wc) != 0;
    }();
    if (!registered) return nullptr;
    hwnd_ = win::CreateWindowEx(
        0, kTagFixerClass, kCaption,
        win::WS_POPUP | win::WS_CAPTION | win::WS_SYSMENU | DWORD{win::DS_CENTER},
        win::CW_USEDEFAULT, win::CW_USEDEFAULT, win::Dlu(kWidthDlu), win::Dlu(kHeightDlu), nullptr,
        nullptr, nullptr, nullptr);
    if (!hwnd_) return nullptr;
    win::SetWindowLongPtr(hwnd_, win::GWLP_USERDATA, reinterpret_cast<LONG_PTR>(this));
    win::CreateDialogControls(hwnd_, kControls);
    for (int id : {kIdFileList, kIdSingerText, kIdSingerList}) {
        // Puts ControlProc in front of the control's own procedure and keeps the old one by
        // control id, since ControlProc has to pass each message on to it.
        controlProcs_[id] = reinterpret_cast<win::WNDPROC>(
            win::SetWindowLongPtr(win::GetDlgItem(hwnd_, id), win::GWLP_WNDPROC,
                                  reinterpret_cast<LONG_PTR>(&ControlProc)));
    }
    if (beforeInit) beforeInit(hwnd_);
    win::SendMessage(hwnd_, win::WM_INITDIALOG, 0, 0);
    return hwnd_;
}

Report TagFixerDialog::Reporter() const {
    // Captures the window handle and not this, so a copy of the reporter does not depend on the
    // dialog object.
    return [hwnd = hwnd_](const std::string& text, const std::string& caption) {
        win::MessageBox(hwnd, text.c_str(), caption.c_str(), win::MB_OK);
    };
}

void TagFixerDialog::InitDialog() {
    for (const ToolButton& tool : kToolbar) {
        // One entry is added for each tool whether or not its picture loads, which keeps the
        // positions equal to those in kToolbar.
        icons_.emplace_back(win::LoadBitmapFile((start_.programFolder + "/" + tool.icon).c_str()));
    }
    RECT list{};
    win::GetClientRect(win::GetDlgItem(hwnd_, kIdFileList), &list);
    // A std::string and not a literal, because pszText points to writable characters.
    std::string heading = "MP3 文件列表";
    win::LVCOLUMN column{};
    column.mask = win::LVCF_FMT | win::LVCF_WIDTH | win::LVCF_TEXT;
    column.fmt = win::LVCFMT_LEFT;
    column.cx = list.right - list.left;
    column.pszText = heading.data();
    ToList(win::LVM_INSERTCOLUMN, 0, reinterpret_cast<LPARAM>(&column));
    ToList(win::LVM_SETEXTENDEDLISTVIEWSTYLE, 0, win::LVS_EX_FULLROWSELECT);

    for (int id : kUseIds) SetCheck(id, false);
    SetMode(false);
    singerListPath_ = SingerListPath(start_);
    // No list yet is an empty one; only a list that can't be read is worth a message.
    std::error_code missing;
    if (start_.song.empty() && std::filesystem::exists(singerListPath_, missing)) {
        std::optional<std::vector<std::string>> singers = ReadSingerList(singerListPath_);
        if (!singers) {
            std::string text = "Can't Read Singer List From File: " + singerListPath_ + " !";
            win::MessageBox(hwnd_, text.c_str(), "打开歌手列表文件失败！", win::MB_OK);
        } else {
            // Keeps the names already added, so a repeated one in the file is shown only once
            // without reading the sorted list box back.
            std::vector<std::string> shown;
            for (const std::string& singer : *singers) {
                if (ListsSinger(shown, singer)) continue;
                shown.push_back(singer);
                win::SendDlgItemMessage(hwnd_, kIdSingerList, win::LB_ADDSTRING, 0,
                                        reinterpret_cast<LPARAM>(singer.c_str()));
            }
        }
    }
    // Stays disabled until LoadRecordIntoBoxes takes up a file, as there is nothing to write
    // before that.
    Enable(kIdApply, false);
    SetCheck(kIdArtistInName, true);
    Enable(kIdRecordUp, false);
    Enable(kIdRecordDown, false);
    // Show puts the defaults of boxes_ into the controls. ReadBack then disables the five edits,
    // since none of their check boxes is set yet, and builds the first edited_.
    Show();
    ReadBack();
    if (!start_.song.empty() && AddFile(start_.song)) {
        // AddFile appends, so the new file is the last row. SelectOnly makes its change unnoticed
        // by ControlProc, which is why OnFileSelected is called directly.
        caretItem_ = FileCount() - 1;
        SelectOnly(caretItem_);
        OnFileSelected();
    }
}

LRESULT TagFixerDialog::Handle(UINT msg, WPARAM wParam, LPARAM lParam) {
    switch (msg) {
        case win::WM_INITDIALOG:
            InitDialog();
            return TRUE;
        case win::WM_COMMAND:
            // Only the id in the low word is looked at, not the notification code in the high
            // word. Notices from the edit boxes fall through OnCommand, which has no case for
            // their ids.
            OnCommand(win::LOWORD(wParam));
            return 0;
        case win::WM_NOTIFY: {
            const auto* header = reinterpret_cast<const win::NMHDR*>(lParam);
            if (header && header->idFrom == kIdFileList && header->code == win::NM_DBLCLK) {
                // The click before it may have chosen the item, and its news still waits.
                if (selectionPosted_) OnSelectionChanged();
                // The posted message still arrives later, but by then the selection holds nothing
                // new and OnSelectionChanged returns early.
                PlayFile();
            }
            return 0;
        }
        case kMsgSelectionChanged:
            // Cleared before the handler runs, so a selection made meanwhile, such as while a
            // message box is up, can post again.
            selectionPosted_ = false;
            OnSelectionChanged();
            return 0;
        case win::WM_DRAWITEM: {
            const auto* item = reinterpret_cast<const win::DRAWITEMSTRUCT*>(lParam);
            if (!item || item->CtlType != win::ODT_BUTTON) break;
            PaintToolButton(*item);
            return TRUE;
        }
        case win::WM_NCHITTEST: {
            // The whole dialog drags as its caption would.
            LRESULT hit = win::DefWindowProc(hwnd_, msg, wParam, lParam);
            return hit == win::HTCLIENT ? win::HTCAPTION : hit;
        }
        case win::WM_CLOSE:
            // Brings WM_DESTROY and then WM_NCDESTROY, where DialogProc deletes this object. No
            // member may be used after this call.
            win::DestroyWindow(hwnd_);
            return 0;
        case win::WM_DESTROY:
            if (start_.quitOnClose) win::PostQuitMessage(0);
            return 0;
    }
    return win::DefWindowProc(hwnd_, msg, wParam, lParam);
}

void TagFixerDialog::OnCommand(int id) {
    switch (id) {
        case kIdOpen:
            return OpenSongFiles();
        case kIdClose:
            return RemoveSelectedFiles();
        case kIdCloseAll:
            return RemoveAllFiles();
        case kIdAddSinger:
        case kIdArtistInName:
            return AddSingerFromArtist();
        case kIdExit:
            // The object is already deleted when this returns, so the code after it must not touch
            // a member.
            win::SendMessage(hwnd_, win::WM_CLOSE, 0, 0);
            return;
        case kIdUseTitle:
        case kIdUseArtist:
        case kIdUseAlbum:
        case kIdUseYear:
        case kIdUseComment:
            // ReadBack enables or disables each edit according to its check box.
            return ReadBack();
        case kIdBatchMode:
            // Clicking the box that is already set would clear it, as it is an automatic check
            // box; SetMode sets it again.
            return SetMode(true);
        case kIdSingleMode:
            return SetMode(false);
        case kIdTitleFromName:
            titleFromName_ = Checked(kIdTitleFromName);
            return;
        case kIdAutoAddSinger:
            autoAddSinger_ = Checked(kIdAutoAddSinger);
            return;
        case kIdClearReadOnly:
            clearReadOnly_ = Checked(kIdClearReadOnly);
            return;
        case kIdRecordUp:
            // Up goes to the next higher record number, down to the lower one.
            return OnRecordSpin(1);
        case kIdRecordDown:
            return OnRecordSpin(-1);
        case kIdApply:
            return ApplyChanges();
        case kIdRename:
            return RenameFilesByPattern();
        case kIdMapFile:
            return RunInfoFile();
        case kIdOperationMenu:
            return ShowOperationMenu();
        case kIdArtistFromTitle:
            // The menu's one item has never done anything.
            return;
    }
}

void TagFixerDialog::SetText(int id, const std::string& text) {
    HWND control = win::GetDlgItem(hwnd_, id);
    // Leaving equal text alone spares the control a needless WM_SETTEXT.
    if (TextOf(control) == text) return;
    // Keeps ControlProc from taking the WM_SETTEXT for typing and calling OnSingerTextEdited. The
    // flag is cleared afterwards, not restored, so SetText must not run inside another stretch
    // that relies on changing_.
    changing_ = true;
    win::SetWindowText(control, text.c_str());
    changing_ = false;
}

// Takes the controls as the truth: copies them to boxes_, sets which edits are enabled and
// rebuilds edited_. Values put only into boxes_ are lost here unless Show has run first.
void TagFixerDialog::ReadBack() {
    for (int i = 0; i < kFieldCount; ++i) {
        boxes_.fields[static_cast<size_t>(i)] = TextOf(win::GetDlgItem(hwnd_, kFieldIds[i]));
        Enable(kFieldIds[i], Checked(kUseIds[i]));
    }
    // atoi gives 0 for text that is no number, and the lower bound turns that into 1.
    boxes_.count = std::max(1, atoi(TextOf(win::GetDlgItem(hwnd_, kIdRecordCount)).c_str()));
    boxes_.current = std::max(1, atoi(TextOf(win::GetDlgItem(hwnd_, kIdRecordNumber)).c_str()));
    boxes_.pattern = TextOf(win::GetDlgItem(hwnd_, kIdPattern));
    edited_ = BlankTagRecord();
    for (int i = 0; i < kFieldCount; ++i) {
        // Counting up from kTagTitle relies on the five tag fields having consecutive numbers in
        // the order of kFieldIds. All five go into the record, whether their check boxes are set
        // or not.
        SetTagFieldNulPadded(edited_, kTagTitle + i, boxes_.fields[static_cast<size_t>(i)]);
    }
}

void TagFixerDialog::Show() {
    for (int i = 0; i < kFieldCount; ++i) {
        SetText(kFieldIds[i], boxes_.fields[static_cast<size_t>(i)]);
    }
    SetText(kIdRecordCount, std::to_string(boxes_.count));
    SetText(kIdRecordNumber, std::to_string(boxes_.current));
    SetText(kIdPattern, boxes_.pattern);
}

void TagFixerDialog::SetMode(bool batch) {
    batch_ = batch;
    // Two check boxes that behave as a pair of radio buttons.
    SetCheck(kIdBatchMode, batch);
    // SetCheck sends BM_SETCHECK and no click, so this does not come back through OnCommand.
    SetCheck(kIdSingleMode, !batch);
}

std::string TagFixerDialog::FilePath(int index) const {
    // The zeroed buffer gives an empty string when the list fills in nothing. A path over 4095
    // bytes would be cut.
    char text[4096] = {};
    win::LVITEM item{};
    item.iItem = index;
    item.pszText = text;
    item.cchTextMax = sizeof text;
    ToList(win::LVM_GETITEMTEXT, static_cast<WPARAM>(index), reinterpret_cast<LPARAM>(&item));
    return text;
}

void TagFixerDialog::SetFilePath(int index, const std::string& path) {
    // A local copy, because pszText needs writable characters.
    std::string text = path;
    win::LVITEM item{};
    item.iItem = index;
    item.pszText = text.data();
    ToList(win::LVM_SETITEMTEXT, static_cast<WPARAM>(index), reinterpret_cast<LPARAM>(&item));
}

// Walks from one selected row to the next, starting before row 0. With rows 1 and 3 selected, i
// goes -1, 1, 3 and then -1, giving {1, 3}. The result ascends, which the loops that go through it
// backwards rely on; the size test bounds the walk by the row count.
std::vector<int> TagFixerDialog::SelectedFiles() const {
    std::vector<int> selected;
    for (int i = -1, n = FileCount(); static_cast<int>(selected.size()) < n;) {
        i = static_cast<int>(
            ToList(win::LVM_GETNEXTITEM, static_cast<WPARAM>(i), win::LVNI_SELECTED));
        if (i < 0) break;
        selected.push_back(i);
    }
    return selected;
}

void TagFixerDialog::SelectOnly(int index) {
    changing_ = true;
    win::LVITEM state{};
    state.stateMask = win::LVIS_SELECTED;
    // Index -1 addresses all rows, and with state still 0 this clears the whole selection before
    // one row is set.
    ToList(win::LVM_SETITEMSTATE, static_cast<WPARAM>(-1), reinterpret_cast<LPARAM>(&state));
    state.state = win::LVIS_SELECTED;
    ToList(win::LVM_SETITEMSTATE, static_cast<WPARAM>(index), reinterpret_cast<LPARAM>(&state));
    changing_ = false;
    // Recording the result here keeps the next OnSelectionChanged from taking this row for one a
    // person has added.
    std::vector<int> selected = SelectedFiles();
    lastSelection_ = std::set<int>(selected.begin(), selected.end());
}

// Returns true only when a row was added. A file that is refused, already listed or not insertable
// gives false, and a duplicate causes no message of its own. Paths are compared as text, so two
// spellings of one file count as two.
bool TagFixerDialog::AddFile(const std::string& path) {
    if (!AcceptSongFile(path, Reporter())) return false;
    for (int i = 0; i < FileCount(); ++i) {
        if (FilePath(i) == path) return false;
    }
    std::string text = path;
    win::LVITEM item{};
    item.mask = win::LVIF_TEXT;
    item.iItem = FileCount();
    item.pszText = text.data();
    return ToList(win::LVM_INSERTITEM, 0, reinterpret_cast<LPARAM>(&item)) >= 0;
}

void TagFixerDialog::OpenSongFiles() {
    // The platform's picker answers one file at a time.
    const std::string path = win::ChooseFileToOpen(hwnd_, "MP3 音乐文件 (* .MP3)", "*.MP3");
    // An empty path means that the person chose nothing. The new row is added without being
    // selected.
    if (!path.empty()) AddFile(path);
}

void TagFixerDialog::RemoveSelectedFiles() {
    std::vector<int> selected = SelectedFiles();
    // Deletes from the bottom up, since each deletion moves the rows below it. With {1, 3},
    // removing row 1 first would turn row 3 into row 2.
    for (auto it = selected.rbegin(); it != selected.rend(); ++it) {
        ToList(win::LVM_DELETEITEM, static_cast<WPARAM>(*it));
    }
    // The old row numbers may now mean other files. With caretFile_ at -1, ApplyChanges in single
    // mode writes nothing.
    caretItem_ = caretFile_ = -1;
    lastSelection_.clear();
}

void TagFixerDialog::RemoveAllFiles() {
    ToList(win::LVM_DELETEALLITEMS);
    caretItem_ = caretFile_ = -1;
    lastSelection_.clear();
}

// The caret is the item a person added to the selection; with none added, the
// first one selected.
void TagFixerDialog::OnSelectionChanged() {
    std::vector<int> selected = SelectedFiles();
    if (selected.empty()) {
        lastSelection_.clear();
        return;
    }
    int caret = -1;
    for (int i : selected) {
        // If rows {2} were selected before and {2, 4} are now, row 4 becomes the caret.
        if (!lastSelection_.count(i)) {
            caret = i;
            break;
        }
    }
    lastSelection_ = std::set<int>(selected.begin(), selected.end());
    if (caret < 0) {
        // Nothing was added, so rows were only deselected. A caret that is still selected stays;
        // if {1, 3} with caret 3 shrinks to {1}, the caret moves to 1.
        if (lastSelection_.count(caretItem_)) return;
        caret = selected.front();
    }
    caretItem_ = caret;
    OnFileSelected();
}

void TagFixerDialog::OnFileSelected() {
    if (caretItem_ < 0 || caretItem_ >= FileCount()) return;
    // Has to come first: it sets caretFile_, which the next line uses, and it may give the file
    // its first record, which the count should include.
    LoadRecordIntoBoxes(1);
    boxes_.count = CountStackedRecords(FilePath(caretFile_));
    boxes_.current = 1;
    const bool stacked = boxes_.count >= 2;
    Enable(kIdRecordUp, stacked);
    Enable(kIdRecordDown, stacked);
    Show();
    if (autoAddSinger_) AddSingerFromArtist();
}

// Makes the caret row the current file and reads its record k, counted from 1. In single mode the
// record replaces the boxes, or they are emptied with a message when there is none. In batch mode
// the boxes keep what the person typed, and a missing record is passed over here without that
// message.
void TagFixerDialog::LoadRecordIntoBoxes(int k) {
    caretFile_ = caretItem_;
    const std::string path = FilePath(caretFile_);
    Enable(kIdApply, true);
    TagRecord record;
    bool have = ReadTagRecord(path, k, record);
    // Only the first record may be made up for a file that has none; a missing higher one stays a
    // failure.
    if (!have && k == 1) {
        std::optional<TagRecord> blank =
            RecordOrBlank(path, Options(), Reporter(), "修改只读属性出错！");
        have = blank.has_value();
        if (blank) record = *blank;
    }
    if (have && !batch_) {
        // Single mode works on one file, so a wider selection shrinks to the caret row.
        SelectOnly(caretFile_);
        for (int i = 0; i < kFieldCount; ++i) {
            boxes_.fields[static_cast<size_t>(i)] = GetTagField(record, kTagTitle + i);
        }
        // The singer box follows the artist. SetText marks the change as the dialog's own, so it
        // does not run OnSingerTextEdited.
        SetText(kIdSingerText, boxes_.fields[1]);
    } else if (have) {
        ReadBack();
    } else if (!batch_) {
        boxes_.fields = {};
        win::MessageBox(hwnd_, "GetMp3Info Fails!", path.c_str(), win::MB_OK);
    }
    Show();
}

// Moves by one record but stays within 1 and count. With record 3 of 3 and step 1 nothing changes,
// and the file is not read again.
void TagFixerDialog::OnRecordSpin(int step) {
    int current = boxes_.current;
    if (step > 0 && current < boxes_.count) ++current;
    if (step < 0 && current > 1) --current;
    if (current == boxes_.current) return;
    boxes_.current = current;
    LoadRecordIntoBoxes(current);
}

void TagFixerDialog::ApplyChanges() {
    // Typing in the edits does not update boxes_ or edited_, so both are fetched from the controls
    // just before writing.
    ReadBack();
    const Report report = Reporter();
    if (!batch_) {
        // The row may be gone or none may have been loaded yet; then there is nothing to write.
        if (caretFile_ >= 0 && caretFile_ < FileCount()) {
            const std::string path = FilePath(caretFile_);
            WriteOutcome outcome = WriteRecord(path, boxes_.current, edited_, Options(), report,
                                               "修改文件只读属性出错！");
            ReportWriteOutcome(outcome, path, "Write Mp3 Info to File Fail!", report);
        }
    } else {
        BatchEdit edit;
        // In batch mode a title comes from the file name or is left alone; the title box is not
        // taken below.
        edit.titleFromFileName = titleFromName_;
        auto take = [&](int useId, int field, std::optional<std::string>& out) {
            // A field whose box is not checked stays without a value. A checked one with empty
            // text passes on an empty string, which is not the same. The subtraction turns a tag
            // field number into an index of boxes_.fields.
            if (Checked(useId)) out = boxes_.fields[static_cast<size_t>(field - kTagTitle)];
        };
        take(kIdUseArtist, kTagArtist, edit.artist);
        take(kIdUseAlbum, kTagAlbum, edit.album);
        take(kIdUseYear, kTagYear, edit.year);
        take(kIdUseComment, kTagComment, edit.comment);
        for (int index : SelectedFiles()) ApplyBatchEdit(FilePath(index), edit, Options(), report);
    }
    // Disabled until LoadRecordIntoBoxes enables it again with the next file or record.
    Enable(kIdApply, false);
}

void TagFixerDialog::RenameFilesByPattern() {
    ReadBack();
    const std::string pattern = Trim(boxes_.pattern);
    if (pattern.empty()) {
        win::MessageBox(hwnd_, "请输入文件名的格式(当前只支持三项)\n\n%歌手%_%歌名%_%专集%",
                        kCaption, win::MB_OK);
        return;
    }
    // Renaming changes the text of rows but not their number, so the indexes collected here stay
    // valid throughout.
    std::vector<int> selected = SelectedFiles();
    for (auto it = selected.rbegin(); it != selected.rend(); ++it) {
        const std::string path = FilePath(*it);
        std::optional<std::string> renamed = RenameByPattern(path, pattern, Options(), Reporter());
        // The row has to follow the file, because FilePath is the dialog's only record of where it
        // lies.
        if (renamed && *renamed != path) SetFilePath(*it, *renamed);
    }
}

void TagFixerDialog::RunInfoFile() {
    const std::string info = win::ChooseFileToOpen(hwnd_, "", "");
    if (info.empty()) return;
    const size_t slash = info.rfind('/');
    // Moves to the info file's folder, so relative names resolve from there. "/music/list.txt"
    // gives "/music"; for "/list.txt" the part before the slash is empty, hence the separate "/".
    if (slash != std::string::npos)
        win::SetCurrentDirectory(slash == 0 ? "/" : info.substr(0, slash));
    // The qualified name is needed: inside this class a plain RunInfoFile finds the member, which
    // takes no arguments.
    tagfix::RunInfoFile(info, Options(), Reporter(), [this](const std::string& path) {
        for (int i = 0; i < FileCount(); ++i) {
            // A file already listed leaves here, before AddFile would run AcceptSongFile on it.
            if (FilePath(i) == path) return;
        }
        AddFile(path);
    });
}

std::vector<std::string> TagFixerDialog::Singers() const {
    std::vector<std::string> singers;
    HWND list = win::GetDlgItem(hwnd_, kIdSingerList);
    const auto count = static_cast<int>(win::SendMessage(list, win::LB_GETCOUNT, 0, 0));
    for (int i = 0; i < count; ++i) singers.push_back(win::GetListBoxText(list, i).value_or(""));
    return singers;
}

void TagFixerDialog::AddSingerFromArtist() {
    ReadBack();
    std::string artist = boxes_.fields[1];
    const size_t first = artist.find_first_not_of(' ');
    // Cuts spaces at both ends but no other blanks. For "  A B ", first is 2 and the last
    // non-space is 4, so three characters, "A B", remain. Text of spaces alone is handled apart,
    // because substr would throw for a start at npos.
    artist = first == std::string::npos
                 ? ""
                 : artist.substr(first, artist.find_last_not_of(' ') - first + 1);
    if (artist.empty() || ListsSinger(Singers(), artist)) return;
    win::SendDlgItemMessage(hwnd_, kIdSingerList, win::LB_ADDSTRING, 0,
                            reinterpret_cast<LPARAM>(artist.c_str()));
    // The name is in the list box before it is saved. If saving fails it stays there for this
    // session, and the person is told.
    if (!AppendSinger(singerListPath_, artist)) {
        std::string text = std::string("Can't Storage Singer List to File ") + kSingerListName +
                           " \nMaybe File Has Read Only Attrib!";
        win::MessageBox(hwnd_, text.c_str(), "存储歌手列表失败！", win::MB_OK);
    }
}

void TagFixerDialog::PlayFile() {
    // A double click selects the item it lands on first, which makes it the caret.
    if (caretItem_ < 0 || caretItem_ >= FileCount()) return;
    win::ShellOpen(FilePath(caretItem_));
}

void TagFixerDialog::ShowOperationMenu() {
    HMENU popup = win::CreatePopupMenu();
    win::AppendMenu(popup, win::MF_STRING, kIdArtistFromTitle, "从TITLE取歌手");
    RECT button{};
    win::GetWindowRect(win::GetDlgItem(hwnd_, kIdOperationMenu), &button);
    // Opens at the button's lower left corner in screen coordinates. A choice reaches the dialog
    // as WM_COMMAND with the item's id.
    win::TrackPopupMenu(popup, win::TPM_LEFTALIGN, button.left, button.bottom, 0, hwnd_, nullptr);
    // The popup belongs to no window's menu bar, so it is not freed along with a window.
    win::DestroyMenu(popup);
}

void TagFixerDialog::OnSingerPicked() {
    HWND list = win::GetDlgItem(hwnd_, kIdSingerList);
    const auto index = static_cast<int>(win::SendMessage(list, win::LB_GETCURSEL, 0, 0));
    std::optional<std::string> singer = win::GetListBoxText(list, index);
    if (!singer) return;
    // SetText changes only the control, so boxes_ is updated here by hand. edited_ follows with
    // the next ReadBack.
    boxes_.fields[1] = *singer;
    SetText(kIdArtist, *singer);
    SetText(kIdSingerText, *singer);
}

void TagFixerDialog::OnSingerTextEdited() {
    const std::string text = TextOf(win::GetDlgItem(hwnd_, kIdSingerText));
    // Overlong text leaves the artist box at its last accepted value. ReadBack runs either way and
    // reads the artist from its own box.
    if (Utf8Characters(text) < kMaxSingerTextChars) SetText(kIdArtist, text);
    ReadBack();
}

void TagFixerDialog::PaintToolButton(const win::DRAWITEMSTRUCT& item) {
    HDC dc = item.hDC;
    if (!dc) return;
    const RECT& r = item.rcItem;
    const bool pressed = (item.itemState & win::ODS_SELECTED) != 0;
    const win::UniqueBrush face(win::CreateSolidBrush(kToolbarFace));
    win::FillRect(dc, &r, face.get());
    // A pressed button draws its icon and label one pixel further right and down.
    const int shift = pressed ? 1 : 0;
    for (size_t i = 0; i < std::size(kToolbar); ++i) {
        // A tool whose icon did not load is skipped and shows its label alone.
        if (kToolbar[i].id != static_cast<int>(item.CtlID) || !icons_[i]) continue;
        win::BITMAP size{};
        win::GetObject(icons_[i].get(), sizeof size, &size);
        const win::UniqueDC source(win::CreateCompatibleDC(dc));
        // Declared after the memory DC, so the bitmap is deselected before the DC is deleted.
        const win::ScopedSelect<HBITMAP> select(source.get(), icons_[i].get());
        // Centres the icon across the button: for a button from 0 to 66 and an icon 24 wide, x is
        // (66 - 24) / 2 = 21, or 22 when pressed.
        win::BitBlt(dc, (r.left + r.right - size.bmWidth) / 2 + shift, r.top + 3 + shift,
                    size.bmWidth, size.bmHeight, source.get(), 0, 0, win::SRCCOPY);
    }
    if (pressed) {
        const win::UniqueBrush shade(win::CreateSolidBrush(win::RGB(128, 128, 128)));
        // Dark lines of one pixel along the top and left edges make the pressed button look
        // sunken.
        RECT top{r.left, r.top, r.right, r.top + 1}, left{r.left, r.top, r.left + 1, r.bottom};
        win::FillRect(dc, &top, shade.get());
        win::FillRect(dc, &left, shade.get());
    }
    char caption[64] = {};
    win::GetWindowText(item.hwndItem, caption, sizeof caption);
    // The negative height asks for characters 12 pixels high, not a line cell of 12.
    const win::UniqueFont font(win::CreateFont(-12, 0, 0, 0, win::FW_NORMAL, 0, 0, 0,
                                               win::DEFAULT_CHARSET, 0, 0, 0, win::FF_DONTCARE,
                                               kFontFace));
    // Declared after the font, so the old font is back in the DC before this one is deleted.
    const win::ScopedSelect<HFONT> selectFont(dc, font.get());
    win::SetBkMode(dc, win::TRANSPARENT);
    win::SetTextColor(
        dc, (item.itemState & win::ODS_DISABLED) ? win::RGB(128, 128, 128) : win::RGB(0, 0, 0));
    RECT label{r.left + shift, r.top + shift, r.right + shift, r.bottom - 2 + shift};
    win::DrawText(dc, caption, -1, &label, win::DT_CENTER | win::DT_BOTTOM | win::DT_SINGLELINE);
}

// What a person does to the file list and the singer box reaches the dialog from
// these controls' procedures; a selection, arriving one item at a time, only once.
LRESULT VELO_STDCALL TagFixerDialog::ControlProc(HWND hwnd, UINT msg, WPARAM wParam,
                                                 LPARAM lParam) {
    TagFixerDialog* self = Of(hwnd);
    const int id = win::GetDlgCtrlID(hwnd);
    const auto old = self ? self->controlProcs_.find(id) : std::map<int, win::WNDPROC>::iterator();
    // Without a dialog object or a saved procedure there is nothing to pass the message to, so it
    // gets the default treatment.
    if (!self || old == self->controlProcs_.end()) {
        return win::DefWindowProc(hwnd, msg, wParam, lParam);
    }
    // The control acts first, so the handlers below read its new text or selection and not the old
    // one.
    const LRESULT result = win::CallWindowProc(old->second, hwnd, msg, wParam, lParam);
    if (self->changing_) return result;
    if (id == kIdFileList && msg == win::LVM_SETITEMSTATE && !self->selectionPosted_) {
        // Selecting several rows sends several LVM_SETITEMSTATE messages. Only the first posts,
        // and the dialog looks at the selection later from its queue.
        self->selectionPosted_ = true;
        win::PostMessage(self->hwnd_, kMsgSelectionChanged, 0, 0);
    } else if (id == kIdSingerText && msg == win::WM_SETTEXT) {
        self->OnSingerTextEdited();
    } else if (id == kIdSingerList && msg == win::LB_SETCURSEL) {
        self->OnSingerPicked();
    }
    return result;
}

}  // namespace

// A dialog opened with a song uses the bare file name, which resolves against the current
// directory. Without one the list lies in the settings folder.
std::string SingerListPath(const TagFixerStart& start) {
    if (!start.song.empty()) return kSingerListName;
    return start.settingsFolder + "/" + kSingerListName;
}

HWND CreateTagFixerDialog(const TagFixerStart& start, const std::function<void(HWND)>& beforeInit) {
    auto dialog = std::make_unique<TagFixerDialog>(start);
    // Create returns null only before it has stored the object in a window, so no window can still
    // point to it when the unique_ptr deletes it.
    HWND hwnd = dialog->Create(beforeInit);
    // From here the window owns the dialog and lets it go with WM_NCDESTROY.
    if (hwnd) static_cast<void>(dialog.release());
    return hwnd;
}

}  // namespace tagfix
