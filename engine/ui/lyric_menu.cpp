#include "engine/ui/lyric_menu.h"

void ShowLyricMenu(HWND, int, int) {}

bool HandleMenuCommand(HWND, int) {
    return false;
}
