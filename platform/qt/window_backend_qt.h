// The Qt presentation back end: top-level windows of the table shown as Qt widgets,
// with no Qt in this header so that the windows' own code can choose it. Calls
// belong to the thread that owns the windows, which becomes the Qt application's.
#pragma once

#include "platform/win/types.h"

namespace win {

// Shows window (a top-level window of the calling thread) as a Qt window for as long
// as it exists: its caption, position, size, visibility and topmost flag; its
// controls as widgets kept in step both ways (statics, push buttons, check boxes,
// owner-drawn buttons, edits, list boxes, report list views) with the colours their
// parent answers to WM_CTLCOLOR*; each lyric view through a surface of its own,
// repainted when it is invalidated. Keys, pointer presses (hit tested with
// WM_NCHITTEST: the caption drags the window, HTBOTTOMRIGHT resizes a WS_THICKFRAME
// one) and closing become the window's messages. Every top-level window the calling
// thread makes while it presents one is presented too. The calling thread's waits
// for messages handle Qt's events from then on, and Qt's own loops (menus, dialogs)
// hand the table's messages and timers on. Makes the QApplication when the process
// has none; false when Qt can't show widgets (no display and no QT_QPA_PLATFORM, or
// an application without widgets).
bool PresentWithQt(HWND window);
void EndQtPresentation(HWND window);

// Writes what the presented window shows, its client area as on screen, as a PNG
// file; false when it is not presented or the file can't be written.
bool SaveWindowPicture(HWND window, const char* pngPath);

}  // namespace win
