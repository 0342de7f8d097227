/*
 * Keeps the columns, rows and extended styles of list views in a map keyed by window and answers
 * the control's messages from it. An entry is set up at WM_NCCREATE and dropped at WM_NCDESTROY.
 * In between, ListViewProc reads and changes it under gMutex, and GetListViewContent copies it out
 * whole under the same lock. A message that changed something ends in one Notify after the lock is
 * released, so code that runs in answer to it can read the content without deadlock.
 */
#include "platform/win/list_view.h"

#include <algorithm>
#include <mutex>
#include <unordered_map>

#include "platform/win/window.h"
#include "platform/win/window_state.h"

namespace win {

namespace {

// Kept beside the window table, under a lock of its own: the table's windows hold
// no list view rows.
std::mutex gMutex;
std::unordered_map<HWND, ListViewContent> gViews;

// A null text counts as empty, because a std::string must not be built from a null pointer.
std::string TextOf(const char* text) {
    return text ? text : "";
}

// The index to insert at, or -1 when the caller's one is out of range.
int InsertionIndex(int wanted, size_t size) {
    if (wanted < 0) return -1;
    // An index past the end appends: 10 with 3 rows gives 3.
    return static_cast<int>(std::min(static_cast<size_t>(wanted), size));
}

bool SingleSelection(HWND hwnd) {
    return (GetWindowLongPtr(hwnd, GWL_STYLE) & LVS_SINGLESEL) != 0;
}

// Needs gMutex held and an index that is -1, for all rows, or valid, since it is not checked here.
// When a single-selection view selects one row, the bit is first cleared everywhere, so the old
// selection goes without a message of its own.
void SetState(ListViewContent& content, int index, UINT state, UINT mask, bool single) {
    auto& rows = content.rows;
    if (single && (state & mask & LVIS_SELECTED)) {
        for (auto& row : rows) row.state &= ~static_cast<UINT>(LVIS_SELECTED);
    }
    // Only bits in mask change: a row at 3 (focused and selected), given state 0 and mask 2,
    // becomes 1 and keeps its focus.
    auto apply = [&](ListViewRow& row) { row.state = (row.state & ~mask) | (state & mask); };
    if (index == -1) {
        for (auto& row : rows) apply(row);
    } else {
        apply(rows[static_cast<size_t>(index)]);
    }
}

}  // namespace

std::optional<ListViewContent> GetListViewContent(HWND hwnd) {
    std::lock_guard lock(gMutex);
    auto found = gViews.find(hwnd);
    if (found == gViews.end()) return std::nullopt;
    return found->second;
}

namespace detail {

LRESULT VELO_STDCALL ListViewProc(HWND hwnd, UINT msg, WPARAM wParam, LPARAM lParam) {
    if (msg == WM_NCCREATE || msg == WM_NCDESTROY) {
        std::lock_guard lock(gMutex);
        if (msg == WM_NCCREATE) {
            gViews[hwnd] = {};
        } else {
            gViews.erase(hwnd);
        }
        return DefWindowProc(hwnd, msg, wParam, lParam);
    }
    // Other messages leave before the lock is taken and before gViews is touched.
    if (msg < LVM_FIRST || msg > LVM_GETEXTENDEDLISTVIEWSTYLE) {
        return DefWindowProc(hwnd, msg, wParam, lParam);
    }
    // Read ahead of the lock, so that the window lookup does not run while gMutex is held.
    const bool single = SingleSelection(hwnd);
    LRESULT result = 0;
    bool changed = false;
    {
        std::lock_guard lock(gMutex);
        ListViewContent& view = gViews[hwnd];
        auto& rows = view.rows;
        auto& columns = view.columns;
        // A wParam of -1 is still -1 after the cast. It is never valid as a row, but
        // LVM_GETNEXTITEM and LVM_SETITEMSTATE give it a meaning.
        const int index = static_cast<int>(wParam);
        const bool valid = index >= 0 && static_cast<size_t>(index) < rows.size();
        auto* item = reinterpret_cast<LVITEM*>(lParam);
        switch (msg) {
            case LVM_INSERTCOLUMN: {
                const auto* column = reinterpret_cast<const LVCOLUMN*>(lParam);
                const int at = InsertionIndex(index, columns.size());
                // Refusals return from inside the switch and so never reach Notify.
                if (!column || at < 0) return -1;
                ListViewColumn added;
                if (column->mask & LVCF_TEXT) added.text = TextOf(column->pszText);
                if (column->mask & LVCF_WIDTH) added.width = column->cx;
                if (column->mask & LVCF_FMT) added.format = column->fmt;
                columns.insert(columns.begin() + at, std::move(added));
                result = at;
                changed = true;
                break;
            }
            case LVM_INSERTITEM: {
                const int at = item ? InsertionIndex(item->iItem, rows.size()) : -1;
                // Only whole rows are inserted; the texts of subitems follow through
                // LVM_SETITEMTEXT.
                if (at < 0 || item->iSubItem != 0) return -1;
                ListViewRow row;
                if (item->mask & LVIF_TEXT) row.texts.push_back(TextOf(item->pszText));
                rows.insert(rows.begin() + at, std::move(row));
                // The state is applied once the row is in place, because SetState finds it by
                // index and may have to deselect the others.
                if (item->mask & LVIF_STATE)
                    SetState(view, at, item->state, item->stateMask, single);
                result = at;
                changed = true;
                break;
            }
            case LVM_SETITEMTEXT:
                if (!valid || !item || item->iSubItem < 0) return FALSE;
                {
                    auto& texts = rows[static_cast<size_t>(index)].texts;
                    const auto sub = static_cast<size_t>(item->iSubItem);
                    // A row grows only as far as it is written: setting subitem 3 of a row with
                    // one text makes four, with 1 and 2 empty.
                    if (texts.size() <= sub) texts.resize(sub + 1);
                    texts[sub] = TextOf(item->pszText);
                }
                result = TRUE;
                changed = true;
                break;
            case LVM_GETITEMTEXT:
                if (!item) return 0;
                // An unknown row reads as empty text, as does a subitem never set. A negative
                // cchTextMax is raised to 0 first, since the cast to size_t would turn it into a
                // huge size.
                if (!valid || item->iSubItem < 0)
                    return detail::CopyText({}, item->pszText,
                                            static_cast<size_t>(std::max(item->cchTextMax, 0)));
                {
                    const auto& texts = rows[static_cast<size_t>(index)].texts;
                    const auto sub = static_cast<size_t>(item->iSubItem);
                    return detail::CopyText(sub < texts.size() ? texts[sub] : std::string(),
                                            item->pszText,
                                            static_cast<size_t>(std::max(item->cchTextMax, 0)));
                }
            case LVM_DELETEITEM:
                if (!valid) return FALSE;
                rows.erase(rows.begin() + index);
                result = TRUE;
                changed = true;
                break;
            case LVM_DELETEALLITEMS:
                // Clearing a view that has no rows still succeeds but notifies nobody.
                changed = !rows.empty();
                rows.clear();
                result = TRUE;
                break;
            case LVM_GETITEMCOUNT:
                return static_cast<LRESULT>(rows.size());
            case LVM_GETNEXTITEM: {
                // Without LVNI_SELECTED wanted is 0, which every row satisfies, so the answer is
                // simply the next row. The search starts after index: -1 starts at row 0, 2 at row
                // 3.
                const UINT wanted =
                    (static_cast<UINT>(lParam) & LVNI_SELECTED) ? UINT{LVIS_SELECTED} : UINT{0};
                for (size_t i = static_cast<size_t>(std::max(index + 1, 0)); i < rows.size(); ++i) {
                    if ((rows[i].state & wanted) == wanted) return static_cast<LRESULT>(i);
                }
                return -1;
            }
            case LVM_SETITEMSTATE:
                if ((!valid && index != -1) || !item) return FALSE;
                SetState(view, index, item->state, item->stateMask, single);
                result = TRUE;
                changed = true;
                break;
            case LVM_SETEXTENDEDLISTVIEWSTYLE: {
                // Only styles in the mask change, and the answer is the old value: 0x21 with mask
                // 0x20 and lParam 0 becomes 0x01 and answers 0x21.
                const DWORD mask = wParam ? static_cast<DWORD>(wParam) : ~DWORD{0};
                result = static_cast<LRESULT>(view.exStyle);
                view.exStyle = (view.exStyle & ~mask) | (static_cast<DWORD>(lParam) & mask);
                changed = true;
                break;
            }
            case LVM_GETEXTENDEDLISTVIEWSTYLE:
                return static_cast<LRESULT>(view.exStyle);
            default:
                return DefWindowProc(hwnd, msg, wParam, lParam);
        }
    }
    if (changed) Notify(hwnd, WindowChange::ContentChanged);
    return result;
}

}  // namespace detail

}  // namespace win
