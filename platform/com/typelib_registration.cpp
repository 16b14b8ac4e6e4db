// Registering type libraries: TypeLib\{libid}\major.minor and Interface\{iid} keys,
// and finding a library again through them.
#include <cstdio>
#include <cstdlib>

#include "com/typelib.h"
#include "registry/registry.h"

namespace {

// The dispatch marshaler every dispatch interface names.
const char kDispatchProxy[] = "{00020420-0000-0000-C000-000000000046}";

// Prints the version as unpadded decimals, so major 1 and minor 10 give "1.10". Both registering
// and unregistering build their key with it, and LoadRegTypeLib parses this form back.
std::string Version(WORD major, WORD minor) {
    char v[32];
    snprintf(v, sizeof v, "%u.%u", (unsigned)major, (unsigned)minor);
    return v;
}

// Takes ownership of the BSTR, which is freed after conversion; callers pass fresh strings,
// including SysAllocString copies made only to convert a wide path.
std::string Ansi(BSTR b) {
    std::string s = qplatform::AnsiFromBstr(b);
    SysFreeString(b);
    return s;
}

// Any status other than ERROR_SUCCESS becomes TYPE_E_REGISTRYACCESS, and the chained writes below
// stop at that first failure.
HRESULT Check(LONG r) { return r == ERROR_SUCCESS ? S_OK : TYPE_E_REGISTRYACCESS; }

}  // namespace

// Each write runs only while hr still succeeds, so the first failed write ends registration and is
// returned. Keys already written are left in place.
HRESULT RegisterTypeLib(ITypeLib* lib, LPCOLESTR fullPath, LPCOLESTR helpDir) {
    if (!lib || !fullPath) return E_INVALIDARG;
    TLIBATTR* attr = nullptr;
    HRESULT hr = lib->GetLibAttr(&attr);
    if (FAILED(hr)) return hr;
    std::string libid = qplatform::GuidToString(attr->guid);
    std::string version = Version(attr->wMajorVerNum, attr->wMinorVerNum);
    std::string key = "TypeLib\\" + libid + "\\" + version;
    // The flags are copied out because attr must not be read after ReleaseTLibAttr.
    WORD flags = attr->wLibFlags;
    lib->ReleaseTLibAttr(attr);

    BSTR doc = nullptr;
    lib->GetDocumentation(-1, nullptr, &doc, nullptr, nullptr);
    std::string path = Ansi(SysAllocString(fullPath));
    // Without a help directory the path's directory is used: "/opt/app/lib.tlb" gives "/opt/app/".
    // A path with no slash wraps npos + 1 to 0 and gives an empty string.
    std::string dir = helpDir ? Ansi(SysAllocString(helpDir)) : path.substr(0, path.find_last_of('/') + 1);
    // A trailing slash is trimmed unless it is the whole string, so "/opt/app/" becomes "/opt/app"
    // while "/" stays.
    if (dir.size() > 1 && dir.back() == '/') dir.pop_back();
    char flagText[16];
    snprintf(flagText, sizeof flagText, "%u", (unsigned)flags);
    hr = Check(qplatform::SetRegistryText(key, nullptr, Ansi(doc)));
    if (SUCCEEDED(hr)) hr = Check(qplatform::SetRegistryText(key + "\\0\\win32", nullptr, path));
    if (SUCCEEDED(hr)) hr = Check(qplatform::SetRegistryText(key + "\\FLAGS", nullptr, flagText));
    if (SUCCEEDED(hr)) hr = Check(qplatform::SetRegistryText(key + "\\HELPDIR", nullptr, dir));
    // hr is part of the loop condition, so a failed interface write ends the walk; a type info
    // that cannot be fetched is skipped.
    for (UINT i = 0; SUCCEEDED(hr) && i < lib->GetTypeInfoCount(); ++i) {
        ITypeInfo* info = nullptr;
        if (FAILED(lib->GetTypeInfo(i, &info))) continue;
        TYPEATTR* ta = nullptr;
        info->GetTypeAttr(&ta);
        // Only dispatch interfaces get an Interface key.
        if (ta->typekind == TKIND_DISPATCH) {
            BSTR name = nullptr;
            info->GetDocumentation(DISPID_UNKNOWN, &name, nullptr, nullptr, nullptr);
            std::string ik = "Interface\\" + qplatform::GuidToString(ta->guid);
            hr = Check(qplatform::SetRegistryText(ik, nullptr, Ansi(name)));
            if (SUCCEEDED(hr)) hr = Check(qplatform::SetRegistryText(ik + "\\ProxyStubClsid32", nullptr, kDispatchProxy));
            // The TypeLib default value holds the libid, which is what UnRegisterTypeLib matches
            // on; its Version value holds the version.
            if (SUCCEEDED(hr)) hr = Check(qplatform::SetRegistryText(ik + "\\TypeLib", nullptr, libid));
            if (SUCCEEDED(hr)) hr = Check(qplatform::SetRegistryText(ik + "\\TypeLib", "Version", version));
        }
        info->ReleaseTypeAttr(ta);
        info->Release();
    }
    return hr;
}

// The LCID is ignored. The version key must open, or TYPE_E_LIBNOTREGISTERED is returned before
// anything is deleted.
HRESULT UnRegisterTypeLib(REFGUID libID, WORD major, WORD minor, LCID) {
    std::string libid = qplatform::GuidToString(libID);
    std::string key = "TypeLib\\" + libid + "\\" + Version(major, minor);
    HKEY h = nullptr;
    if (RegOpenKeyExA(HKEY_CLASSES_ROOT, key.c_str(), 0, KEY_READ, &h) != ERROR_SUCCESS)
        return TYPE_E_LIBNOTREGISTERED;
    RegCloseKey(h);
    // The interfaces are found by the library they name, so a module that is gone
    // leaves nothing behind either.
    for (const std::string& iid : qplatform::RegistrySubkeys("Interface")) {
        std::string owner;
        std::string ik = "Interface\\" + iid;
        // Only the libid is compared, not the Version value, so unregistering one version removes
        // the Interface keys of every version of that library. A failed delete returns at once and
        // leaves the rest in place.
        if (qplatform::GetRegistryText(ik + "\\TypeLib", nullptr, &owner) && owner == libid &&
            RegDeleteTreeA(HKEY_CLASSES_ROOT, ik.c_str()) != ERROR_SUCCESS)
            return TYPE_E_REGISTRYACCESS;
    }
    if (RegDeleteTreeA(HKEY_CLASSES_ROOT, key.c_str()) != ERROR_SUCCESS) return TYPE_E_REGISTRYACCESS;
    std::string top = "TypeLib\\" + libid;
    // The libid key itself goes only once no version key is left under it.
    if (qplatform::RegistrySubkeys(top).empty()) RegDeleteKeyA(HKEY_CLASSES_ROOT, top.c_str());
    return S_OK;
}

HRESULT LoadRegTypeLib(REFGUID rguid, WORD major, WORD minor, LCID lcid, ITypeLib** out) {
    if (!out) return E_POINTER;
    *out = nullptr;
    std::string top = "TypeLib\\" + qplatform::GuidToString(rguid);
    // The version asked for, else the highest minor of the same major above it.
    std::string best;
    long bestMinor = -1;
    for (const std::string& v : qplatform::RegistrySubkeys(top)) {
        char* end = nullptr;
        // "2.10" gives ma 2 with end on the dot, then mi 10; a subkey without a dot is skipped.
        long ma = strtol(v.c_str(), &end, 10);
        if (!end || *end != '.') continue;
        long mi = strtol(end + 1, nullptr, 10);
        // Asking for 2.1 with subkeys 1.9, 2.0, 2.3 and 2.5 picks 2.5: 1.9 has another major and
        // 2.0 is below the minor asked for.
        if (ma == major && mi >= minor && mi > bestMinor) {
            best = v;
            bestMinor = mi;
        }
    }
    if (best.empty()) return TYPE_E_LIBNOTREGISTERED;
    char lc[16];
    // The LCID is written as unpadded lowercase hex, so 0x409 gives "409". The fallback is locale
    // "0", the only one RegisterTypeLib writes.
    snprintf(lc, sizeof lc, "%x", (unsigned)lcid);
    std::string path;
    if (!qplatform::GetRegistryText(top + "\\" + best + "\\" + lc + "\\win32", nullptr, &path) &&
        !qplatform::GetRegistryText(top + "\\" + best + "\\0\\win32", nullptr, &path))
        return TYPE_E_LIBNOTREGISTERED;
    std::u16string wide = qplatform::WideFromAnsi(path.c_str());
    // The path is stored in ANSI and widened again; the result and *out both come from
    // LoadTypeLib.
    return LoadTypeLib(reinterpret_cast<LPCOLESTR>(wide.c_str()), out);
}
