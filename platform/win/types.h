/* Handle and struct types the Windows-shaped interfaces use. Plain C so that
   hosts written in C can include the interface headers that depend on it. */
#ifndef VELO_PLATFORM_WIN_TYPES_H
#define VELO_PLATFORM_WIN_TYPES_H

#include <stdint.h>

/* The callee-pops convention exists only on 32-bit x86; elsewhere it is the
   platform's default convention. */
#if defined(__i386__)
#define VELO_STDCALL __attribute__((stdcall))
#else
#define VELO_STDCALL
#endif
#ifndef WINAPI
#define WINAPI VELO_STDCALL
#endif

#ifdef __cplusplus
extern "C" {
#endif

typedef int BOOL;
typedef uint8_t BYTE;
typedef uint16_t WORD;
typedef uint32_t DWORD;
typedef int32_t LONG;
typedef unsigned int UINT;
typedef uintptr_t WPARAM;
typedef intptr_t LPARAM;
typedef intptr_t LRESULT;

#ifndef TRUE
#define TRUE 1
#endif
#ifndef FALSE
#define FALSE 0
#endif

/* Distinct opaque handle types, so a window can't be passed where a DC goes. */
#define VELO_DECLARE_HANDLE(name) \
    struct name##__;              \
    typedef struct name##__* name
VELO_DECLARE_HANDLE(HWND);
VELO_DECLARE_HANDLE(HDC);
VELO_DECLARE_HANDLE(HMENU);
VELO_DECLARE_HANDLE(HFONT);
VELO_DECLARE_HANDLE(HBRUSH);
VELO_DECLARE_HANDLE(HBITMAP);
VELO_DECLARE_HANDLE(HINSTANCE);
#undef VELO_DECLARE_HANDLE
typedef HINSTANCE HMODULE;

typedef struct tagPOINT {
    LONG x;
    LONG y;
} POINT;

typedef struct tagRECT {
    LONG left;
    LONG top;
    LONG right;
    LONG bottom;
} RECT;

typedef struct tagSIZE {
    LONG cx;
    LONG cy;
} SIZE;

typedef struct tagMSG {
    HWND hwnd;
    UINT message;
    WPARAM wParam;
    LPARAM lParam;
    DWORD time;
    POINT pt;
} MSG;

#ifdef __cplusplus
}
#endif

#endif
