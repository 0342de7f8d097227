// What the plug-in does on each frame the player draws: read the play position, report
// the song while inside a check window, and have the engine draw the lyric. The song
// check also runs when the player has opened a media item.
#pragma once

#include <string>

#include "platform/com/com.h"
#include "platform/wmp/wmp.h"

namespace effect {

// The media item last reported, as UTF-8 cut to 255 bytes.
struct SongFields {
    std::string path;
    std::string title;
    std::string author;
};

// Whether a frame at this position checks the song: every frame of the first four
// seconds, and of the fourth second of every five.
bool InCheckWindow(int ms);

// Without a core there is nothing to read, and nothing is done.
void RenderStep(IWMPCore* core, HWND playerWindow, const RECT* area, HDC dc, SongFields& song);
// Reports the current media item to the engine; a check that starts while another runs
// (an event delivered during a call into the player) returns at once.
void SongCheck(IWMPCore* core, SongFields& song);

// "+" draws the lyric 500 ms earlier, "-" 500 ms later, "c" as the player's clock says.
void ApplyOffsetKey(SHORT key);

}  // namespace effect
