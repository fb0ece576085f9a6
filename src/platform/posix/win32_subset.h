// The Win32 subset the filter uses, for platforms without the Win32 API.
// Written from the documented behaviour of each call; see the sources in
// this folder for what each one does here.
#pragma once

#include <cstddef>
#include <cstdint>

#include "cssfilter/host_memory.h"

typedef int BOOL;
typedef BOOL *LPBOOL;
typedef unsigned char BYTE;
typedef unsigned short WORD;
typedef std::uint32_t DWORD;
typedef DWORD *LPDWORD;
typedef unsigned int UINT;
typedef std::int32_t LONG;
typedef int INT;
typedef std::size_t SIZE_T;
typedef std::uintptr_t UINT_PTR;
typedef void *LPVOID;
typedef const void *LPCVOID;
typedef char CHAR;
typedef char *LPSTR;
typedef const char *LPCSTR;
typedef char16_t WCHAR;  // UTF-16 code unit, as on Windows
typedef WCHAR *LPWSTR;
typedef const WCHAR *LPCWSTR;
typedef void *HANDLE;
typedef void *HCURSOR;
typedef void *HDC;
typedef void *HWND;
typedef void *HINSTANCE;
typedef DWORD COLORREF;
typedef void *LPOVERLAPPED;

#define WINAPI
#ifndef TRUE
#define TRUE 1
#endif
#ifndef FALSE
#define FALSE 0
#endif

// A HANDLE passed to WriteFile / SetEndOfFile carries a POSIX file
// descriptor: (HANDLE)(intptr_t)fd.
#define INVALID_HANDLE_VALUE ((HANDLE)(std::intptr_t)-1)

#define CP_ACP 0u  // the ANSI code page: Windows-1252 here
#define CP_UTF8 65001u

// MultiByteToWideChar flags
#define MB_PRECOMPOSED 0x00000001u
#define MB_COMPOSITE 0x00000002u
#define MB_USEGLYPHCHARS 0x00000004u
#define MB_ERR_INVALID_CHARS 0x00000008u

// WideCharToMultiByte flags
#define WC_DISCARDNS 0x00000010u
#define WC_SEPCHARS 0x00000020u
#define WC_DEFAULTCHAR 0x00000040u
#define WC_ERR_INVALID_CHARS 0x00000080u
#define WC_COMPOSITECHECK 0x00000200u
#define WC_NO_BEST_FIT_CHARS 0x00000400u

// Error codes reported through GetLastError
#define ERROR_SUCCESS 0u
#define NO_ERROR 0u
#define ERROR_INVALID_HANDLE 6u
#define ERROR_NOT_ENOUGH_MEMORY 8u
#define ERROR_WRITE_FAULT 29u
#define ERROR_GEN_FAILURE 31u
#define ERROR_HANDLE_DISK_FULL 39u
#define ERROR_INVALID_PARAMETER 87u
#define ERROR_BROKEN_PIPE 109u
#define ERROR_DISK_FULL 112u
#define ERROR_INSUFFICIENT_BUFFER 122u
#define ERROR_NEGATIVE_SEEK 131u
#define ERROR_SEEK_ON_DEVICE 132u
#define ERROR_DISCARDED 157u
#define ERROR_NOT_LOCKED 158u
#define ERROR_NOACCESS 998u
#define ERROR_INVALID_FLAGS 1004u
#define ERROR_INVALID_WINDOW_HANDLE 1400u
#define ERROR_INVALID_CURSOR_HANDLE 1402u
#define ERROR_NO_UNICODE_TRANSLATION 1113u
#define ERROR_RESOURCE_NAME_NOT_FOUND 1814u

#define IDC_ARROW ((LPCSTR)(std::uintptr_t)32512)
#define IDC_WAIT ((LPCSTR)(std::uintptr_t)32514)

#define IDC_IBEAM ((LPCSTR)(std::uintptr_t)32513)
#define IDC_CROSS ((LPCSTR)(std::uintptr_t)32515)
#define IDC_APPSTARTING ((LPCSTR)(std::uintptr_t)32650)

#define HORZRES 8
#define VERTRES 10
#define BITSPIXEL 12
#define LOGPIXELSX 88
#define LOGPIXELSY 90

#define COLOR_SCROLLBAR 0
#define COLOR_BACKGROUND 1
#define COLOR_ACTIVECAPTION 2
#define COLOR_INACTIVECAPTION 3
#define COLOR_MENU 4
#define COLOR_WINDOW 5
#define COLOR_WINDOWFRAME 6
#define COLOR_MENUTEXT 7
#define COLOR_WINDOWTEXT 8
#define COLOR_CAPTIONTEXT 9
#define COLOR_ACTIVEBORDER 10
#define COLOR_INACTIVEBORDER 11
#define COLOR_APPWORKSPACE 12
#define COLOR_HIGHLIGHT 13
#define COLOR_HIGHLIGHTTEXT 14
#define COLOR_BTNFACE 15
#define COLOR_BTNSHADOW 16
#define COLOR_GRAYTEXT 17
#define COLOR_BTNTEXT 18
#define COLOR_INACTIVECAPTIONTEXT 19
#define COLOR_BTNHIGHLIGHT 20
#define COLOR_3DDKSHADOW 21
#define COLOR_3DLIGHT 22
#define COLOR_INFOTEXT 23
#define COLOR_INFOBK 24

#define RGB(r, g, b) ((COLORREF)(((BYTE)(r)) | ((WORD)((BYTE)(g)) << 8) | (((DWORD)(BYTE)(b)) << 16)))
#define GetRValue(c) ((BYTE)(c))
#define GetGValue(c) ((BYTE)(((WORD)(c)) >> 8))
#define GetBValue(c) ((BYTE)((c) >> 16))

extern "C" {

// Files
BOOL WriteFile(HANDLE file, LPCVOID buffer, DWORD bytesToWrite, LPDWORD bytesWritten,
               LPOVERLAPPED overlapped);
BOOL SetEndOfFile(HANDLE file);

// Pointer checks: never crash; null, unmapped and (for writes) read-only
// memory are reported as bad.
BOOL IsBadReadPtr(const void *p, UINT_PTR bytes);
BOOL IsBadWritePtr(LPVOID p, UINT_PTR bytes);
BOOL IsBadStringPtrA(LPCSTR p, UINT_PTR maxChars);

// Text
int lstrlenW(LPCWSTR s);
int lstrlenA(LPCSTR s);
int lstrcmpA(LPCSTR a, LPCSTR b);
int MultiByteToWideChar(UINT codePage, DWORD flags, LPCSTR src, int srcBytes, LPWSTR dst,
                        int dstChars);
int WideCharToMultiByte(UINT codePage, DWORD flags, LPCWSTR src, int srcChars, LPSTR dst,
                        int dstBytes, LPCSTR defaultChar, LPBOOL usedDefaultChar);

// Cursor
HCURSOR LoadCursorA(HINSTANCE instance, LPCSTR name);
HCURSOR SetCursor(HCURSOR cursor);
HCURSOR GetCursor(void);

// Screen metrics
HDC GetDC(HWND window);
int GetDeviceCaps(HDC dc, int index);
int ReleaseDC(HWND window, HDC dc);

// System colours and formatting
DWORD GetSysColor(int index);
int wsprintfA(LPSTR buffer, LPCSTR format, ...);

DWORD GetLastError(void);
void SetLastError(DWORD error);
}
