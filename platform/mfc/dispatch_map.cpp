/*
 * Converts values between a control's member types and VARIANTs for the dispatch templates, and
 * checks a call's argument count. Strings go through a BSTR and numbers through a double; the
 * requested VARTYPE is then reached with VariantChangeType. Colours get their own treatment so
 * that any 32-bit pattern survives both ways.
 */
#include "mfc/dispatch_map.h"

#include <cstring>

namespace afx_disp {

HRESULT ToVariant(VARTYPE vt, const CString& v, VARIANT* out) {
    VariantInit(out);
    out->vt = VT_BSTR;
    out->bstrVal = qplatform::BstrFromAnsi(v);
    // The BSTR is converted in place; VariantChangeType frees it when it makes the new value.
    if (vt != VT_BSTR && vt != VT_EMPTY) return VariantChangeType(out, out, 0, vt);
    return out->bstrVal ? S_OK : E_OUTOFMEMORY;
}

HRESULT ToVariant(VARTYPE vt, BSTR v, VARIANT* out) {
    VariantInit(out);
    out->vt = VT_BSTR;
    // The BSTR is owned by the VARIANT from here on. A null string becomes an empty allocated
    // BSTR, so the result is never a null bstrVal.
    out->bstrVal = v ? v : SysAllocStringLen(nullptr, 0);
    if (vt != VT_BSTR && vt != VT_EMPTY) return VariantChangeType(out, out, 0, vt);
    return S_OK;
}

HRESULT ToVariant(VARTYPE vt, double v, VARIANT* out) {
    VARIANT d;
    VariantInit(&d);
    VariantInit(out);
    if (vt == VT_BOOL) {
        out->vt = VT_BOOL;
        out->boolVal = v != 0 ? VARIANT_TRUE : VARIANT_FALSE;
        return S_OK;
    }
    if (vt == VT_COLOR || vt == VT_UI4) {
        out->vt = VT_UI4;
        // Going through int64_t keeps negative numbers as their 32-bit pattern, e.g. -1 gives
        // 4294967295.
        out->ulVal = (ULONG)(int64_t)v;
        return S_OK;
    }
    d.vt = VT_R8;
    d.dblVal = v;
    // VT_EMPTY stands for no declared type and yields a plain double.
    return VariantChangeType(out, &d, 0, vt == VT_EMPTY ? (VARTYPE)VT_R8 : vt);
}

HRESULT FromVariant(VARTYPE vt, const VARIANT& in, std::string* out) {
    VARIANT v;
    VariantInit(&v);
    // The vt argument plays no part; any input convertible to text is accepted. VariantClear below
    // frees the temporary BSTR copy.
    HRESULT hr = VariantChangeType(&v, &in, 0, VT_BSTR);
    (void)vt;
    if (FAILED(hr)) return hr;
    *out = qplatform::AnsiFromBstr(v.bstrVal);
    VariantClear(&v);
    return S_OK;
}

HRESULT FromVariant(VARTYPE vt, const VARIANT& in, CString* out) {
    std::string s;
    HRESULT hr = FromVariant(vt, in, &s);
    if (SUCCEEDED(hr)) *out = s.c_str();
    return hr;
}

HRESULT FromVariant(VARTYPE vt, const VARIANT& in, double* out) {
    VARIANT v;
    VariantInit(&v);
    // A colour is any 32-bit pattern: negative numbers are system colours.
    if (vt == VT_COLOR && FAILED(VariantChangeType(&v, &in, 0, VT_UI4))) {
        HRESULT hr = VariantChangeType(&v, &in, 0, VT_I4);
        if (FAILED(hr)) return hr;
        *out = (double)(ULONG)v.lVal;
        return S_OK;
    }
    // For a colour v already holds the VT_UI4 from the first attempt.
    HRESULT hr = vt == VT_COLOR ? S_OK : VariantChangeType(&v, &in, 0, vt);
    if (FAILED(hr)) return hr;
    switch (v.vt) {
        case VT_I2: *out = v.iVal; break;
        case VT_I4: *out = v.lVal; break;
        case VT_UI4: *out = v.ulVal; break;
        case VT_R8: *out = v.dblVal; break;
        // VARIANT_TRUE is -1, so it is stored as 1.
        case VT_BOOL: *out = v.boolVal ? 1 : 0; break;  // a BOOL member holds TRUE or FALSE
        default: VariantClear(&v); return DISP_E_TYPEMISMATCH;
    }
    return S_OK;
}

HRESULT CheckArgs(const AFX_DISPMAP_ENTRY& e, DISPPARAMS* dp, size_t expected) {
    // The VTS_ list has one byte per parameter, so its length is the declared count; a null list
    // counts as zero.
    size_t declared = e.pbParams ? strlen(e.pbParams) : 0;
    if (declared != expected) return E_UNEXPECTED;  // a map entry that does not fit its function
    UINT given = dp ? dp->cArgs : 0;
    if (given != expected) return DISP_E_BADPARAMCOUNT;
    // Named arguments are refused, since arguments are only matched by position.
    if (dp && dp->cNamedArgs) return DISP_E_PARAMNOTFOUND;
    return S_OK;
}

}  // namespace afx_disp

// Passes the length explicitly instead of relying on the terminating NUL.
char16_t* CString::AllocSysString() const { return qplatform::BstrFromAnsi(str().c_str(), GetLength()); }
