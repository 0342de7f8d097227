// Which view shows a host's lyric window: the Qt window where a display exists, the
// terminal otherwise, none in a scripted run (which prints what the window shows).
#pragma once

bool HasDisplay();

// Sets the choice for the engine (VELO_VIEW) unless the environment made it already.
// Snapshots are drawn off screen, the same with a display or without one.
void ChooseLyricView(bool scripted, bool snapshots, bool terminal);
