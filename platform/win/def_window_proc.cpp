/*
 * Gives windows their default behaviour and builds the button, edit and list box on it. Each
 * control procedure handles its own messages and passes the rest to DefWindowProc, so a control's
 * window text is kept like that of any other window. Window records are looked up by handle under
 * the mutex of one shared state, and a handle without a record yields a failure value or zero.
 * Change notices and messages to a parent go out after that lock is released, so no record pointer
 * is used past its locked block.
 */
#include <algorithm>
#include <cstring>
#include <string>

#include "platform/win/codepage.h"
#include "platform/win/message_queue.h"
#include "platform/win/window.h"
#include "platform/win/window_state.h"

namespace win {

using detail::FindWindowLocked;
using detail::GetState;
using detail::Notify;
using detail::State;
using detail::Window;

namespace detail {

// size counts the terminating null, and the cut falls on a character boundary. With size 5 and a
// text of two ASCII letters and one three-byte character, 4 bytes are free but the last character
// would end at 5, so 2 bytes are copied and 2 is returned.
LRESULT CopyText(const std::string& text, char* out, size_t size) {
    if (!out || size == 0) return 0;
    size_t n = Utf8PrefixLength(text, size - 1);
    memcpy(out, text.data(), n);
    out[n] = '\0';
    return static_cast<LRESULT>(n);
}

}  // namespace detail

namespace {

// Folds ASCII letters only and compares unsigned bytes, so the bytes of other UTF-8 characters
// sort after ASCII whether or not char is signed.
bool LessNoCase(const std::string& a, const std::string& b) {
    return std::lexicographical_compare(a.begin(), a.end(), b.begin(), b.end(), [](char x, char y) {
        auto lower = [](char c) {
            return static_cast<unsigned char>((c >= 'A' && c <= 'Z') ? c - 'A' + 'a' : c);
        };
        return lower(x) < lower(y);
    });
}

}  // namespace

LRESULT VELO_STDCALL DefWindowProc(HWND hwnd, UINT msg, WPARAM wParam, LPARAM lParam) {
    switch (msg) {
        case WM_NCCREATE:
            return TRUE;
        case WM_SETTEXT: {
            {
                State& state = GetState();
                std::lock_guard lock(state.mutex);
                Window* w = FindWindowLocked(state, hwnd);
                if (!w) return FALSE;
                const char* text = reinterpret_cast<const char*>(lParam);
                w->text = text ? text : "";
            }
            Notify(hwnd, WindowChange::TextChanged);
            return TRUE;
        }
        case WM_GETTEXT: {
            State& state = GetState();
            std::lock_guard lock(state.mutex);
            Window* w = FindWindowLocked(state, hwnd);
            return w ? detail::CopyText(w->text, reinterpret_cast<char*>(lParam), wParam) : 0;
        }
        case WM_GETTEXTLENGTH: {
            State& state = GetState();
            std::lock_guard lock(state.mutex);
            Window* w = FindWindowLocked(state, hwnd);
            // Counts UTF-8 bytes without the terminating null, so WM_GETTEXT needs a buffer one
            // byte larger to return the whole text.
            return w ? static_cast<LRESULT>(w->text.size()) : 0;
        }
        case WM_CLOSE:
            DestroyWindow(hwnd);
            return 0;
        case WM_SYSCOMMAND:
            // The low four bits of the command are the system's own and are masked off first.
            // Closing goes through WM_CLOSE, so the window's own procedure can handle it before
            // the default destroys the window.
            if ((wParam & 0xFFF0) == SC_CLOSE) SendMessage(hwnd, WM_CLOSE, 0, 0);
            return 0;
        case WM_PAINT:
            ValidateRect(hwnd, nullptr);
            return 0;
        case WM_ERASEBKGND:
            return 1;
        case WM_NCHITTEST:
            return HTCLIENT;
    }
    return 0;
}

namespace detail {

// A click tells the parent with WM_COMMAND (id, BN_CLICKED); a check box flips first.
LRESULT VELO_STDCALL ButtonProc(HWND hwnd, UINT msg, WPARAM wParam, LPARAM lParam) {
    switch (msg) {
        case BM_GETCHECK: {
            State& state = GetState();
            std::lock_guard lock(state.mutex);
            Window* w = FindWindowLocked(state, hwnd);
            return w ? w->check : 0;
        }
        case BM_SETCHECK: {
            {
                State& state = GetState();
                std::lock_guard lock(state.mutex);
                Window* w = FindWindowLocked(state, hwnd);
                if (!w) return 0;
                w->check = static_cast<LRESULT>(wParam);
            }
            Notify(hwnd, WindowChange::ContentChanged);
            return 0;
        }
        case BM_CLICK: {
            HWND parent;
            int id;
            {
                State& state = GetState();
                std::lock_guard lock(state.mutex);
                Window* w = FindWindowLocked(state, hwnd);
                if (!w || (w->style & WS_DISABLED)) return 0;
                // Parent and id are copied under the lock, since the calls below may run code that
                // destroys the button and leaves w dangling.
                parent = w->parent;
                id = w->id;
                // The low four style bits hold the button's kind. Any nonzero check, also one set
                // through BM_SETCHECK, flips to 0.
                if ((w->style & 0xF) == BS_AUTOCHECKBOX) w->check = w->check ? 0 : 1;
            }
            Notify(hwnd, WindowChange::ContentChanged);
            if (parent) {
                // Sent after the flip, so a parent that asks for BM_GETCHECK while handling the
                // click sees the new state.
                SendMessage(parent, WM_COMMAND, MAKEWPARAM(static_cast<WORD>(id), BN_CLICKED),
                            reinterpret_cast<LPARAM>(hwnd));
            }
            return 0;
        }
    }
    return DefWindowProc(hwnd, msg, wParam, lParam);
}

// The text is the window text; read-only is the ES_READONLY style bit.
LRESULT VELO_STDCALL EditProc(HWND hwnd, UINT msg, WPARAM wParam, LPARAM lParam) {
    if (msg != EM_SETREADONLY) return DefWindowProc(hwnd, msg, wParam, lParam);
    {
        State& state = GetState();
        std::lock_guard lock(state.mutex);
        Window* w = FindWindowLocked(state, hwnd);
        if (!w) return FALSE;
        if (wParam)
            w->style |= ES_READONLY;
        else
            w->style &= ~static_cast<DWORD>(ES_READONLY);
    }
    Notify(hwnd, WindowChange::StateChanged);
    return TRUE;
}

// Items in order of insertion, or sorted without regard to case with LBS_SORT.
LRESULT VELO_STDCALL ListBoxProc(HWND hwnd, UINT msg, WPARAM wParam, LPARAM lParam) {
    if (msg < LB_ADDSTRING || msg > LB_FINDSTRINGEXACT) {
        return DefWindowProc(hwnd, msg, wParam, lParam);
    }
    LRESULT result = LB_ERR;
    bool changed = false;
    {
        State& state = GetState();
        std::lock_guard lock(state.mutex);
        Window* w = FindWindowLocked(state, hwnd);
        if (!w) return LB_ERR;
        auto& items = w->items;
        // A wParam of -1 becomes a huge index here, so the one comparison below rejects negative
        // indexes as well as those past the end.
        auto index = static_cast<size_t>(wParam);
        bool valid = index < items.size();
        const char* text = reinterpret_cast<const char*>(lParam);
        switch (msg) {
            case LB_ADDSTRING:
            case LB_INSERTSTRING: {
                std::string item = text ? text : "";
                size_t at = items.size();
                if (msg == LB_ADDSTRING && (w->style & LBS_SORT)) {
                    // upper_bound places an item after those equal to it, so equal items keep the
                    // order they were added in. The search relies on the items being in sorted
                    // order already.
                    at = static_cast<size_t>(
                        std::upper_bound(items.begin(), items.end(), item, LessNoCase) -
                        items.begin());
                } else if (msg == LB_INSERTSTRING && static_cast<int>(wParam) >= 0) {
                    // An index equal to the count appends and a larger one fails; a negative one
                    // such as -1 never gets here and appends too.
                    if (index > items.size()) break;
                    at = index;
                }
                items.insert(items.begin() + static_cast<std::ptrdiff_t>(at), std::move(item));
                // The selection follows its item: with item 2 selected, an insertion at 2 moves it
                // to 3. No selection, -1, is below every position and stays.
                if (w->selected >= static_cast<int>(at)) ++w->selected;
                result = static_cast<LRESULT>(at);
                changed = true;
                break;
            }
            case LB_DELETESTRING:
                if (!valid) break;
                items.erase(items.begin() + static_cast<std::ptrdiff_t>(index));
                // Deleting the selected item leaves nothing selected, and deleting one before it
                // moves the selection down: with 3 selected, deleting 1 leaves 2.
                if (w->selected == static_cast<int>(index))
                    w->selected = -1;
                else if (w->selected > static_cast<int>(index))
                    --w->selected;
                result = static_cast<LRESULT>(items.size());
                changed = true;
                break;
            case LB_RESETCONTENT:
                items.clear();
                w->selected = -1;
                result = 0;
                changed = true;
                break;
            case LB_SETCURSEL:
                // An index out of range, -1 included, clears the selection and returns LB_ERR, yet
                // still counts as a change.
                w->selected = valid ? static_cast<int>(index) : -1;
                result = valid ? static_cast<LRESULT>(index) : LB_ERR;
                changed = true;
                break;
            case LB_GETCURSEL:
                result = w->selected;
                break;
            case LB_GETTEXT:
                // As on Windows, the caller sizes the buffer with LB_GETTEXTLEN first;
                // our own code uses GetListBoxText instead.
                if (!valid || !text) break;
                memcpy(reinterpret_cast<char*>(lParam), items[index].c_str(),
                       items[index].size() + 1);
                result = static_cast<LRESULT>(items[index].size());
                break;
            case LB_GETTEXTLEN:
                if (valid) result = static_cast<LRESULT>(items[index].size());
                break;
            case LB_GETCOUNT:
                result = static_cast<LRESULT>(items.size());
                break;
            case LB_FINDSTRINGEXACT:
                // The search starts after wParam and wraps round to it: with three items and
                // wParam 1 it tries 2, 0, 1, and with -1 it starts at 0. An empty list never
                // enters the loop, so the remainder is not taken by zero.
                for (size_t i = 0; text && i < items.size(); ++i) {
                    size_t at =
                        (static_cast<size_t>(static_cast<int>(wParam) + 1) + i) % items.size();
                    if (SameText(items[at], text)) {
                        result = static_cast<LRESULT>(at);
                        break;
                    }
                }
                break;
        }
    }
    if (changed) Notify(hwnd, WindowChange::ContentChanged);
    return result;
}

}  // namespace detail

// Returns a copy made under the lock, so the text stays valid when the list changes afterwards.
std::optional<std::string> GetListBoxText(HWND list, int index) {
    State& state = GetState();
    std::lock_guard lock(state.mutex);
    Window* w = FindWindowLocked(state, list);
    // Only list boxes hold items.
    if (!w || index < 0 || static_cast<size_t>(index) >= w->items.size()) return std::nullopt;
    return w->items[static_cast<size_t>(index)];
}

}  // namespace win
