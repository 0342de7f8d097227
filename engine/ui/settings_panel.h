// The settings panel's commands: the download folder, the search list's folders and
// packs, the help page.
#pragma once

class CLyricDlg;

// Carries out a command of the panel's buttons. False for ids that are not the panel's.
bool HandlePanelCommand(CLyricDlg& dialog, int id);
