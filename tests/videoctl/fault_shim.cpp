// Preloaded into the container to give the module a platform that fails where a
// test asks: QX_REFUSE_WINSOCK makes Windows Sockets refuse to start,
// QX_REFUSE_CLASS_KEY refuses to open the control's class key; message boxes are
// written to standard output ("messagebox CAPTION: TEXT").
#include <dlfcn.h>

#include <cstdio>
#include <cstdlib>
#include <cstring>

#include "desktop/desktop.h"
#include "registry/registry.h"
#include "winsock/winsock.h"

int WSAStartup(WORD versionRequested, LPWSADATA data) {
    if (getenv("QX_REFUSE_WINSOCK")) return WSASYSNOTREADY;
    using Fn = int (*)(WORD, LPWSADATA);
    static Fn real = reinterpret_cast<Fn>(dlsym(RTLD_NEXT, "_Z10WSAStartuptP7WSADATA"));
    return real(versionRequested, data);
}

LSTATUS RegOpenKeyExA(HKEY hKey, LPCSTR lpSubKey, DWORD ulOptions, REGSAM samDesired, PHKEY phkResult) {
    if (getenv("QX_REFUSE_CLASS_KEY") && lpSubKey && strncmp(lpSubKey, "CLSID\\{21D12AA8", 15) == 0)
        return ERROR_ACCESS_DENIED;
    using Fn = LSTATUS (*)(HKEY, LPCSTR, DWORD, REGSAM, PHKEY);
    static Fn real = reinterpret_cast<Fn>(dlsym(RTLD_NEXT, "_Z13RegOpenKeyExAP6HKEY__PKcjjPS0_"));
    return real(hKey, lpSubKey, ulOptions, samDesired, phkResult);
}

int MessageBoxA(HWND, LPCSTR text, LPCSTR caption, UINT) {
    printf("messagebox %s: %s\n", caption ? caption : "", text ? text : "");
    fflush(stdout);
    return IDOK;
}
