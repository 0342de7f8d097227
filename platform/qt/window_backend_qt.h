// The Qt presentation back end: top-level windows of the table shown as Qt widgets,
// with no Qt in this header so that the windows' own code can choose it. Calls
// belong to the thread that owns the windows, which becomes the Qt application's.
#pragma once

#include "platform/win/types.h"

namespace win {

// Shows window (a top-level window of the calling thread) as a Qt window for as long
// as it exists: its caption, size and visibility, and each lyric view among its
// children through a surface of its own, repainted when it is invalidated; other
// controls are not drawn yet. Closing the Qt window sends WM_CLOSE. The
// calling thread's waits for messages handle Qt's events from then on. Makes the
// QApplication when the process has none; false when Qt can't show widgets (no
// display and no QT_QPA_PLATFORM, or an application without widgets).
bool PresentWithQt(HWND window);
void EndQtPresentation(HWND window);

// Writes what the presented window shows, its client area as on screen, as a PNG
// file; false when it is not presented or the file can't be written.
bool SaveWindowPicture(HWND window, const char* pngPath);

}  // namespace win
