// Who shows the lyric window to a person. VELO_VIEW chooses: "qt" (a Qt window,
// where Qt can start), "terminal" (the default), "none" (tools that read the window
// themselves).
#pragma once

#include "engine/ui/lyric_view.h"
#include "platform/win/types.h"

// The view must outlive the presentation: DetachPresentation comes first.
void AttachPresentation(HWND dialog, const CLyricView& view);
void DetachPresentation(HWND dialog);
