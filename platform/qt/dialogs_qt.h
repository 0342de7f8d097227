// Qt's dialogs behind the platform's message boxes, pickers and popup menus.
#pragma once

namespace win {

// Registers Qt's message boxes, file and folder pickers and popup menus as the
// presenters of the calling (the Qt application's) thread.
void InstallQtDialogs();

}  // namespace win
