/*
 * Every constructed factory joins a singly linked list whose head is a function-local static, and
 * class lookup (AfxDllGetClassObject) and registration (UpdateRegistryAll) both walk that list.
 * CreateInstance builds an object of the factory's run-time class and hands out its first
 * reference through the object's InternalQueryInterface. LockServer and AfxDllCanUnloadNow share
 * the module-wide count kept in ole_module. The remaining helpers write or delete registry keys
 * for controls, property pages and type libraries, and return FALSE as soon as one step fails.
 */
#include "mfc/ole_factory.h"

#include <atomic>
#include <cstdio>

#include "com/typelib.h"
#include "desktop/resources.h"
#include "mfc/cstring.h"
#include "mfc/module_state.h"
#include "mfc/ole_module.h"
#include "registry/registry.h"
#include "win/system.h"

namespace {

// A function-local static, so the head exists before any static factory's constructor pushes onto
// it, whatever order the module's statics are built in.
COleObjectFactory*& FirstFactory() {
    static COleObjectFactory* first = nullptr;
    return first;
}

// This lock count belongs to the factories and is kept apart from the module count, so unlocks
// beyond the locks taken can be ignored.
std::atomic<LONG>& Locks() {
    static std::atomic<LONG> locks{0};
    return locks;
}

// The module file's path, used as the InprocServer32 value, the toolbox bitmap's file and the
// default type library path.
std::string ModulePath(HINSTANCE h) {
    char path[4096];
    GetModuleFileNameA(h, path, sizeof path);
    return path;
}

}  // namespace

COleObjectFactory::COleObjectFactory(REFCLSID clsid, const CRuntimeClass* pRuntimeClass, BOOL, LPCSTR lpszProgID)
    : m_lpszProgID(lpszProgID), m_clsid(clsid), m_pRuntimeClass(pRuntimeClass) {
    // New factories go to the front, so the list runs from the most recently constructed factory
    // back to the first.
    m_pNextFactory = FirstFactory();
    FirstFactory() = this;
}

COleObjectFactory::~COleObjectFactory() {
    // The walk holds a pointer to the link itself, so unlinking the head and unlinking a middle
    // node are the same assignment.
    for (COleObjectFactory** p = &FirstFactory(); *p; p = &(*p)->m_pNextFactory) {
        if (*p == this) {
            *p = m_pNextFactory;
            break;
        }
    }
}

BOOL COleObjectFactory::UpdateRegistry(BOOL) { return TRUE; }

// Stops at the first failure; factories further down the list are not visited.
BOOL COleObjectFactory::UpdateRegistryAll(BOOL bRegister) {
    for (COleObjectFactory* f = FirstFactory(); f; f = f->m_pNextFactory)
        if (!f->UpdateRegistry(bRegister)) return FALSE;
    return TRUE;
}

// The first match wins, so if two factories share a CLSID, the one constructed later is found.
COleObjectFactory* COleObjectFactory::FindFactory(REFCLSID clsid) {
    for (COleObjectFactory* f = FirstFactory(); f; f = f->m_pNextFactory)
        if (f->m_clsid == clsid) return f;
    return nullptr;
}

HRESULT COleObjectFactory::QueryInterface(REFIID riid, void** ppv) {
    if (!ppv) return E_POINTER;
    // AddRef only returns 1, so handing out this pointer takes no reference.
    if (riid == IID_IUnknown || riid == IID_IClassFactory) {
        *ppv = static_cast<IClassFactory*>(this);
        return S_OK;
    }
    *ppv = nullptr;
    return E_NOINTERFACE;
}

HRESULT COleObjectFactory::CreateInstance(IUnknown* pUnkOuter, REFIID riid, void** ppv) {
    if (!ppv) return E_POINTER;
    *ppv = nullptr;
    if (pUnkOuter) return CLASS_E_NOAGGREGATION;
    CObject* obj = m_pRuntimeClass ? m_pRuntimeClass->CreateObject() : nullptr;
    if (!obj) return E_OUTOFMEMORY;
    // The run-time class must also derive from CComObjectBase; otherwise the new object is deleted
    // at once.
    auto* com = dynamic_cast<CComObjectBase*>(obj);
    if (!com) {
        delete obj;
        return E_NOINTERFACE;
    }
    // The object's reference count starts with this query; if the query fails nothing holds the
    // object, so it is deleted here.
    HRESULT hr = com->InternalQueryInterface(riid, ppv);
    if (FAILED(hr)) delete obj;
    return hr;
}

// A lock adds one to both counts, and an unlock undoes one only while this count is above zero.
// For example, lock, unlock, unlock gives 1, then 0, and the second unlock does nothing.
HRESULT COleObjectFactory::LockServer(BOOL fLock) {
    if (fLock) {
        ++Locks();
        AfxOleLockApp();
    } else if (Locks() > 0) {
        --Locks();
        AfxOleUnlockApp();
    }
    return S_OK;
}

// Any riid other than IUnknown or IClassFactory fails in QueryInterface with E_NOINTERFACE.
HRESULT AfxDllGetClassObject(REFCLSID rclsid, REFIID riid, LPVOID* ppv) {
    if (!ppv) return E_POINTER;
    *ppv = nullptr;
    COleObjectFactory* f = COleObjectFactory::FindFactory(rclsid);
    return f ? f->QueryInterface(riid, ppv) : CLASS_E_CLASSNOTAVAILABLE;
}

// This count includes live objects as well as server locks; a COlePropertyPage adds one for as
// long as it exists.
HRESULT AfxDllCanUnloadNow() { return AfxOleObjectCount() == 0 ? S_OK : S_FALSE; }

namespace {

// True only on ERROR_SUCCESS; the && chains below stop at the first false.
bool Set(const std::string& key, const char* name, const std::string& value) {
    return qplatform::SetRegistryText(key, name, value) == ERROR_SUCCESS;
}

// The buffer starts empty and holds at most 255 characters of the resource string.
std::string TypeName(HINSTANCE h, UINT id) {
    char text[256] = "";
    LoadStringA(h, id, text, sizeof text);
    return text;
}

}  // namespace

// Each write runs only if every earlier one succeeded, so a failure leaves behind the keys written
// up to that point. For example, version 1 and 0 gives "1.0", and bitmap 5 gives "<path>, 5".
BOOL AfxOleRegisterControlClass(HINSTANCE hInstance, REFCLSID clsid, LPCSTR pszProgID, UINT idTypeName,
                                UINT idBitmap, int nRegFlags, DWORD dwMiscStatus, REFGUID tlid, WORD wVerMajor,
                                WORD wVerMinor) {
    std::string cls = "CLSID\\" + qplatform::GuidToString(clsid);
    std::string path = ModulePath(hInstance);
    std::string name = TypeName(hInstance, idTypeName);
    char misc[16], bitmap[16], version[32];
    snprintf(misc, sizeof misc, "%u", (unsigned)dwMiscStatus);
    snprintf(bitmap, sizeof bitmap, "%u", idBitmap);
    snprintf(version, sizeof version, "%u.%u", (unsigned)wVerMajor, (unsigned)wVerMinor);
    bool ok = Set(cls, nullptr, name) && Set(cls + "\\InprocServer32", nullptr, path);
    if (ok && (nRegFlags & afxRegApartmentThreading)) ok = Set(cls + "\\InprocServer32", "ThreadingModel", "Apartment");
    if (ok && pszProgID) {
        ok = Set(cls + "\\ProgID", nullptr, pszProgID) && Set(pszProgID, nullptr, name) &&
             Set(std::string(pszProgID) + "\\CLSID", nullptr, qplatform::GuidToString(clsid));
    }
    // MiscStatus gets the default "0", and its subkey 1 gets dwMiscStatus written in decimal.
    ok = ok && Set(cls + "\\Control", nullptr, "") && Set(cls + "\\ToolboxBitmap32", nullptr, path + ", " + bitmap) &&
         Set(cls + "\\MiscStatus", nullptr, "0") && Set(cls + "\\MiscStatus\\1", nullptr, misc) &&
         Set(cls + "\\TypeLib", nullptr, qplatform::GuidToString(tlid)) && Set(cls + "\\Version", nullptr, version);
    if (ok && (nRegFlags & afxRegInsertable)) {
        ok = Set(cls + "\\Insertable", nullptr, "");
        if (ok && pszProgID) ok = Set(std::string(pszProgID) + "\\Insertable", nullptr, "");
    }
    return ok;
}

BOOL AfxOleRegisterPropertyPageClass(HINSTANCE hInstance, REFCLSID clsid, UINT idTypeName, int nRegFlags) {
    std::string cls = "CLSID\\" + qplatform::GuidToString(clsid);
    bool ok = Set(cls, nullptr, TypeName(hInstance, idTypeName)) &&
              Set(cls + "\\InprocServer32", nullptr, ModulePath(hInstance));
    if (ok && (nRegFlags & afxRegApartmentThreading)) ok = Set(cls + "\\InprocServer32", "ThreadingModel", "Apartment");
    return ok;
}

BOOL AfxOleUnregisterClass(REFCLSID clsid, LPCSTR pszProgID) {
    // A key that is already missing counts as success, so unregistering twice still returns TRUE.
    LONG r = RegDeleteTreeA(HKEY_CLASSES_ROOT, ("CLSID\\" + qplatform::GuidToString(clsid)).c_str());
    bool ok = r == ERROR_SUCCESS || r == ERROR_FILE_NOT_FOUND;
    // A null or empty ProgID skips the second deletion.
    if (pszProgID && *pszProgID) {
        r = RegDeleteTreeA(HKEY_CLASSES_ROOT, pszProgID);
        ok = ok && (r == ERROR_SUCCESS || r == ERROR_FILE_NOT_FOUND);
    }
    return ok;
}

BOOL AfxOleRegisterTypeLib(HINSTANCE hInstance, REFGUID tlid, LPCSTR pszFileName, LPCSTR pszHelpDir) {
    // The module's type library resource must exist and its libid must match tlid; otherwise FALSE
    // is returned before anything is registered.
    const qplatform::TypeLibraryData* data = qplatform::FindTypeLibraryResource(hInstance);
    if (!data || data->libid != tlid) return FALSE;
    ITypeLib* lib = nullptr;
    if (FAILED(qplatform::CreateTypeLibFromData(data, &lib))) return FALSE;
    std::string path = pszFileName ? pszFileName : ModulePath(hInstance);
    std::u16string wpath = qplatform::WideFromAnsi(path.c_str());
    std::u16string wdir = pszHelpDir ? qplatform::WideFromAnsi(pszHelpDir) : std::u16string();
    // When no help directory is given, a null pointer is passed, not an empty string.
    HRESULT hr = RegisterTypeLib(lib, reinterpret_cast<LPCOLESTR>(wpath.c_str()),
                                 pszHelpDir ? reinterpret_cast<LPCOLESTR>(wdir.c_str()) : nullptr);
    lib->Release();
    return SUCCEEDED(hr);
}

BOOL AfxOleUnregisterTypeLib(REFGUID tlid, WORD wVerMajor, WORD wVerMinor, LCID lcid) {
    return SUCCEEDED(UnRegisterTypeLib(tlid, wVerMajor, wVerMinor, lcid));
}
