#include "platform/qt/dialogs_qt.h"

namespace win {

void InstallQtDialogs() {}

}  // namespace win
