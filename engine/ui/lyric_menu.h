// The lyric window's context menu: timing, the settings, the lyric font, the online
// search, the tag fixer and the script's help procedures.
#pragma once

#include <string>
#include <vector>

#include "platform/qt/gdi.h"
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
// as WM_COMMAND. False when the menu could not be made.
bool ShowLyricMenu(HWND owner, int x, int y);

// Carries out a command of the menu sent to the lyric window. False for ids that are
// not the menu's own (the window's buttons handle those).
bool HandleMenuCommand(HWND window, int id);

// Where the font menu learns the installed families: velogdi's list unless a test
// sets its own (null: back to velogdi's). Returns the previous one.
using FontLister = std::vector<win::FontFamily> (*)();
FontLister SetFontLister(FontLister lister);

// The folder the tag fixer is started from: the engine's own unless set (tests).
void SetTagFixerFolder(std::string folder);
