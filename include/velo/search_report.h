/* The last song change's search as velo find shows it: asked from the engine's
   factory with VELO_REQUEST_SEARCH_REPORT. */
#ifndef VELO_SEARCH_REPORT_H
#define VELO_SEARCH_REPORT_H

#ifdef __cplusplus
extern "C" {
#endif

typedef struct VeloSearchReport {
    /* Set by the caller: called once per candidate, in the order the script saw
       them; kind is "000" for a file, "z00..."/"r00..." with the pack for a pack entry. */
    void (*candidate)(void* user, int index, const char* kind, const char* name);
    void* user;
    /* Filled by the engine: the candidate the script chose and the one that loaded
       (-1 for none), whether a lyric is loaded, where an online lyric came from. */
    int chosen;
    int loaded;
    int lyricLoaded;
    char onlineSource[256];
    char title[256];
    char artist[256];
} VeloSearchReport;

#ifdef __cplusplus
}
#endif

#endif
