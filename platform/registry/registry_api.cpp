// The registry calls: argument checks, open-key handles and paths; the store does the rest.
#include <cstring>
#include <map>
#include <mutex>

#include "registry/registry.h"
#include "registry/store.h"

namespace {

// Open keys as numbers mapped to their full paths. HKEY_CLASSES_ROOT is never stored here, and ids
// start at 0x1000 and only grow, so a closed id is not handed out again.
struct Handles {
    std::mutex mutex;
    std::map<ULONG_PTR, std::string> open;  // handle -> key path
    ULONG_PTR next = 0x1000;
};

// Allocated once and never deleted, so calls made during static destruction still find the table.
Handles& H() {
    static Handles* h = new Handles;
    return *h;
}

// The path of an open key or of HKEY_CLASSES_ROOT; false for a handle that is not open.
bool PathOf(HKEY key, std::string* path) {
    // The root's path is the empty string, which Join relies on to avoid a leading backslash.
    if (key == HKEY_CLASSES_ROOT) {
        path->clear();
        return true;
    }
    Handles& h = H();
    std::lock_guard<std::mutex> lock(h.mutex);
    auto it = h.open.find((ULONG_PTR)key);
    if (it == h.open.end()) return false;
    *path = it->second;
    return true;
}

// base + sub, checked against the limits; sub null or empty names base itself.
LONG Join(HKEY key, LPCSTR sub, std::string* out) {
    std::string base;
    if (!PathOf(key, &base)) return ERROR_INVALID_HANDLE;
    std::string s = sub ? sub : "";
    // One trailing backslash is dropped. For example, "a\\" with two backslashes becomes "a\" and
    // then fails on its empty last level.
    if (!s.empty() && s.back() == '\\') s.pop_back();
    if (!s.empty()) {
        if (s.front() == '\\') return ERROR_BADKEY;
        size_t start = 0;
        // Walks each backslash-separated level. The loop ends once start passes the end, one past
        // the last level, so an empty level anywhere gives ERROR_BADKEY.
        while (start <= s.size()) {
            size_t end = s.find('\\', start);
            if (end == std::string::npos) end = s.size();
            size_t len = end - start;
            if (len == 0) return ERROR_BADKEY;
            if (len > QUELIX_REG_MAX_KEY_LEVEL) return ERROR_INVALID_PARAMETER;
            start = end + 1;
        }
        base = base.empty() ? s : base + "\\" + s;
    }
    // The total is checked after joining, so a long open key plus a short sub can still exceed the
    // limit. For example, base "CLSID" with sub "X\Y" gives "CLSID\X\Y".
    if (base.size() > QUELIX_REG_MAX_KEY_PATH) return ERROR_INVALID_PARAMETER;
    *out = base;
    return ERROR_SUCCESS;
}

HKEY NewHandle(const std::string& path) {
    Handles& h = H();
    std::lock_guard<std::mutex> lock(h.mutex);
    ULONG_PTR id = h.next++;
    h.open[id] = path;
    return (HKEY)id;
}

// A null name and an empty name both select the key's default value.
LONG ValueName(LPCSTR name, std::string* out) {
    *out = name ? name : "";
    return out->size() > QUELIX_REG_MAX_VALUE_NAME ? ERROR_INVALID_PARAMETER : ERROR_SUCCESS;
}

}  // namespace

LSTATUS RegCreateKeyExA(HKEY hKey, LPCSTR lpSubKey, DWORD, LPSTR, DWORD, REGSAM, const void*, PHKEY phkResult,
                        LPDWORD lpdwDisposition) {
    if (!phkResult) return ERROR_INVALID_PARAMETER;
    *phkResult = nullptr;
    std::string path;
    LONG r = Join(hKey, lpSubKey, &path);
    if (r != ERROR_SUCCESS) return r;
    bool created = false;
    r = qplatform::reg::CreateKey(path, &created);
    if (r != ERROR_SUCCESS) return r;
    *phkResult = NewHandle(path);
    if (lpdwDisposition) *lpdwDisposition = created ? REG_CREATED_NEW_KEY : REG_OPENED_EXISTING_KEY;
    return ERROR_SUCCESS;
}

LSTATUS RegOpenKeyExA(HKEY hKey, LPCSTR lpSubKey, DWORD, REGSAM, PHKEY phkResult) {
    if (!phkResult) return ERROR_INVALID_PARAMETER;
    *phkResult = nullptr;
    std::string path;
    LONG r = Join(hKey, lpSubKey, &path);
    if (r != ERROR_SUCCESS) return r;
    r = qplatform::reg::OpenKey(path);
    if (r != ERROR_SUCCESS) return r;
    *phkResult = NewHandle(path);
    return ERROR_SUCCESS;
}

LSTATUS RegCloseKey(HKEY hKey) {
    // Closing the root always succeeds. A handle that is unknown or already closed gives
    // ERROR_INVALID_HANDLE.
    if (hKey == HKEY_CLASSES_ROOT) return ERROR_SUCCESS;
    Handles& h = H();
    std::lock_guard<std::mutex> lock(h.mutex);
    return h.open.erase((ULONG_PTR)hKey) ? ERROR_SUCCESS : ERROR_INVALID_HANDLE;
}

LSTATUS RegSetValueExA(HKEY hKey, LPCSTR lpValueName, DWORD, DWORD dwType, const BYTE* lpData, DWORD cbData) {
    std::string path, name;
    if (!PathOf(hKey, &path)) return ERROR_INVALID_HANDLE;
    if (ValueName(lpValueName, &name) != ERROR_SUCCESS) return ERROR_INVALID_PARAMETER;
    // Null data is allowed only with a zero size, which stores an empty value.
    if ((!lpData && cbData) || cbData > QUELIX_REG_MAX_VALUE_SIZE) return ERROR_INVALID_PARAMETER;
    // Exactly cbData bytes are copied, embedded NULs included.
    std::string data(lpData ? reinterpret_cast<const char*>(lpData) : "", cbData);
    return qplatform::reg::SetValue(path, name, dwType, data);
}

LSTATUS RegQueryValueExA(HKEY hKey, LPCSTR lpValueName, LPDWORD, LPDWORD lpType, LPBYTE lpData, LPDWORD lpcbData) {
    std::string path, name;
    if (!PathOf(hKey, &path)) return ERROR_INVALID_HANDLE;
    if (ValueName(lpValueName, &name) != ERROR_SUCCESS) return ERROR_INVALID_PARAMETER;
    if (lpData && !lpcbData) return ERROR_INVALID_PARAMETER;
    DWORD type = 0;
    std::string data;
    LONG r = qplatform::reg::QueryValue(path, name, &type, &data);
    if (r != ERROR_SUCCESS) return r;
    if (lpType) *lpType = type;
    if (!lpcbData) return ERROR_SUCCESS;
    DWORD room = *lpcbData;
    *lpcbData = (DWORD)data.size();
    if (!lpData) return ERROR_SUCCESS;
    if (room < data.size()) return ERROR_MORE_DATA;
    memcpy(lpData, data.data(), data.size());
    return ERROR_SUCCESS;
}

LSTATUS RegDeleteValueA(HKEY hKey, LPCSTR lpValueName) {
    std::string path, name;
    if (!PathOf(hKey, &path)) return ERROR_INVALID_HANDLE;
    if (ValueName(lpValueName, &name) != ERROR_SUCCESS) return ERROR_INVALID_PARAMETER;
    return qplatform::reg::DeleteValue(path, name);
}

LSTATUS RegDeleteKeyA(HKEY hKey, LPCSTR lpSubKey) {
    // A null or empty sub is refused, so this call never targets hKey itself.
    if (!lpSubKey || !*lpSubKey) return ERROR_INVALID_PARAMETER;
    std::string path;
    LONG r = Join(hKey, lpSubKey, &path);
    return r != ERROR_SUCCESS ? r : qplatform::reg::DeleteKey(path, false);
}

LSTATUS RegDeleteTreeA(HKEY hKey, LPCSTR lpSubKey) {
    std::string path;
    LONG r = Join(hKey, lpSubKey, &path);
    // A null sub lets Join name hKey itself, which goes to the store with the recursive flag.
    return r != ERROR_SUCCESS ? r : qplatform::reg::DeleteKey(path, true);
}

LSTATUS RegEnumKeyExA(HKEY hKey, DWORD dwIndex, LPSTR lpName, LPDWORD lpcchName, LPDWORD, LPSTR, LPDWORD, void*) {
    if (!lpName || !lpcchName) return ERROR_INVALID_PARAMETER;
    std::string path;
    if (!PathOf(hKey, &path)) return ERROR_INVALID_HANDLE;
    std::vector<std::string> names;
    // The whole sorted list is fetched on every call, so indexes shift if keys change between
    // calls.
    LONG r = qplatform::reg::EnumKeys(path, &names);
    if (r != ERROR_SUCCESS) return r;
    if (dwIndex >= names.size()) return ERROR_NO_MORE_ITEMS;
    const std::string& n = names[dwIndex];
    // The buffer must hold the name plus its NUL. For example, "abc" needs 4. On ERROR_MORE_DATA,
    // *lpcchName is left as it was.
    if (n.size() + 1 > *lpcchName) return ERROR_MORE_DATA;
    memcpy(lpName, n.c_str(), n.size() + 1);
    *lpcchName = (DWORD)n.size();
    return ERROR_SUCCESS;
}

namespace qplatform {

LONG SetRegistryText(const std::string& key, const char* name, const std::string& value) {
    HKEY h = nullptr;
    // Creates the key when it is missing. The handle is closed whatever the set returns.
    LONG r = RegCreateKeyExA(HKEY_CLASSES_ROOT, key.c_str(), 0, nullptr, 0, KEY_ALL_ACCESS, nullptr, &h, nullptr);
    if (r != ERROR_SUCCESS) return r;
    // The size counts the terminating NUL, so "ab" stores 3 bytes.
    r = RegSetValueExA(h, name, 0, REG_SZ, reinterpret_cast<const BYTE*>(value.c_str()), (DWORD)value.size() + 1);
    RegCloseKey(h);
    return r;
}

bool GetRegistryText(const std::string& key, const char* name, std::string* value) {
    std::string path;
    // Skips handles entirely and reads the store by path.
    if (Join(HKEY_CLASSES_ROOT, key.c_str(), &path) != ERROR_SUCCESS) return false;
    DWORD type = 0;
    std::string data;
    std::string n;
    if (ValueName(name, &n) != ERROR_SUCCESS) return false;
    if (reg::QueryValue(path, n, &type, &data) != ERROR_SUCCESS || type != REG_SZ) return false;
    // Text is cut at the first NUL, so stored padding or a trailing NUL is dropped.
    size_t nul = data.find('\0');
    *value = nul == std::string::npos ? data : data.substr(0, nul);
    return true;
}

std::vector<std::string> RegistrySubkeys(const std::string& key) {
    std::string path;
    std::vector<std::string> names;
    // Any failure, including a bad path, yields an empty list.
    if (Join(HKEY_CLASSES_ROOT, key.c_str(), &path) == ERROR_SUCCESS) reg::EnumKeys(path, &names);
    return names;
}

}  // namespace qplatform
