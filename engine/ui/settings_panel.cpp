#include "engine/ui/settings_panel.h"

bool HandlePanelCommand(CLyricDlg&, int) {
    return false;
}
