/* The part of the 32-bit Windows API that the simulated machine offers, for C and C++. Names,
 * values and layouts are the real ones, so that one source builds against this header and the real
 * one. */
#ifndef KESTREL_WINDOWS_H
#define KESTREL_WINDOWS_H

#include <stddef.h>
#include <string.h>

#ifdef __cplusplus
extern "C" {
#endif

/* Basic types */

#ifndef __stdcall
#define __stdcall __attribute__((__stdcall__))
#endif
/* The called function takes its arguments off the stack, so both sides must agree on this. A
   callback declared without it unbalances the stack. */
#define WINAPI __stdcall
#define APIENTRY WINAPI
#define CALLBACK __stdcall

#define VOID void
#define FALSE 0
#define TRUE 1

typedef char CHAR;
typedef unsigned char BYTE;
typedef unsigned short WORD;
/* Long has 4 bytes only in a 32-bit build, and the structures below count on that. For the same
   reason ULONG_PTR can hold a pointer. */
typedef unsigned long DWORD, ULONG, ULONG_PTR, DWORD_PTR, SIZE_T, COLORREF;
/* HRESULT has to be signed, because SUCCEEDED and FAILED look at the sign. */
typedef long LONG, LONG_PTR, LPARAM, LRESULT, HRESULT, LSTATUS;
/* An int rather than a bool: any value but 0 means true, so compare with FALSE, not with TRUE. */
typedef int BOOL, INT, INT_PTR;
typedef unsigned int UINT, UINT_PTR, WPARAM;
typedef float FLOAT;
typedef WORD ATOM;
typedef DWORD ACCESS_MASK, REGSAM;
/* HGDIOBJ is a plain void*, so brushes, bitmaps and regions convert to it silently, but C++ needs
   a cast on the way back. */
typedef void *PVOID, *LPVOID, *HANDLE, *HGLOBAL, *HGDIOBJ;
typedef const void* LPCVOID;
typedef char* LPSTR;
typedef const char* LPCSTR;
typedef BYTE* LPBYTE;
typedef DWORD *PDWORD, *LPDWORD;
typedef BOOL* LPBOOL;
typedef LONG* LPLONG;
typedef int(WINAPI* PROC)();
typedef int(WINAPI* FARPROC)();

/* Each handle becomes a pointer to a struct of its own that is never defined, so the compiler
   refuses an HDC where an HWND is due. */
#define DECLARE_HANDLE(name) typedef struct name##__* name
DECLARE_HANDLE(HINSTANCE);
DECLARE_HANDLE(HWND);
DECLARE_HANDLE(HDC);
DECLARE_HANDLE(HGLRC);
DECLARE_HANDLE(HBITMAP);
DECLARE_HANDLE(HBRUSH);
DECLARE_HANDLE(HRGN);
DECLARE_HANDLE(HICON);
DECLARE_HANDLE(HMENU);
DECLARE_HANDLE(HDESK);
DECLARE_HANDLE(HKEY);
typedef HINSTANCE HMODULE;
typedef HICON HCURSOR;
typedef HKEY* PHKEY;

typedef struct tagPOINT {
    LONG x, y;
} POINT, *LPPOINT;

/* Right and bottom lie just outside, so the width is right - left. */
typedef struct tagRECT {
    LONG left, top, right, bottom;
} RECT, *LPRECT;

typedef struct _GUID {
    DWORD Data1;
    WORD Data2, Data3;
    BYTE Data4[8];
} GUID, IID;

#define LOWORD(value) ((WORD)((DWORD_PTR)(value)&0xFFFF))
/* The result is unsigned: a coordinate of -1 comes out as 65535 and has to be cast to short. */
#define HIWORD(value) ((WORD)((DWORD_PTR)(value) >> 16))
/* MAKELPARAM(640, 480) is 0x01E00280. Going through WORD first keeps a negative low half from
   spilling into the high one: (-1, 2) gives 0x0002FFFF. */
#define MAKELPARAM(low, high) ((LPARAM)((DWORD)(WORD)(low) | (DWORD)(WORD)(high) << 16))
#define ZeroMemory(block, bytes) memset((block), 0, (bytes))

#define S_OK ((HRESULT)0)
#define E_NOINTERFACE ((HRESULT)0x80004002)
#define SUCCEEDED(result) ((HRESULT)(result) >= 0)
#define FAILED(result) ((HRESULT)(result) < 0)

/* These are plain error numbers, not HRESULTs. They are positive, so SUCCEEDED() would take each
   of them for success. */
#define ERROR_SUCCESS 0L
#define ERROR_FILE_NOT_FOUND 2L
#define ERROR_ACCESS_DENIED 5L
#define ERROR_INVALID_HANDLE 6L
#define ERROR_NOT_ENOUGH_MEMORY 8L
#define ERROR_INVALID_DATA 13L
#define ERROR_MORE_DATA 234L

/* Kernel */

#define DLL_PROCESS_DETACH 0
#define DLL_PROCESS_ATTACH 1
#define DLL_THREAD_ATTACH 2
#define DLL_THREAD_DETACH 3

#define GMEM_FIXED 0x0
#define GMEM_ZEROINIT 0x40
/* Fixed memory, so the returned handle is itself the address, and filled with zeros. */
#define GPTR (GMEM_FIXED | GMEM_ZEROINIT)

#define MEM_COMMIT 0x1000
#define MEM_RESERVE 0x2000
/* Used alone, with a size of 0 and the address that the reservation returned; VirtualFree then
   gives up the whole block. */
#define MEM_RELEASE 0x8000
#define PAGE_READWRITE 0x04
#define PAGE_EXECUTE_READWRITE 0x40

/* The same bits as WAIT_FAILED, but this one is a time passed in and the other a result. */
#define INFINITE 0xFFFFFFFF
#define WAIT_OBJECT_0 ((DWORD)0)
#define WAIT_TIMEOUT 258L
#define WAIT_FAILED ((DWORD)0xFFFFFFFF)
#define MAXIMUM_ALLOWED 0x02000000L

/* Never defined here, so callers can pass only a pointer, in practice null. */
typedef struct _SECURITY_ATTRIBUTES* LPSECURITY_ATTRIBUTES;
typedef DWORD(WINAPI* LPTHREAD_START_ROUTINE)(LPVOID parameter);

HGLOBAL WINAPI GlobalAlloc(UINT flags, SIZE_T bytes);
SIZE_T WINAPI GlobalSize(HGLOBAL block);
HGLOBAL WINAPI GlobalFree(HGLOBAL block);
LPVOID WINAPI VirtualAlloc(LPVOID address, SIZE_T bytes, DWORD type, DWORD protection);
BOOL WINAPI VirtualFree(LPVOID address, SIZE_T bytes, DWORD type);
/* The old protection is written through the last parameter, which Windows requires even when the
   caller has no use for it. */
BOOL WINAPI VirtualProtect(LPVOID address, SIZE_T bytes, DWORD protection, DWORD* oldProtection);
BOOL WINAPI FlushInstructionCache(HANDLE process, LPCVOID address, SIZE_T bytes);

/* If the name is already in use, the existing mutex is opened and `owned` has no effect, so the
   caller cannot assume that it holds the mutex. */
HANDLE WINAPI CreateMutexA(LPSECURITY_ATTRIBUTES security, BOOL owned, LPCSTR name);
BOOL WINAPI ReleaseMutex(HANDLE mutex);
HANDLE WINAPI CreateThread(LPSECURITY_ATTRIBUTES security, SIZE_T stackBytes,
                           LPTHREAD_START_ROUTINE routine, LPVOID parameter, DWORD flags,
                           LPDWORD threadId);
DWORD WINAPI WaitForSingleObject(HANDLE object, DWORD milliseconds);
BOOL WINAPI CloseHandle(HANDLE object);
void WINAPI Sleep(DWORD milliseconds);
/* Wraps to 0 after about 49.7 days. The unsigned difference of two readings stays right across the
   wrap: 5 - 0xFFFFFFFB is 10. */
DWORD WINAPI GetTickCount(void);
HANDLE WINAPI GetCurrentProcess(void);
DWORD WINAPI GetCurrentProcessId(void);
DWORD WINAPI GetCurrentThreadId(void);
/* Kept per thread and overwritten by later calls, so read it right after the call that failed. */
DWORD WINAPI GetLastError(void);
void WINAPI SetLastError(DWORD error);
HMODULE WINAPI GetModuleHandleA(LPCSTR name);
int WINAPI lstrcmpA(LPCSTR left, LPCSTR right);
int WINAPI lstrcmpiA(LPCSTR left, LPCSTR right);

/* Registry */

#define HKEY_CURRENT_CONFIG ((HKEY)(ULONG_PTR)0x80000005)
#define KEY_READ 0x20019
#define REG_SZ 1

/* The registry functions return their error code directly instead of leaving it to GetLastError. */
LSTATUS WINAPI RegOpenKeyExA(HKEY parent, LPCSTR path, DWORD options, REGSAM access, PHKEY key);
/* `bytes` goes in as the buffer's capacity and comes back as the value's size. A stored string may
   lack its terminating zero, so the reader has to add one. */
LSTATUS WINAPI RegQueryValueExA(HKEY key, LPCSTR name, LPDWORD reserved, LPDWORD type, LPBYTE data,
                                LPDWORD bytes);
LSTATUS WINAPI RegCloseKey(HKEY key);

/* Windows and messages */

#define WM_CREATE 0x0001
#define WM_DESTROY 0x0002
#define WM_MOVE 0x0003
#define WM_SIZE 0x0005
#define WM_SETFOCUS 0x0007
#define WM_KILLFOCUS 0x0008
#define WM_PAINT 0x000F
#define WM_CLOSE 0x0010
#define WM_WINDOWPOSCHANGED 0x0047
#define WM_DISPLAYCHANGE 0x007E
/* The last message a window gets; what belongs to the window can be let go here, not earlier. */
#define WM_NCDESTROY 0x0082
#define WM_NCPAINT 0x0085
/* The system uses the low four bits of wParam itself, so mask with 0xFFF0 before comparing with
   SC_SCREENSAVE. */
#define WM_SYSCOMMAND 0x0112
#define WM_USER 0x0400
#define SC_SCREENSAVE 0xF140

#define CS_VREDRAW 0x0001
#define CS_HREDRAW 0x0002
#define CS_OWNDC 0x0020
#define CS_CLASSDC 0x0040
#define CS_PARENTDC 0x0080

/* Zero, so no test with & can find it; it is what a window has without WS_POPUP or a child style. */
#define WS_OVERLAPPED 0x00000000L
#define WS_OVERLAPPEDWINDOW 0x00CF0000L
/* OpenGL windows need this and WS_CLIPSIBLINGS, so that drawing does not run over other windows. */
#define WS_CLIPCHILDREN 0x02000000L
#define WS_CLIPSIBLINGS 0x04000000L
#define WS_VISIBLE 0x10000000L
#define WS_POPUP 0x80000000L
#define CW_USEDEFAULT ((int)0x80000000)

#define SW_HIDE 0
#define SW_SHOWNORMAL 1
#define SW_SHOWNOACTIVATE 4
#define SW_SHOW 5
#define SW_SHOWDEFAULT 10

/* Negative indexes name the system's own values; those from 0 up address the cbWndExtra bytes. */
#define GWL_WNDPROC (-4)
#define GWL_STYLE (-16)
#define GWL_USERDATA (-21)
#define GWLP_WNDPROC (-4)

#define SM_CXSCREEN 0
#define SM_CYSCREEN 1

typedef LRESULT(CALLBACK* WNDPROC)(HWND window, UINT message, WPARAM wParam, LPARAM lParam);

typedef struct tagWNDCLASSA {
    UINT style;
    WNDPROC lpfnWndProc;
    int cbClsExtra, cbWndExtra;
    HINSTANCE hInstance;
    HICON hIcon;
    HCURSOR hCursor;
    HBRUSH hbrBackground;
    LPCSTR lpszMenuName, lpszClassName;
} WNDCLASSA;

typedef struct tagWINDOWPOS {
    HWND hwnd, hwndInsertAfter;
    int x, y, cx, cy;
    UINT flags;
} WINDOWPOS;

ATOM WINAPI RegisterClassA(const WNDCLASSA* windowClass);
/* The window procedure already runs during this call, for WM_CREATE among others, so it gets
   messages before the caller has the handle. */
HWND WINAPI CreateWindowExA(DWORD extendedStyle, LPCSTR className, LPCSTR title, DWORD style, int x,
                            int y, int width, int height, HWND parent, HMENU menu,
                            HINSTANCE instance, LPVOID parameter);
#define CreateWindowA(...) CreateWindowExA(0, __VA_ARGS__)
BOOL WINAPI DestroyWindow(HWND window);
BOOL WINAPI IsWindow(HWND window);
BOOL WINAPI ShowWindow(HWND window, int command);
BOOL WINAPI MoveWindow(HWND window, int x, int y, int width, int height, BOOL repaint);
BOOL WINAPI BringWindowToTop(HWND window);
HWND WINAPI SetFocus(HWND window);
HWND WINAPI GetForegroundWindow(void);
/* In client coordinates, so left and top are 0; GetWindowRect gives screen coordinates.
   ClientToScreen leads from one to the other. */
BOOL WINAPI GetClientRect(HWND window, LPRECT rect);
BOOL WINAPI GetWindowRect(HWND window, LPRECT rect);
BOOL WINAPI ClientToScreen(HWND window, LPPOINT point);
int WINAPI GetClassNameA(HWND window, LPSTR name, int capacity);
LONG WINAPI GetWindowLongA(HWND window, int index);
LONG WINAPI SetWindowLongA(HWND window, int index, LONG value);
/* Possible because a pointer fits into a LONG here. */
#define GetWindowLongPtrA GetWindowLongA
#define SetWindowLongPtrA SetWindowLongA
int WINAPI GetSystemMetrics(int index);

LRESULT WINAPI DefWindowProcA(HWND window, UINT message, WPARAM wParam, LPARAM lParam);
/* The way to pass a message on to the procedure that SetWindowLongA replaced; its old value need
   not be a directly callable address. */
LRESULT WINAPI CallWindowProcA(WNDPROC procedure, HWND window, UINT message, WPARAM wParam,
                               LPARAM lParam);
LRESULT WINAPI SendMessageA(HWND window, UINT message, WPARAM wParam, LPARAM lParam);

HDESK WINAPI OpenDesktopA(LPCSTR name, DWORD flags, BOOL inherit, ACCESS_MASK access);
BOOL WINAPI CloseDesktop(HDESK desktop);

HDC WINAPI GetDC(HWND window);
int WINAPI ReleaseDC(HWND window, HDC dc);
HWND WINAPI WindowFromDC(HDC dc);
int WINAPI FillRect(HDC dc, const RECT* rect, HBRUSH brush);

/* GDI */

#define OBJ_BRUSH 2
/* A window's or screen's DC; memory DCs report OBJ_MEMDC instead. */
#define OBJ_DC 3
#define OBJ_BITMAP 7
#define OBJ_REGION 8
#define OBJ_MEMDC 10

#define WHITE_BRUSH 0
#define BLACK_BRUSH 4

#define HORZRES 8
#define VERTRES 10
#define BITSPIXEL 12

#define BI_RGB 0L
/* The three colour masks then follow the header, where the colour table would be. */
#define BI_BITFIELDS 3L
#define DIB_RGB_COLORS 0
#define RDH_RECTANGLES 1

#define CLR_INVALID 0xFFFFFFFF
/* Red is in the lowest byte: RGB(1, 2, 3) is 0x030201. A 32-bit pixel with red at 0xFF0000 has the
   opposite order, so the two cannot be exchanged without conversion. */
#define RGB(r, g, b) ((COLORREF)((BYTE)(r) | (DWORD)(BYTE)(g) << 8 | (DWORD)(BYTE)(b) << 16))
#define GetRValue(color) ((BYTE)(color))
#define GetGValue(color) ((BYTE)((color) >> 8))
#define GetBValue(color) ((BYTE)((color) >> 16))

#define PFD_TYPE_RGBA 0
#define PFD_TYPE_COLORINDEX 1
#define PFD_MAIN_PLANE 0
#define PFD_DOUBLEBUFFER 0x01
#define PFD_STEREO 0x02
#define PFD_DRAW_TO_WINDOW 0x04
#define PFD_DRAW_TO_BITMAP 0x08
#define PFD_SUPPORT_GDI 0x10
#define PFD_SUPPORT_OPENGL 0x20
#define PFD_SWAP_COPY 0x400

typedef struct tagPIXELFORMATDESCRIPTOR {
    WORD nSize, nVersion;
    DWORD dwFlags;
    BYTE iPixelType, cColorBits;
    BYTE cRedBits, cRedShift, cGreenBits, cGreenShift, cBlueBits, cBlueShift;
    BYTE cAlphaBits, cAlphaShift;
    BYTE cAccumBits, cAccumRedBits, cAccumGreenBits, cAccumBlueBits, cAccumAlphaBits;
    BYTE cDepthBits, cStencilBits, cAuxBuffers, iLayerType, bReserved;
    DWORD dwLayerMask, dwVisibleMask, dwDamageMask;
} PIXELFORMATDESCRIPTOR, *LPPIXELFORMATDESCRIPTOR;

typedef struct tagLAYERPLANEDESCRIPTOR LAYERPLANEDESCRIPTOR, *LPLAYERPLANEDESCRIPTOR;

/* Blue comes first in memory, so read as a little-endian word this is 0x00RRGGBB. */
typedef struct tagRGBQUAD {
    BYTE rgbBlue, rgbGreen, rgbRed, rgbReserved;
} RGBQUAD;

typedef struct tagBITMAPINFOHEADER {
    DWORD biSize;
    /* A negative height means that the top row comes first in memory; a positive one starts at the
       bottom. */
    LONG biWidth, biHeight;
    WORD biPlanes, biBitCount;
    DWORD biCompression, biSizeImage;
    LONG biXPelsPerMeter, biYPelsPerMeter;
    DWORD biClrUsed, biClrImportant;
} BITMAPINFOHEADER;

typedef struct tagBITMAPINFO {
    BITMAPINFOHEADER bmiHeader;
    /* Only the first entry is declared. A longer table or the three masks of BI_BITFIELDS need a
       block larger than sizeof(BITMAPINFO). */
    RGBQUAD bmiColors[1];
} BITMAPINFO, *LPBITMAPINFO;

typedef struct tagBITMAP {
    LONG bmType, bmWidth, bmHeight, bmWidthBytes;
    WORD bmPlanes, bmBitsPixel;
    LPVOID bmBits;
} BITMAP;

typedef struct tagDIBSECTION {
    BITMAP dsBm;
    BITMAPINFOHEADER dsBmih;
    DWORD dsBitfields[3];
    HANDLE dshSection;
    DWORD dsOffset;
} DIBSECTION;

typedef struct _RGNDATAHEADER {
    DWORD dwSize, iType, nCount, nRgnSize;
    RECT rcBound;
} RGNDATAHEADER;

typedef struct _RGNDATA {
    RGNDATAHEADER rdh;
    /* The rectangles begin here, nCount of them. Three take 32 + 3 * 16 = 80 bytes, so the size
       must come from the count, not from sizeof(RGNDATA). */
    char Buffer[1];
} RGNDATA, *LPRGNDATA;

typedef struct tagXFORM XFORM;

HDC WINAPI CreateCompatibleDC(HDC dc);
BOOL WINAPI DeleteDC(HDC dc);
int WINAPI GetDeviceCaps(HDC dc, int index);
/* The pixels at `bits` belong to the bitmap and go with it. Call GdiFlush before touching them,
   since GDI may still have drawing queued. */
HBITMAP WINAPI CreateDIBSection(HDC dc, const BITMAPINFO* info, UINT usage, void** bits,
                                HANDLE section, DWORD offset);
HBRUSH WINAPI CreateSolidBrush(COLORREF color);
HRGN WINAPI CreateRectRgn(int left, int top, int right, int bottom);
HRGN WINAPI ExtCreateRegion(const XFORM* transform, DWORD bytes, const RGNDATA* data);
HGDIOBJ WINAPI GetStockObject(int index);
/* Returns the object that was selected before; select it again before deleting the new one, as an
   object in use by a DC should not be deleted. */
HGDIOBJ WINAPI SelectObject(HDC dc, HGDIOBJ object);
HGDIOBJ WINAPI GetCurrentObject(HDC dc, UINT type);
DWORD WINAPI GetObjectType(HGDIOBJ object);
/* For a DIB section, `bytes` decides the answer: room for a BITMAP gets just that, room for a
   DIBSECTION gets the masks too. */
int WINAPI GetObjectA(HANDLE object, int bytes, LPVOID description);
BOOL WINAPI DeleteObject(HGDIOBJ object);
BOOL WINAPI FillRgn(HDC dc, HRGN region, HBRUSH brush);
COLORREF WINAPI GetPixel(HDC dc, int x, int y);
BOOL WINAPI GdiFlush(void);
/* Above 0 is success, 0 means the escape is not supported, and below 0 is an error, so a test for
   non-zero is not enough. */
int WINAPI ExtEscape(HDC dc, int escape, int inputBytes, LPCSTR input, int outputBytes,
                     LPSTR output);

/* Formats are numbered from 1; 0 reports failure. */
int WINAPI ChoosePixelFormat(HDC dc, const PIXELFORMATDESCRIPTOR* wanted);
int WINAPI DescribePixelFormat(HDC dc, int format, UINT bytes, LPPIXELFORMATDESCRIPTOR descriptor);
int WINAPI GetPixelFormat(HDC dc);
/* A window's format can be set only once, so a wrong choice means making a new window. */
BOOL WINAPI SetPixelFormat(HDC dc, int format, const PIXELFORMATDESCRIPTOR* descriptor);
BOOL WINAPI SwapBuffers(HDC dc);

/* The GL runtime */

HGLRC WINAPI wglCreateContext(HDC dc);
BOOL WINAPI wglDeleteContext(HGLRC context);
/* The current context belongs to the calling thread. A null context releases it, which must happen
   before another thread can take it. */
BOOL WINAPI wglMakeCurrent(HDC dc, HGLRC context);
BOOL WINAPI wglShareLists(HGLRC source, HGLRC adopter);
BOOL WINAPI wglCopyContext(HGLRC source, HGLRC destination, UINT mask);
HGLRC WINAPI wglGetCurrentContext(void);
HDC WINAPI wglGetCurrentDC(void);
/* Needs a current context, and the address may hold only for contexts of the same pixel format.
   Null means that the function is not there. */
PROC WINAPI wglGetProcAddress(LPCSTR name);

#ifdef __cplusplus
}
#endif

#endif /* KESTREL_WINDOWS_H */
