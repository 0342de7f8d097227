/* A host written in C: it reaches the script engine only through the slot tables
   of velo/script_engine.h, with the factory handed in by the test. */
#include <stdio.h>
#include <string.h>

#include "velo/script_engine.h"

typedef int(VELO_STDCALL* Factory)(const char* kind, void** object);

static const char* Host(const char* name, IStringList* list) {
    (void)name;
    (void)list;
    return "from C";
}

int c_host_run(Factory factory, char* out, int size) {
    IScriptEngine* e = NULL;
    IStringList* l = NULL;
    if (factory("uqill", (void**)&e) != 0 || !e) return 1;
    if (factory("cbList", (void**)&l) != 1 || !l) return 2;
    l->lpVtbl->Add(l, "sub: greet");
    l->lpVtbl->Add(l, "set result=hello, (result)");
    l->lpVtbl->Add(l, "end;");
    e->lpVtbl->LoadFromList(e, l, 1, "");
    e->lpVtbl->SetExtProc(e, Host);
    {
        const char* greeting = e->lpVtbl->CallProc(e, "greet", "C host");
        int count = l->lpVtbl->Count(l);
        ExtProc proc = e->lpVtbl->SetExtProc(e, NULL);
        snprintf(out, (size_t)size, "%s|%d|%s", greeting, count, proc("x", l));
    }
    l->lpVtbl->Release(l);
    e->lpVtbl->Release(e);
    return 0;
}
