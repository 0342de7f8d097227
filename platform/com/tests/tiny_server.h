/* A class of the test server: a counter behind a small interface of its own. */
#ifndef VELO_COM_TESTS_TINY_SERVER_H
#define VELO_COM_TESTS_TINY_SERVER_H

#include "platform/com/com.h"

typedef struct ITinyCounter ITinyCounter;
typedef struct ITinyCounterVtbl {
    VELO_IUNKNOWN_SLOTS(ITinyCounter);
    HRESULT(VELO_STDCALL* Add)(ITinyCounter* self, LONG amount);
    HRESULT(VELO_STDCALL* Total)(ITinyCounter* self, LONG* total);
} ITinyCounterVtbl;
struct ITinyCounter {
    const ITinyCounterVtbl* lpVtbl;
};

static const CLSID CLSID_TinyCounter = {
    0x5E0E3F0A, 0x6C1B, 0x4D2E, {0x9A, 0x41, 0x0B, 0x7C, 0x22, 0x35, 0xE8, 0x91}};
static const IID IID_ITinyCounter = {
    0x5E0E3F0B, 0x6C1B, 0x4D2E, {0x9A, 0x41, 0x0B, 0x7C, 0x22, 0x35, 0xE8, 0x91}};

#endif
