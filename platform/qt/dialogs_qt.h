// Qt's dialogs behind the platform's message boxes, pickers and popup menus.
#pragma once

#include <memory>
#include <string>

#include "platform/win/types.h"

class QMenu;
class QMessageBox;
class QString;

namespace win {

struct MessageBoxRequest;

// Registers Qt's message boxes, file and folder pickers and popup menus as the
// presenters of the platform; they show on the Qt application's thread.
void InstallQtDialogs();

// What the presenters show, built without showing it. A menu's actions carry their
// command ids as data.
std::unique_ptr<QMenu> BuildQtMenu(HMENU menu);
std::unique_ptr<QMessageBox> BuildQtMessageBox(const MessageBoxRequest& request);
// "RAR/ZIP 歌词压缩包" and "*.rar;*.zip" make "RAR/ZIP 歌词压缩包 (*.rar *.zip)".
QString QtFileFilter(const std::string& label, const std::string& patterns);

}  // namespace win
