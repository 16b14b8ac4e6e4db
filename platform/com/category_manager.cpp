// The standard component categories manager, served by the platform itself.
#include <cstdio>

#include "com/comcat.h"
#include "com/internal.h"
#include "com/oleauto.h"
#include "registry/registry.h"

namespace {

HRESULT FromWin32(LONG r) { return r == ERROR_SUCCESS ? S_OK : HRESULT_FROM_WIN32(r); }

// Opens the key under HKEY_CLASSES_ROOT, creating it and any missing parents; the caller must
// close it with RegCloseKey.
HRESULT CreateKey(const std::string& path, HKEY* key) {
    return FromWin32(RegCreateKeyExA(HKEY_CLASSES_ROOT, path.c_str(), 0, nullptr, 0, KEY_ALL_ACCESS, nullptr, key,
                                     nullptr));
}

// Deletes parent\child; a key that is not there counts as deleted.
HRESULT DeleteIfThere(const std::string& path) {
    // RegDeleteTreeA removes the key together with its subkeys and values.
    LONG r = RegDeleteTreeA(HKEY_CLASSES_ROOT, path.c_str());
    return r == ERROR_FILE_NOT_FOUND ? S_OK : FromWin32(r);
}

// A stateless single object that is both the categories manager and its own factory, so
// CreateInstance hands out itself through QueryInterface.
class CategoriesManager final : public ICatRegister, public IClassFactory {
public:
    HRESULT QueryInterface(REFIID riid, void** ppv) override {
        if (!ppv) return E_POINTER;
        // IUnknown maps to the ICatRegister base, so both requests yield the same identity
        // pointer; no AddRef is needed because counts are ignored.
        if (riid == IID_IUnknown || riid == IID_ICatRegister) *ppv = static_cast<ICatRegister*>(this);
        else if (riid == IID_IClassFactory) *ppv = static_cast<IClassFactory*>(this);
        else {
            *ppv = nullptr;
            return E_NOINTERFACE;
        }
        return S_OK;
    }
    // One stateless object serves every caller; it is never freed.
    ULONG AddRef() override { return 2; }
    ULONG Release() override { return 1; }

    HRESULT CreateInstance(IUnknown* outer, REFIID riid, void** ppv) override {
        // Cleared first so the out pointer is null even on the aggregation failure.
        if (ppv) *ppv = nullptr;
        if (outer) return CLASS_E_NOAGGREGATION;
        return QueryInterface(riid, ppv);
    }
    HRESULT LockServer(BOOL) override { return S_OK; }

    HRESULT RegisterCategories(ULONG count, CATEGORYINFO info[]) override {
        if (count && !info) return E_POINTER;
        for (ULONG i = 0; i < count; ++i) {
            HKEY key = nullptr;
            // Categories are written in turn; a failure stops the loop and leaves the earlier ones
            // in the registry.
            HRESULT hr = CreateKey("Component Categories\\" + qplatform::GuidToString(info[i].catid), &key);
            if (FAILED(hr)) return hr;
            // The description field may lack its NUL: at most 127 characters are taken.
            UINT n = 0;
            while (n < 127 && info[i].szDescription[n]) ++n;
            BSTR text = SysAllocStringLen(info[i].szDescription, n);
            // The text passes through a BSTR only to reach the ANSI conversion; an empty
            // description is stored as an empty string.
            std::string ansi = qplatform::AnsiFromBstr(text);
            SysFreeString(text);
            char locale[16];
            // The value is named by the locale in lower-case hex without leading zeros, so lcid
            // 1033 gives "409".
            snprintf(locale, sizeof locale, "%x", (unsigned)info[i].lcid);
            // The byte count includes the terminating NUL, as REG_SZ data expects.
            LONG r = RegSetValueExA(key, locale, 0, REG_SZ, reinterpret_cast<const BYTE*>(ansi.c_str()),
                                    (DWORD)ansi.size() + 1);
            RegCloseKey(key);
            if (r != ERROR_SUCCESS) return FromWin32(r);
        }
        return S_OK;
    }

    HRESULT UnRegisterCategories(ULONG count, CATID ids[]) override {
        if (count && !ids) return E_POINTER;
        for (ULONG i = 0; i < count; ++i) {
            HRESULT hr = DeleteIfThere("Component Categories\\" + qplatform::GuidToString(ids[i]));
            if (FAILED(hr)) return hr;
        }
        return S_OK;
    }

    HRESULT RegisterClassImplCategories(REFCLSID clsid, ULONG count, CATID ids[]) override {
        if (count && !ids) return E_POINTER;
        for (ULONG i = 0; i < count; ++i) {
            HKEY key = nullptr;
            // An empty key per category id under the class's list marks that the class implements
            // that category.
            HRESULT hr = CreateKey(ImplKey(clsid) + "\\" + qplatform::GuidToString(ids[i]), &key);
            if (FAILED(hr)) return hr;
            RegCloseKey(key);
        }
        return S_OK;
    }

    HRESULT UnRegisterClassImplCategories(REFCLSID clsid, ULONG count, CATID ids[]) override {
        if (count && !ids) return E_POINTER;
        for (ULONG i = 0; i < count; ++i) {
            HRESULT hr = DeleteIfThere(ImplKey(clsid) + "\\" + qplatform::GuidToString(ids[i]));
            if (FAILED(hr)) return hr;
        }
        // The list key goes with its last category.
        LONG r = RegDeleteKeyA(HKEY_CLASSES_ROOT, ImplKey(clsid).c_str());
        // RegDeleteKeyA does not remove a key that still has subkeys, so the list stays while
        // other categories remain; a missing key or access denied both count as success.
        if (r != ERROR_SUCCESS && r != ERROR_FILE_NOT_FOUND && r != ERROR_ACCESS_DENIED) return FromWin32(r);
        return S_OK;
    }

private:
    static std::string ImplKey(REFCLSID clsid) {
        return "CLSID\\" + qplatform::GuidToString(clsid) + "\\Implemented Categories";
    }
};

}  // namespace

namespace qplatform {

IClassFactory* CategoriesManagerFactory() {
    // A function-local static, built on the first call; every caller gets the same object.
    static CategoriesManager manager;
    return &manager;
}

}  // namespace qplatform
