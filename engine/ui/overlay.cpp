#include "engine/ui/overlay.h"

bool OverlayShown() {
    return false;
}

void ShowOverlay(bool) {}

void UpdateOverlay(int, int) {}
