// Automation: length-prefixed strings (BSTR), VARIANTs with their coercions, and
// IDispatch with DISPIDs and DISPPARAMS.
#pragma once

#include <string>

#include "com/com.h"

// ---- BSTR: a UTF-16 text preceded by its byte length, always NUL-terminated ----
typedef OLECHAR* BSTR;
// Null for a null text; the text up to its NUL.
BSTR SysAllocString(const OLECHAR* psz);
// ui characters from pch (embedded NULs kept), or uninitialised ones when pch is null.
// Null when ui is beyond what a length prefix can hold.
BSTR SysAllocStringLen(const OLECHAR* pch, UINT ui);
// len bytes from psz (null: uninitialised), for byte strings kept in a BSTR.
BSTR SysAllocStringByteLen(LPCSTR psz, UINT len);
void SysFreeString(BSTR bstr);
UINT SysStringLen(BSTR bstr);      // characters; 0 for null
UINT SysStringByteLen(BSTR bstr);  // bytes; 0 for null

namespace qplatform {
// The layer's conversions between the ANSI code page and BSTRs (len -1: up to the NUL).
BSTR BstrFromAnsi(const char* text, int len = -1);
std::string AnsiFromBstr(BSTR text);
// UTF-8 (the hosts' scripts) and UTF-16 texts.
BSTR BstrFromUtf8(const std::string& text);
std::string Utf8FromBstr(BSTR text);
std::u16string WideFromAnsi(const char* text);
}  // namespace qplatform

// ---- VARIANT ----
typedef uint16_t VARTYPE;
typedef int16_t VARIANT_BOOL;
#define VARIANT_TRUE ((VARIANT_BOOL)-1)
#define VARIANT_FALSE ((VARIANT_BOOL)0)
typedef DWORD OLE_COLOR;
typedef LONG DISPID;
typedef DISPID MEMBERID;
typedef LONG SCODE;

enum VARENUM : VARTYPE {
    VT_EMPTY = 0,
    VT_NULL = 1,
    VT_I2 = 2,
    VT_I4 = 3,
    VT_R4 = 4,
    VT_R8 = 5,
    VT_BSTR = 8,
    VT_DISPATCH = 9,
    VT_ERROR = 10,
    VT_BOOL = 11,
    VT_VARIANT = 12,
    VT_UNKNOWN = 13,
    VT_UI1 = 17,
    VT_UI2 = 18,
    VT_UI4 = 19,
    VT_INT = 22,
    VT_UINT = 23,
    VT_VOID = 24,
    VT_HRESULT = 25,
    VT_USERDEFINED = 29,
    VT_BYREF = 0x4000
};

class IDispatch;

struct VARIANT {
    VARTYPE vt;
    WORD wReserved1, wReserved2, wReserved3;
    union {
        LONG lVal;
        BYTE bVal;
        SHORT iVal;
        float fltVal;
        double dblVal;
        VARIANT_BOOL boolVal;
        SCODE scode;
        BSTR bstrVal;
        IUnknown* punkVal;
        IDispatch* pdispVal;
        ULONG ulVal;
        int intVal;
        UINT uintVal;
        void* byref;
    };
};
typedef VARIANT VARIANTARG;
typedef VARIANT* LPVARIANT;

#define DISP_E_UNKNOWNINTERFACE ((HRESULT)0x80020001L)
#define DISP_E_MEMBERNOTFOUND ((HRESULT)0x80020003L)
#define DISP_E_PARAMNOTFOUND ((HRESULT)0x80020004L)
#define DISP_E_TYPEMISMATCH ((HRESULT)0x80020005L)
#define DISP_E_UNKNOWNNAME ((HRESULT)0x80020006L)
#define DISP_E_BADVARTYPE ((HRESULT)0x80020008L)
#define DISP_E_EXCEPTION ((HRESULT)0x80020009L)
#define DISP_E_OVERFLOW ((HRESULT)0x8002000AL)
#define DISP_E_BADINDEX ((HRESULT)0x8002000BL)
#define DISP_E_BADPARAMCOUNT ((HRESULT)0x8002000EL)
#define TYPE_E_ELEMENTNOTFOUND ((HRESULT)0x8002802BL)
#define TYPE_E_LIBNOTREGISTERED ((HRESULT)0x8002801DL)
#define TYPE_E_REGISTRYACCESS ((HRESULT)0x8002801CL)
#define TYPE_E_CANTLOADLIBRARY ((HRESULT)0x80029C4AL)

void VariantInit(VARIANTARG* pvarg);
HRESULT VariantClear(VARIANTARG* pvarg);
HRESULT VariantCopy(VARIANTARG* pvargDest, const VARIANTARG* pvargSrc);
// Coerces between VT_EMPTY, VT_I2, VT_I4, VT_UI4, VT_R8, VT_BOOL and VT_BSTR:
// numbers round to the nearest (halves to even), out-of-range gives DISP_E_OVERFLOW,
// text that is no number DISP_E_TYPEMISMATCH. Booleans become "-1"/"0" as text, or
// "True"/"False" with VARIANT_ALPHABOOL. pvargDest may be pvarSrc.
#define VARIANT_ALPHABOOL 0x02
HRESULT VariantChangeType(VARIANTARG* pvargDest, const VARIANTARG* pvarSrc, WORD wFlags, VARTYPE vt);

// ---- IDispatch ----
struct DISPPARAMS {
    VARIANTARG* rgvarg;  // arguments in reverse order
    DISPID* rgdispidNamedArgs;
    UINT cArgs;
    UINT cNamedArgs;
};

struct EXCEPINFO {
    WORD wCode;
    WORD wReserved;
    BSTR bstrSource;
    BSTR bstrDescription;
    BSTR bstrHelpFile;
    DWORD dwHelpContext;
    void* pvReserved;
    void* pfnDeferredFillIn;
    SCODE scode;
};

#define DISPATCH_METHOD 0x1
#define DISPATCH_PROPERTYGET 0x2
#define DISPATCH_PROPERTYPUT 0x4
#define DISPATCH_PROPERTYPUTREF 0x8

#define DISPID_UNKNOWN (-1)
#define DISPID_VALUE 0
#define DISPID_PROPERTYPUT (-3)
#define DISPID_BACKCOLOR (-501)
#define DISPID_ABOUTBOX (-552)
#define DISPID_READYSTATE (-525)
#define DISPID_READYSTATECHANGE (-609)

class ITypeInfo;

class IDispatch : public IUnknown {
public:
    virtual HRESULT GetTypeInfoCount(UINT* pctinfo) = 0;
    virtual HRESULT GetTypeInfo(UINT iTInfo, LCID lcid, ITypeInfo** ppTInfo) = 0;
    virtual HRESULT GetIDsOfNames(REFIID riid, LPOLESTR* rgszNames, UINT cNames, LCID lcid, DISPID* rgDispId) = 0;
    virtual HRESULT Invoke(DISPID dispIdMember, REFIID riid, LCID lcid, WORD wFlags, DISPPARAMS* pDispParams,
                           VARIANT* pVarResult, EXCEPINFO* pExcepInfo, UINT* puArgErr) = 0;

protected:
    ~IDispatch() = default;
};
typedef IDispatch* LPDISPATCH;

inline constexpr IID IID_IDispatch = {0x00020400, 0x0000, 0x0000, {0xC0, 0, 0, 0, 0, 0, 0, 0x46}};
