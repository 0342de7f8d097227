// Windows as the suite's code knows them: handles in one process-wide table, each
// with a class, a caption, an id, a parent, a style and a window procedure that a
// caller may replace (subclassing). A window belongs to the thread that created it;
// its messages are handled on that thread (see message_queue.h).
#pragma once

#include <optional>
#include <string>

#include "platform/win/messages.h"
#include "platform/win/types.h"

namespace win {

struct WNDCLASS {
    UINT style;
    WNDPROC lpfnWndProc;
    int cbClsExtra;
    int cbWndExtra;  // bytes Get/SetWindowLongPtr address with indexes from 0
    HINSTANCE hInstance;
    void* hIcon;
    void* hCursor;
    HBRUSH hbrBackground;
    const char* lpszMenuName;
    const char* lpszClassName;
};

// Class names match without regard to letter case. The classes "Button", "Static",
// "Edit", "ListBox" and "#32770" exist from the start (see DefWindowProc). A name
// already registered fails while a window of that class exists; with none left the
// new registration replaces the old (a library loaded a second time registers again).
ATOM RegisterClass(const WNDCLASS* windowClass);
BOOL UnregisterClass(const char* className, HINSTANCE instance);

// Sends WM_NCCREATE, then WM_CREATE (lParam: CREATESTRUCT*); a window whose procedure
// answers FALSE or -1 is destroyed and null returned. WS_VISIBLE shows it afterwards.
// For a WS_CHILD window menuOrId is its control id; otherwise parent is its owner.
HWND CreateWindowEx(DWORD exStyle, const char* className, const char* windowName, DWORD style,
                    int x, int y, int width, int height, HWND parent, HMENU menuOrId,
                    HINSTANCE instance, void* param);
inline HWND CreateWindow(const char* className, const char* windowName, DWORD style, int x, int y,
                         int width, int height, HWND parent, HMENU menuOrId, HINSTANCE instance,
                         void* param) {
    return CreateWindowEx(0, className, windowName, style, x, y, width, height, parent, menuOrId,
                          instance, param);
}

// Destroys owned windows first; then sends WM_DESTROY to the window and, after it,
// to its children; then WM_NCDESTROY to the children and last to the window. Its
// timers and queued messages go with it and every handle is invalid afterwards.
// Only the thread that created the window may destroy it.
BOOL DestroyWindow(HWND hwnd);
BOOL IsWindow(HWND hwnd);

// The procedure every window ends in: text, close, show and the built-in controls.
LRESULT VELO_STDCALL DefWindowProc(HWND hwnd, UINT msg, WPARAM wParam, LPARAM lParam);
// Calls a procedure saved from GetWindowLongPtr(GWLP_WNDPROC) when subclassing.
LRESULT CallWindowProc(WNDPROC proc, HWND hwnd, UINT msg, WPARAM wParam, LPARAM lParam);

// GWLP_WNDPROC, GWLP_USERDATA, GWLP_ID, GWL_STYLE, GWL_EXSTYLE, GWLP_HWNDPARENT,
// GWLP_HINSTANCE, or an offset into the class's extra bytes. Set returns the old value.
LONG_PTR GetWindowLongPtr(HWND hwnd, int index);
LONG_PTR SetWindowLongPtr(HWND hwnd, int index, LONG_PTR value);

// The first top-level window made whose class and caption match, either may be null;
// both compared without regard to letter case.
HWND FindWindow(const char* className, const char* windowName);
// Children of parent (null: top-level windows) after childAfter, by class and caption.
HWND FindWindowEx(HWND parent, HWND childAfter, const char* className, const char* windowName);
HWND GetDlgItem(HWND dialog, int id);
int GetDlgCtrlID(HWND hwnd);
// The parent of a child window, the owner of a top-level one.
HWND GetParent(HWND hwnd);
BOOL IsChild(HWND parent, HWND hwnd);
int GetClassName(HWND hwnd, char* out, int size);

// Calls enumerate for each top-level window (each child of parent) in creation order
// until it returns FALSE.
typedef BOOL(VELO_STDCALL* WNDENUMPROC)(HWND, LPARAM);
BOOL EnumWindows(WNDENUMPROC enumerate, LPARAM lParam);
BOOL EnumChildWindows(HWND parent, WNDENUMPROC enumerate, LPARAM lParam);

// Through WM_SETTEXT and WM_GETTEXT, so a subclassed window sees them. Reads copy
// at most size - 1 bytes, never half a UTF-8 character, and return the bytes copied.
BOOL SetWindowText(HWND hwnd, const char* text);
int GetWindowText(HWND hwnd, char* out, int size);
int GetWindowTextLength(HWND hwnd);
// The stored caption without sending anything: for back ends and other threads.
std::string InternalGetWindowText(HWND hwnd);
// A list box's item, read whole under the table's lock: unlike LB_GETTEXTLEN followed
// by LB_GETTEXT, no other thread can change it in between. Null for a window that is
// no list box or an index out of range. Our own code reads items with it.
std::optional<std::string> GetListBoxText(HWND list, int index);
BOOL SetDlgItemText(HWND dialog, int id, const char* text);
UINT GetDlgItemText(HWND dialog, int id, char* out, int size);

// Sends WM_SHOWWINDOW when visibility changes; returns whether it was visible.
BOOL ShowWindow(HWND hwnd, int command);
// Visible itself and all its ancestors.
BOOL IsWindowVisible(HWND hwnd);
BOOL EnableWindow(HWND hwnd, BOOL enable);
BOOL IsWindowEnabled(HWND hwnd);

// Positions: top-level windows in screen coordinates, children relative to their
// parent's client area (there is no frame: the client area is the whole window).
BOOL GetWindowRect(HWND hwnd, RECT* rect);
BOOL GetClientRect(HWND hwnd, RECT* rect);
// Sends WM_MOVE and WM_SIZE when they change.
BOOL MoveWindow(HWND hwnd, int x, int y, int width, int height, BOOL repaint);
// Moves and sizes unless SWP_NOMOVE / SWP_NOSIZE, shows or hides with
// SWP_SHOWWINDOW / SWP_HIDEWINDOW; HWND_TOPMOST and HWND_NOTOPMOST set or clear
// WS_EX_TOPMOST. Other places keep no stacking order here.
BOOL SetWindowPos(HWND hwnd, HWND insertAfter, int x, int y, int width, int height, UINT flags);
BOOL ClientToScreen(HWND hwnd, POINT* point);
BOOL ScreenToClient(HWND hwnd, POINT* point);

// The calling thread's keyboard focus; sends WM_KILLFOCUS and WM_SETFOCUS.
HWND SetFocus(HWND hwnd);
HWND GetFocus();

// Marks the window for a WM_PAINT that the queue produces when nothing else waits;
// UpdateWindow sends it at once when one is due.
BOOL InvalidateRect(HWND hwnd, const RECT* rect, BOOL erase);
BOOL ValidateRect(HWND hwnd, const RECT* rect);
BOOL UpdateWindow(HWND hwnd);

// An RGB colour 0x00BBGGRR, as the drawing calls know it.
typedef DWORD COLORREF;

// A WS_EX_LAYERED window shows its pixels of colour key as holes (LWA_COLORKEY) and the
// rest at alpha (LWA_ALPHA, 255 opaque). Tells the back end as a change of state.
BOOL SetLayeredWindowAttributes(HWND hwnd, COLORREF key, BYTE alpha, DWORD flags);
BOOL GetLayeredWindowAttributes(HWND hwnd, COLORREF* key, BYTE* alpha, DWORD* flags);

// SPI_GETWORKAREA into the RECT at param: the primary screen less its panels, as the
// back end last told it (SetWorkArea); 1024 by 768 at 0, 0 until one does.
BOOL SystemParametersInfo(UINT action, UINT uiParam, void* param, UINT winIni);
void SetWorkArea(const RECT& area);

// The pointer's screen position as the back end last reported it (0, 0 without one).
BOOL GetCursorPos(POINT* point);
BOOL SetCursorPos(int x, int y);

// The thread that created the window; *processId gets the process id when not null.
DWORD GetWindowThreadProcessId(HWND hwnd, DWORD* processId);

}  // namespace win
