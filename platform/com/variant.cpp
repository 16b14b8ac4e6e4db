/*
 * Initialises, clears, copies and converts variants of the empty, string, boolean, integer and
 * floating types. VariantClear frees what a variant owns (its BSTR, or one reference on an
 * interface) and leaves it VT_EMPTY. VariantCopy makes its own string copy or reference before it
 * clears the destination. VariantChangeType builds its result in a local variant, so dst is
 * cleared and overwritten only once conversion has succeeded. Every conversion passes through a
 * double: NumberOf reads numbers, ParseNumber reads text, and ToInteger rounds and range-checks.
 */
#include <strings.h>

#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <string>

#include "com/oleauto.h"

// A null pointer is ignored; zeroing dblVal clears the 8-byte payload that the simple types share.
void VariantInit(VARIANTARG* v) {
    if (!v) return;
    v->vt = VT_EMPTY;
    v->wReserved1 = v->wReserved2 = v->wReserved3 = 0;
    v->dblVal = 0;
}

// Only BSTR, unknown and dispatch variants own anything; every other type is just reset to
// VT_EMPTY.
HRESULT VariantClear(VARIANTARG* v) {
    if (!v) return E_INVALIDARG;
    switch (v->vt) {
        case VT_BSTR: SysFreeString(v->bstrVal); break;
        case VT_UNKNOWN:
        case VT_DISPATCH:
            if (v->punkVal) v->punkVal->Release();
            break;
        default: break;
    }
    VariantInit(v);
    return S_OK;
}

HRESULT VariantCopy(VARIANTARG* dst, const VARIANTARG* src) {
    if (!dst || !src) return E_INVALIDARG;
    // Self-copy returns early, because clearing dst would free the very string being copied.
    if (dst == src) return S_OK;
    // The copy and its string duplicate or AddRef are made before dst is cleared, so on
    // E_OUTOFMEMORY dst is left unchanged.
    VARIANT copy = *src;
    if (src->vt == VT_BSTR && src->bstrVal) {
        copy.bstrVal = SysAllocStringLen(src->bstrVal, SysStringLen(src->bstrVal));
        if (!copy.bstrVal) return E_OUTOFMEMORY;
    } else if ((src->vt == VT_UNKNOWN || src->vt == VT_DISPATCH) && src->punkVal) {
        src->punkVal->AddRef();
    }
    VariantClear(dst);
    *dst = copy;
    return S_OK;
}

namespace {

// VT_ERROR counts as numeric and is read through lVal, like VT_I4.
bool IsNumeric(VARTYPE vt) {
    switch (vt) {
        case VT_I2: case VT_I4: case VT_R4: case VT_R8: case VT_BOOL: case VT_UI1: case VT_UI2: case VT_UI4:
        case VT_INT: case VT_UINT: case VT_ERROR:
            return true;
        default: return false;
    }
}

double NumberOf(const VARIANT& v) {
    switch (v.vt) {
        case VT_I2: return v.iVal;
        case VT_I4: case VT_INT: case VT_ERROR: return v.lVal;
        case VT_R4: return v.fltVal;
        case VT_R8: return v.dblVal;
        // VARIANT_TRUE reads as -1, matching what VT_BOOL conversion writes back.
        case VT_BOOL: return v.boolVal ? -1 : 0;
        case VT_UI1: return v.bVal;
        // The 16 bits are reinterpreted as unsigned, so a stored 0xFFFF gives 65535, not -1.
        case VT_UI2: return (uint16_t)v.iVal;
        case VT_UI4: case VT_UINT: return v.ulVal;
        default: return 0;
    }
}

// A number from text: blanks around it are allowed, nothing else.
HRESULT ParseNumber(BSTR text, double* out) {
    std::string s = qplatform::Utf8FromBstr(text);
    const char* p = s.c_str();
    while (*p == ' ' || *p == '\t') ++p;
    // Empty or blank-only text is a type mismatch and never reaches strtod.
    if (!*p) return DISP_E_TYPEMISMATCH;
    char* end = nullptr;
    double d = strtod(p, &end);
    if (end == p) return DISP_E_TYPEMISMATCH;
    while (*end == ' ' || *end == '\t') ++end;
    if (*end) return DISP_E_TYPEMISMATCH;
    // strtod accepts spelled-out infinity and NaN, and gives infinity for text such as "1e999";
    // all of these count as overflow, not mismatch.
    if (std::isinf(d) || std::isnan(d)) return DISP_E_OVERFLOW;
    *out = d;
    return S_OK;
}

HRESULT ToInteger(double d, double lo, double hi, int64_t* out) {
    if (std::isnan(d)) return DISP_E_OVERFLOW;
    // Rounding happens before the bounds check: 2.5 gives 2 and 3.5 gives 4, and for VT_I2 32767.4
    // fits while 32767.5 rounds to 32768 and overflows.
    double r = std::nearbyint(d);  // halves to even under the default rounding mode
    if (r < lo || r > hi) return DISP_E_OVERFLOW;
    *out = (int64_t)r;
    return S_OK;
}

std::string TextOfNumber(const VARIANT& v, WORD flags) {
    char buf[64];
    switch (v.vt) {
        case VT_BOOL:
            if (flags & VARIANT_ALPHABOOL) return v.boolVal ? "True" : "False";
            return v.boolVal ? "-1" : "0";
        case VT_R4: case VT_R8: snprintf(buf, sizeof buf, "%.15g", NumberOf(v)); return buf;
        // Integer types print without decimals; floats print at 15 significant digits, so 0.1
        // prints as "0.1".
        default: snprintf(buf, sizeof buf, "%.0f", NumberOf(v)); return buf;
    }
}

}  // namespace

HRESULT VariantChangeType(VARIANTARG* dst, const VARIANTARG* src, WORD flags, VARTYPE vt) {
    if (!dst || !src) return E_INVALIDARG;
    // A matching type is a plain copy, which also covers strings and interfaces.
    if (src->vt == vt) return VariantCopy(dst, src);
    VARIANT out;
    VariantInit(&out);
    out.vt = vt;
    // Any source converts to VT_EMPTY and yields an empty variant.
    if (vt == VT_EMPTY) {
        // nothing to carry over
    } else if (src->vt == VT_NULL || src->vt == VT_DISPATCH || src->vt == VT_UNKNOWN) {
        return DISP_E_TYPEMISMATCH;
    } else if (vt == VT_BSTR) {
        std::string text = src->vt == VT_EMPTY ? std::string() : TextOfNumber(*src, flags);
        // Only numbers and empty convert to text; the text computed for other types is discarded
        // here.
        if (!IsNumeric(src->vt) && src->vt != VT_EMPTY) return DISP_E_TYPEMISMATCH;
        out.bstrVal = qplatform::BstrFromUtf8(text);
        if (!out.bstrVal) return E_OUTOFMEMORY;
    } else {
        double d = 0;
        if (src->vt == VT_BSTR) {
            std::string s = qplatform::Utf8FromBstr(src->bstrVal);
            // For VT_BOOL the words true and false are accepted in any case beside numbers, so
            // "TRUE" gives -1.
            if (vt == VT_BOOL && (strcasecmp(s.c_str(), "true") == 0 || strcasecmp(s.c_str(), "false") == 0)) {
                d = strcasecmp(s.c_str(), "true") == 0 ? -1 : 0;
            } else {
                HRESULT hr = ParseNumber(src->bstrVal, &d);
                if (FAILED(hr)) return hr;
            }
        } else if (src->vt != VT_EMPTY) {
            if (!IsNumeric(src->vt)) return DISP_E_TYPEMISMATCH;
            d = NumberOf(*src);
        }
        int64_t n = 0;
        HRESULT hr = S_OK;
        switch (vt) {
            case VT_I2: hr = ToInteger(d, -32768, 32767, &n); out.iVal = (SHORT)n; break;
            case VT_UI2: hr = ToInteger(d, 0, 65535, &n); out.iVal = (SHORT)(uint16_t)n; break;
            case VT_UI1: hr = ToInteger(d, 0, 255, &n); out.bVal = (BYTE)n; break;
            case VT_I4: case VT_INT: hr = ToInteger(d, -2147483648.0, 2147483647.0, &n); out.lVal = (LONG)n; break;
            case VT_UI4: case VT_UINT: hr = ToInteger(d, 0, 4294967295.0, &n); out.ulVal = (ULONG)n; break;
            case VT_R8: out.dblVal = d; break;
            case VT_R4:
                // Only VT_R4 has its own range check; VT_R8 takes the double as it is.
                if (std::fabs(d) > 3.402823466e38) hr = DISP_E_OVERFLOW;
                out.fltVal = (float)d;
                break;
            case VT_BOOL: out.boolVal = d != 0 ? VARIANT_TRUE : VARIANT_FALSE; break;
            // Any target type not listed is rejected, and dst stays untouched.
            default: return DISP_E_BADVARTYPE;
        }
        if (FAILED(hr)) return hr;
    }
    // dst is cleared only now, after every failure path has already returned.
    VariantClear(dst);
    *dst = out;
    return S_OK;
}
