/*
 * Hosts one COM control from an <object> element. Create finds the class by a "clsid:" id or a
 * registered name, creates it, and connects its default event interface. It then loads the PARAMs,
 * sizes the control and activates it in place in the parent window. The same object serves as the
 * control's client site, in-place site and event sink: events arriving at Invoke are reported and
 * passed to on_event_. Kind, GetProperty, SetProperty and CallMethod reach the control's members
 * through IDispatch, resolving each name to a DISPID once and caching it. The destructor runs
 * Teardown, which disconnects, deactivates and releases.
 */
#include "hosted_control.h"

#include <strings.h>

#include <climits>
#include <cstdio>
#include <cstdlib>

#include "registry/registry.h"

namespace container {

namespace {

// With a name N from HResultName, 0x80004005 prints as "0x80004005 (N)"; an empty name leaves only
// the hex.
std::string HrText(HRESULT hr) {
    char buf[64];
    const char* name = qplatform::HResultName(hr);
    snprintf(buf, sizeof buf, "0x%08X%s%s%s", (unsigned)hr, *name ? " (" : "", name, *name ? ")" : "");
    return buf;
}

const char kRegisterHint[] = " (register the module that provides it: quelix-container register MODULE)";

// The PARAMs of an <object>, read by name without case.
class ParamBag final : public IPropertyBag {
public:
    // Holds a reference to the PARAMs, so the bag must not outlive that vector; Create keeps it on
    // the stack only while Load runs.
    explicit ParamBag(const std::vector<std::pair<std::string, std::string>>& params) : params_(params) {}
    HRESULT QueryInterface(REFIID riid, void** ppv) override {
        *ppv = riid == IID_IUnknown || riid == IID_IPropertyBag ? static_cast<IPropertyBag*>(this) : nullptr;
        return *ppv ? S_OK : E_NOINTERFACE;
    }
    // The counts are fixed and nothing is deleted: the bag lives as long as the scope that made
    // it.
    ULONG AddRef() override { return 2; }
    ULONG Release() override { return 1; }
    // The name is copied to UTF-8, and the first PARAM matching it without case wins. The caller's
    // vt tells the wanted type: VT_EMPTY or VT_BSTR receives the text itself, and the caller then
    // owns the string. Any other type is converted from the text, so "12" read as VT_I4 gives 12,
    // and a failed conversion returns its HRESULT. An unknown name gives E_INVALIDARG.
    HRESULT Read(LPCOLESTR name, VARIANT* v, IErrorLog*) override {
        if (!name || !v) return E_POINTER;
        BSTR b = SysAllocString(name);
        std::string n = qplatform::Utf8FromBstr(b);
        SysFreeString(b);
        for (const auto& [key, value] : params_) {
            if (strcasecmp(key.c_str(), n.c_str()) != 0) continue;
            VARTYPE want = v->vt;
            VARIANT text;
            VariantInit(&text);
            text.vt = VT_BSTR;
            text.bstrVal = qplatform::BstrFromUtf8(value);
            if (want == VT_EMPTY || want == VT_BSTR) {
                *v = text;
                return S_OK;
            }
            // The conversion writes into the caller's VARIANT, and the text copy is freed after
            // it.
            HRESULT hr = VariantChangeType(v, &text, 0, want);
            VariantClear(&text);
            return hr;
        }
        return E_INVALIDARG;
    }
    HRESULT Write(LPCOLESTR, VARIANT*) override { return E_NOTIMPL; }

private:
    const std::vector<std::pair<std::string, std::string>>& params_;
};

// Null when `from` is null or lacks the interface; otherwise the caller owns the reference it
// gets.
template <class I>
I* Query(IUnknown* from, const IID& iid) {
    I* p = nullptr;
    if (from) from->QueryInterface(iid, reinterpret_cast<void**>(&p));
    return p;
}

// The pointer is cleared, so a second Teardown finds nothing left to release.
template <class I>
void Drop(I*& p) {
    if (p) p->Release();
    p = nullptr;
}

}  // namespace

// VT_EMPTY and VT_NULL become Undefined. Any other type that converts to a double becomes a
// Number, so VT_I4 7 gives 7.0; one that does not convert stays Undefined.
Value FromVariant(const VARIANT& v) {
    Value out;
    switch (v.vt) {
        case VT_EMPTY: case VT_NULL: break;
        case VT_BOOL: out.kind = Value::Boolean; out.boolean = v.boolVal != 0; break;
        case VT_BSTR: out.kind = Value::Text; out.text = qplatform::Utf8FromBstr(v.bstrVal); break;
        default: {
            VARIANT d;
            VariantInit(&d);
            // `d` can only hold a double, so it needs no VariantClear.
            if (SUCCEEDED(VariantChangeType(&d, &v, 0, VT_R8))) {
                out.kind = Value::Number;
                out.number = d.dblVal;
            }
        }
    }
    return out;
}

// The caller owns the result and must VariantClear it to free a BSTR.
void ToVariant(const Value& in, VARIANT* out) {
    VariantInit(out);
    switch (in.kind) {
        case Value::Undefined: break;
        case Value::Number: out->vt = VT_R8; out->dblVal = in.number; break;
        case Value::Text: out->vt = VT_BSTR; out->bstrVal = qplatform::BstrFromUtf8(in.text); break;
        case Value::Boolean: out->vt = VT_BOOL; out->boolVal = in.boolean ? VARIANT_TRUE : VARIANT_FALSE; break;
    }
}

// Numbers keep 15 significant digits, so 0.1 prints as 0.1 and 1e20 as 1e+20; text is quoted
// without escaping.
std::string Describe(const Value& v) {
    char buf[64];
    switch (v.kind) {
        case Value::Number: snprintf(buf, sizeof buf, "%.15g", v.number); return buf;
        case Value::Text: return "\"" + v.text + "\"";
        case Value::Boolean: return v.boolean ? "true" : "false";
        default: return "undefined";
    }
}

HostedControl::HostedControl(ObjectElement element, const HostOptions& options) : element_(std::move(element)), options_(options) {}

HostedControl::~HostedControl() { Teardown(); }

HRESULT HostedControl::QueryInterface(REFIID riid, void** ppv) {
    if (!ppv) return E_POINTER;
    if (riid == IID_IUnknown || riid == IID_IOleClientSite) *ppv = static_cast<IOleClientSite*>(this);
    else if (riid == IID_IOleInPlaceSite) *ppv = static_cast<IOleInPlaceSite*>(this);
    else if (riid == IID_IDispatch) *ppv = static_cast<IDispatch*>(this);
    else if (events_) {
        TYPEATTR* ta = nullptr;
        events_->GetTypeAttr(&ta);
        bool match = ta && ta->guid == riid;
        if (ta) events_->ReleaseTypeAttr(ta);
        *ppv = match ? static_cast<IDispatch*>(this) : nullptr;
        return match ? S_OK : E_NOINTERFACE;
    } else {
        *ppv = nullptr;
        return E_NOINTERFACE;
    }
    return S_OK;
}

bool HostedControl::Create(HWND parent, int x, int y) {
    parent_ = parent;
    CLSID clsid;
    std::string cid = element_.classid;
    // "clsid:" text gets braces when it has none. Any other id is read as a registered name, whose
    // CLSID key gives the GUID.
    if (strncasecmp(cid.c_str(), "clsid:", 6) == 0) {
        std::string text = cid.substr(6);
        if (!text.empty() && text[0] != '{') text = "{" + text + "}";
        if (!qplatform::GuidFromString(text.c_str(), &clsid)) {
            error_ = "bad class id: " + cid;
            return false;
        }
    } else {
        std::string text;
        if (!qplatform::GetRegistryText(cid + "\\CLSID", nullptr, &text) || !qplatform::GuidFromString(text.c_str(), &clsid)) {
            error_ = "class not registered: " + cid + kRegisterHint;
            return false;
        }
    }
    std::string key = "CLSID\\" + qplatform::GuidToString(clsid);
    IUnknown* unk = nullptr;
    HRESULT hr = CoCreateInstance(clsid, nullptr, CLSCTX_INPROC_SERVER, IID_IUnknown, reinterpret_cast<void**>(&unk));
    if (FAILED(hr)) {
        error_ = hr == REGDB_E_CLASSNOTREG ? "class not registered: " + qplatform::GuidToString(clsid) + kRegisterHint
                                           : "cannot create " + qplatform::GuidToString(clsid) + ": " + HrText(hr);
        return false;
    }
    disp_ = Query<IDispatch>(unk, IID_IDispatch);
    ole_ = Query<IOleObject>(unk, IID_IOleObject);
    unk->Release();
    if (!disp_ || !ole_) {
        error_ = "not a control: " + qplatform::GuidToString(clsid);
        return false;
    }
    // info_ stays null without type information; Kind then probes with a property get instead.
    if (FAILED(disp_->GetTypeInfo(0, 0, &info_))) info_ = nullptr;

    // Events first, so that what loading fires reaches the page.
    if (IProvideClassInfo* pci = Query<IProvideClassInfo>(disp_, IID_IProvideClassInfo)) {
        ITypeInfo* cls = nullptr;
        if (SUCCEEDED(pci->GetClassInfo(&cls))) {
            TYPEATTR* ta = nullptr;
            cls->GetTypeAttr(&ta);
            // The default source interface is the control's event interface; the first one found
            // is used.
            for (UINT i = 0; ta && i < ta->cImplTypes && !events_; ++i) {
                INT flags = 0;
                HREFTYPE ref = 0;
                if (SUCCEEDED(cls->GetImplTypeFlags(i, &flags)) &&
                    flags == (IMPLTYPEFLAG_FDEFAULT | IMPLTYPEFLAG_FSOURCE) && SUCCEEDED(cls->GetRefTypeOfImplType(i, &ref)))
                    cls->GetRefTypeInfo(ref, &events_);
            }
            if (ta) cls->ReleaseTypeAttr(ta);
            cls->Release();
        }
        pci->Release();
    }
    if (events_) {
        TYPEATTR* ta = nullptr;
        events_->GetTypeAttr(&ta);
        if (IConnectionPointContainer* cpc = Query<IConnectionPointContainer>(disp_, IID_IConnectionPointContainer)) {
            // A connection point whose Advise failed is let go, so Teardown never unadvises a
            // cookie it was not given.
            if (SUCCEEDED(cpc->FindConnectionPoint(ta->guid, &cp_)) && FAILED(cp_->Advise(static_cast<IDispatch*>(this), &cookie_)))
                Drop(cp_);
            cpc->Release();
        }
        events_->ReleaseTypeAttr(ta);
    }

    std::string misc = "0";
    // The content aspect's value is tried first, then the plain MiscStatus value; "0" is kept when
    // neither exists.
    if (!qplatform::GetRegistryText(key + "\\MiscStatus\\1", nullptr, &misc)) qplatform::GetRegistryText(key + "\\MiscStatus", nullptr, &misc);
    // A control with OLEMISC_SETCLIENTSITEFIRST gets its site before its properties load; any
    // other control gets it after.
    bool siteFirst = strtoul(misc.c_str(), nullptr, 10) & OLEMISC_SETCLIENTSITEFIRST;
    if (siteFirst) ole_->SetClientSite(this);
    // With no PARAMs and neither persistence interface, hr still holds CoCreateInstance's success,
    // so nothing is reported.
    if (!element_.params.empty()) {
        ParamBag bag(element_.params);
        IPersistPropertyBag* ppb = Query<IPersistPropertyBag>(disp_, IID_IPersistPropertyBag);
        hr = ppb ? ppb->Load(&bag, nullptr) : E_NOINTERFACE;
        Drop(ppb);
    } else if (IPersistStreamInit* psi = Query<IPersistStreamInit>(disp_, IID_IPersistStreamInit)) {
        hr = psi->InitNew();
        psi->Release();
    } else if (IPersistPropertyBag* ppb = Query<IPersistPropertyBag>(disp_, IID_IPersistPropertyBag)) {
        hr = ppb->InitNew();
        ppb->Release();
    }
    // A failed load is reported, but the control is still activated.
    if (FAILED(hr)) Report(element_.id + ": loading its properties failed: " + HrText(hr));
    if (!siteFirst) ole_->SetClientSite(this);

    SIZEL size{};
    // An element size given in pixels is converted to HIMETRIC for the control. Without one, the
    // control's own extent is converted back to pixels and becomes the element's size.
    if (element_.width > 0 && element_.height > 0) {
        size = {MulDivRound(element_.width, QUELIX_HIMETRIC_PER_INCH, QUELIX_PIXELS_PER_INCH),
                MulDivRound(element_.height, QUELIX_HIMETRIC_PER_INCH, QUELIX_PIXELS_PER_INCH)};
        ole_->SetExtent(DVASPECT_CONTENT, &size);
    } else if (SUCCEEDED(ole_->GetExtent(DVASPECT_CONTENT, &size))) {
        element_.width = MulDivRound(size.cx, QUELIX_PIXELS_PER_INCH, QUELIX_HIMETRIC_PER_INCH);
        element_.height = MulDivRound(size.cy, QUELIX_PIXELS_PER_INCH, QUELIX_HIMETRIC_PER_INCH);
    }
    pos_ = {x, y, x + element_.width, y + element_.height};
    // The control is activated in the parent window at pos_; failure here fails Create.
    hr = ole_->DoVerb(OLEIVERB_INPLACEACTIVATE, nullptr, this, 0, parent_, &pos_);
    if (FAILED(hr)) {
        error_ = element_.id + ": activation failed: " + HrText(hr);
        return false;
    }
    // May be null; OnPosRectChange then asks for the interface on each request.
    inplace_ = Query<IOleInPlaceObject>(disp_, IID_IOleInPlaceObject);
    return true;
}

HRESULT HostedControl::GetWindow(HWND* phwnd) {
    if (!phwnd) return E_POINTER;
    *phwnd = parent_;
    // The parent from Create, so E_FAIL before Create has run.
    return parent_ ? S_OK : E_FAIL;
}

// Every request is reported. With refuseResize the request gets E_FAIL and pos_ is kept; otherwise
// pos_ takes the new rect and the control is told it.
HRESULT HostedControl::OnPosRectChange(LPCRECT r) {
    if (!r) return E_POINTER;
    char line[160];
    snprintf(line, sizeof line, "%s: size request %dx%d %s", element_.id.c_str(), (int)(r->right - r->left),
             (int)(r->bottom - r->top), options_.refuseResize ? "refused" : "granted");
    Report(line);
    if (options_.refuseResize) return E_FAIL;
    pos_ = *r;
    if (inplace_) inplace_->SetObjectRects(&pos_, &pos_);
    else if (IOleInPlaceObject* ip = Query<IOleInPlaceObject>(disp_, IID_IOleInPlaceObject)) {
        ip->SetObjectRects(&pos_, &pos_);
        ip->Release();
    }
    return S_OK;
}

std::string HostedControl::EventName(DISPID id) {
    // This stock DISPID is named here without asking the type information.
    if (id == DISPID_READYSTATECHANGE) return "ReadyStateChange";
    BSTR name = nullptr;
    UINT got = 0;
    if (events_ && SUCCEEDED(events_->GetNames(id, &name, 1, &got)) && got == 1) {
        std::string n = qplatform::Utf8FromBstr(name);
        SysFreeString(name);
        return n;
    }
    return "event" + std::to_string(id);  // one the type library does not list
}

HRESULT HostedControl::Invoke(DISPID id, REFIID, LCID, WORD, DISPPARAMS* dp, VARIANT*, EXCEPINFO*, UINT*) {
    std::vector<Value> args;
    // IDispatch stores arguments last first, so walking down from cArgs restores their order: for
    // f(a, b), rgvarg[1] is a and args becomes [a, b].
    for (UINT i = dp ? dp->cArgs : 0; i > 0; --i) args.push_back(FromVariant(dp->rgvarg[i - 1]));
    std::string name = EventName(id);
    std::string line = "event " + element_.id + "." + name + "(";
    for (size_t i = 0; i < args.size(); ++i) line += (i ? ", " : "") + Describe(args[i]);
    Report(line + ")");
    // Every event is answered with S_OK, and no result is set.
    if (on_event_) on_event_(name, args);
    return S_OK;
}

// Only resolved names are cached, so a missing name asks the control again each time. The name
// goes through a BSTR into a u16string, so the pointer passed on stays valid after the BSTR is
// freed.
bool HostedControl::Resolve(const std::string& name, DISPID* id) {
    auto it = ids_.find(name);
    if (it != ids_.end()) {
        *id = it->second;
        return true;
    }
    if (!disp_) return false;
    std::u16string w;
    BSTR b = qplatform::BstrFromUtf8(name);
    w.assign(b, SysStringLen(b));
    SysFreeString(b);
    LPOLESTR n = reinterpret_cast<LPOLESTR>(w.data());
    if (FAILED(disp_->GetIDsOfNames(IID_NULL, &n, 1, 0, id))) return false;
    ids_[name] = *id;
    return true;
}

// The DISPID is matched against the type information's variables, which give Property, and then
// its functions, which give Method. When neither matches, a property get is tried: success means
// Property, anything else Method.
HostedControl::MemberKind HostedControl::Kind(const std::string& name) {
    DISPID id;
    if (!Resolve(name, &id)) return MemberKind::Missing;
    TYPEATTR* ta = nullptr;
    if (info_ && SUCCEEDED(info_->GetTypeAttr(&ta))) {
        MemberKind kind = MemberKind::Missing;
        for (UINT i = 0; i < ta->cVars && kind == MemberKind::Missing; ++i) {
            VARDESC* vd = nullptr;
            if (SUCCEEDED(info_->GetVarDesc(i, &vd))) {
                if (vd->memid == id) kind = MemberKind::Property;
                info_->ReleaseVarDesc(vd);
            }
        }
        for (UINT i = 0; i < ta->cFuncs && kind == MemberKind::Missing; ++i) {
            FUNCDESC* fd = nullptr;
            if (SUCCEEDED(info_->GetFuncDesc(i, &fd))) {
                if (fd->memid == id) kind = MemberKind::Method;
                info_->ReleaseFuncDesc(fd);
            }
        }
        info_->ReleaseTypeAttr(ta);
        if (kind != MemberKind::Missing) return kind;
    }
    // Not in the type information: a member that answers a get is a property.
    VARIANT r;
    VariantInit(&r);
    DISPPARAMS none{nullptr, nullptr, 0, 0};
    HRESULT hr = disp_->Invoke(id, IID_NULL, 0, DISPATCH_PROPERTYGET, &none, &r, nullptr, nullptr);
    VariantClear(&r);
    return SUCCEEDED(hr) ? MemberKind::Property : MemberKind::Method;
}

bool HostedControl::GetProperty(const std::string& name, Value* out, std::string* error) {
    DISPID id;
    if (!Resolve(name, &id)) {
        *error = element_.id + " has no member " + name;
        return false;
    }
    VARIANT r;
    VariantInit(&r);
    DISPPARAMS none{nullptr, nullptr, 0, 0};
    HRESULT hr = disp_->Invoke(id, IID_NULL, 0, DISPATCH_PROPERTYGET, &none, &r, nullptr, nullptr);
    if (FAILED(hr)) {
        *error = element_.id + "." + name + ": " + HrText(hr);
        return false;
    }
    *out = FromVariant(r);
    VariantClear(&r);
    return true;
}

bool HostedControl::SetProperty(const std::string& name, const Value& v, std::string* error) {
    DISPID id;
    if (!Resolve(name, &id)) {
        *error = element_.id + " has no member " + name;
        return false;
    }
    VARIANT arg;
    ToVariant(v, &arg);
    // IDispatch takes a property put's value as the single named argument DISPID_PROPERTYPUT.
    DISPID named = DISPID_PROPERTYPUT;
    DISPPARAMS dp{&arg, &named, 1, 1};
    HRESULT hr = disp_->Invoke(id, IID_NULL, 0, DISPATCH_PROPERTYPUT, &dp, nullptr, nullptr, nullptr);
    VariantClear(&arg);
    if (FAILED(hr)) *error = element_.id + "." + name + " = " + Describe(v) + ": " + HrText(hr);
    return SUCCEEDED(hr);
}

bool HostedControl::CallMethod(const std::string& name, const std::vector<Value>& args, Value* out, std::string* error) {
    DISPID id;
    if (!Resolve(name, &id)) {
        *error = element_.id + " has no member " + name;
        return false;
    }
    std::vector<VARIANT> v(args.size());
    // The arguments are stored reversed, as IDispatch expects: [a, b, c] puts c in v[0] and a in
    // v[2].
    for (size_t i = 0; i < args.size(); ++i) ToVariant(args[i], &v[args.size() - 1 - i]);
    DISPPARAMS dp{v.data(), nullptr, (UINT)v.size(), 0};
    VARIANT r;
    VariantInit(&r);
    // Starts at UINT_MAX, so the check below holds only when Invoke has set an index.
    UINT argErr = UINT_MAX;
    ++calls_;
    HRESULT hr = disp_->Invoke(id, IID_NULL, 0, DISPATCH_METHOD, &dp, &r, nullptr, &argErr);
    for (VARIANT& a : v) VariantClear(&a);
    if (FAILED(hr)) {
        ++failedCalls_;
        const bool argument = (hr == DISP_E_OVERFLOW || hr == DISP_E_TYPEMISMATCH) && argErr < args.size();
        *error = element_.id + "." + name + "(): " + (argument ? ArgumentText(id, argErr, args) + ": " : "") +
                 HrText(hr);
        return false;
    }
    if (out) *out = FromVariant(r);
    VariantClear(&r);
    return true;
}

// argErr indexes the reversed arrays: with 3 arguments, argErr 0 is the third. GetNames gives the
// method's name first and then its parameters, hence at + 1. Only the first 16 names are asked
// for, so a later argument is shown without its name.
std::string HostedControl::ArgumentText(DISPID id, UINT argErr, const std::vector<Value>& args) {
    // The arguments stand in reverse order in the call.
    const size_t at = args.size() - 1 - argErr;
    std::string text = "argument " + std::to_string(at + 1) + " (";
    BSTR names[16] = {};
    UINT got = 0;
    if (info_ && SUCCEEDED(info_->GetNames(id, names, 16, &got)) && at + 1 < got)
        text += qplatform::Utf8FromBstr(names[at + 1]) + " = ";
    for (UINT i = 0; i < got; ++i) SysFreeString(names[i]);
    return text + Describe(args[at]) + ")";
}

// Events are disconnected first, so none arrive during closing. The control is then deactivated,
// closed without saving and cut off from its site before its interfaces are released.
void HostedControl::Teardown() {
    if (cp_) {
        cp_->Unadvise(cookie_);
        Drop(cp_);
    }
    if (inplace_) inplace_->InPlaceDeactivate();
    Drop(inplace_);
    if (ole_) {
        ole_->Close(OLECLOSE_NOSAVE);
        ole_->SetClientSite(nullptr);
    }
    Drop(ole_);
    Drop(info_);
    Drop(events_);
    Drop(disp_);
}

}  // namespace container
