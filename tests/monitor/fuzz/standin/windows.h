// Stand-in for <windows.h> in the native fuzz build: the types, constants and
// the few calls that the readers of outside input use, with the sizes and
// layouts they have on Windows (wide characters excepted: WCHAR is the
// build's wchar_t). The calls are in WinStandIn.cpp.
#pragma once
#include <cstdarg>
#include <cstddef>
#include <cstdint>
#include <cstring>
#include <cwchar>

#define WINAPI
#define CALLBACK
#define CONST const

typedef int BOOL;
typedef unsigned char BYTE;
typedef unsigned short WORD;
typedef unsigned int DWORD;
typedef int LONG;
typedef unsigned int ULONG;
typedef unsigned int UINT;
typedef int INT;
typedef short SHORT;
typedef long long LONGLONG;
typedef unsigned long long ULONGLONG;
typedef long long LONG64;
typedef std::intptr_t INT_PTR;
typedef std::intptr_t LONG_PTR;
typedef std::uintptr_t UINT_PTR;
typedef std::uintptr_t ULONG_PTR;
typedef std::uintptr_t DWORD_PTR;
typedef std::size_t SIZE_T;
typedef LONG HRESULT;
typedef WORD LANGID;
typedef wchar_t WCHAR;
typedef char CHAR;
typedef WCHAR* LPWSTR;
typedef const WCHAR* LPCWSTR;
typedef CHAR* LPSTR;
typedef const CHAR* LPCSTR;
typedef void* LPVOID;
typedef const void* LPCVOID;
typedef BYTE* LPBYTE;
typedef DWORD* LPDWORD;
typedef void* HANDLE;
typedef HANDLE* LPHANDLE;
typedef INT_PTR LRESULT;
typedef UINT_PTR WPARAM;
typedef LONG_PTR LPARAM;
typedef WORD ATOM;

// Handles: distinct pointer types, never dereferenced here.
#define IKW_STANDIN_HANDLE(name) typedef struct name##__* name
IKW_STANDIN_HANDLE(HWND);
IKW_STANDIN_HANDLE(HINSTANCE);
IKW_STANDIN_HANDLE(HKEY);
IKW_STANDIN_HANDLE(HDC);
IKW_STANDIN_HANDLE(HMENU);
IKW_STANDIN_HANDLE(HICON);
IKW_STANDIN_HANDLE(HBITMAP);
IKW_STANDIN_HANDLE(HBRUSH);
IKW_STANDIN_HANDLE(HFONT);
IKW_STANDIN_HANDLE(HPALETTE);
IKW_STANDIN_HANDLE(HRSRC);
IKW_STANDIN_HANDLE(HGLOBAL);
#undef IKW_STANDIN_HANDLE
typedef HINSTANCE HMODULE;

#define TRUE 1
#define FALSE 0
#define MAX_PATH 260
#define CP_ACP 0
#define HEAP_ZERO_MEMORY 0x00000008
#define IS_INTRESOURCE(p) ((reinterpret_cast<ULONG_PTR>(p) >> 16) == 0)
#define MAKEINTRESOURCEW(i) (reinterpret_cast<LPWSTR>(static_cast<ULONG_PTR>(static_cast<WORD>(i))))

// Types only named by the headers the readers include (pointers to them).
struct SECURITY_ATTRIBUTES;
typedef SECURITY_ATTRIBUTES* LPSECURITY_ATTRIBUTES;
struct STARTUPINFOW;
typedef STARTUPINFOW* LPSTARTUPINFOW;
struct PROCESS_INFORMATION;
typedef PROCESS_INFORMATION* LPPROCESS_INFORMATION;
struct CRITICAL_SECTION;
typedef CRITICAL_SECTION* LPCRITICAL_SECTION;
struct DEVMODEW;
typedef DEVMODEW* PDEVMODEW;
struct DOCINFOW;
struct OSVERSIONINFOW;
typedef OSVERSIONINFOW* LPOSVERSIONINFOW;

struct RECT
{
    LONG left, top, right, bottom;
};
struct POINT
{
    LONG x, y;
};
struct SYSTEMTIME
{
    WORD wYear, wMonth, wDayOfWeek, wDay, wHour, wMinute, wSecond, wMilliseconds;
};
typedef SYSTEMTIME* LPSYSTEMTIME;

struct COPYDATASTRUCT
{
    ULONG_PTR dwData;
    DWORD cbData;
    LPVOID lpData;
};

// Bitmaps.
#define BI_RGB 0
#define BI_RLE8 1
#define BI_RLE4 2
#define BI_BITFIELDS 3
#define RC_PALETTE 0x0100

struct RGBQUAD
{
    BYTE rgbBlue, rgbGreen, rgbRed, rgbReserved;
};
struct RGBTRIPLE
{
    BYTE rgbtBlue, rgbtGreen, rgbtRed;
};
struct BITMAPCOREHEADER
{
    DWORD bcSize;
    WORD bcWidth;
    WORD bcHeight;
    WORD bcPlanes;
    WORD bcBitCount;
};
struct BITMAPINFOHEADER
{
    DWORD biSize;
    LONG biWidth;
    LONG biHeight;
    WORD biPlanes;
    WORD biBitCount;
    DWORD biCompression;
    DWORD biSizeImage;
    LONG biXPelsPerMeter;
    LONG biYPelsPerMeter;
    DWORD biClrUsed;
    DWORD biClrImportant;
};
struct BITMAPINFO
{
    BITMAPINFOHEADER bmiHeader;
    RGBQUAD bmiColors[1];
};
struct PALETTEENTRY
{
    BYTE peRed, peGreen, peBlue, peFlags;
};
struct LOGPALETTE
{
    WORD palVersion;
    WORD palNumEntries;
    PALETTEENTRY palPalEntry[1];
};
static_assert(sizeof(BITMAPCOREHEADER) == 12 && sizeof(BITMAPINFOHEADER) == 40 && sizeof(RGBTRIPLE) == 3,
              "Windows layouts");

inline void CopyMemory(void* to, const void* from, SIZE_T bytes)
{
    std::memcpy(to, from, bytes);
}
inline void ZeroMemory(void* to, SIZE_T bytes)
{
    std::memset(to, 0, bytes);
}

HANDLE GetProcessHeap();
LPVOID HeapAlloc(HANDLE heap, DWORD flags, SIZE_T bytes);
BOOL HeapFree(HANDLE heap, DWORD flags, LPVOID block);
int lstrlenW(LPCWSTR text);
int lstrlenA(LPCSTR text);
// Code page 1252 stands in for the system code page: bytes map to the
// characters of the same value.
int MultiByteToWideChar(UINT codePage, DWORD flags, LPCSTR text, int count, LPWSTR out, int outCount);
int WideCharToMultiByte(UINT codePage, DWORD flags, LPCWSTR text, int count, LPSTR out, int outCount,
                        LPCSTR defaultChar, BOOL* usedDefault);
// Thread-local slots of one thread (the fuzz targets run one).
constexpr DWORD TLS_OUT_OF_INDEXES = 0xFFFFFFFF;
DWORD TlsAlloc();
BOOL TlsFree(DWORD slot);
LPVOID TlsGetValue(DWORD slot);
BOOL TlsSetValue(DWORD slot, LPVOID value);
DWORD GetLastError();
void SetLastError(DWORD error);
// No resources natively: every string id is missing.
int LoadStringW(HINSTANCE module, UINT id, LPWSTR buffer, int chars);
LONG64 InterlockedIncrement64(volatile LONG64* value);
LONG64 InterlockedDecrement64(volatile LONG64* value);
// Declared for the headers' templates; no reader calls it.
typedef INT_PTR (*FARPROC)();
FARPROC GetProcAddress(HMODULE module, LPCSTR name);
// The Microsoft conventions the package formats with: %s wide, %hs and %S narrow.
int _vsnwprintf(WCHAR* buffer, size_t count, const WCHAR* format, va_list args);
