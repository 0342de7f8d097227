/*
 * Keeps menus in one process-wide table that owns them; a handle is the address of its menu object
 * and is looked up there before use. The calls that read or change menus take the table's mutex,
 * and the helpers that walk submenus expect it to be held already. TrackPopupMenu shows a menu
 * through the installed presenter, checks the answer against the menu as it then stands, and
 * returns the command or sends it to the owner as WM_COMMAND.
 */
#include "platform/win/menu.h"

#include <cstring>
#include <map>
#include <memory>
#include <mutex>
#include <utility>

#include "platform/win/codepage.h"
#include "platform/win/message_queue.h"

// An item's submenu and that menu's parent are two ends of one link: AppendMenu sets both, and
// DestroyMenu removes the item along with the menu it opens. Changing one end alone would leave a
// handle to a destroyed menu.
struct HMENU__ {
    struct Item {
        UINT flags;
        UINT id;
        std::string text;
        HMENU submenu;  // owned; null unless MF_POPUP
    };
    std::vector<Item> items;
    HMENU parent = nullptr;  // the menu whose item opens this one
};

namespace win {

namespace {

// Flags an item keeps; the rest say how an item is addressed.
constexpr UINT kItemFlags = MF_GRAYED | MF_DISABLED | MF_CHECKED | MF_POPUP | MF_SEPARATOR;

struct MenuTable {
    std::mutex mutex;
    std::map<HMENU, std::unique_ptr<HMENU__>> menus;
};

MenuTable& Table() {
    static MenuTable table;
    return table;
}

// Compares the handle only as a key and never follows it, so a null or already destroyed one gives
// null.
HMENU__* Find(MenuTable& table, HMENU menu) {
    auto found = table.menus.find(menu);
    return found == table.menus.end() ? nullptr : found->second.get();
}

// The item addressed by position or, searching submenus in order, by command id.
HMENU__::Item* FindItem(MenuTable& table, HMENU menu, UINT item, UINT flags) {
    HMENU__* m = Find(table, menu);
    if (!m) return nullptr;
    // A position counts in this menu alone, without going into submenus.
    if (flags & MF_BYPOSITION) return item < m->items.size() ? &m->items[item] : nullptr;
    for (HMENU__::Item& i : m->items) {
        // An item that opens a submenu is never matched by id itself; only what lies inside it is.
        // The first match in depth-first order wins.
        if (i.submenu) {
            if (HMENU__::Item* inner = FindItem(table, i.submenu, item, flags)) return inner;
        } else if (!(i.flags & MF_SEPARATOR) && i.id == item) {
            return &i;
        }
    }
    return nullptr;
}

// Takes the submenus first, while m can still be read; the erase frees it. The item in a parent
// that opens this menu is left to the caller.
void DestroyLocked(MenuTable& table, HMENU menu) {
    HMENU__* m = Find(table, menu);
    if (!m) return;
    for (const HMENU__::Item& i : m->items) {
        if (i.submenu) DestroyLocked(table, i.submenu);
    }
    table.menus.erase(menu);
}

// The recursion ends because AppendMenu lets no menu contain itself.
std::vector<MenuItem> ReadLocked(MenuTable& table, HMENU menu) {
    std::vector<MenuItem> items;
    HMENU__* m = Find(table, menu);
    if (!m) return items;
    for (const HMENU__::Item& i : m->items) {
        MenuItem item{i.flags, i.id, i.text, {}};
        if (i.submenu) item.submenu = ReadLocked(table, i.submenu);
        items.push_back(std::move(item));
    }
    return items;
}

// A disabled popup hides all it holds: an enabled command inside it does not count. A disabled
// item does not end the search, so a later enabled one with the same id is still found.
bool IsEnabledCommand(const std::vector<MenuItem>& items, UINT id) {
    for (const MenuItem& i : items) {
        if (i.popup()) {
            if (i.enabled() && IsEnabledCommand(i.submenu, id)) return true;
        } else if (!i.separator() && i.enabled() && i.id == id) {
            return true;
        }
    }
    return false;
}

MenuPresenter& Presenter() {
    static MenuPresenter presenter;
    return presenter;
}

}  // namespace

HMENU CreatePopupMenu() {
    MenuTable& table = Table();
    std::lock_guard lock(table.mutex);
    auto menu = std::make_unique<HMENU__>();
    HMENU handle = menu.get();
    table.menus.emplace(handle, std::move(menu));
    return handle;
}

BOOL AppendMenu(HMENU menu, UINT flags, UINT_PTR item, const char* text) {
    MenuTable& table = Table();
    std::lock_guard lock(table.mutex);
    HMENU__* m = Find(table, menu);
    if (!m) return FALSE;
    HMENU__::Item added{flags & kItemFlags, 0, {}, nullptr};
    if (flags & MF_SEPARATOR) {
        // A separator drops the other flags, MF_POPUP included, and keeps no text and an id of 0.
        added.flags = MF_SEPARATOR;
    } else {
        added.text = text ? text : "";
        if (flags & MF_POPUP) {
            HMENU sub = reinterpret_cast<HMENU>(item);
            HMENU__* s = Find(table, sub);
            // A submenu has one parent, and a menu never opens itself or its ancestors.
            if (!s || s->parent) return FALSE;
            // The walk starts at menu itself, which refuses adding a menu to itself. If A holds B,
            // adding A to B visits B, then A, and fails. Find can't give null here, since
            // destroying a parent destroys its submenus too. Nothing has been changed yet when a
            // check refuses.
            for (HMENU up = menu; up; up = Find(table, up)->parent) {
                if (up == sub) return FALSE;
            }
            s->parent = menu;
            added.submenu = sub;
        } else {
            added.id = static_cast<UINT>(item);
        }
    }
    m->items.push_back(std::move(added));
    return TRUE;
}

BOOL DestroyMenu(HMENU menu) {
    MenuTable& table = Table();
    std::lock_guard lock(table.mutex);
    HMENU__* m = Find(table, menu);
    if (!m) return FALSE;
    // A menu without a parent looks up null, which is never in the table, and skips this step.
    if (HMENU__* parent = Find(table, m->parent)) {
        std::erase_if(parent->items, [menu](const HMENU__::Item& i) { return i.submenu == menu; });
    }
    DestroyLocked(table, menu);
    return TRUE;
}

int GetMenuItemCount(HMENU menu) {
    MenuTable& table = Table();
    std::lock_guard lock(table.mutex);
    HMENU__* m = Find(table, menu);
    return m ? static_cast<int>(m->items.size()) : -1;
}

UINT GetMenuItemID(HMENU menu, int position) {
    MenuTable& table = Table();
    std::lock_guard lock(table.mutex);
    if (position < 0) return kMenuFailed;
    HMENU__::Item* i = FindItem(table, menu, static_cast<UINT>(position), MF_BYPOSITION);
    // An item that opens a submenu has no command id and answers kMenuFailed; a separator answers
    // 0.
    return i && !i->submenu ? i->id : kMenuFailed;
}

HMENU GetSubMenu(HMENU menu, int position) {
    MenuTable& table = Table();
    std::lock_guard lock(table.mutex);
    if (position < 0) return nullptr;
    HMENU__::Item* i = FindItem(table, menu, static_cast<UINT>(position), MF_BYPOSITION);
    return i ? i->submenu : nullptr;
}

UINT CheckMenuItem(HMENU menu, UINT item, UINT flags) {
    MenuTable& table = Table();
    std::lock_guard lock(table.mutex);
    HMENU__::Item* i = FindItem(table, menu, item, flags);
    if (!i) return kMenuFailed;
    const UINT previous = i->flags & MF_CHECKED;
    // flags serves twice: FindItem reads how the item is addressed, and only the MF_CHECKED bit is
    // taken over here.
    i->flags = (i->flags & ~MF_CHECKED) | (flags & MF_CHECKED);
    return previous;
}

UINT GetMenuState(HMENU menu, UINT item, UINT flags) {
    MenuTable& table = Table();
    std::lock_guard lock(table.mutex);
    HMENU__::Item* i = FindItem(table, menu, item, flags);
    if (!i) return kMenuFailed;
    if (!i->submenu) return i->flags;
    // The count of the submenu's items goes above the low byte of flags: 3 items with flags 0x10
    // give 0x310.
    const UINT count = static_cast<UINT>(Find(table, i->submenu)->items.size());
    return (count << 8) | (i->flags & 0xFF);
}

int GetMenuString(HMENU menu, UINT item, char* out, int size, UINT flags) {
    MenuTable& table = Table();
    std::lock_guard lock(table.mutex);
    HMENU__::Item* i = FindItem(table, menu, item, flags);
    // The buffer is emptied before the item is checked, so a failed lookup leaves an empty string
    // in it.
    if (out && size > 0) out[0] = '\0';
    if (!i) return 0;
    // Without a buffer the answer is the full length in bytes, terminator not counted.
    if (!out) return static_cast<int>(i->text.size());
    if (size <= 0) return 0;
    // One byte is kept for the terminator: a size of 10 leaves 9 for text.
    const size_t n = Utf8PrefixLength(i->text, static_cast<size_t>(size - 1));
    memcpy(out, i->text.data(), n);
    out[n] = '\0';
    return static_cast<int>(n);
}

std::vector<MenuItem> ReadMenu(HMENU menu) {
    MenuTable& table = Table();
    std::lock_guard lock(table.mutex);
    return ReadLocked(table, menu);
}

MenuPresenter SetMenuPresenter(MenuPresenter presenter) {
    // The previous presenter is handed back, so a caller can restore it later.
    return std::exchange(Presenter(), std::move(presenter));
}

BOOL TrackPopupMenu(HMENU menu, UINT flags, int x, int y, int, HWND owner, const RECT*) {
    if (GetMenuItemCount(menu) < 0 || !Presenter()) return FALSE;
    // A copy, so a presenter that replaces itself while showing stays alive.
    MenuPresenter presenter = Presenter();
    // No menu lock is held during this call, so the presenter may itself call ReadMenu and the
    // other menu functions.
    UINT chosen = presenter(MenuRequest{menu, owner, x, y, flags});
    // The menu is read again because it may have changed while shown; a command that is now
    // disabled or gone counts as no choice.
    if (chosen != 0 && !IsEnabledCommand(ReadMenu(menu), chosen)) chosen = 0;
    // With TPM_RETURNCMD the caller gets the id, or 0, and no message is sent.
    if (flags & TPM_RETURNCMD) return static_cast<BOOL>(chosen);
    if (chosen == 0) return FALSE;
    SendMessage(owner, WM_COMMAND, MAKEWPARAM(static_cast<WORD>(chosen), 0), 0);
    return TRUE;
}

}  // namespace win
