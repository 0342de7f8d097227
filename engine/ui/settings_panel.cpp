/*
 * Turns the button ids of the settings panel into changes of the settings. A picker supplies a
 * folder or pack, or the search list supplies its selected row; a settings function takes it, and
 * the dialog then fills its list again. The folder buttons share one remembered starting folder,
 * kept in the settings state.
 */
#include "engine/ui/settings_panel.h"

#include <filesystem>
#include <string>
#include <system_error>

#include "engine/settings/settings.h"
#include "engine/settings/settings_state.h"
#include "engine/ui/lyric_dialog.h"
#include "engine/ui/lyric_window_ids.h"
#include "platform/win/pickers.h"
#include "platform/win/process.h"
#include "platform/win/message_queue.h"
#include "platform/win/window.h"

namespace {

constexpr const char* kPackFilterLabel = "RAR/ZIP 歌词压缩包";
constexpr const char* kPackPatterns = "*.rar;*.zip;*.exe";

// The folder browser, opening where it last ended (at first the current folder);
// empty when nothing was chosen.
std::string BrowseFolder(HWND owner) {
    if (settings::State().lastBrowseDir.empty()) {
        // The error_code overload gives an empty path instead of throwing when the current
        // directory can't be read.
        std::error_code ec;
        SetLastBrowseDir(std::filesystem::current_path(ec).string());
    }
    std::string folder = win::BrowseForFolder(owner, settings::State().lastBrowseDir);
    if (!folder.empty()) SetLastBrowseDir(folder);
    return folder;
}

void DeleteSelectedEntry(HWND window) {
    HWND list = win::GetDlgItem(window, kIdSearchList);
    const auto selected = static_cast<int>(win::SendMessage(list, win::LB_GETCURSEL, 0, 0));
    // With no row selected the list box answers LB_ERR, which is -1, so there is no text to look
    // up.
    if (selected < 0) return;
    // The pack index follows a pack's removal through the settings.
    if (auto entry = win::GetListBoxText(list, selected)) DeleteSearchEntry(*entry);
}

}  // namespace

bool HandlePanelCommand(CLyricDlg& dialog, int id) {
    HWND window = dialog.hwnd();
    switch (id) {
        case kIdChooseDownloadDir: {
            const std::string folder = BrowseFolder(window);
            // A cancelled picker still returns true: the result says whose id it was, not whether
            // anything changed.
            if (folder.empty()) return true;
            ChooseDownloadFolder(folder);
            dialog.FillSearchListBox();
            win::SetDlgItemText(window, kIdDownloadDirEdit, folder.c_str());
            return true;
        }
        case kIdAddFolder: {
            const std::string folder = BrowseFolder(window);
            if (folder.empty()) return true;
            AddLyricFolder(folder);
            dialog.FillSearchListBox();
            return true;
        }
        case kIdAddPack: {
            const std::string pack = win::ChooseFileToOpen(window, kPackFilterLabel, kPackPatterns);
            // Adding a pack rebuilds the pack index through the settings.
            if (!pack.empty() && AddLyricPack(window, pack)) dialog.FillSearchListBox();
            return true;
        }
        case kIdDeleteEntry:
            DeleteSelectedEntry(window);
            dialog.FillSearchListBox();
            return true;
        case kIdHelp:
            win::ShellOpen(settings::State().helpUrl);
            return true;
        default:
            return false;
    }
}
