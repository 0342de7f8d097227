#include "engine/ui/lyric_frame.h"

bool HandleFrameMessage(HWND, UINT, WPARAM, LPARAM, LRESULT*) {
    return false;
}
