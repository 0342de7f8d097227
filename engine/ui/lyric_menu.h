// The lyric window's context menu: timing, the settings, the lyric font, the online
// search, the tag fixer and the script's help procedures.
#pragma once

#include "platform/win/types.h"

enum LyricMenuId : int {
    kMenuOnlineSearch = 32771,
    kMenuSettings = 32772,
    kMenuTagFixer = 32773,
    kMenuUserGuide = 32774,
    kMenuBugReport = 32777,
    kMenuDefaultFont = 32783,
    kMenuFirstFont = 11023,  // font i of the installed list is kMenuFirstFont + i
};

// Builds the menu and shows it at the screen point; the chosen command goes to owner
// as WM_COMMAND.
void ShowLyricMenu(HWND owner, int x, int y);

// Carries out a command of the menu sent to the lyric window. False for ids that are
// not the menu's own (the window's buttons handle those).
bool HandleMenuCommand(HWND window, int id);
