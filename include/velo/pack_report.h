/* What velo pack asks the engine through VELO_REQUEST_PACK_REPORT: build the pack
   index of the given packs with the engine's own code, then hand over its pairs, or
   the candidates a song change would take for a title and artist. Plain C. */
#ifndef VELO_PACK_REPORT_H
#define VELO_PACK_REPORT_H

#ifdef __cplusplus
extern "C" {
#endif

/* One pair: the pack's search-list entry ("z00" or "r00" and its path) and the name
   of a lyric entry inside it. */
typedef void (*VeloPackPairProc)(void* context, const char* source, const char* name);

typedef struct VeloPackReport {
    /* In: search-list entries of the packs, in order. */
    const char* const* sources;
    int sourceCount;
    /* In: with a title, the candidates for it and artist (null: ""); without, the index. */
    const char* title;
    const char* artist;
    VeloPackPairProc onPair;
    void* context;
    /* Out: the pairs handed over. */
    int count;
} VeloPackReport;

#ifdef __cplusplus
}
#endif

#endif
