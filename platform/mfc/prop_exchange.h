// Property exchange: one DoPropExchange serves loading, saving and reset. Each PX_
// call names a property; loading a name that is missing gives the default, or leaves
// the member as it is when there is no default.
#pragma once

#include <map>
#include <string>

#include "com/olectl.h"
#include "mfc/cstring.h"

class CPropExchange {
public:
    virtual ~CPropExchange() = default;
    BOOL IsLoading() const { return m_bLoading; }
    DWORD GetVersion() const { return m_dwVersion; }

    // "_Version": loading reads it (default dwVersionDefault); saving writes the default
    // when converting, else the version that was loaded.
    virtual BOOL ExchangeVersion(DWORD& dwVersionLoaded, DWORD dwVersionDefault, BOOL bConvert);
    // pvProp is a member of the type vt stands for (VT_I2 short, VT_I4 long, VT_BOOL
    // BOOL, VT_BSTR CString, VT_COLOR OLE_COLOR); pvDefault null: no default.
    virtual BOOL ExchangeProp(LPCSTR pszPropName, VARTYPE vtProp, void* pvProp, const void* pvDefault) = 0;

protected:
    BOOL m_bLoading = TRUE;
    DWORD m_dwVersion = 0;
};

BOOL PX_Short(CPropExchange* pPX, LPCSTR pszPropName, short& sValue);
BOOL PX_Short(CPropExchange* pPX, LPCSTR pszPropName, short& sValue, short sDefault);
BOOL PX_Long(CPropExchange* pPX, LPCSTR pszPropName, long& lValue);
BOOL PX_Long(CPropExchange* pPX, LPCSTR pszPropName, long& lValue, long lDefault);
BOOL PX_Bool(CPropExchange* pPX, LPCSTR pszPropName, BOOL& bValue);
BOOL PX_Bool(CPropExchange* pPX, LPCSTR pszPropName, BOOL& bValue, BOOL bDefault);
BOOL PX_String(CPropExchange* pPX, LPCSTR pszPropName, CString& strValue);
BOOL PX_String(CPropExchange* pPX, LPCSTR pszPropName, CString& strValue, const CString& strDefault);
BOOL PX_Color(CPropExchange* pPX, LPCSTR pszPropName, OLE_COLOR& clrValue, OLE_COLOR clrDefault);

// Through a property bag (an HTML page's PARAM elements when loading).
class CPropbagPropExchange : public CPropExchange {
public:
    CPropbagPropExchange(IPropertyBag* pPropBag, IErrorLog* pErrorLog, BOOL bLoading);
    BOOL ExchangeProp(LPCSTR pszPropName, VARTYPE vtProp, void* pvProp, const void* pvDefault) override;

private:
    IPropertyBag* m_pPropBag;
    IErrorLog* m_pErrorLog;
};

// Every property to its default (reset, the InitNew path).
class CResetPropExchange : public CPropExchange {
public:
    CResetPropExchange() { m_bLoading = TRUE; }
    BOOL ExchangeProp(LPCSTR pszPropName, VARTYPE vtProp, void* pvProp, const void* pvDefault) override;
};

// The byte-stream form: "QXPS", a 32-bit count, then per property a 16-bit name
// length, the name, the 16-bit type, a 32-bit data length and the data (little-endian;
// text in UTF-8).
class CBlobPropExchange : public CPropExchange {
public:
    // Loading from bytes; false from Parse when they are not such a stream.
    CBlobPropExchange();
    bool Parse(const std::string& bytes);
    void StartSaving() { m_bLoading = FALSE; }
    std::string Bytes() const;
    BOOL ExchangeProp(LPCSTR pszPropName, VARTYPE vtProp, void* pvProp, const void* pvDefault) override;

    static const size_t kMaxBytes = 1024 * 1024;

private:
    std::map<std::string, VARIANT> m_values;  // by lower-case name
    std::string m_order;                      // saved records, in order
    DWORD m_count = 0;

public:
    ~CBlobPropExchange() override;
};

namespace afx_px {
// A member of type vt as a VARIANT, and a VARIANT (coerced) into a member.
HRESULT MemberToVariant(VARTYPE vt, const void* pv, VARIANT* out);
HRESULT VariantToMember(VARTYPE vt, const VARIANT& in, void* pv);
void CopyMember(VARTYPE vt, const void* from, void* to);
}  // namespace afx_px
