// The module around the control: application object, decoder lock, class
// registration with the MIME type and the extension, and the four exports.
#include "videoctl/quelix.h"

#include <cstdio>
#include <cstdlib>
#include <cstring>

#include "com/com.h"
#include "desktop/desktop.h"
#include "mfc/module_state.h"
#include "mfc/ole_factory.h"
#include "registry/registry.h"
#include "res/quelix_ids.h"

// Gives the four exported entry points C linkage and default symbol visibility, so they can be
// found by their plain names from outside the module.
#define QUELIX_EXPORT extern "C" __attribute__((visibility("default")))

// The module's one application object; its InitInstance and ExitInstance bracket the life of the
// decoder lock.
CQuelixApp theApp;
CRITICAL_SECTION g_csDecompress;

// The result is false when either the base initialisation or the socket layer fails, yet the name
// is replaced and the lock initialised in every case, so ExitInstance always has a lock to delete.
BOOL CQuelixApp::InitInstance() {
    BOOL bInit = COleControlModule::InitInstance();
    if (bInit && !AfxSocketInit()) bInit = FALSE;
    free(const_cast<char*>(m_pszAppName));
    m_pszAppName = strdup("Delvano Server");
    InitializeCriticalSection(&g_csDecompress);
    return bInit;
}

// The lock goes before the base class shuts down, so no control may still be decoding when this
// runs.
int CQuelixApp::ExitInstance() {
    DeleteCriticalSection(&g_csDecompress);
    return COleControlModule::ExitInstance();
}

// ---- self-registration ----
namespace {
constexpr char kMimeKey[] = "MIME\\DataBase\\Content Type\\application/x-quelix";

// The size passed counts the terminating NUL, as a REG_SZ value needs; the registry's status code
// is returned as it is.
LONG SetText(HKEY key, const char* name, const char* value) {
    return RegSetValueExA(key, name, 0, REG_SZ, reinterpret_cast<const BYTE*>(value), (DWORD)(strlen(value) + 1));
}

// The control's class identifier in its 38-character braced form.
void ClsidText(char (&out)[40]) {
    // Each wide character is narrowed by a plain cast, which keeps the text intact because a
    // braced GUID holds only hex digits, braces and hyphens; at most 39 characters are copied and
    // out is always terminated.
    OLECHAR wide[40];
    StringFromGUID2(CLSID_QuelixCtrl, wide, 40);
    int i = 0;
    for (; wide[i] && i < 39; ++i) out[i] = (char)wide[i];
    out[i] = 0;
}

// The MIME type, the extension and the full-page marker of the control's class; true when all were written.
bool RegisterMimeType() {
    char clsid[40];
    ClsidText(clsid);
    // failed starts true and is cleared only by the innermost success, so a failure at any step
    // leaves it true; each key is closed and key nulled before the variable is reused.
    bool failed = true;
    HKEY key = nullptr;
    if (RegCreateKeyExA(HKEY_CLASSES_ROOT, kMimeKey, 0, nullptr, 0, KEY_ALL_ACCESS, nullptr, &key, nullptr) ==
        ERROR_SUCCESS) {
        // The MIME key ties the content type to the .qlx extension and to the control's class
        // identifier.
        if (SetText(key, "Extension", ".qlx") == ERROR_SUCCESS && SetText(key, "CLSID", clsid) == ERROR_SUCCESS) {
            RegCloseKey(key);
            key = nullptr;
            // The extension key names the content type back, so the type and the extension point
            // at each other.
            if (RegCreateKeyExA(HKEY_CLASSES_ROOT, ".qlx", 0, nullptr, 0, KEY_ALL_ACCESS, nullptr, &key, nullptr) ==
                    ERROR_SUCCESS &&
                SetText(key, "Content Type", "application/x-quelix") == ERROR_SUCCESS) {
                RegCloseKey(key);
                key = nullptr;
                char path[64];
                // "CLSID\" plus the 38-character identifier is 44 characters, well inside the
                // 64-byte buffer.
                snprintf(path, sizeof path, "%s\\%s", "CLSID", clsid);
                // This key is opened, not created: it must already exist, and DllRegisterServer
                // writes the class entries before calling this function.
                if (RegOpenKeyExA(HKEY_CLASSES_ROOT, path, 0, KEY_ALL_ACCESS, &key) == ERROR_SUCCESS) {
                    char sub[64];
                    snprintf(sub, sizeof sub, "%s\\%s", "EnableFullPage", ".qlx");
                    HKEY full = nullptr;
                    if (RegCreateKeyExA(key, sub, 0, nullptr, 0, KEY_ALL_ACCESS, nullptr, &full, nullptr) ==
                        ERROR_SUCCESS) {
                        failed = false;
                        RegCloseKey(full);
                    }
                }
            }
        }
    }
    // Closes whichever key was still open when a step failed midway.
    if (key) RegCloseKey(key);
    return !failed;
}

}  // namespace

// Steps run in order: type library, class entries, MIME registration, then each category is added
// and the class put into it; a MIME failure only shows a message box and registration goes on,
// while any other failure returns its code at once.
QUELIX_EXPORT HRESULT DllRegisterServer() {
    if (!AfxOleRegisterTypeLib(AfxGetInstanceHandle(), LIBID_QUELIXLib)) return SELFREG_E_TYPELIB;
    if (!COleObjectFactoryEx::UpdateRegistryAll(TRUE)) return SELFREG_E_CLASS;
    if (!RegisterMimeType()) MessageBoxA(nullptr, "Cannot register player for mime type", "Registration Error", MB_OK);
    HRESULT hr = AddComponentCategory(CATID_SafeForScripting, u"Controls safely scriptable!");
    if (FAILED(hr)) return hr;
    hr = AddClassToCategory(CLSID_QuelixCtrl, CATID_SafeForScripting);
    if (FAILED(hr)) return hr;
    hr = AddComponentCategory(CATID_SafeForInitializing, u"Controls safely initializable from persistent data!");
    if (FAILED(hr)) return hr;
    hr = AddClassToCategory(CLSID_QuelixCtrl, CATID_SafeForInitializing);
    if (FAILED(hr)) return hr;
    return S_OK;
}

// Undoes the type library, the class entries and the class's two category memberships, stopping at
// the first failure; the MIME and extension keys and the categories themselves are left in place.
QUELIX_EXPORT HRESULT DllUnregisterServer() {
    if (!AfxOleUnregisterTypeLib(LIBID_QUELIXLib, QUELIX_TLIB_MAJOR, QUELIX_TLIB_MINOR, 0)) return SELFREG_E_TYPELIB;
    if (!COleObjectFactoryEx::UpdateRegistryAll(FALSE)) return SELFREG_E_CLASS;
    HRESULT hr = RemoveClassFromCategory(CLSID_QuelixCtrl, CATID_SafeForScripting);
    if (FAILED(hr)) return hr;
    hr = RemoveClassFromCategory(CLSID_QuelixCtrl, CATID_SafeForInitializing);
    if (FAILED(hr)) return hr;
    return S_OK;
}

// Both remaining exports are handed straight to the class library.
QUELIX_EXPORT HRESULT DllGetClassObject(REFCLSID rclsid, REFIID riid, LPVOID* ppv) {
    return AfxDllGetClassObject(rclsid, riid, ppv);
}

QUELIX_EXPORT HRESULT DllCanUnloadNow() { return AfxDllCanUnloadNow(); }
