/* The script engine's interface, as vquill2 exports it: the factory NEW_quill, the
   interpreter object IScriptEngine and the string list IStringList. Both objects
   are tables of functions in a fixed slot order, object pointer first, so a host
   written in C can use them. Texts are zero-terminated byte strings; a text an
   object returns belongs to the object and stays valid as each slot says. */
#ifndef VELO_SCRIPT_ENGINE_H
#define VELO_SCRIPT_ENGINE_H

#include "platform/win/types.h"

#ifdef __cplusplus
extern "C" {
#endif

typedef struct IStringList IStringList;
typedef struct IScriptEngine IScriptEngine;

/* The host's handler of the script statement "extern": the C convention (caller
   removes the arguments). name is item 0 of the statement, list holds all items
   and is destroyed by the engine after the call; a null result counts as "". */
typedef const char* (*ExtProc)(const char* name, IStringList* list);

typedef struct IStringListVtbl {
    /* 0 */ int(VELO_STDCALL* Add)(IStringList* self, const char* text);
    /* 1 */ int(VELO_STDCALL* Delete)(IStringList* self, int index);
    /* 2 */ void(VELO_STDCALL* Clear)(IStringList* self);
    /* 3 */ const char*(VELO_STDCALL* Get)(IStringList* self, int index);
    /* 4 */ int(VELO_STDCALL* Count)(IStringList* self);
    /* 5 */ int(VELO_STDCALL* LoadFile)(IStringList* self, const char* path);
    /* 6 */ int(VELO_STDCALL* SaveFile)(IStringList* self, const char* path);
    /* 7 */ int(VELO_STDCALL* AddText)(IStringList* self, const char* text, int length);
    /* 8 */ void(VELO_STDCALL* Release)(IStringList* self);
} IStringListVtbl;

struct IStringList {
    const IStringListVtbl* lpVtbl;
};

typedef struct IScriptEngineVtbl {
    /* 0 */ int(VELO_STDCALL* LoadScript)(IScriptEngine* self, const char* path,
                                          const char* beginTag, const char* endTag);
    /* 1 */ int(VELO_STDCALL* LoadProcedures)(IScriptEngine* self, const char* beginTag,
                                              const char* endTag);
    /* 2 */ int(VELO_STDCALL* LoadVariables)(IScriptEngine* self, const char* beginTag,
                                             const char* endTag, const char* prefix);
    /* 3 */ int(VELO_STDCALL* LoadFromText)(IScriptEngine* self, const char* text, int procedures,
                                            const char* prefix);
    /* 4 */ int(VELO_STDCALL* LoadFromList)(IScriptEngine* self, IStringList* list, int procedures,
                                            const char* prefix);
    /* 5 */ int(VELO_STDCALL* ClearSource)(IScriptEngine* self);
    /* 6 */ int(VELO_STDCALL* ClearProcedures)(IScriptEngine* self);
    /* 7 */ int(VELO_STDCALL* ClearProcedures2)(IScriptEngine* self);
    /* 8: valid until the next CallProc on this object */
    const char*(VELO_STDCALL* CallProc)(IScriptEngine* self, const char* name,
                                        const char* argument);
    /* 9 */ int(VELO_STDCALL* SetVar)(IScriptEngine* self, const char* name, const char* value);
    /* 10: valid until the next GetVar on this object */
    const char*(VELO_STDCALL* GetVar)(IScriptEngine* self, const char* name);
    /* 11: valid until the next GetVarCopy or Release */
    const char*(VELO_STDCALL* GetVarCopy)(IScriptEngine* self);
    /* 12: valid until the next GetResultCopy or Release */
    const char*(VELO_STDCALL* GetResultCopy)(IScriptEngine* self);
    /* 13: returns the callback installed before */
    ExtProc(VELO_STDCALL* SetExtProc)(IScriptEngine* self, ExtProc proc);
    /* 14 */ void(VELO_STDCALL* Release)(IScriptEngine* self);
} IScriptEngineVtbl;

struct IScriptEngine {
    const IScriptEngineVtbl* lpVtbl;
};

/* kind "uqill": *object receives a new IScriptEngine, result 0.
   kind "cbList": *object receives a new IStringList, result 1 (0 if none was made).
   Any other kind leaves *object untouched and returns 0. */
#if defined(__GNUC__)
__attribute__((visibility("default")))
#endif
int VELO_STDCALL
NEW_quill(const char* kind, void** object);

#ifdef __cplusplus
}
#endif

#endif
