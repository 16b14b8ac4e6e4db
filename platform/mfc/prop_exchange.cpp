/*
 * Moves typed members between a control and its storage. Each PX_ function passes the member's
 * address, a VARTYPE tag and an optional default to the virtual ExchangeProp of a property-bag,
 * reset or byte-stream exchange. The afx_px helpers turn a member into a VARIANT and back, so
 * every exchange works in VARIANTs. When loading, a failed read or coercion copies the default in
 * and reports whether there was one. The byte-stream exchange parses all records into a map by
 * lower-case name before any lookup. When saving, it appends one record per call, in call order,
 * behind the tag and count that Bytes adds.
 */
#include "mfc/prop_exchange.h"

#include <cctype>
#include <cstring>

#include "mfc/dispatch_map.h"

namespace afx_px {

// VT_COLOR leaves as VT_I4, so anything saved from a colour carries the VT_I4 type. A vt without a
// case gives DISP_E_BADVARTYPE, with out already emptied by VariantInit.
HRESULT MemberToVariant(VARTYPE vt, const void* pv, VARIANT* out) {
    VariantInit(out);
    switch (vt) {
        case VT_I2: out->vt = VT_I2; out->iVal = *static_cast<const short*>(pv); return S_OK;
        case VT_I4: out->vt = VT_I4; out->lVal = (LONG)*static_cast<const long*>(pv); return S_OK;
        case VT_BOOL: out->vt = VT_BOOL; out->boolVal = *static_cast<const BOOL*>(pv) ? VARIANT_TRUE : VARIANT_FALSE; return S_OK;
        case VT_COLOR: out->vt = VT_I4; out->lVal = (LONG)*static_cast<const OLE_COLOR*>(pv); return S_OK;
        case VT_BSTR: return afx_disp::ToVariant(VT_BSTR, *static_cast<const CString*>(pv), out);
        default: return DISP_E_BADVARTYPE;
    }
}

HRESULT VariantToMember(VARTYPE vt, const VARIANT& in, void* pv) {
    switch (vt) {
        case VT_I2: return afx_disp::FromVariant(VT_I2, in, static_cast<short*>(pv));
        case VT_I4: {
            LONG l = 0;
            // The long member is written only after the coercion into a LONG succeeds, so a
            // failure leaves it for the caller's default.
            HRESULT hr = afx_disp::FromVariant(VT_I4, in, &l);
            if (SUCCEEDED(hr)) *static_cast<long*>(pv) = l;
            return hr;
        }
        case VT_BOOL: return afx_disp::FromVariant(VT_BOOL, in, static_cast<BOOL*>(pv));
        case VT_COLOR: {
            // Colours are stored as 32 bits; a negative number is a system colour.
            VARIANT v;
            VariantInit(&v);
            // Signed first, then unsigned. A value above the signed range, such as 4294967295 held
            // as a VT_UI4 or a double, fails VT_I4 but passes VT_UI4, and lVal then holds the same
            // 32 bits either way.
            HRESULT hr = VariantChangeType(&v, &in, 0, VT_I4);
            if (FAILED(hr)) hr = VariantChangeType(&v, &in, 0, VT_UI4);
            if (SUCCEEDED(hr)) *static_cast<OLE_COLOR*>(pv) = (OLE_COLOR)v.lVal;
            return hr;
        }
        case VT_BSTR: return afx_disp::FromVariant(VT_BSTR, in, static_cast<CString*>(pv));
        default: return DISP_E_BADVARTYPE;
    }
}

// A plain typed assignment used for the default fallback; an unknown vt leaves the target
// untouched.
void CopyMember(VARTYPE vt, const void* from, void* to) {
    switch (vt) {
        case VT_I2: *static_cast<short*>(to) = *static_cast<const short*>(from); break;
        case VT_I4: *static_cast<long*>(to) = *static_cast<const long*>(from); break;
        case VT_BOOL: *static_cast<BOOL*>(to) = *static_cast<const BOOL*>(from); break;
        case VT_COLOR: *static_cast<OLE_COLOR*>(to) = *static_cast<const OLE_COLOR*>(from); break;
        case VT_BSTR: *static_cast<CString*>(to) = *static_cast<const CString*>(from); break;
        default: break;
    }
}

}  // namespace afx_px

// Both directions go through ExchangeProp under one name, so the version is stored like any other
// property. The result is TRUE even when nothing was read, since loading always supplies a
// default.
BOOL CPropExchange::ExchangeVersion(DWORD& dwVersionLoaded, DWORD dwVersionDefault, BOOL bConvert) {
    long version = (long)dwVersionDefault;
    if (m_bLoading) {
        long def = (long)dwVersionDefault;
        ExchangeProp("_Version", VT_I4, &version, &def);
        dwVersionLoaded = (DWORD)version;
    } else {
        // Example: with 1 loaded and a default of 2, bConvert writes 2; otherwise 1 is written
        // back unchanged.
        version = (long)(bConvert ? dwVersionDefault : dwVersionLoaded);
        ExchangeProp("_Version", VT_I4, &version, nullptr);
    }
    // m_dwVersion follows dwVersionLoaded in both directions, so when saving it is whatever the
    // caller passes in, not the number just written.
    m_dwVersion = dwVersionLoaded;
    return TRUE;
}

namespace {
// The overloads without a default name T explicitly, because a nullptr default cannot deduce it.
template <class T>
BOOL Exchange(CPropExchange* px, LPCSTR name, VARTYPE vt, T& value, const T* def) {
    return px->ExchangeProp(name, vt, &value, def);
}
}  // namespace

BOOL PX_Short(CPropExchange* p, LPCSTR n, short& v) { return Exchange<short>(p, n, VT_I2, v, nullptr); }
BOOL PX_Short(CPropExchange* p, LPCSTR n, short& v, short d) { return Exchange(p, n, VT_I2, v, &d); }
BOOL PX_Long(CPropExchange* p, LPCSTR n, long& v) { return Exchange<long>(p, n, VT_I4, v, nullptr); }
BOOL PX_Long(CPropExchange* p, LPCSTR n, long& v, long d) { return Exchange(p, n, VT_I4, v, &d); }
BOOL PX_Bool(CPropExchange* p, LPCSTR n, BOOL& v) { return Exchange<BOOL>(p, n, VT_BOOL, v, nullptr); }
BOOL PX_Bool(CPropExchange* p, LPCSTR n, BOOL& v, BOOL d) { return Exchange(p, n, VT_BOOL, v, &d); }
BOOL PX_String(CPropExchange* p, LPCSTR n, CString& v) { return Exchange<CString>(p, n, VT_BSTR, v, nullptr); }
BOOL PX_String(CPropExchange* p, LPCSTR n, CString& v, const CString& d) { return Exchange(p, n, VT_BSTR, v, &d); }
BOOL PX_Color(CPropExchange* p, LPCSTR n, OLE_COLOR& v, OLE_COLOR d) { return Exchange(p, n, VT_COLOR, v, &d); }

CPropbagPropExchange::CPropbagPropExchange(IPropertyBag* bag, IErrorLog* log, BOOL loading)
    : m_pPropBag(bag), m_pErrorLog(log) {
    m_bLoading = loading;
}

// The name is widened to UTF-16, and wname stays in scope so that oname remains valid through Read
// and Write.
BOOL CPropbagPropExchange::ExchangeProp(LPCSTR name, VARTYPE vt, void* pv, const void* def) {
    std::u16string wname = qplatform::WideFromAnsi(name);
    LPCOLESTR oname = reinterpret_cast<LPCOLESTR>(wname.c_str());
    VARIANT v;
    VariantInit(&v);
    if (m_bLoading) {
        HRESULT hr = m_pPropBag->Read(oname, &v, m_pErrorLog);
        // A read that succeeds but cannot be coerced counts as missing too, and the VARIANT is
        // cleared on every path.
        if (SUCCEEDED(hr)) hr = afx_px::VariantToMember(vt, v, pv);
        VariantClear(&v);
        if (FAILED(hr)) {
            // Without a default the member keeps its value and FALSE is returned. With one, the
            // result is TRUE even though the stored value was absent or unusable.
            if (def) afx_px::CopyMember(vt, def, pv);
            return def != nullptr;
        }
        return TRUE;
    }
    // An unsupported vt writes nothing and fails.
    if (FAILED(afx_px::MemberToVariant(vt, pv, &v))) return FALSE;
    HRESULT hr = m_pPropBag->Write(oname, &v);
    VariantClear(&v);
    return SUCCEEDED(hr);
}

// Ignores the name. A member with a default gets it, one without keeps its value, and every call
// succeeds.
BOOL CResetPropExchange::ExchangeProp(LPCSTR, VARTYPE vt, void* pv, const void* def) {
    if (def) afx_px::CopyMember(vt, def, pv);
    return TRUE;
}

namespace {

std::string Lower(std::string s) {
    // The cast keeps bytes above 127 from reaching tolower as negative values, so names compare
    // without regard to case.
    for (char& c : s) c = (char)tolower((unsigned char)c);
    return s;
}

// Appends the low bytes of v, least significant first, and drops the rest: v 0x1234 with bytes 2
// gives 0x34 then 0x12.
void PutLE(std::string* out, uint64_t v, int bytes) {
    for (int i = 0; i < bytes; ++i) out->push_back((char)((v >> (8 * i)) & 0xff));
}

// A cursor over a borrowed string. Every read checks the bytes left before moving pos, which never
// passes b.size(), so the subtractions cannot wrap.
struct Reader {
    const std::string& b;
    size_t pos = 0;
    bool Get(uint64_t* v, int bytes) {
        if (b.size() - pos < (size_t)bytes) return false;
        *v = 0;
        // Assembles little-endian: bytes 0x01 0x02 read as 2 bytes give 0x0201.
        for (int i = 0; i < bytes; ++i) *v |= (uint64_t)(uint8_t)b[pos + i] << (8 * i);
        pos += (size_t)bytes;
        return true;
    }
    bool Take(size_t n, std::string* out) {
        if (b.size() - pos < n) return false;
        out->assign(b, pos, n);
        pos += n;
        return true;
    }
};

}  // namespace

CBlobPropExchange::CBlobPropExchange() { m_bLoading = TRUE; }

// Frees any BSTRs that the parsed values own.
CBlobPropExchange::~CBlobPropExchange() {
    for (auto& [name, v] : m_values) VariantClear(&v);
}

bool CBlobPropExchange::Parse(const std::string& bytes) {
    // Rejects streams over kMaxBytes or without the leading tag; compare on a shorter string
    // simply fails.
    if (bytes.size() > kMaxBytes || bytes.compare(0, 4, "QXPS") != 0) return false;
    Reader r{bytes, 4};
    uint64_t count = 0;
    if (!r.Get(&count, 4)) return false;
    // count comes from the stream. A count too large runs out of bytes and fails instead of
    // looping on nothing.
    for (uint64_t i = 0; i < count; ++i) {
        uint64_t nameLen = 0, vt = 0, len = 0;
        std::string name, data;
        if (!r.Get(&nameLen, 2) || !r.Take(nameLen, &name) || !r.Get(&vt, 2) || !r.Get(&len, 4) || !r.Take(len, &data))
            return false;
        VARIANT v;
        VariantInit(&v);
        uint64_t n = 0;
        // A second cursor confined to this record's data, so a short payload fails and extra
        // payload bytes are ignored.
        Reader d{data};
        switch (vt) {
            case VT_I2: if (!d.Get(&n, 2)) return false; v.vt = VT_I2; v.iVal = (SHORT)n; break;
            case VT_I4: if (!d.Get(&n, 4)) return false; v.vt = VT_I4; v.lVal = (LONG)(uint32_t)n; break;
            case VT_BOOL: if (!d.Get(&n, 2)) return false; v.vt = VT_BOOL; v.boolVal = n ? VARIANT_TRUE : VARIANT_FALSE; break;
            // Text takes the whole payload as UTF-8.
            case VT_BSTR: v.vt = VT_BSTR; v.bstrVal = qplatform::BstrFromUtf8(data); break;
            // Any other type, VT_COLOR's tag among them, rejects the whole stream; saved colours
            // arrive as VT_I4 records.
            default: return false;
        }
        // A repeated name, in any case, replaces the earlier value, whose BSTR is freed first.
        std::string key = Lower(name);
        auto old = m_values.find(key);
        if (old != m_values.end()) VariantClear(&old->second);
        m_values[key] = v;
    }
    // Bytes left after the last counted record make the stream invalid.
    return r.pos == bytes.size();
}

// The tag, then the count of records saved through ExchangeProp, then those records in call order.
std::string CBlobPropExchange::Bytes() const {
    std::string out = "QXPS";
    PutLE(&out, m_count, 4);
    return out + m_order;
}

BOOL CBlobPropExchange::ExchangeProp(LPCSTR name, VARTYPE vt, void* pv, const void* def) {
    if (m_bLoading) {
        // Loading reads only the parsed map. A name missing from the stream, or a value that will
        // not coerce, takes the default just as in the bag exchange.
        auto it = m_values.find(Lower(name));
        if (it == m_values.end() || FAILED(afx_px::VariantToMember(vt, it->second, pv))) {
            if (def) afx_px::CopyMember(vt, def, pv);
            return def != nullptr;
        }
        return TRUE;
    }
    VARIANT v;
    // MemberToVariant initialises v itself, even when it fails.
    if (FAILED(afx_px::MemberToVariant(vt, pv, &v))) return FALSE;
    std::string data;
    // The record's type is the VARIANT's, so a VT_COLOR member is stored as VT_I4 and read back
    // through VT_COLOR coercion.
    switch (v.vt) {
        case VT_I2: PutLE(&data, (uint16_t)v.iVal, 2); break;
        case VT_I4: PutLE(&data, (uint32_t)v.lVal, 4); break;
        case VT_BOOL: PutLE(&data, v.boolVal ? 1 : 0, 2); break;
        case VT_BSTR: data = qplatform::Utf8FromBstr(v.bstrVal); break;
        default: break;
    }
    // Records keep the name as written, case included, since loading lowers both sides. Example:
    // Caption with the text Hi makes a record of 2+7+2+4+2 = 17 bytes.
    std::string n = name;
    PutLE(&m_order, n.size(), 2);
    m_order += n;
    PutLE(&m_order, v.vt, 2);
    PutLE(&m_order, data.size(), 4);
    m_order += data;
    ++m_count;
    VariantClear(&v);
    return TRUE;
}
