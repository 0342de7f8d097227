/* The engine's host interface: what velocore0 hands to every host through its
   exported factory. Plain C, so that a host written in C works against it. */
#ifndef VELO_LYRIC_ENGINE_H
#define VELO_LYRIC_ENGINE_H

#include "platform/win/types.h"

#ifdef __cplusplus
extern "C" {
#endif

/* Request names of the factory, compared with letter case. */
#define VELO_REQUEST_ENGINE "velo_mp3lrc"
#define VELO_REQUEST_VERSION "velo_mp3lrc Version"
/* Requests of Velo's own tools that look inside the engine: out points to a
   VeloSearchReport (velo/search_report.h) or a VeloPackReport (velo/pack_report.h). */
#define VELO_REQUEST_SEARCH_REPORT "velo_search_report"
#define VELO_REQUEST_PACK_REPORT "velo_pack_report"

/* Layout of the version block filled by VELO_REQUEST_VERSION (99 bytes). */
#define VELO_VERSION_BLOCK_SIZE 99
#define VELO_VERSION_NAME_OFFSET 0
#define VELO_VERSION_NAME_WIDTH 30
#define VELO_VERSION_VERSION_OFFSET 30
#define VELO_VERSION_VERSION_WIDTH 10
#define VELO_VERSION_DESCRIPTION_OFFSET 40
#define VELO_VERSION_DESCRIPTION_WIDTH 59

/* Mouse codes of HandleMouse. */
#define VELO_MOUSE_CONFIGURE 1
#define VELO_MOUSE_MENU 2
#define VELO_MOUSE_OTHER 999

typedef struct ILyricEngine ILyricEngine;

/* Slots in their fixed order; the interface pointer comes first. */
typedef struct ILyricEngineVtbl {
    int(VELO_STDCALL* GetInfo)(ILyricEngine* self, char* name, char* version, char* description);
    int(VELO_STDCALL* SongChanged)(ILyricEngine* self, const char* path, const char* title,
                                   const char* artist);
    int(VELO_STDCALL* Attach)(ILyricEngine* self, HMODULE engineModule, HWND hostWindow,
                              BOOL showWindow);
    int(VELO_STDCALL* SaveSettings)(ILyricEngine* self);
    int(VELO_STDCALL* SetPosition)(ILyricEngine* self, int positionMs);
    int(VELO_STDCALL* ShowLyricWindow)(ILyricEngine* self);
    int(VELO_STDCALL* Configure)(ILyricEngine* self);
    void(VELO_STDCALL* Release)(ILyricEngine* self);
    int(VELO_STDCALL* DrawLyric)(ILyricEngine* self, int positionMs, HWND window, const RECT* area,
                                 HDC dc);
    int(VELO_STDCALL* HandleMouse)(ILyricEngine* self, int code, const MSG* msg);
} ILyricEngineVtbl;

struct ILyricEngine {
    const ILyricEngineVtbl* lpVtbl;
};

/* The exported factory of velocore0, looked up by this name. */
typedef int(VELO_STDCALL* VevErozuProc)(const char* request, void* out);
#define VELO_FACTORY_NAME "Vev_erozu"

#ifdef __cplusplus
}
#endif

#endif
