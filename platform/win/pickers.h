// The folder and file pickers: with a presentation back end (Qt) registered they are
// the toolkit's dialogs; without one nothing is chosen. Tests register a presenter
// that answers them.
#pragma once

#include <functional>
#include <string>

#include "platform/win/types.h"

namespace win {

enum class PickerKind { Folder, OpenFile };

struct PickerRequest {
    PickerKind kind;
    HWND owner;
    std::string initialDir;   // preselected folder; may be empty
    std::string filterLabel;  // OpenFile: the filter's name, e.g. "RAR/ZIP 歌词压缩包"
    std::string patterns;     // OpenFile: "*.rar;*.zip;*.exe"
};

// Shows the picker and returns the chosen path, empty when cancelled.
using PickerPresenter = std::function<std::string(const PickerRequest&)>;

// Installs the presenter (empty: nothing is ever chosen) and returns the previous one.
PickerPresenter SetPickerPresenter(PickerPresenter presenter);

// Blocks until answered. The chosen folder, empty when none was chosen.
std::string BrowseForFolder(HWND owner, const std::string& initialDir);
// Blocks until answered. The chosen existing file, empty when none was chosen.
std::string ChooseFileToOpen(HWND owner, const std::string& filterLabel,
                             const std::string& patterns);

}  // namespace win
