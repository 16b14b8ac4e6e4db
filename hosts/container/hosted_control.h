// One control of a page as the container holds it: created through the registry,
// given its site first, loaded from the page's PARAMs, activated in place in the
// page's window, called by name, its events handed to the page, torn down in order.
#pragma once

#include <functional>
#include <map>
#include <string>
#include <vector>

#include "com/olectl.h"

namespace container {

struct Value {
    enum Kind { Undefined, Number, Text, Boolean } kind = Undefined;
    double number = 0;
    std::string text;  // UTF-8
    bool boolean = false;
};

struct ObjectElement {
    std::string id;
    std::string classid;  // "clsid:{...}" or a ProgID
    int width = 0, height = 0;  // pixels; 0: the control's own extent
    std::vector<std::pair<std::string, std::string>> params;  // name, value (UTF-8)
};

struct HostOptions {
    bool refuseResize = false;
    // Every line the container reports ("event ...", "size request ...").
    std::function<void(const std::string&)> report;
};

class HostedControl final : public IOleClientSite, public IOleInPlaceSite, public IDispatch {
public:
    // Called for each event: the event's name ("onConnect", "ReadyStateChange") and arguments.
    using EventHandler = std::function<void(const std::string& name, const std::vector<Value>& args)>;

    HostedControl(ObjectElement element, const HostOptions& options);
    ~HostedControl();

    // Creates, loads and activates the control at (x, y) in parent; false with the
    // reason in error() ("class not registered: {...}").
    bool Create(HWND parent, int x, int y);
    const std::string& error() const { return error_; }
    const ObjectElement& element() const { return element_; }
    RECT position() const { return pos_; }
    void SetEventHandler(EventHandler h) { on_event_ = std::move(h); }

    enum class MemberKind { Missing, Property, Method };
    MemberKind Kind(const std::string& name);
    // Through IDispatch by name; false with a message in *error.
    bool GetProperty(const std::string& name, Value* out, std::string* error);
    bool SetProperty(const std::string& name, const Value& v, std::string* error);
    bool CallMethod(const std::string& name, const std::vector<Value>& args, Value* out, std::string* error);
    // The page's method calls so far, and how many of them failed.
    int MethodCalls() const { return calls_; }
    int FailedMethodCalls() const { return failedCalls_; }

    // Deactivates, closes and releases the control.
    void Teardown();

    // IUnknown for the site and the event sink (the container owns this object).
    HRESULT QueryInterface(REFIID riid, void** ppv) override;
    ULONG AddRef() override { return 2; }
    ULONG Release() override { return 1; }
    // IOleClientSite
    HRESULT SaveObject() override { return S_OK; }
    HRESULT ShowObject() override { return S_OK; }
    HRESULT OnShowWindow(BOOL) override { return S_OK; }
    // IOleInPlaceSite
    HRESULT GetWindow(HWND* phwnd) override;
    HRESULT CanInPlaceActivate() override { return S_OK; }
    HRESULT OnInPlaceActivate() override { return S_OK; }
    HRESULT OnInPlaceDeactivate() override { return S_OK; }
    HRESULT OnPosRectChange(LPCRECT lprcPosRect) override;
    // IDispatch: the event sink
    HRESULT GetTypeInfoCount(UINT* p) override {
        if (p) *p = 0;
        return S_OK;
    }
    HRESULT GetTypeInfo(UINT, LCID, ITypeInfo**) override { return E_NOTIMPL; }
    HRESULT GetIDsOfNames(REFIID, LPOLESTR*, UINT, LCID, DISPID*) override { return E_NOTIMPL; }
    HRESULT Invoke(DISPID id, REFIID, LCID, WORD, DISPPARAMS* dp, VARIANT*, EXCEPINFO*, UINT*) override;

private:
    bool Resolve(const std::string& name, DISPID* id);
    std::string EventName(DISPID id);
    // "argument 2 (port = 40000)": the page's argument a call refused, by its name in the type information.
    std::string ArgumentText(DISPID id, UINT argErr, const std::vector<Value>& args);
    void Report(const std::string& line) {
        if (options_.report) options_.report(line);
    }

    ObjectElement element_;
    HostOptions options_;
    std::string error_;
    HWND parent_ = nullptr;
    RECT pos_{0, 0, 0, 0};
    IDispatch* disp_ = nullptr;
    IOleObject* ole_ = nullptr;
    IOleInPlaceObject* inplace_ = nullptr;
    ITypeInfo* info_ = nullptr;    // the dispatch interface, when the type library is registered
    ITypeInfo* events_ = nullptr;  // the default source interface
    IConnectionPoint* cp_ = nullptr;
    DWORD cookie_ = 0;
    EventHandler on_event_;
    std::map<std::string, DISPID> ids_;
    int calls_ = 0, failedCalls_ = 0;
};

// VARIANTs and the page's values.
Value FromVariant(const VARIANT& v);
void ToVariant(const Value& in, VARIANT* out);
std::string Describe(const Value& v);

}  // namespace container
