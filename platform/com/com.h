/* The component object model as far as the player plug-ins need it: identifiers,
   status codes, IUnknown, IClassFactory, IDispatch, BSTR and VARIANT. Interfaces are
   tables of function pointers with the interface pointer first, so that C and C++
   implement and call them alike. Identifiers are passed by pointer. */
#ifndef VELO_PLATFORM_COM_COM_H
#define VELO_PLATFORM_COM_COM_H

#include <stdint.h>
#ifndef __cplusplus
#include <uchar.h>
#endif

#include "platform/win/types.h"

#ifdef __cplusplus
extern "C" {
#endif

typedef int32_t HRESULT;
typedef uint32_t ULONG;
typedef DWORD LCID;
typedef LONG DISPID;
typedef int16_t SHORT;

typedef struct GUID {
    uint32_t Data1;
    uint16_t Data2;
    uint16_t Data3;
    uint8_t Data4[8];
} GUID;
typedef GUID IID;
typedef GUID CLSID;

#define SUCCEEDED(hr) (((HRESULT)(hr)) >= 0)
#define FAILED(hr) (((HRESULT)(hr)) < 0)

#define S_OK ((HRESULT)0)
#define S_FALSE ((HRESULT)1)
#define E_NOTIMPL ((HRESULT)0x80004001u)
#define E_NOINTERFACE ((HRESULT)0x80004002u)
#define E_POINTER ((HRESULT)0x80004003u)
#define E_ABORT ((HRESULT)0x80004004u)
#define E_FAIL ((HRESULT)0x80004005u)
#define E_UNEXPECTED ((HRESULT)0x8000FFFFu)
#define E_ACCESSDENIED ((HRESULT)0x80070005u)
#define E_OUTOFMEMORY ((HRESULT)0x8007000Eu)
#define E_INVALIDARG ((HRESULT)0x80070057u)
#define CLASS_E_NOAGGREGATION ((HRESULT)0x80040110u)
#define CLASS_E_CLASSNOTAVAILABLE ((HRESULT)0x80040111u)
#define REGDB_E_READREGDB ((HRESULT)0x80040150u)
#define REGDB_E_WRITEREGDB ((HRESULT)0x80040151u)
#define REGDB_E_CLASSNOTREG ((HRESULT)0x80040154u)
#define SELFREG_E_TYPELIB ((HRESULT)0x80040200u)
#define SELFREG_E_CLASS ((HRESULT)0x80040201u)
#define CO_E_DLLNOTFOUND ((HRESULT)0x800401F8u)
#define CO_E_ERRORINDLL ((HRESULT)0x800401F9u)
#define DISP_E_UNKNOWNINTERFACE ((HRESULT)0x80020001u)
#define DISP_E_MEMBERNOTFOUND ((HRESULT)0x80020003u)
#define DISP_E_PARAMNOTFOUND ((HRESULT)0x80020004u)
#define DISP_E_TYPEMISMATCH ((HRESULT)0x80020005u)
#define DISP_E_UNKNOWNNAME ((HRESULT)0x80020006u)
#define DISP_E_BADPARAMCOUNT ((HRESULT)0x8002000Eu)
/* A Win32 error code as a status. */
#define HRESULT_FROM_WIN32(x) \
    ((HRESULT)(x) <= 0 ? (HRESULT)(x) : (HRESULT)(((uint32_t)(x)&0xFFFFu) | 0x80070000u))

/* Where CoCreateInstance may run the object; only in-process servers exist here. */
#define CLSCTX_INPROC_SERVER 0x1u

/* Text: UTF-16, as the player speaks it. A BSTR points at its first character; the
   four bytes before it hold its length in bytes, and a zero follows it. */
typedef char16_t OLECHAR;
typedef OLECHAR WCHAR;
typedef OLECHAR* BSTR;

typedef int16_t VARIANT_BOOL;
#define VARIANT_TRUE ((VARIANT_BOOL)-1)
#define VARIANT_FALSE ((VARIANT_BOOL)0)

typedef uint16_t VARTYPE;
#define VT_EMPTY ((VARTYPE)0)
#define VT_I4 ((VARTYPE)3)
#define VT_R8 ((VARTYPE)5)
#define VT_BSTR ((VARTYPE)8)
#define VT_DISPATCH ((VARTYPE)9)
#define VT_BOOL ((VARTYPE)11)
#define VT_UNKNOWN ((VARTYPE)13)

typedef struct IUnknown IUnknown;
typedef struct IDispatch IDispatch;
typedef struct ITypeInfo ITypeInfo; /* never handed out here: GetTypeInfo answers E_NOTIMPL */

typedef struct tagVARIANT {
    VARTYPE vt;
    WORD wReserved1;
    WORD wReserved2;
    WORD wReserved3;
    union {
        int64_t llVal;
        LONG lVal;
        double dblVal;
        VARIANT_BOOL boolVal;
        BSTR bstrVal;
        IUnknown* punkVal;
        IDispatch* pdispVal;
        void* byref;
        void* reserved[2];
    };
} VARIANT;
typedef VARIANT VARIANTARG;

/* The slots every interface starts with. */
#define VELO_IUNKNOWN_SLOTS(Self)                                                      \
    HRESULT(VELO_STDCALL* QueryInterface)(Self * self, const IID* iid, void** object); \
    ULONG(VELO_STDCALL* AddRef)(Self * self);                                          \
    ULONG(VELO_STDCALL* Release)(Self * self)

typedef struct IUnknownVtbl {
    VELO_IUNKNOWN_SLOTS(IUnknown);
} IUnknownVtbl;
struct IUnknown {
    const IUnknownVtbl* lpVtbl;
};

typedef struct IClassFactory IClassFactory;
typedef struct IClassFactoryVtbl {
    VELO_IUNKNOWN_SLOTS(IClassFactory);
    HRESULT(VELO_STDCALL* CreateInstance)
    (IClassFactory* self, IUnknown* outer, const IID* iid, void** object);
    HRESULT(VELO_STDCALL* LockServer)(IClassFactory* self, BOOL lock);
} IClassFactoryVtbl;
struct IClassFactory {
    const IClassFactoryVtbl* lpVtbl;
};

/* Late binding, as far as a dual interface needs it. */
#define DISPATCH_METHOD 0x1
#define DISPATCH_PROPERTYGET 0x2
#define DISPATCH_PROPERTYPUT 0x4
#define DISPATCH_PROPERTYPUTREF 0x8
#define DISPID_UNKNOWN ((DISPID)-1)
#define DISPID_PROPERTYPUT ((DISPID)-3)

typedef struct tagDISPPARAMS {
    VARIANTARG* rgvarg; /* the arguments, last first */
    DISPID* rgdispidNamedArgs;
    UINT cArgs;
    UINT cNamedArgs;
} DISPPARAMS;

typedef struct tagEXCEPINFO {
    WORD wCode;
    WORD wReserved;
    BSTR bstrSource;
    BSTR bstrDescription;
    BSTR bstrHelpFile;
    DWORD dwHelpContext;
    void* pvReserved;
    HRESULT(VELO_STDCALL* pfnDeferredFillIn)(struct tagEXCEPINFO* info);
    HRESULT scode;
} EXCEPINFO;

/* The slots of IDispatch, after those of IUnknown, for interfaces derived from it. */
#define VELO_IDISPATCH_SLOTS(Self)                                                               \
    VELO_IUNKNOWN_SLOTS(Self);                                                                   \
    HRESULT(VELO_STDCALL* GetTypeInfoCount)(Self * self, UINT * count);                          \
    HRESULT(VELO_STDCALL* GetTypeInfo)(Self * self, UINT index, LCID locale, ITypeInfo * *info); \
    HRESULT(VELO_STDCALL* GetIDsOfNames)                                                         \
    (Self * self, const IID* iid, OLECHAR** names, UINT count, LCID locale, DISPID* ids);        \
    HRESULT(VELO_STDCALL* Invoke)                                                                \
    (Self * self, DISPID member, const IID* iid, LCID locale, WORD flags, DISPPARAMS* params,    \
     VARIANT* result, EXCEPINFO* exception, UINT* argumentError)

typedef struct IDispatchVtbl {
    VELO_IDISPATCH_SLOTS(IDispatch);
} IDispatchVtbl;
struct IDispatch {
    const IDispatchVtbl* lpVtbl;
};

static const IID IID_NULL = {0, 0, 0, {0, 0, 0, 0, 0, 0, 0, 0}};
static const IID IID_IUnknown = {
    0x00000000, 0x0000, 0x0000, {0xC0, 0x00, 0x00, 0x00, 0x00, 0x00, 0x00, 0x46}};
static const IID IID_IClassFactory = {
    0x00000001, 0x0000, 0x0000, {0xC0, 0x00, 0x00, 0x00, 0x00, 0x00, 0x00, 0x46}};
static const IID IID_IDispatch = {
    0x00020400, 0x0000, 0x0000, {0xC0, 0x00, 0x00, 0x00, 0x00, 0x00, 0x00, 0x46}};

/* What an in-process server library exports, looked up by these names. */
typedef HRESULT(VELO_STDCALL* DllGetClassObjectProc)(const CLSID* clsid, const IID* iid,
                                                     void** object);
typedef HRESULT(VELO_STDCALL* DllCanUnloadNowProc)(void);
typedef HRESULT(VELO_STDCALL* DllRegisterServerProc)(void);
#define VELO_DLL_GET_CLASS_OBJECT "DllGetClassObject"
#define VELO_DLL_CAN_UNLOAD_NOW "DllCanUnloadNow"
#define VELO_DLL_REGISTER_SERVER "DllRegisterServer"
#define VELO_DLL_UNREGISTER_SERVER "DllUnregisterServer"

#ifdef __cplusplus
}
#endif

#endif
