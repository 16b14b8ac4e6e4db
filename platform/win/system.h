// System services: critical sections, interlocked operations, global memory,
// module handles, the locale and the ANSI code page.
#pragma once

#include "win/win.h"

// ---- critical sections (recursive, as the modules expect) ----
struct CRITICAL_SECTION {
    void* impl;  // owned by the layer between Initialize and Delete
};
typedef CRITICAL_SECTION* LPCRITICAL_SECTION;
void InitializeCriticalSection(LPCRITICAL_SECTION cs);
void DeleteCriticalSection(LPCRITICAL_SECTION cs);
void EnterCriticalSection(LPCRITICAL_SECTION cs);
BOOL TryEnterCriticalSection(LPCRITICAL_SECTION cs);
void LeaveCriticalSection(LPCRITICAL_SECTION cs);

// ---- interlocked operations (sequentially consistent) ----
LONG InterlockedExchange(volatile LONG* target, LONG value);
LONG InterlockedCompareExchange(volatile LONG* target, LONG exchange, LONG comparand);
LONG InterlockedIncrement(volatile LONG* target);
LONG InterlockedDecrement(volatile LONG* target);

// ---- debug output ----
// Hands the text to the installed debug output (qplatform::SetDebugOutput); without one it goes nowhere,
// as without a debugger.
void OutputDebugStringA(LPCSTR text);
#define OutputDebugString OutputDebugStringA

// ---- global memory ----
#define GMEM_FIXED 0x0000
#define GMEM_MOVEABLE 0x0002
#define GMEM_ZEROINIT 0x0040
#define GHND (GMEM_MOVEABLE | GMEM_ZEROINIT)
#define GPTR (GMEM_FIXED | GMEM_ZEROINIT)
HGLOBAL GlobalAlloc(UINT flags, size_t bytes);
LPVOID GlobalLock(HGLOBAL mem);
BOOL GlobalUnlock(HGLOBAL mem);  // FALSE once the lock count reaches zero
HGLOBAL GlobalFree(HGLOBAL mem);  // NULL on success
size_t GlobalSize(HGLOBAL mem);

// ---- modules ----
// "NPQuelix.dll" finds the loaded libNPQuelix.so; NULL names the program itself.
HMODULE GetModuleHandleA(LPCSTR name);
DWORD GetModuleFileNameA(HMODULE module, LPSTR buffer, DWORD size);
#define DLL_PROCESS_DETACH 0
#define DLL_PROCESS_ATTACH 1
#define DLL_THREAD_ATTACH 2
#define DLL_THREAD_DETACH 3

// ---- locale ----
// The system locale comes from the POSIX locale environment (LC_ALL, LC_MESSAGES, LANG),
// read at each call.
#define LOCALE_SENGLANGUAGE 0x00001001
#define LOCALE_SYSTEM_DEFAULT 0x0800
#define LOCALE_USER_DEFAULT 0x0400
#define LANG_ENGLISH_US 0x0409
#define LANG_JAPANESE_JP 0x0411
LCID GetSystemDefaultLCID();
LCID GetUserDefaultLCID();
// Returns the characters written including the terminator, the size needed when
// size is 0, or 0 with ERROR_INSUFFICIENT_BUFFER when the buffer is too small.
int GetLocaleInfoA(LCID locale, DWORD type, LPSTR buffer, int size);

// ---- code pages ----
#define CP_ACP 0
#define CP_UTF8 65001
#define MB_ERR_INVALID_CHARS 0x00000008
UINT GetACP();  // 932 under a Japanese locale, 1252 otherwise
// Lengths of -1 mean "up to and including the terminator". A destination size of 0
// asks for the size needed. Invalid input fails with ERROR_NO_UNICODE_TRANSLATION.
int MultiByteToWideChar(UINT codePage, DWORD flags, LPCSTR src, int srcLen, LPWSTR dst, int dstLen);
int WideCharToMultiByte(UINT codePage, DWORD flags, LPCWSTR src, int srcLen, LPSTR dst, int dstLen,
                        LPCSTR defaultChar, BOOL* usedDefault);

// ---- loading modules ----
// Loads a module file; the first load of a module calls its exported DllMain (when it
// has one) with DLL_PROCESS_ATTACH, and a FALSE answer refuses the load
// (ERROR_DLL_INIT_FAILED). The last FreeLibrary calls DllMain with DLL_PROCESS_DETACH.
#define ERROR_DLL_INIT_FAILED 1114L
#define ERROR_PROC_NOT_FOUND 127L
typedef void* FARPROC;
typedef BOOL (*DLLMAINPROC)(HINSTANCE hinstDLL, DWORD fdwReason, LPVOID lpvReserved);
HMODULE LoadLibraryA(LPCSTR lpLibFileName);
BOOL FreeLibrary(HMODULE hLibModule);
FARPROC GetProcAddress(HMODULE hModule, LPCSTR lpProcName);
#define LoadLibrary LoadLibraryA

namespace qplatform {
// What GetKeyState answers for a key from now on: the host's window tells it before it
// hands on a key or a click.
void SetKeyDown(int virtualKey, bool down);
}  // namespace qplatform
