// Who shows the lyric window to a person. VELO_VIEW chooses: "terminal" (the
// default without a display), "none" (tools that read the window themselves).
#pragma once

#include "platform/win/types.h"

void AttachPresentation(HWND dialog, HWND view);
void DetachPresentation(HWND dialog);
