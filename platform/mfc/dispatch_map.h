// Dispatch and event maps of a control: static tables naming each automation member,
// its DISPID (its position in the map unless given) and its types; each entry carries
// small functions generated for the member it names, so a wrong type does not compile.
#pragma once

#include <string>
#include <tuple>
#include <type_traits>
#include <utility>

#include "com/oleauto.h"
#include "mfc/cstring.h"

class COleControl;

// Parameter type lists: one VARTYPE byte per parameter.
#define VTS_NONE ""
// Lists are built by juxtaposition: VTS_I4 VTS_BSTR is a two-byte string, which CheckArgs counts
// as two parameters and CallWith reads as one VARTYPE per byte.
#define VTS_I2 "\x02"
#define VTS_I4 "\x03"
#define VTS_R8 "\x05"
#define VTS_BSTR "\x08"
#define VTS_BOOL "\x0B"
#define VTS_COLOR "\x13"
// The stock colour type (OLE_COLOR).
#define VT_COLOR VT_UI4

enum AFX_DISPMAP_KIND { afxDispProperty, afxDispMethod };

// One automation member. Properties use pfnGet and pfnSet; methods use pfnCall with pbParams, and
// vt is the type of the value they return.
struct AFX_DISPMAP_ENTRY {
    const char* lpszName;  // null ends the table
    DISPID lDispID;        // DISPID_UNKNOWN: the entry's position in the map, from 1
    const char* pbParams;  // methods: the VTS_ list
    VARTYPE vt;            // a property's type, a method's result (VT_EMPTY: none)
    AFX_DISPMAP_KIND kind;
    HRESULT (*pfnGet)(COleControl*, VARTYPE, VARIANT*);
    HRESULT (*pfnSet)(COleControl*, VARTYPE, const VARIANT*);  // null: read-only
    HRESULT (*pfnCall)(COleControl*, const AFX_DISPMAP_ENTRY&, DISPPARAMS*, VARIANT*, UINT*);
};

// Maps of derived classes are chained through pfnGetBaseMap, which points at the base class's
// GetThisDispatchMap.
struct AFX_DISPMAP {
    const AFX_DISPMAP* (*pfnGetBaseMap)();
    const AFX_DISPMAP_ENTRY* lpEntries;
};

struct AFX_EVENTMAP_ENTRY {
    const char* lpszName;  // null ends the table
    DISPID dispid;         // DISPID_UNKNOWN: position, from 1
    const char* pbParams;
};
struct AFX_EVENTMAP {
    const AFX_EVENTMAP* (*pfnGetBaseMap)();
    const AFX_EVENTMAP_ENTRY* lpEntries;
};

namespace afx_disp {

// A member's value as a VARIANT of type vt, and back (with coercion).
HRESULT ToVariant(VARTYPE vt, const CString& v, VARIANT* out);
HRESULT ToVariant(VARTYPE vt, BSTR v, VARIANT* out);  // takes the string
HRESULT ToVariant(VARTYPE vt, double v, VARIANT* out);
// Integral, bool and enumeration members all go through the double overload; a bool asked for as
// VT_BOOL becomes VARIANT_TRUE or VARIANT_FALSE.
template <class T>
HRESULT ToVariant(VARTYPE vt, T v, VARIANT* out) {
    return ToVariant(vt, static_cast<double>(v), out);
}
HRESULT FromVariant(VARTYPE vt, const VARIANT& in, CString* out);
HRESULT FromVariant(VARTYPE vt, const VARIANT& in, std::string* out);
HRESULT FromVariant(VARTYPE vt, const VARIANT& in, double* out);
// The double is cast to T, so a fraction is dropped for integer types (2.7 becomes 2). On failure
// *out is left unchanged.
template <class T>
HRESULT FromVariant(VARTYPE vt, const VARIANT& in, T* out) {
    double d = 0;
    HRESULT hr = FromVariant(vt, in, &d);
    if (SUCCEEDED(hr)) *out = static_cast<T>(d);
    return hr;
}

// Splits a pointer to data member into its class and member type; other types have no definition
// and do not compile.
template <class T>
struct MemberOf;
template <class C, class T>
struct MemberOf<T C::*> {
    using Class = C;
    using Type = T;
};
// Only non-const member functions match the specialization, so a const getter does not compile
// here.
template <class T>
struct MethodOf;
template <class C, class R, class... A>
struct MethodOf<R (C::*)(A...)> {
    using Class = C;
    using Result = R;
    using Args = std::tuple<A...>;
};

// Storage for one argument while the call runs; text arguments live here.
template <class T>
struct Arg {
    T value{};
    HRESULT Load(VARTYPE vt, const VARIANT& v) { return FromVariant(vt, v, &value); }
    T Get() { return value; }
};
// Keeps the converted text in a std::string that lives as long as the Arg, so the pointer from Get
// stays valid through the call.
template <>
struct Arg<LPCSTR> {
    std::string value;
    HRESULT Load(VARTYPE vt, const VARIANT& v) { return FromVariant(vt, v, &value); }
    LPCSTR Get() { return value.c_str(); }
};

HRESULT CheckArgs(const AFX_DISPMAP_ENTRY& e, DISPPARAMS* dp, size_t expected);
// The i-th argument in call order (they arrive last first).
inline const VARIANT& ArgAt(DISPPARAMS* dp, size_t i) { return dp->rgvarg[dp->cArgs - 1 - i]; }

// Casts the control down to the class that declares the member; that class must derive from
// COleControl.
template <auto Member>
HRESULT GetMember(COleControl* self, VARTYPE vt, VARIANT* out) {
    using M = MemberOf<decltype(Member)>;
    return ToVariant(vt, static_cast<typename M::Class*>(self)->*Member, out);
}

// On a failed conversion the member is left unchanged and Notify is not called; after a successful
// set Notify always runs.
template <auto Member, auto Notify>
HRESULT SetMember(COleControl* self, VARTYPE vt, const VARIANT* in) {
    using M = MemberOf<decltype(Member)>;
    auto* obj = static_cast<typename M::Class*>(self);
    typename M::Type value{};
    HRESULT hr = FromVariant(vt, *in, &value);
    if (FAILED(hr)) return hr;
    obj->*Member = value;
    (obj->*Notify)();
    return S_OK;
}

template <auto Getter>
HRESULT GetEx(COleControl* self, VARTYPE vt, VARIANT* out) {
    using M = MethodOf<decltype(Getter)>;
    return ToVariant(vt, (static_cast<typename M::Class*>(self)->*Getter)(), out);
}

// The argument is converted to the setter's first parameter type, so a text setter taking LPCSTR
// uses the std::string-backed Arg.
template <auto Setter>
HRESULT SetEx(COleControl* self, VARTYPE vt, const VARIANT* in) {
    using M = MethodOf<decltype(Setter)>;
    Arg<std::tuple_element_t<0, typename M::Args>> arg;
    HRESULT hr = arg.Load(vt, *in);
    if (FAILED(hr)) return hr;
    (static_cast<typename M::Class*>(self)->*Setter)(arg.Get());
    return S_OK;
}

// Converts each argument from the VARTYPE in pbParams to the method's parameter type, calls the
// method, and converts its result to e.vt.
template <auto Method, size_t... I>
HRESULT CallWith(COleControl* self, const AFX_DISPMAP_ENTRY& e, DISPPARAMS* dp, VARIANT* out, UINT* argErr,
                 std::index_sequence<I...>) {
    using M = MethodOf<decltype(Method)>;
    (void)argErr;
    // Runs before any conversion, so a wrong count or a map entry that does not match the method's
    // arity is reported without touching the arguments.
    HRESULT hr = CheckArgs(e, dp, sizeof...(I));
    if (FAILED(hr)) return hr;
    std::tuple<Arg<std::tuple_element_t<I, typename M::Args>>...> args;
    // The fold works in parameter order and stops at the first failed Load, whose HRESULT stays in
    // hr. *argErr gets the index in rgvarg, which is reversed: with three arguments, a failure at
    // I = 0 gives 2. The comma expression makes ok false whether or not argErr is given.
    bool ok = true;
    ((ok = ok && (SUCCEEDED(hr = std::get<I>(args).Load((VARTYPE)(BYTE)e.pbParams[I], ArgAt(dp, I))) ||
                  (argErr && (*argErr = (UINT)(dp->cArgs - 1 - I), false)))),
     ...);
    if (!ok) return hr;
    auto* obj = static_cast<typename M::Class*>(self);
    if constexpr (std::is_void_v<typename M::Result>) {
        (obj->*Method)(std::get<I>(args).Get()...);
        return S_OK;
    } else {
        auto r = (obj->*Method)(std::get<I>(args).Get()...);
        // Without a place for the result it is dropped; a returned BSTR is freed because no one
        // else takes it.
        if (!out) {
            if constexpr (std::is_same_v<typename M::Result, BSTR>) SysFreeString(r);
            return S_OK;
        }
        // A BSTR result is owned by out from here on, through the BSTR overload.
        return ToVariant(e.vt, r, out);
    }
}

// Builds the index sequence from the method's arity, so each parameter gets one Arg and one VTS_
// byte.
template <auto Method>
HRESULT Call(COleControl* self, const AFX_DISPMAP_ENTRY& e, DISPPARAMS* dp, VARIANT* out, UINT* argErr) {
    using M = MethodOf<decltype(Method)>;
    return CallWith<Method>(self, e, dp, out, argErr, std::make_index_sequence<std::tuple_size_v<typename M::Args>>{});
}

}  // namespace afx_disp

// Goes inside the class body; it declares the map accessors as protected.
#define DECLARE_DISPATCH_MAP()                      \
protected:                                          \
    static const AFX_DISPMAP* GetThisDispatchMap(); \
    const AFX_DISPMAP* GetDispatchMap() const override;

// The table is a function-local static, built on the first call and shared after that. The base
// class must have its own GetThisDispatchMap.
#define BEGIN_DISPATCH_MAP(theClass, baseClass)                                              \
    const AFX_DISPMAP* theClass::GetDispatchMap() const { return GetThisDispatchMap(); }    \
    const AFX_DISPMAP* theClass::GetThisDispatchMap() {                                      \
        using ThisClass [[maybe_unused]] = theClass;                                         \
        using TheBaseClass = baseClass;                                                      \
        static const AFX_DISPMAP_ENTRY _dispatchEntries[] = {
// The entry with a null name ends the table for anyone who walks it.
#define END_DISPATCH_MAP()                                                                             \
    {nullptr, 0, nullptr, VT_EMPTY, afxDispProperty, nullptr, nullptr, nullptr}};                      \
    static const AFX_DISPMAP dispatchMap = {&TheBaseClass::GetThisDispatchMap, &_dispatchEntries[0]}; \
    return &dispatchMap;                                                                               \
    }

// A member variable; pfnAfterSet (void()) runs after each set.
#define DISP_PROPERTY_NOTIFY(theClass, szExternalName, memberName, pfnAfterSet, vtPropType)                \
    {szExternalName, DISPID_UNKNOWN, nullptr, vtPropType, afxDispProperty,                                  \
     &afx_disp::GetMember<&theClass::memberName>, &afx_disp::SetMember<&theClass::memberName, &theClass::pfnAfterSet>, \
     nullptr},
// A property through a get function (T()) and a set function (void(T)).
#define DISP_PROPERTY_EX(theClass, szExternalName, pfnGet, pfnSet, vtPropType)                          \
    {szExternalName, DISPID_UNKNOWN, nullptr, vtPropType, afxDispProperty, &afx_disp::GetEx<&theClass::pfnGet>, \
     &afx_disp::SetEx<&theClass::pfnSet>, nullptr},
// DISPID_UNKNOWN makes the DISPID the entry's position in the map.
#define DISP_FUNCTION(theClass, szExternalName, pfnMember, vtRetVal, vtsParams) \
    DISP_FUNCTION_ID(theClass, szExternalName, DISPID_UNKNOWN, pfnMember, vtRetVal, vtsParams)
#define DISP_FUNCTION_ID(theClass, szExternalName, dispid, pfnMember, vtRetVal, vtsParams) \
    {szExternalName, dispid, vtsParams, vtRetVal, afxDispMethod, nullptr, nullptr, &afx_disp::Call<&theClass::pfnMember>},
// Its DISPID is fixed, so it does not depend on where it sits in the map.
#define DISP_STOCKPROP_BACKCOLOR()                                                               \
    {"BackColor", DISPID_BACKCOLOR, nullptr, VT_COLOR, afxDispProperty,                          \
     &afx_disp::GetEx<&COleControl::GetBackColor>, &afx_disp::SetEx<&COleControl::SetBackColor>, \
     nullptr},

#define DECLARE_EVENT_MAP()                      \
protected:                                       \
    static const AFX_EVENTMAP* GetThisEventMap(); \
    const AFX_EVENTMAP* GetEventMap() const override;

// Built like the dispatch map: a static table linked to the base class's event map.
#define BEGIN_EVENT_MAP(theClass, baseClass)                                         \
    const AFX_EVENTMAP* theClass::GetEventMap() const { return GetThisEventMap(); } \
    const AFX_EVENTMAP* theClass::GetThisEventMap() {                                \
        using TheBaseClass = baseClass;                                              \
        static const AFX_EVENTMAP_ENTRY _eventEntries[] = {
#define END_EVENT_MAP()                                                                       \
    {nullptr, 0, nullptr}};                                                                   \
    static const AFX_EVENTMAP eventMap = {&TheBaseClass::GetThisEventMap, &_eventEntries[0]}; \
    return &eventMap;                                                                         \
    }
// Only the name, DISPID and parameter list go into the table.
#define EVENT_CUSTOM(szName, pfnFire, vtsParams) {szName, DISPID_UNKNOWN, vtsParams},
#define EVENT_CUSTOM_ID(szName, dispid, pfnFire, vtsParams) {szName, dispid, vtsParams},
#define EVENT_PARAM(vtsParams) (const BYTE*)(vtsParams)
