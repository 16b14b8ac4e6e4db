// ITypeLib and ITypeInfo over a module's type library description.
#include <dlfcn.h>
#include <strings.h>

#include <atomic>
#include <cstdio>
#include <vector>

#include "com/internal.h"
#include "com/typelib.h"

namespace {

using qplatform::TypeLibCoclass;
using qplatform::TypeLibInterface;
using qplatform::TypeLibMember;
using qplatform::TypeLibraryData;

// A null string stays a null BSTR rather than an empty one.
BSTR Text(const char* s) { return s ? qplatform::BstrFromAnsi(s) : nullptr; }

// The wide name is turned into ANSI and compared with strcasecmp, so matching ignores ASCII case;
// a null on either side never matches.
bool SameName(LPCOLESTR w, const char* name) {
    if (!w || !name) return false;
    BSTR b = SysAllocString(w);
    std::string a = qplatform::AnsiFromBstr(b);
    SysFreeString(b);
    return strcasecmp(a.c_str(), name) == 0;
}

class TypeLib;

// A view of one entry of the library, chosen by index; it holds a reference on the library, which
// keeps the library's data and module alive while the view exists.
class TypeInfo final : public qplatform::ComObject<ITypeInfo> {
public:
    TypeInfo(TypeLib* lib, UINT index);
    ~TypeInfo() override;

    HRESULT GetTypeAttr(TYPEATTR** out) override;
    void ReleaseTypeAttr(TYPEATTR* a) override { delete a; }
    HRESULT GetFuncDesc(UINT index, FUNCDESC** out) override;
    void ReleaseFuncDesc(FUNCDESC* f) override {
        if (f) delete[] f->lprgelemdescParam;
        delete f;
    }
    HRESULT GetVarDesc(UINT index, VARDESC** out) override;
    void ReleaseVarDesc(VARDESC* v) override { delete v; }
    HRESULT GetNames(MEMBERID memid, BSTR* names, UINT max, UINT* got) override;
    HRESULT GetIDsOfNames(LPOLESTR* names, UINT count, MEMBERID* ids) override;
    HRESULT GetDocumentation(MEMBERID memid, BSTR* name, BSTR* doc, DWORD* ctx, BSTR* file) override;
    HRESULT GetImplTypeFlags(UINT index, INT* flags) override;
    HRESULT GetRefTypeOfImplType(UINT index, HREFTYPE* ref) override;
    HRESULT GetRefTypeInfo(HREFTYPE ref, ITypeInfo** out) override;
    HRESULT GetContainingTypeLib(ITypeLib** lib, UINT* index) override;

private:
    const TypeLibInterface* Iface() const;
    const TypeLibCoclass* Coclass() const;
    // The index-th member of the kind, or null.
    const TypeLibMember* Nth(TypeLibMember::Kind kind, UINT index) const;
    const TypeLibMember* ById(MEMBERID id) const;

    TypeLib* lib_;
    // With 3 interfaces and 2 coclasses, index 4 names coclass 1.
    UINT index_;  // interfaces first, then coclasses
};

// Describes a TypeLibraryData it does not copy; module_ is the module the data lives in when
// loaded by LoadTypeLib (null otherwise) and is closed only in the destructor.
class TypeLib final : public qplatform::ComObject<ITypeLib> {
public:
    TypeLib(const TypeLibraryData* data, void* module) : ComObject(IID_ITypeLib), data_(data), module_(module) {}
    ~TypeLib() override {
        if (module_) dlclose(module_);
    }
    const TypeLibraryData* data() const { return data_; }

    UINT GetTypeInfoCount() override { return (UINT)(data_->interfaceCount + data_->coclassCount); }
    HRESULT GetTypeInfo(UINT index, ITypeInfo** out) override {
        if (!out) return E_POINTER;
        *out = nullptr;
        if (index >= GetTypeInfoCount()) return TYPE_E_ELEMENTNOTFOUND;
        *out = new TypeInfo(this, index);
        return S_OK;
    }
    HRESULT GetTypeInfoOfGuid(REFGUID guid, ITypeInfo** out) override {
        if (!out) return E_POINTER;
        // Interfaces are searched before coclasses and the first match wins; a guid matching
        // neither leaves *out null.
        for (int i = 0; i < data_->interfaceCount; ++i)
            if (data_->interfaces[i].iid == guid) return GetTypeInfo((UINT)i, out);
        for (int i = 0; i < data_->coclassCount; ++i)
            if (data_->coclasses[i].clsid == guid) return GetTypeInfo((UINT)(data_->interfaceCount + i), out);
        *out = nullptr;
        return TYPE_E_ELEMENTNOTFOUND;
    }
    HRESULT GetLibAttr(TLIBATTR** out) override {
        if (!out) return E_POINTER;
        *out = new TLIBATTR{data_->libid, data_->lcid, data_->majorVersion, data_->minorVersion, data_->libFlags};
        return S_OK;
    }
    void ReleaseTLibAttr(TLIBATTR* a) override { delete a; }
    // With 2 interfaces and 1 coclass, indexes 0 and 1 give interfaces, 2 the coclass, -1 the
    // library, and 3 or -2 fail; help context is always 0 and the file is the library's help file
    // for every index.
    HRESULT GetDocumentation(INT index, BSTR* name, BSTR* doc, DWORD* ctx, BSTR* file) override {
        const char* n;
        const char* d;
        if (index == -1) {
            n = data_->name;
            d = data_->helpString;
        } else if (index >= 0 && index < data_->interfaceCount) {
            n = data_->interfaces[index].name;
            d = data_->interfaces[index].helpString;
        } else if (index >= data_->interfaceCount && index < (INT)GetTypeInfoCount()) {
            n = data_->coclasses[index - data_->interfaceCount].name;
            d = data_->coclasses[index - data_->interfaceCount].helpString;
        } else {
            return TYPE_E_ELEMENTNOTFOUND;
        }
        if (name) *name = Text(n);
        if (doc) *doc = Text(d);
        if (ctx) *ctx = 0;
        if (file) *file = Text(data_->helpFile);
        return S_OK;
    }

private:
    const TypeLibraryData* data_;
    void* module_;
};

TypeInfo::TypeInfo(TypeLib* lib, UINT index) : ComObject(IID_ITypeInfo), lib_(lib), index_(index) { lib_->AddRef(); }
TypeInfo::~TypeInfo() { lib_->Release(); }

const TypeLibInterface* TypeInfo::Iface() const {
    // Coclass is the complement of Iface, so it relies on index_ being below the total count,
    // which GetTypeInfo checks before creating a TypeInfo.
    return index_ < (UINT)lib_->data()->interfaceCount ? &lib_->data()->interfaces[index_] : nullptr;
}
const TypeLibCoclass* TypeInfo::Coclass() const {
    return Iface() ? nullptr : &lib_->data()->coclasses[index_ - lib_->data()->interfaceCount];
}

// Only members of the asked kind count: the post-decrement runs only after the kind matches, so
// for members Property, Method, Property, Nth(Property, 1) returns the third.
const TypeLibMember* TypeInfo::Nth(TypeLibMember::Kind kind, UINT index) const {
    const TypeLibInterface* i = Iface();
    if (!i) return nullptr;
    for (int m = 0; m < i->memberCount; ++m)
        if (i->members[m].kind == kind && index-- == 0) return &i->members[m];
    return nullptr;
}

// The first member with that dispid wins; a coclass has no members, so this is always null for it.
const TypeLibMember* TypeInfo::ById(MEMBERID id) const {
    const TypeLibInterface* i = Iface();
    if (!i) return nullptr;
    for (int m = 0; m < i->memberCount; ++m)
        if (i->members[m].dispid == id) return &i->members[m];
    return nullptr;
}

// Interfaces are always reported as TKIND_DISPATCH with members split by kind into cFuncs and
// cVars; a coclass reports only its implemented interfaces.
HRESULT TypeInfo::GetTypeAttr(TYPEATTR** out) {
    if (!out) return E_POINTER;
    auto* a = new TYPEATTR{};
    a->lcid = lib_->data()->lcid;
    a->memidConstructor = DISPID_UNKNOWN;
    a->wMajorVerNum = lib_->data()->majorVersion;
    a->wMinorVerNum = lib_->data()->minorVersion;
    if (const TypeLibInterface* i = Iface()) {
        a->guid = i->iid;
        a->typekind = TKIND_DISPATCH;
        a->wTypeFlags = (WORD)i->typeFlags;
        for (int m = 0; m < i->memberCount; ++m) {
            if (i->members[m].kind == TypeLibMember::Method) ++a->cFuncs;
            else ++a->cVars;
        }
    } else {
        const TypeLibCoclass* c = Coclass();
        a->guid = c->clsid;
        a->typekind = TKIND_COCLASS;
        a->wTypeFlags = (WORD)c->typeFlags;
        a->cImplTypes = (WORD)c->implCount;
    }
    *out = a;
    return S_OK;
}

HRESULT TypeInfo::GetFuncDesc(UINT index, FUNCDESC** out) {
    if (!out) return E_POINTER;
    const TypeLibMember* m = Nth(TypeLibMember::Method, index);
    if (!m) return TYPE_E_ELEMENTNOTFOUND;
    auto* f = new FUNCDESC{};
    f->memid = m->dispid;
    f->invkind = INVOKE_FUNC;
    f->cParams = (SHORT)m->paramCount;
    // At least one element is allocated even for no parameters, so the array is always one that
    // ReleaseFuncDesc's delete[] can free.
    f->lprgelemdescParam = new ELEMDESC[m->paramCount > 0 ? m->paramCount : 1];
    for (int p = 0; p < m->paramCount; ++p) f->lprgelemdescParam[p].vt = m->params[p].type;
    f->elemdescFunc.vt = m->type;
    *out = f;
    return S_OK;
}

HRESULT TypeInfo::GetVarDesc(UINT index, VARDESC** out) {
    if (!out) return E_POINTER;
    const TypeLibMember* m = Nth(TypeLibMember::Property, index);
    if (!m) return TYPE_E_ELEMENTNOTFOUND;
    *out = new VARDESC{m->dispid, {m->type}};
    return S_OK;
}

HRESULT TypeInfo::GetNames(MEMBERID memid, BSTR* names, UINT max, UINT* got) {
    if (!names || !got) return E_POINTER;
    *got = 0;
    const TypeLibMember* m = ById(memid);
    if (!m) return TYPE_E_ELEMENTNOTFOUND;
    // The member's name comes first, then parameter names until max is reached: a method with two
    // parameters and max 2 yields the name and the first parameter, with *got 2; max 0 yields none
    // and still succeeds.
    if (max > 0) names[(*got)++] = Text(m->name);
    for (int p = 0; p < m->paramCount && *got < max; ++p) names[(*got)++] = Text(m->params[p].name);
    return S_OK;
}

HRESULT TypeInfo::GetIDsOfNames(LPOLESTR* names, UINT count, MEMBERID* ids) {
    if (!names || !ids) return E_POINTER;
    // At least the member name is required.
    if (count == 0) return E_INVALIDARG;
    const TypeLibInterface* i = Iface();
    const TypeLibMember* found = nullptr;
    // The first member with a matching name is taken, property or method; a coclass has no
    // members, so any name is unknown there.
    for (int m = 0; i && m < i->memberCount && !found; ++m)
        if (SameName(names[0], i->members[m].name)) found = &i->members[m];
    // Every id starts as DISPID_UNKNOWN so names left unmatched still carry a defined value, even
    // when the member itself is not found.
    for (UINT k = 0; k < count; ++k) ids[k] = DISPID_UNKNOWN;
    if (!found) return DISP_E_UNKNOWNNAME;
    ids[0] = found->dispid;
    HRESULT hr = S_OK;
    // Parameter ids are their positions: for names Move, y, z on a method with parameters x and y,
    // ids become the member's dispid, 1 and -1, and the result is DISP_E_UNKNOWNNAME.
    for (UINT k = 1; k < count; ++k) {
        for (int p = 0; p < found->paramCount; ++p)
            if (SameName(names[k], found->params[p].name)) ids[k] = p;
        if (ids[k] == DISPID_UNKNOWN) hr = DISP_E_UNKNOWNNAME;
    }
    return hr;
}

HRESULT TypeInfo::GetDocumentation(MEMBERID memid, BSTR* name, BSTR* doc, DWORD* ctx, BSTR* file) {
    // DISPID_UNKNOWN asks about the type itself, answered by the library for this entry's index.
    if (memid == DISPID_UNKNOWN) return lib_->GetDocumentation((INT)index_, name, doc, ctx, file);
    const TypeLibMember* m = ById(memid);
    if (!m) return TYPE_E_ELEMENTNOTFOUND;
    if (name) *name = Text(m->name);
    if (doc) *doc = Text(m->helpString);
    if (ctx) *ctx = 0;
    if (file) *file = Text(lib_->data()->helpFile);
    return S_OK;
}

HRESULT TypeInfo::GetImplTypeFlags(UINT index, INT* flags) {
    if (!flags) return E_POINTER;
    const TypeLibCoclass* c = Coclass();
    // Only coclasses have implementation entries; for an interface every index fails.
    if (!c || index >= (UINT)c->implCount) return TYPE_E_ELEMENTNOTFOUND;
    *flags = c->impls[index].implFlags;
    return S_OK;
}

HRESULT TypeInfo::GetRefTypeOfImplType(UINT index, HREFTYPE* ref) {
    if (!ref) return E_POINTER;
    const TypeLibCoclass* c = Coclass();
    if (!c || index >= (UINT)c->implCount) return TYPE_E_ELEMENTNOTFOUND;
    // An HREFTYPE here is simply the implemented interface's index among the library's interfaces;
    // an impl whose iid is not one of them is not found.
    for (int i = 0; i < lib_->data()->interfaceCount; ++i) {
        if (lib_->data()->interfaces[i].iid == c->impls[index].iid) {
            *ref = (HREFTYPE)i;
            return S_OK;
        }
    }
    return TYPE_E_ELEMENTNOTFOUND;
}

HRESULT TypeInfo::GetRefTypeInfo(HREFTYPE ref, ITypeInfo** out) {
    if (!out) return E_POINTER;
    // References only name interfaces, so any value at or past interfaceCount is refused;
    // otherwise it is the same as GetTypeInfo on that index.
    if (ref >= (HREFTYPE)lib_->data()->interfaceCount) {
        *out = nullptr;
        return TYPE_E_ELEMENTNOTFOUND;
    }
    return lib_->GetTypeInfo(ref, out);
}

HRESULT TypeInfo::GetContainingTypeLib(ITypeLib** lib, UINT* index) {
    // Either out pointer may be null; the library is AddRef'd for the caller.
    if (lib) {
        *lib = lib_;
        lib_->AddRef();
    }
    if (index) *index = index_;
    return S_OK;
}

}  // namespace

namespace qplatform {

HRESULT CreateTypeLibFromData(const TypeLibraryData* data, ITypeLib** out) {
    if (!out) return E_POINTER;
    *out = data ? new TypeLib(data, nullptr) : nullptr;
    return data ? S_OK : E_INVALIDARG;
}

}  // namespace qplatform

HRESULT LoadTypeLib(LPCOLESTR file, ITypeLib** out) {
    if (!out) return E_POINTER;
    *out = nullptr;
    BSTR b = SysAllocString(file);
    std::string path = qplatform::AnsiFromBstr(b);
    SysFreeString(b);
    // A null or empty file name, or one that converts to an empty path, is refused before anything
    // is opened.
    if (path.empty()) return E_INVALIDARG;
    // Loaded for its data: its initialisers run, its entry does not.
    void* module = dlopen(path.c_str(), RTLD_NOW | RTLD_LOCAL);
    // RTLD_NOW resolves every symbol at open, so a module with unresolved symbols fails here
    // rather than later.
    if (!module) return TYPE_E_CANTLOADLIBRARY;
    // The dlopen handle serves as the module's HINSTANCE for finding its TYPELIB 1 resource.
    const TypeLibraryData* data = qplatform::FindTypeLibraryResource(static_cast<HINSTANCE>(module));
    if (!data) {
        dlclose(module);
        return TYPE_E_CANTLOADLIBRARY;
    }
    *out = new TypeLib(data, module);
    return S_OK;
}
