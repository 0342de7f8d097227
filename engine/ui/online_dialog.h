// The online search dialog: lists what the lyric services offer for the current song
// and downloads the entry a person picks.
#pragma once

// Creates the dialog when needed, empties its list, shows it and fills its artist and
// title boxes from the engine.
void ShowOnlineDialog();
// When the dialog exists: empties its list and refills the two boxes.
void RefreshOnlineDialog();
