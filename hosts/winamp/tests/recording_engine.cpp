// A stand-in engine for the plug-in's tests: it writes every call it gets to the file
// named by VELO_RECORDING_LOG, one line each, so a test sees exactly what the plug-in
// asked. VELO_RECORDING_REFUSE makes the factory give no interface;
// VELO_RECORDING_REMOVE_SONG removes the song file at the first song report, so that
// a second reading of the file would find nothing.
#include <unistd.h>

#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <string>

#include "velo/lyric_engine.h"

namespace {

void Log(const std::string& line) {
    const char* path = getenv("VELO_RECORDING_LOG");
    if (!path) return;
    if (FILE* f = fopen(path, "a")) {
        fprintf(f, "%s\n", line.c_str());
        fclose(f);
    }
}

bool gRemoved = false;

int VELO_STDCALL GetInfo(ILyricEngine*, char* name, char* version, char* description) {
    strcpy(name, "recording");
    strcpy(version, "v0");
    strcpy(description, "recording engine");
    Log("GetInfo");
    return 1;
}
int VELO_STDCALL SongChanged(ILyricEngine*, const char* path, const char* title,
                             const char* artist) {
    Log(std::string("SongChanged ") + path + "|" + title + "|" + artist);
    if (!gRemoved && getenv("VELO_RECORDING_REMOVE_SONG")) {
        gRemoved = true;
        unlink(path);
    }
    return 1;
}
int VELO_STDCALL Attach(ILyricEngine*, HMODULE module, HWND host, BOOL show) {
    Log(std::string("Attach") + (module ? " module" : " null") + (host ? " window" : " null") +
        " " + std::to_string(show));
    return 1;
}
int VELO_STDCALL SaveSettings(ILyricEngine*) {
    Log("SaveSettings");
    return 0;
}
int VELO_STDCALL SetPosition(ILyricEngine*, int ms) {
    Log("SetPosition " + std::to_string(ms));
    return 0;
}
int VELO_STDCALL ShowLyricWindow(ILyricEngine*) {
    Log("ShowLyricWindow");
    return 0;
}
int VELO_STDCALL Configure(ILyricEngine*) {
    Log("Configure");
    return 0;
}
void VELO_STDCALL Release(ILyricEngine*) {
    Log("Release");
}
int VELO_STDCALL DrawLyric(ILyricEngine*, int ms, HWND host, const RECT* area, HDC dc) {
    std::string line = "DrawLyric " + std::to_string(ms) + (host ? " window" : " null");
    if (area) {
        line += " " + std::to_string(area->right - area->left) + "x" +
                std::to_string(area->bottom - area->top);
    }
    Log(line + (dc ? " dc" : " null"));
    return 0;
}
int VELO_STDCALL HandleMouse(ILyricEngine*, int code, const MSG* msg) {
    Log("HandleMouse " + std::to_string(code) + (msg && msg->hwnd ? " window" : " null"));
    return 0;
}

const ILyricEngineVtbl kVtbl = {GetInfo,         SongChanged, Attach,  SaveSettings, SetPosition,
                                ShowLyricWindow, Configure,   Release, DrawLyric,    HandleMouse};
ILyricEngine gEngine = {&kVtbl};

}  // namespace

extern "C" __attribute__((visibility("default"))) int VELO_STDCALL Vev_erozu(const char* request,
                                                                             void* out) {
    if (getenv("VELO_RECORDING_REFUSE") || strcmp(request, VELO_REQUEST_ENGINE) != 0) return 0;
    Log("Vev_erozu");
    *static_cast<ILyricEngine**>(out) = &gEngine;
    return 1;
}
