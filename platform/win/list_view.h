// The report-style list view control (class "SysListView32"): columns, rows of
// text, one selection. Its messages carry the numbers Windows gives them; only the
// ANSI forms exist here and every text is UTF-8.
#pragma once

#include <optional>
#include <string>
#include <vector>

#include "platform/win/messages.h"

namespace win {

inline constexpr const char* WC_LISTVIEW = "SysListView32";

enum : DWORD {
    LVS_REPORT = 0x0001,
    LVS_SINGLESEL = 0x0004,
    LVS_SHOWSELALWAYS = 0x0008,
    LVS_NOSORTHEADER = 0x8000,
};

enum : DWORD {
    LVS_EX_GRIDLINES = 0x00000001,
    LVS_EX_FULLROWSELECT = 0x00000020,
    LVS_EX_ONECLICKACTIVATE = 0x00000040,
    LVS_EX_UNDERLINEHOT = 0x00000800,
};

enum : UINT {
    LVM_FIRST = 0x1000,
    LVM_GETITEMCOUNT = LVM_FIRST + 4,
    LVM_DELETEITEM = LVM_FIRST + 8,
    LVM_DELETEALLITEMS = LVM_FIRST + 9,
    LVM_GETNEXTITEM = LVM_FIRST + 12,
    LVM_INSERTITEM = LVM_FIRST + 7,     // lParam LVITEM*; answers the new index or -1
    LVM_SETITEMSTATE = LVM_FIRST + 43,  // wParam index (-1: all), lParam LVITEM* (state, stateMask)
    LVM_GETITEMTEXT = LVM_FIRST + 45,   // wParam index, lParam LVITEM* (pszText, cchTextMax)
    LVM_SETITEMTEXT = LVM_FIRST + 46,
    LVM_INSERTCOLUMN = LVM_FIRST + 27,              // wParam index, lParam LVCOLUMN*
    LVM_SETEXTENDEDLISTVIEWSTYLE = LVM_FIRST + 54,  // wParam mask (0: all), lParam styles
    LVM_GETEXTENDEDLISTVIEWSTYLE = LVM_FIRST + 55,
};

// LVITEM.mask and LVCOLUMN.mask bits.
enum : UINT {
    LVIF_TEXT = 0x0001,
    LVIF_STATE = 0x0008,
    LVCF_FMT = 0x0001,
    LVCF_WIDTH = 0x0002,
    LVCF_TEXT = 0x0004,
};

enum : UINT { LVIS_FOCUSED = 0x0001, LVIS_SELECTED = 0x0002 };
// LVM_GETNEXTITEM: wParam the index to start after (-1: from the top), lParam these.
enum : UINT { LVNI_ALL = 0x0000, LVNI_SELECTED = 0x0002 };
enum : int { LVCFMT_LEFT = 0, LVCFMT_RIGHT = 1, LVCFMT_CENTER = 2 };

// WM_NOTIFY codes a list view sends its parent.
enum : UINT {
    LVN_ITEMCHANGED = static_cast<UINT>(-101),
    LVN_ITEMACTIVATE = static_cast<UINT>(-114),
    NM_CLICK = static_cast<UINT>(-2),
    NM_DBLCLK = static_cast<UINT>(-3),
};

struct LVITEM {
    UINT mask;
    int iItem;
    int iSubItem;
    UINT state;
    UINT stateMask;
    char* pszText;
    int cchTextMax;
    int iImage;
    LPARAM lParam;
};

struct LVCOLUMN {
    UINT mask;
    int fmt;
    int cx;
    char* pszText;
    int cchTextMax;
    int iSubItem;
};

struct ListViewColumn {
    std::string text;
    int width = 0;
    int format = LVCFMT_LEFT;
};

struct ListViewRow {
    std::vector<std::string> texts;  // the item, then its subitems; may be shorter than the columns
    UINT state = 0;                  // LVIS_*
};

struct ListViewContent {
    std::vector<ListViewColumn> columns;
    std::vector<ListViewRow> rows;
    DWORD exStyle = 0;  // LVS_EX_*
};

// What a list view holds, read whole under its lock for a presentation; null for a
// window that is no list view.
std::optional<ListViewContent> GetListViewContent(HWND hwnd);

}  // namespace win
