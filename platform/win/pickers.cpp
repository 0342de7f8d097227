/*
 * Passes each picker request to one process-wide presenter callback and returns its answer as a
 * path. Until a presenter is installed, every request is answered with an empty string.
 */
#include "platform/win/pickers.h"

#include <utility>

namespace win {

namespace {
PickerPresenter& Presenter() {
    static PickerPresenter presenter;
    return presenter;
}

std::string Ask(const PickerRequest& request) {
    if (!Presenter()) return {};
    // A copy, so a presenter that replaces itself while showing stays alive.
    PickerPresenter presenter = Presenter();
    return presenter(request);
}
}  // namespace

PickerPresenter SetPickerPresenter(PickerPresenter presenter) {
    // The old presenter is handed back so that a caller can put it back later.
    return std::exchange(Presenter(), std::move(presenter));
}

std::string BrowseForFolder(HWND owner, const std::string& initialDir) {
    return Ask({PickerKind::Folder, owner, initialDir, {}, {}});
}

std::string ChooseFileToOpen(HWND owner, const std::string& filterLabel,
                             const std::string& patterns) {
    return Ask({PickerKind::OpenFile, owner, {}, filterLabel, patterns});
}

}  // namespace win
