// The online search dialog: lists what the lyric services offer for the current song
// and downloads the entry a person picks.
#pragma once

#include "platform/win/types.h"

// Creates the dialog when needed, empties its list, shows it and fills its artist and
// title boxes from the engine.
void ShowOnlineDialog();
// When the dialog exists: empties its list and refills the two boxes.
void RefreshOnlineDialog();
// The dialog's window; null until it is first shown.
HWND OnlineDialogWindow();
// Destroys the dialog's window (the library that handles it is going away).
void CloseOnlineDialog();
