// The desktop overlay: the current line and the next one in a frameless, transparent
// bar at the bottom of the screen that stays on top and lets clicks pass through.
// The bar is a layered top-level window of the table, owned by the lyric window so
// that it goes with it; a presentation back end shows it over the desktop.
#pragma once

#include "platform/win/types.h"
#include "velo/lyric_window.h"

inline constexpr const char* kOverlayWindowClass = VELO_OVERLAY_CLASS;

bool OverlayShown();
// Opens or hides the bar; the lyric window's menu item toggles it. The bar is made on
// the first opening by the thread of owner (null: the lyric window), which must be
// the calling thread, and keeps its place while hidden.
void ShowOverlay(bool show, HWND owner = nullptr);
// Each position report: the bar redraws when what it shows changed.
void UpdateOverlay(int line, int positionMs);
// The bar's window while it exists, null otherwise.
HWND OverlayWindow();
