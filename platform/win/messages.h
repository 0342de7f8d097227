// Window message numbers, styles and the small types around window procedures,
// with the numbers Windows gives them, so that code written against those numbers
// (and peers that post them) reads and behaves the same here.
#pragma once

#include <stdint.h>

#include "platform/win/types.h"

typedef uintptr_t UINT_PTR;
typedef uintptr_t ULONG_PTR;
typedef intptr_t LONG_PTR;
typedef WORD ATOM;

namespace win {

typedef LRESULT(VELO_STDCALL* WNDPROC)(HWND, UINT, WPARAM, LPARAM);
typedef void(VELO_STDCALL* TIMERPROC)(HWND, UINT, UINT_PTR, DWORD);

enum : UINT {
    WM_NULL = 0x0000,
    WM_CREATE = 0x0001,
    WM_DESTROY = 0x0002,
    WM_MOVE = 0x0003,
    WM_SIZE = 0x0005,
    WM_ACTIVATE = 0x0006,
    WM_SETFOCUS = 0x0007,
    WM_KILLFOCUS = 0x0008,
    WM_ENABLE = 0x000A,
    WM_SETTEXT = 0x000C,
    WM_GETTEXT = 0x000D,
    WM_GETTEXTLENGTH = 0x000E,
    WM_PAINT = 0x000F,
    WM_CLOSE = 0x0010,
    WM_QUIT = 0x0012,
    WM_ERASEBKGND = 0x0014,
    WM_SHOWWINDOW = 0x0018,
    WM_DRAWITEM = 0x002B,
    WM_NOTIFY = 0x004E,
    WM_CONTEXTMENU = 0x007B,
    WM_NCCREATE = 0x0081,
    WM_NCDESTROY = 0x0082,
    WM_NCHITTEST = 0x0084,
    WM_NCPAINT = 0x0085,
    WM_NCLBUTTONDOWN = 0x00A1,
    WM_NCLBUTTONUP = 0x00A2,
    WM_NCRBUTTONDOWN = 0x00A4,
    WM_NCRBUTTONUP = 0x00A5,
    WM_KEYDOWN = 0x0100,
    WM_KEYUP = 0x0101,
    WM_CHAR = 0x0102,
    WM_INITDIALOG = 0x0110,
    WM_COMMAND = 0x0111,
    WM_SYSCOMMAND = 0x0112,
    WM_TIMER = 0x0113,
    // Colour requests: wParam the control's HDC, lParam the control; the answer is
    // the HBRUSH its background is filled with.
    WM_CTLCOLORMSGBOX = 0x0132,
    WM_CTLCOLOREDIT = 0x0133,
    WM_CTLCOLORLISTBOX = 0x0134,
    WM_CTLCOLORBTN = 0x0135,
    WM_CTLCOLORDLG = 0x0136,
    WM_CTLCOLORSCROLLBAR = 0x0137,
    WM_CTLCOLORSTATIC = 0x0138,
    WM_MOUSEMOVE = 0x0200,
    WM_LBUTTONDOWN = 0x0201,
    WM_LBUTTONUP = 0x0202,
    WM_LBUTTONDBLCLK = 0x0203,
    WM_RBUTTONDOWN = 0x0204,
    WM_RBUTTONUP = 0x0205,
    WM_MOUSEWHEEL = 0x020A,
    WM_PARENTNOTIFY = 0x0210,
    WM_USER = 0x0400,
    WM_APP = 0x8000,
    // RegisterWindowMessage hands out numbers from here to 0xFFFF.
    WM_REGISTERED_FIRST = 0xC000,
};

// Button and list box messages the dialog controls understand.
enum : UINT {
    BM_GETCHECK = 0x00F0,
    BM_SETCHECK = 0x00F1,
    BM_CLICK = 0x00F5,
    BN_CLICKED = 0,
    BST_UNCHECKED = 0,
    BST_CHECKED = 1,
};

// List box messages; LB_ERR (-1) answers a bad index.
enum : UINT {
    LB_ADDSTRING = 0x0180,
    LB_INSERTSTRING = 0x0181,
    LB_DELETESTRING = 0x0182,
    LB_RESETCONTENT = 0x0184,
    LB_SETCURSEL = 0x0186,
    LB_GETCURSEL = 0x0188,
    LB_GETTEXT = 0x0189,
    LB_GETTEXTLEN = 0x018A,
    LB_GETCOUNT = 0x018B,
    LB_FINDSTRINGEXACT = 0x01A2,
};
enum : LRESULT { LB_ERR = -1 };

// WM_SYSCOMMAND values.
enum : UINT { SC_CLOSE = 0xF060 };

// WM_SIZE values.
enum : UINT { SIZE_RESTORED = 0 };

// WM_NCHITTEST results.
enum : LRESULT { HTNOWHERE = 0, HTCLIENT = 1, HTCAPTION = 2, HTBOTTOMRIGHT = 17 };

// ShowWindow commands.
enum : int {
    SW_HIDE = 0,
    SW_SHOWNORMAL = 1,
    SW_NORMAL = 1,
    SW_SHOWMINIMIZED = 2,
    SW_SHOWMAXIMIZED = 3,
    SW_MAXIMIZE = 3,
    SW_SHOWNOACTIVATE = 4,
    SW_SHOW = 5,
    SW_MINIMIZE = 6,
    SW_SHOWMINNOACTIVE = 7,
    SW_SHOWNA = 8,
    SW_RESTORE = 9,
    SW_SHOWDEFAULT = 10,
};

// Window styles.
enum : DWORD {
    WS_OVERLAPPED = 0x00000000,
    WS_POPUP = 0x80000000,
    WS_CHILD = 0x40000000,
    WS_MINIMIZE = 0x20000000,
    WS_VISIBLE = 0x10000000,
    WS_DISABLED = 0x08000000,
    WS_CLIPSIBLINGS = 0x04000000,
    WS_CLIPCHILDREN = 0x02000000,
    WS_MAXIMIZE = 0x01000000,
    WS_CAPTION = 0x00C00000,
    WS_BORDER = 0x00800000,
    WS_SYSMENU = 0x00080000,
    WS_THICKFRAME = 0x00040000,
    WS_TABSTOP = 0x00010000,
    WS_OVERLAPPEDWINDOW = 0x00CF0000,
    WS_EX_TOPMOST = 0x00000008,
    WS_EX_TRANSPARENT = 0x00000020,  // pointer input passes through to what lies below
    WS_EX_TOOLWINDOW = 0x00000080,   // no task bar entry
    WS_EX_LAYERED = 0x00080000,      // composed with what lies below (SetLayeredWindowAttributes)
    WS_EX_NOACTIVATE = 0x08000000,   // never made the active window by a click or by showing
    BS_PUSHBUTTON = 0x00000000,
    BS_AUTOCHECKBOX = 0x00000003,
    BS_OWNERDRAW = 0x0000000B,  // the parent paints it on WM_DRAWITEM
    BS_TYPEMASK = 0x0000000F,
    ES_AUTOHSCROLL = 0x00000080,
    DS_CENTER = 0x00000800,  // a top-level window the back end centres on the screen
    ES_READONLY = 0x00000800,
    LBS_SORT = 0x00000002,
};

// Edit control messages.
enum : UINT { EM_SETREADONLY = 0x00CF };

// WM_DRAWITEM: what the owner of an owner-drawn control is asked to paint.
enum : UINT {
    ODT_BUTTON = 4,
    ODA_DRAWENTIRE = 0x0001,
    ODA_SELECT = 0x0002,
    ODA_FOCUS = 0x0004,
    ODS_SELECTED = 0x0001,  // pressed
    ODS_DISABLED = 0x0004,
    ODS_FOCUS = 0x0010,
};

// SetWindowPos flags.
enum : UINT {
    SWP_NOSIZE = 0x0001,
    SWP_NOMOVE = 0x0002,
    SWP_NOZORDER = 0x0004,
    SWP_NOACTIVATE = 0x0010,
    SWP_SHOWWINDOW = 0x0040,
    SWP_HIDEWINDOW = 0x0080,
};

// Get/SetWindowLongPtr indexes; a non-negative index addresses the class's extra bytes.
enum : int {
    GWLP_WNDPROC = -4,
    GWLP_HINSTANCE = -6,
    GWLP_HWNDPARENT = -8,
    GWLP_ID = -12,
    GWL_STYLE = -16,
    GWL_EXSTYLE = -20,
    GWLP_USERDATA = -21,
};

// SetLayeredWindowAttributes flags: the colour key is transparent, the alpha applies.
enum : DWORD { LWA_COLORKEY = 0x00000001, LWA_ALPHA = 0x00000002 };

// SystemParametersInfo actions.
enum : UINT { SPI_GETWORKAREA = 0x0030 };

// PeekMessage options.
enum : UINT { PM_NOREMOVE = 0x0000, PM_REMOVE = 0x0001, PM_NOYIELD = 0x0002 };

// SendMessageTimeout options and results.
enum : UINT { SMTO_NORMAL = 0x0000, SMTO_BLOCK = 0x0001, SMTO_ABORTIFHUNG = 0x0002 };

// Virtual keys.
enum : UINT {
    VK_BACK = 0x08,
    VK_TAB = 0x09,
    VK_RETURN = 0x0D,
    VK_SHIFT = 0x10,
    VK_CONTROL = 0x11,
    VK_ESCAPE = 0x1B,
    VK_SPACE = 0x20,
    VK_LEFT = 0x25,
    VK_UP = 0x26,
    VK_RIGHT = 0x27,
    VK_DOWN = 0x28,
    VK_DELETE = 0x2E,
    VK_MULTIPLY = 0x6A,
    VK_ADD = 0x6B,
    VK_SUBTRACT = 0x6D,
    VK_DIVIDE = 0x6F,
    VK_OEM_PLUS = 0xBB,
    VK_OEM_MINUS = 0xBD,
};

// The minimum and maximum periods SetTimer accepts; others are brought into range.
enum : UINT { USER_TIMER_MINIMUM = 0x0000000A, USER_TIMER_MAXIMUM = 0x7FFFFFFF };

enum : int { CW_USEDEFAULT = static_cast<int>(0x80000000u) };

// Sends or posts to every top-level window.
inline HWND const HWND_BROADCAST = reinterpret_cast<HWND>(0xFFFF);
// SetWindowPos places: above all, or back among the others.
inline HWND const HWND_TOP = nullptr;
inline HWND const HWND_TOPMOST = reinterpret_cast<HWND>(-1);
inline HWND const HWND_NOTOPMOST = reinterpret_cast<HWND>(-2);
// As the filter of PeekMessage/GetMessage: only messages posted to the thread.
inline HWND const HWND_THREAD_ONLY = reinterpret_cast<HWND>(-1);

constexpr WORD LOWORD(uintptr_t v) {
    return static_cast<WORD>(v & 0xFFFF);
}
constexpr WORD HIWORD(uintptr_t v) {
    return static_cast<WORD>((v >> 16) & 0xFFFF);
}
constexpr WPARAM MAKEWPARAM(WORD lo, WORD hi) {
    return static_cast<WPARAM>(static_cast<DWORD>(lo) | (static_cast<DWORD>(hi) << 16));
}
constexpr LPARAM MAKELPARAM(WORD lo, WORD hi) {
    return static_cast<LPARAM>(static_cast<DWORD>(lo) | (static_cast<DWORD>(hi) << 16));
}
constexpr int GET_X_LPARAM(LPARAM v) {
    return static_cast<int16_t>(LOWORD(static_cast<uintptr_t>(v)));
}
constexpr int GET_Y_LPARAM(LPARAM v) {
    return static_cast<int16_t>(HIWORD(static_cast<uintptr_t>(v)));
}

// What WM_DRAWITEM carries in lParam.
struct DRAWITEMSTRUCT {
    UINT CtlType;
    UINT CtlID;
    UINT itemID;
    UINT itemAction;
    UINT itemState;
    HWND hwndItem;
    HDC hDC;
    RECT rcItem;
    ULONG_PTR itemData;
};

// WM_NOTIFY's lParam starts with this.
struct NMHDR {
    HWND hwndFrom;
    UINT_PTR idFrom;
    UINT code;
};

// What WM_NCCREATE and WM_CREATE carry in lParam.
struct CREATESTRUCT {
    void* lpCreateParams;
    HINSTANCE hInstance;
    HMENU hMenu;
    HWND hwndParent;
    int cy;
    int cx;
    int y;
    int x;
    LONG style;
    const char* lpszName;
    const char* lpszClass;
    DWORD dwExStyle;
};

}  // namespace win
