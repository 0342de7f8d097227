#include "engine/ui/online_dialog.h"

void ShowOnlineDialog() {}
void RefreshOnlineDialog() {}
