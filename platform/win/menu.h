// Popup menus as the suite's code builds them: handles in a process-wide table,
// items appended one by one, submenus owned by the item that opens them. Showing
// one is the registered presenter's work (Qt's menus, or a test); without one
// nothing is chosen.
#pragma once

#include <functional>
#include <string>
#include <vector>

#include "platform/win/messages.h"
#include "platform/win/types.h"

namespace win {

enum : UINT {
    MF_STRING = 0x0000,
    MF_BYCOMMAND = 0x0000,
    MF_UNCHECKED = 0x0000,
    MF_ENABLED = 0x0000,
    MF_GRAYED = 0x0001,
    MF_DISABLED = 0x0002,
    MF_CHECKED = 0x0008,
    MF_POPUP = 0x0010,
    MF_BYPOSITION = 0x0400,
    MF_SEPARATOR = 0x0800,
};

enum : UINT {
    TPM_LEFTALIGN = 0x0000,
    TPM_LEFTBUTTON = 0x0000,
    TPM_RIGHTBUTTON = 0x0002,
    TPM_RETURNCMD = 0x0100,
};

inline constexpr UINT kMenuFailed = 0xFFFFFFFF;

HMENU CreatePopupMenu();
// MF_POPUP: item is the submenu's HMENU, which the menu then owns; otherwise the
// command id. MF_SEPARATOR ignores item and text.
BOOL AppendMenu(HMENU menu, UINT flags, UINT_PTR item, const char* text);
// Destroys the menu and every submenu it holds; the handles are invalid afterwards.
BOOL DestroyMenu(HMENU menu);

// -1 for a handle that is no menu.
int GetMenuItemCount(HMENU menu);
// The command id at the position; kMenuFailed for a submenu or no item.
UINT GetMenuItemID(HMENU menu, int position);
HMENU GetSubMenu(HMENU menu, int position);

// item is a command id (MF_BYCOMMAND, also found in submenus) or a position
// (MF_BYPOSITION). Returns the previous MF_CHECKED or MF_UNCHECKED, kMenuFailed
// when there is no such item.
UINT CheckMenuItem(HMENU menu, UINT item, UINT flags);
// The item's flags; for a submenu also its item count in the high byte. kMenuFailed
// when there is no such item.
UINT GetMenuState(HMENU menu, UINT item, UINT flags);
// Copies at most size - 1 bytes of the item's text, never half a UTF-8 character;
// out may be null to ask for the length. Returns the bytes copied, 0 when none.
int GetMenuString(HMENU menu, UINT item, char* out, int size, UINT flags);

// One item as presenters read it: a separator, a command or a submenu.
struct MenuItem {
    UINT flags = 0;  // MF_* as appended and checked
    UINT id = 0;     // 0 for separators and submenus
    std::string text;
    std::vector<MenuItem> submenu;  // filled when flags has MF_POPUP

    bool separator() const { return (flags & MF_SEPARATOR) != 0; }
    bool popup() const { return (flags & MF_POPUP) != 0; }
    bool checked() const { return (flags & MF_CHECKED) != 0; }
    bool enabled() const { return (flags & (MF_GRAYED | MF_DISABLED)) == 0; }
};

// The menu's items with their submenus, as they are now; empty for no menu.
std::vector<MenuItem> ReadMenu(HMENU menu);

struct MenuRequest {
    HMENU menu;
    HWND owner;
    int x;  // screen point
    int y;
    UINT flags;  // TPM_*
};

// Shows the menu and returns the chosen command id, 0 when nothing was chosen.
using MenuPresenter = std::function<UINT(const MenuRequest&)>;

// Installs the presenter (empty: nothing is ever chosen) and returns the previous one.
MenuPresenter SetMenuPresenter(MenuPresenter presenter);

// Blocks until the menu is answered. With TPM_RETURNCMD returns the chosen id (0 for
// none); otherwise sends owner WM_COMMAND with the id and returns whether one was
// chosen. An answer that is no enabled command of the menu counts as none.
BOOL TrackPopupMenu(HMENU menu, UINT flags, int x, int y, int reserved, HWND owner,
                    const RECT* ignored);

}  // namespace win
