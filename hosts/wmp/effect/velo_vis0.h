/* The effect plug-in's own class and its automation interface: a dual interface with one
   string property, the colour the visualization is set to, read and written through the
   table or by name through IDispatch. */
#ifndef VELO_HOSTS_WMP_EFFECT_VELO_VIS0_H
#define VELO_HOSTS_WMP_EFFECT_VELO_VIS0_H

#include "platform/com/com.h"

#ifdef __cplusplus
extern "C" {
#endif

typedef struct IVeloVis0 IVeloVis0;
typedef struct IVeloVis0Vtbl {
    VELO_IDISPATCH_SLOTS(IVeloVis0);
    /* "#RRGGBB", capital digits. */
    HRESULT(VELO_STDCALL* get_foregroundColor)(IVeloVis0* self, BSTR* colour);
    /* Seven characters: any first one, then six hexadecimal digits in either case. */
    HRESULT(VELO_STDCALL* put_foregroundColor)(IVeloVis0* self, BSTR colour);
} IVeloVis0Vtbl;
struct IVeloVis0 {
    const IVeloVis0Vtbl* lpVtbl;
};

/* The member id late binding finds for "foregroundColor". */
#define DISPID_VELOVIS0_FOREGROUNDCOLOR ((DISPID)1)

static const CLSID CLSID_VeloVis0 = {
    0x68B541AC, 0x49D4, 0x43AE, {0xA9, 0xB4, 0x16, 0xFB, 0x18, 0x68, 0x1B, 0x99}};
static const IID IID_IVeloVis0 = {
    0x88646BB8, 0xF46F, 0x4516, {0x92, 0xAC, 0xD5, 0x63, 0xEC, 0x64, 0x5D, 0xDD}};
/* The type library the class key names; it is not registered itself. */
static const GUID LIBID_VELOVIS0Lib = {
    0x2924A250, 0x8F6B, 0x4FCC, {0xA6, 0x75, 0x42, 0xA6, 0xB2, 0xCF, 0x55, 0xAB}};

#ifdef __cplusplus
}
#endif

#endif
