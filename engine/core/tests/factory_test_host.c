/* A host written in C, binding the engine as a player plug-in does. */
#include <stddef.h>
#include <string.h>

#include "velo/lyric_engine.h"

int CHostRun(VevErozuProc factory, int positionMs) {
    ILyricEngine* engine = NULL;
    char name[100] = {0};
    int result;
    if (factory(VELO_REQUEST_ENGINE, &engine) != 1 || engine == NULL) return -100;
    if (engine->lpVtbl->GetInfo(engine, name, NULL, NULL) != 1) return -101;
    if (strncmp(name, "Velo ", 5) != 0) return -102;
    result = engine->lpVtbl->SetPosition(engine, positionMs);
    engine->lpVtbl->Release(engine);
    return result;
}
