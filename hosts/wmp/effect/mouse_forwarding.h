// Mouse messages in the visualization go on to the engine: a left click in the
// bottom-right corner opens its settings, the right button its lyric menu.
#pragma once

#include "platform/com/com.h"

namespace effect {

// S_OK when the message was the engine's to take (a corner click or a right button
// released), else S_FALSE so the player handles it.
HRESULT ForwardMouse(HWND playerWindow, UINT message, WPARAM wParam, LPARAM lParam);

}  // namespace effect
