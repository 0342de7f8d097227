/*
 * Builds a popup menu from constant tables, completes it with what is known only at run time, and
 * carries out the commands picked from it. Each showing makes a new menu, ticks the current font
 * and overlay state, and destroys the menu once tracking ends. The choice comes back to the owner
 * as a command id, which HandleMenuCommand maps to an action. Font ids are positions in the shared
 * font list, so the list that filled the menu must still be in place when the command arrives.
 */
#include "engine/ui/lyric_menu.h"

#include <strings.h>

#include <span>
#include <utility>

#include "engine/base/engine_folder.h"
#include "engine/base/product.h"
#include "engine/finder/finder_state.h"
#include "engine/finder/script_hooks.h"
#include "engine/settings/settings.h"
#include "engine/settings/settings_state.h"
#include "engine/ui/lyric_window_ids.h"
#include "engine/ui/online_dialog.h"
#include "engine/ui/overlay.h"
#include "engine/ui/ui_state_internal.h"
#include "platform/win/menu.h"
#include "platform/win/message_box.h"
#include "platform/win/message_queue.h"
#include "platform/win/process.h"
#include "platform/win/window.h"

namespace {

// Serves both as the submenu's title and as the key by which ShowLyricMenu finds that submenu
// again, so the two cannot drift apart.
constexpr const char* kFontMenuText = "歌词显示字体";
constexpr const char* kDefaultFace = "华文中宋";
constexpr const char* kTagFixerProgram = "tagmend";
constexpr const char* kNotMp3 = "文件不是MP3文件! 请利用WMP进行修改!";

// One row of a menu table. With MF_POPUP the id is ignored and submenu supplies the rows;
// otherwise submenu stays empty.
struct MenuEntry {
    UINT flags;
    UINT id;
    const char* text;
    std::span<const MenuEntry> submenu = {};
};

constexpr MenuEntry kSeparator{win::MF_SEPARATOR, 0, nullptr};
constexpr MenuEntry kFontEntries[] = {{win::MF_STRING, kMenuDefaultFont, "默认字体"}};
constexpr MenuEntry kHelpEntries[] = {
    {win::MF_STRING, kMenuUserGuide, "User Guide"},
    kSeparator,
    {win::MF_STRING, kMenuBugReport, "BUG Report"},
};
// The installed fonts join the font submenu when it opens.
constexpr MenuEntry kMenuEntries[] = {
    {win::MF_STRING, kIdHalfSecondEarlier, "+ 加半秒"},
    {win::MF_STRING, kIdHalfSecondLater, "-  减半秒"},
    {win::MF_STRING, kIdStoreTiming, "保存当前时间状态"},
    kSeparator,
    {win::MF_STRING, kMenuSettings, "Velo插件配置"},
    {win::MF_STRING, kIdOverlay, "桌面歌词"},
    kSeparator,
    {win::MF_POPUP, 0, kFontMenuText, kFontEntries},
    kSeparator,
    {win::MF_STRING, kMenuOnlineSearch, "在线查找歌词/字幕"},
    kSeparator,
    {win::MF_STRING, kMenuTagFixer, "修改 MP3 文件Tag(v1)信息"},
    kSeparator,
    {win::MF_POPUP, 0, "&Help", kHelpEntries},
};

HMENU BuildMenu(std::span<const MenuEntry> entries) {
    HMENU menu = win::CreatePopupMenu();
    for (const MenuEntry& e : entries) {
        UINT_PTR item = e.id;
        // For a popup, AppendMenu takes the submenu's handle where a plain item has its id. The
        // parent then owns the submenu.
        if (e.flags & win::MF_POPUP) item = reinterpret_cast<UINT_PTR>(BuildMenu(e.submenu));
        win::AppendMenu(menu, e.flags, item, e.text);
    }
    return menu;
}

// Finds a submenu by its title, as popup items are given no id of their own in the tables. The
// comparison is exact, and a title has to fit the 64-byte buffer with its terminator to match.
// Returns null when none does.
HMENU FindSubMenu(HMENU menu, const std::string& text) {
    char buffer[64];
    for (int i = 0; i < win::GetMenuItemCount(menu); ++i) {
        HMENU sub = win::GetSubMenu(menu, i);
        if (sub &&
            win::GetMenuString(menu, static_cast<UINT>(i), buffer, sizeof buffer,
                               win::MF_BYPOSITION) > 0 &&
            text == buffer) {
            return sub;
        }
    }
    return nullptr;
}

FontLister gFontLister = win::EnumFontFamilies;

// Scalable faces for Latin or Chinese text stand for the TrueType faces of the Western
// and Chinese character sets; "@" faces are vertical variants.
bool OffersFont(const win::FontFamily& f) {
    return f.scalable && (f.latin || f.chinese) && !f.face.empty() && f.face[0] != '@';
}

// Fills the shared list on the first opening and keeps it afterwards, so font ids stay stable
// between menus. If no font qualified, the list is still empty and the next opening asks again.
void ListFontsOnce() {
    std::vector<std::string>& list = ui::Writable().fontList;
    if (!list.empty()) return;
    for (const win::FontFamily& f : gFontLister()) {
        if (OffersFont(f)) list.push_back(f.face);
    }
}

void FillFontMenu(HMENU fonts) {
    ListFontsOnce();
    const std::string& face = settings::State().fontFace;
    if (face == kDefaultFace) win::CheckMenuItem(fonts, kMenuDefaultFont, win::MF_CHECKED);
    const std::vector<std::string>& list = ui::State().fontList;
    for (size_t i = 0; i < list.size(); ++i) {
        const UINT flags = list[i] == face ? win::MF_STRING | win::MF_CHECKED : win::MF_STRING;
        // The id encodes the position: the third font, i = 2, gets 11023 + 2 = 11025, which
        // HandleMenuCommand turns back into index 2.
        win::AppendMenu(fonts, flags, kMenuFirstFont + i, list[i].c_str());
    }
}

void ChooseFace(HWND window, const std::string& face) {
    ChooseFontFace(face);
    // The view draws while its background is erased, so the erase flag must be TRUE for the new
    // face to appear.
    win::InvalidateRect(win::GetDlgItem(window, kIdLyricView), nullptr, TRUE);
}

std::string gTagFixerFolder;

std::string TagFixerFolder() {
    // The engine's folder is looked up on first use, unless SetTagFixerFolder has set another by
    // then.
    if (gTagFixerFolder.empty()) gTagFixerFolder = EngineFolder();
    return gTagFixerFolder;
}

bool IsMp3(const std::string& path) {
    // The length test comes first, so the pointer to the last three characters never falls before
    // the start of the path. Case is ignored.
    return path.size() >= 3 && strcasecmp(path.c_str() + path.size() - 3, "mp3") == 0;
}

void StartTagFixer(HWND window) {
    const std::string& song = finder::State().songPath;
    if (!IsMp3(song)) {
        win::MessageBox(window, kNotMp3, kProductName, win::MB_OK);
        return;
    }
    // The path is one argument, never read by a shell; a missing program is no error.
    win::SpawnDetached({TagFixerFolder() + "/" + kTagFixerProgram, song});
}

}  // namespace

bool ShowLyricMenu(HWND owner, int x, int y) {
    HMENU menu = BuildMenu(kMenuEntries);
    if (!menu) return false;
    if (HMENU fonts = FindSubMenu(menu, kFontMenuText)) FillFontMenu(fonts);
    if (OverlayShown()) win::CheckMenuItem(menu, kIdOverlay, win::MF_CHECKED);
    // Without TPM_RETURNCMD the choice is sent to owner as WM_COMMAND rather than returned here.
    win::TrackPopupMenu(menu, win::TPM_LEFTALIGN | win::TPM_LEFTBUTTON, x, y, 0, owner, nullptr);
    // Destroying the menu also destroys the submenus attached to it.
    win::DestroyMenu(menu);
    return true;
}

bool HandleMenuCommand(HWND window, int id) {
    const std::vector<std::string>& fonts = ui::State().fontList;
    // The lower bound is tested before the cast, as a negative difference would become a huge
    // size_t. With three fonts, ids 11023 to 11025 are accepted and 11026 falls through to the
    // switch.
    if (id >= kMenuFirstFont && static_cast<size_t>(id - kMenuFirstFont) < fonts.size()) {
        ChooseFace(window, fonts[static_cast<size_t>(id - kMenuFirstFont)]);
        return true;
    }
    switch (id) {
        case kMenuDefaultFont:
            ChooseFace(window, kDefaultFace);
            return true;
        case kMenuSettings:
            // The window may be hidden, so it is shown before the expand command reveals the
            // settings panel.
            win::ShowWindow(window, win::SW_SHOW);
            win::SendMessage(window, win::WM_COMMAND, kIdExpand, 0);
            return true;
        case kMenuOnlineSearch:
            ShowOnlineDialog();
            return true;
        case kIdOverlay:
            ShowOverlay(!OverlayShown(), window);
            return true;
        case kMenuTagFixer:
            StartTagFixer(window);
            return true;
        case kMenuUserGuide:
            RunScriptCommand("help_process", "help");
            return true;
        case kMenuBugReport:
            RunScriptCommand("help_process", "bugreport");
            return true;
        default:
            // The timing items land here too: they share ids with the window's buttons, and false
            // leaves them to the window.
            return false;
    }
}

FontLister SetFontLister(FontLister lister) {
    // A list already gathered is kept, because ListFontsOnce asks the lister only while the list
    // is empty.
    return std::exchange(gFontLister, lister ? lister : win::EnumFontFamilies);
}

void SetTagFixerFolder(std::string folder) {
    gTagFixerFolder = std::move(folder);
}
