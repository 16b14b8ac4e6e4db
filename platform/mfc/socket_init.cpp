/*
 * Each call starts Windows Sockets 1.1 and copies its startup data into any given buffer.
 */
#include "mfc/ole_module.h"
#include "winsock/winsock.h"

#include <cstring>

BOOL AfxSocketInit(WSADATA* lpwsaData) {
    WSADATA data;
    if (WSAStartup(MAKEWORD(1, 1), &data) != 0) return FALSE;
    if (lpwsaData) memcpy(lpwsaData, &data, sizeof data);
    return TRUE;
}
