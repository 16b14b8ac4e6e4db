// The registry: keys and values under HKEY_CLASSES_ROOT, kept in one SQLite file
// ($QUELIX_REGISTRY, else $XDG_CONFIG_HOME/quelix/registry.db, else
// ~/.config/quelix/registry.db). Every call that writes is one transaction, so no
// crash and no second process ever sees half a key. Names compare without case.
#pragma once

#include <string>
#include <vector>

#include "win/win.h"

struct HKEY__;
typedef HKEY__* HKEY;
typedef HKEY* PHKEY;
typedef LONG LSTATUS;
typedef DWORD REGSAM;

#define HKEY_CLASSES_ROOT ((HKEY)(ULONG_PTR)((LONG)0x80000000))

// value types
#define REG_NONE 0
#define REG_SZ 1
#define REG_BINARY 3
#define REG_DWORD 4

// access rights (accepted; the store does not check them)
#define KEY_QUERY_VALUE 0x0001
#define KEY_SET_VALUE 0x0002
#define KEY_CREATE_SUB_KEY 0x0004
#define KEY_ENUMERATE_SUB_KEYS 0x0008
#define KEY_READ 0x20019
#define KEY_WRITE 0x20006
#define KEY_ALL_ACCESS 0xF003F

#define REG_OPTION_NON_VOLATILE 0x00000000L
#define REG_CREATED_NEW_KEY 0x00000001L
#define REG_OPENED_EXISTING_KEY 0x00000002L

// results (ERROR_SUCCESS is 0)
#define ERROR_FILE_NOT_FOUND 2L
#define ERROR_ACCESS_DENIED 5L
#define ERROR_INVALID_HANDLE 6L
#define ERROR_OUTOFMEMORY 14L
#define ERROR_MORE_DATA 234L
#define ERROR_NO_MORE_ITEMS 259L
#define ERROR_BADDB 1009L
#define ERROR_BADKEY 1010L
#define ERROR_CANTOPEN 1011L
#define ERROR_CANTREAD 1012L
#define ERROR_CANTWRITE 1013L

// Limits: a key name of at most 255 characters per level and 2048 in all, a value
// name of at most 16383 characters, a value of at most 1 MiB.
#define QUELIX_REG_MAX_KEY_LEVEL 255
#define QUELIX_REG_MAX_KEY_PATH 2048
#define QUELIX_REG_MAX_VALUE_NAME 16383
#define QUELIX_REG_MAX_VALUE_SIZE (1024 * 1024)

LSTATUS RegCreateKeyExA(HKEY hKey, LPCSTR lpSubKey, DWORD Reserved, LPSTR lpClass, DWORD dwOptions,
                        REGSAM samDesired, const void* lpSecurityAttributes, PHKEY phkResult,
                        LPDWORD lpdwDisposition);
LSTATUS RegOpenKeyExA(HKEY hKey, LPCSTR lpSubKey, DWORD ulOptions, REGSAM samDesired, PHKEY phkResult);
LSTATUS RegCloseKey(HKEY hKey);
// lpValueName null or empty: the key's default value. REG_SZ data counts its NUL.
LSTATUS RegSetValueExA(HKEY hKey, LPCSTR lpValueName, DWORD Reserved, DWORD dwType, const BYTE* lpData,
                       DWORD cbData);
// lpData null: only the type and size. A buffer too small gives ERROR_MORE_DATA and the size.
LSTATUS RegQueryValueExA(HKEY hKey, LPCSTR lpValueName, LPDWORD lpReserved, LPDWORD lpType, LPBYTE lpData,
                         LPDWORD lpcbData);
LSTATUS RegDeleteValueA(HKEY hKey, LPCSTR lpValueName);
// Deletes a key without subkeys (ERROR_ACCESS_DENIED when it has some).
LSTATUS RegDeleteKeyA(HKEY hKey, LPCSTR lpSubKey);
// Deletes a key with everything below it; lpSubKey null: everything below hKey.
LSTATUS RegDeleteTreeA(HKEY hKey, LPCSTR lpSubKey);
// Subkeys in name order; lpcchName in: buffer size, out: characters without the NUL.
LSTATUS RegEnumKeyExA(HKEY hKey, DWORD dwIndex, LPSTR lpName, LPDWORD lpcchName, LPDWORD lpReserved,
                      LPSTR lpClass, LPDWORD lpcchClass, void* lpftLastWriteTime);

namespace qplatform {

// The file the registry is kept in, as the environment names it now.
std::string RegistryPath();
// Text values in one call: creates the key (HKEY_CLASSES_ROOT\key) and sets the
// REG_SZ value (name null: the default value), its length counting the NUL.
LONG SetRegistryText(const std::string& key, const char* name, const std::string& value);
// The REG_SZ value up to its NUL; false when the key or value is missing or not text.
bool GetRegistryText(const std::string& key, const char* name, std::string* value);
// Subkey names of HKEY_CLASSES_ROOT\key; empty when it is missing.
std::vector<std::string> RegistrySubkeys(const std::string& key);

// The last store failure of this process in words (names the file), empty when none.
std::string RegistryLastError();

}  // namespace qplatform
