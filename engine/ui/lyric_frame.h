// The lyric window's frame: dragging from anywhere, the corner that expands it,
// following its size, and the colours and hand-painted buttons of its controls.
#pragma once

#include "platform/win/messages.h"

// Handles the frame's messages for the lyric window; false (result untouched) for
// the others.
bool HandleFrameMessage(HWND window, UINT msg, WPARAM wParam, LPARAM lParam, LRESULT* result);
