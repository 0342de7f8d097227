// The desktop overlay: the current line and the next one in a frameless, transparent
// bar at the bottom of the screen that stays on top and lets clicks pass through.
#pragma once

bool OverlayShown();
// Opens or closes the bar; the lyric window's menu item toggles it.
void ShowOverlay(bool show);
// Each position report: the bar redraws when what it shows changed.
void UpdateOverlay(int line, int positionMs);
