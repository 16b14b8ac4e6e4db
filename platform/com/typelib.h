// Type libraries as data: a module describes its library (dispatch interfaces with
// every member, coclasses) in a TypeLibraryData held in its resources as TYPELIB 1;
// the layer registers it under TypeLib\{libid} and hands out ITypeLib/ITypeInfo.
#pragma once

#include "com/oleauto.h"

// ---- the description ----
enum TYPEKIND { TKIND_ENUM, TKIND_RECORD, TKIND_MODULE, TKIND_INTERFACE, TKIND_DISPATCH, TKIND_COCLASS };
#define TYPEFLAG_FAPPOBJECT 0x1
#define TYPEFLAG_FCANCREATE 0x2
#define TYPEFLAG_FHIDDEN 0x10
#define TYPEFLAG_FCONTROL 0x20
#define TYPEFLAG_FDISPATCHABLE 0x1000
#define IMPLTYPEFLAG_FDEFAULT 0x1
#define IMPLTYPEFLAG_FSOURCE 0x2
#define LIBFLAG_FRESTRICTED 0x1
#define LIBFLAG_FCONTROL 0x2
#define LIBFLAG_FHIDDEN 0x4

enum INVOKEKIND { INVOKE_FUNC = 1, INVOKE_PROPERTYGET = 2, INVOKE_PROPERTYPUT = 4 };

namespace qplatform {

struct TypeLibParam {
    const char* name;
    VARTYPE type;
};
// A property (kind TypeLibMember::Property: type is its type) or a method (type is
// its result, VT_VOID for none).
struct TypeLibMember {
    enum Kind { Property, Method };
    const char* name;
    DISPID dispid;
    Kind kind;
    VARTYPE type;
    const TypeLibParam* params;
    int paramCount;
    const char* helpString;
};
struct TypeLibInterface {
    const char* name;
    IID iid;
    DWORD typeFlags;  // TYPEFLAG_
    const char* helpString;
    const TypeLibMember* members;
    int memberCount;
};
struct TypeLibImpl {
    IID iid;  // an interface of the same library
    int implFlags;  // IMPLTYPEFLAG_
};
struct TypeLibCoclass {
    const char* name;
    CLSID clsid;
    DWORD typeFlags;
    const char* helpString;
    const TypeLibImpl* impls;
    int implCount;
};
struct TypeLibraryData {
    const char* name;
    GUID libid;
    WORD majorVersion, minorVersion;
    LCID lcid;
    WORD libFlags;  // LIBFLAG_
    const char* helpString;
    const char* helpFile;
    const TypeLibInterface* interfaces;
    int interfaceCount;
    const TypeLibCoclass* coclasses;
    int coclassCount;
};

// The type library resource (TYPELIB 1) of a module, null when it has none.
const TypeLibraryData* FindTypeLibraryResource(HINSTANCE module);

}  // namespace qplatform

// ---- the interfaces over it ----
typedef DWORD HREFTYPE;
typedef int INT;

struct TYPEATTR {
    GUID guid;
    LCID lcid;
    MEMBERID memidConstructor;
    TYPEKIND typekind;
    WORD cFuncs;  // methods
    WORD cVars;   // properties
    WORD cImplTypes;
    WORD wMajorVerNum, wMinorVerNum;
    WORD wTypeFlags;
};
struct ELEMDESC {
    VARTYPE vt;
};
struct FUNCDESC {
    MEMBERID memid;
    INVOKEKIND invkind;
    SHORT cParams;
    ELEMDESC* lprgelemdescParam;
    ELEMDESC elemdescFunc;  // the result
};
struct VARDESC {
    MEMBERID memid;
    ELEMDESC elemdescVar;
};
struct TLIBATTR {
    GUID guid;
    LCID lcid;
    WORD wMajorVerNum, wMinorVerNum;
    WORD wLibFlags;
};

class ITypeLib;

class ITypeInfo : public IUnknown {
public:
    virtual HRESULT GetTypeAttr(TYPEATTR** ppTypeAttr) = 0;
    virtual void ReleaseTypeAttr(TYPEATTR* pTypeAttr) = 0;
    virtual HRESULT GetFuncDesc(UINT index, FUNCDESC** ppFuncDesc) = 0;  // methods, in order
    virtual void ReleaseFuncDesc(FUNCDESC* pFuncDesc) = 0;
    virtual HRESULT GetVarDesc(UINT index, VARDESC** ppVarDesc) = 0;  // properties, in order
    virtual void ReleaseVarDesc(VARDESC* pVarDesc) = 0;
    // The member's name, then its parameters' names.
    virtual HRESULT GetNames(MEMBERID memid, BSTR* rgBstrNames, UINT cMaxNames, UINT* pcNames) = 0;
    // Case-insensitive; the first name is the member, the others its parameters.
    virtual HRESULT GetIDsOfNames(LPOLESTR* rgszNames, UINT cNames, MEMBERID* pMemId) = 0;
    // memid DISPID_UNKNOWN (-1): the type itself.
    virtual HRESULT GetDocumentation(MEMBERID memid, BSTR* pBstrName, BSTR* pBstrDocString, DWORD* pdwHelpContext,
                                     BSTR* pBstrHelpFile) = 0;
    virtual HRESULT GetImplTypeFlags(UINT index, INT* pImplTypeFlags) = 0;
    virtual HRESULT GetRefTypeOfImplType(UINT index, HREFTYPE* pRefType) = 0;
    virtual HRESULT GetRefTypeInfo(HREFTYPE hRefType, ITypeInfo** ppTInfo) = 0;
    virtual HRESULT GetContainingTypeLib(ITypeLib** ppTLib, UINT* pIndex) = 0;

protected:
    ~ITypeInfo() = default;
};
typedef ITypeInfo* LPTYPEINFO;

class ITypeLib : public IUnknown {
public:
    virtual UINT GetTypeInfoCount() = 0;
    virtual HRESULT GetTypeInfo(UINT index, ITypeInfo** ppTInfo) = 0;
    virtual HRESULT GetTypeInfoOfGuid(REFGUID guid, ITypeInfo** ppTinfo) = 0;
    virtual HRESULT GetLibAttr(TLIBATTR** ppTLibAttr) = 0;
    virtual void ReleaseTLibAttr(TLIBATTR* pTLibAttr) = 0;
    // index -1: the library itself.
    virtual HRESULT GetDocumentation(INT index, BSTR* pBstrName, BSTR* pBstrDocString, DWORD* pdwHelpContext,
                                     BSTR* pBstrHelpFile) = 0;

protected:
    ~ITypeLib() = default;
};
typedef ITypeLib* LPTYPELIB;

inline constexpr IID IID_ITypeInfo = {0x00020401, 0x0000, 0x0000, {0xC0, 0, 0, 0, 0, 0, 0, 0x46}};
inline constexpr IID IID_ITypeLib = {0x00020402, 0x0000, 0x0000, {0xC0, 0, 0, 0, 0, 0, 0, 0x46}};

// The type library of the module file (its TYPELIB 1), loaded as data without running the module.
HRESULT LoadTypeLib(LPCOLESTR szFile, ITypeLib** pptlib);
// Through TypeLib\{libid}\major.minor\lcid\win32 (lcid 0 as fallback).
HRESULT LoadRegTypeLib(REFGUID rguid, WORD wVerMajor, WORD wVerMinor, LCID lcid, ITypeLib** pptlib);
// Writes TypeLib\{libid}\major.minor (name, "0\win32" = szFullPath, "FLAGS", "HELPDIR")
// and Interface\{iid} for each dispatch interface.
HRESULT RegisterTypeLib(ITypeLib* ptlib, LPCOLESTR szFullPath, LPCOLESTR szHelpDir);
// Removes what RegisterTypeLib wrote; TYPE_E_LIBNOTREGISTERED when it is not registered.
HRESULT UnRegisterTypeLib(REFGUID libID, WORD wVerMajor, WORD wVerMinor, LCID lcid);

namespace qplatform {
// An ITypeLib over a description (not owned; it must outlive the library).
HRESULT CreateTypeLibFromData(const TypeLibraryData* data, ITypeLib** pptlib);
}  // namespace qplatform
