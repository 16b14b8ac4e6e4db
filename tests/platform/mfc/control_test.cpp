// The control framework, through a test control built as a module and created as a
// container creates it: registry, class factory, site, persistence, dispatch, events.
#include <gtest/gtest.h>

#include <fstream>
#include <map>

#include "com/olectl.h"
#include "desktop/desktop.h"
#include "desktop/headless/headless_desktop.h"
#include "../../hosts_common/loopback_http.h"
#include "gdi/gdi.h"
#include "mfc/data_path.h"
#include "registry/registry.h"
#include "temp_registry.h"
#include "test_control/test_control.h"
#include "win/loop_seam.h"
#include "win/system.h"

namespace {

// Returns "<missing>" unless GetRegistryText fills in a value, which lets the checks below tell an
// absent key from one with an empty value.
std::string Key(const std::string& k, const char* name = nullptr) {
    std::string v = "<missing>";
    qplatform::GetRegistryText(k, name, &v);
    return v;
}

// Stands in for a container's client and in-place site; it lives on the fixture's stack, so AddRef
// and Release return fixed counts and free nothing.
class Site final : public IOleClientSite, public IOleInPlaceSite {
public:
    HWND parent = nullptr;
    bool refuseSize = false;
    int posChanges = 0;
    // Must be set before the control can call OnPosRectChange, which forwards granted rectangles
    // to it.
    IOleInPlaceObject* object = nullptr;
    HRESULT QueryInterface(REFIID riid, void** ppv) override {
        if (riid == IID_IUnknown || riid == IID_IOleClientSite) *ppv = static_cast<IOleClientSite*>(this);
        else if (riid == IID_IOleInPlaceSite) *ppv = static_cast<IOleInPlaceSite*>(this);
        else {
            *ppv = nullptr;
            return E_NOINTERFACE;
        }
        return S_OK;
    }
    ULONG AddRef() override { return 2; }
    ULONG Release() override { return 1; }
    HRESULT SaveObject() override { return S_OK; }
    HRESULT ShowObject() override { return S_OK; }
    HRESULT OnShowWindow(BOOL) override { return S_OK; }
    HRESULT GetWindow(HWND* h) override {
        *h = parent;
        return S_OK;
    }
    HRESULT CanInPlaceActivate() override { return S_OK; }
    HRESULT OnInPlaceActivate() override { return S_OK; }
    HRESULT OnInPlaceDeactivate() override { return S_OK; }
    // Counts every size request, granted or refused; a grant applies the rectangle to the control
    // as both position and clip.
    HRESULT OnPosRectChange(LPCRECT r) override {
        ++posChanges;
        if (refuseSize) return E_FAIL;
        return object->SetObjectRects(r, r);
    }
};

class Sink final : public IDispatch {
public:
    // Each event's DISPID with the lVal of its arguments in rgvarg order, which is last parameter
    // first.
    std::vector<std::pair<DISPID, std::vector<LONG>>> events;
    HRESULT QueryInterface(REFIID riid, void** ppv) override {
        // Answering for the events interface lets the connection point accept this sink in Advise.
        if (riid == IID_IUnknown || riid == IID_IDispatch || riid == kTestEventsIid) {
            *ppv = static_cast<IDispatch*>(this);
            return S_OK;
        }
        *ppv = nullptr;
        return E_NOINTERFACE;
    }
    ULONG AddRef() override { return 2; }
    ULONG Release() override { return 1; }
    HRESULT GetTypeInfoCount(UINT*) override { return E_NOTIMPL; }
    HRESULT GetTypeInfo(UINT, LCID, ITypeInfo**) override { return E_NOTIMPL; }
    HRESULT GetIDsOfNames(REFIID, LPOLESTR*, UINT, LCID, DISPID*) override { return E_NOTIMPL; }
    // Reads each argument as lVal regardless of its variant type.
    HRESULT Invoke(DISPID id, REFIID, LCID, WORD, DISPPARAMS* dp, VARIANT*, EXCEPINFO*, UINT*) override {
        std::vector<LONG> args;
        for (UINT i = 0; i < dp->cArgs; ++i) args.push_back(dp->rgvarg[i].lVal);
        events.emplace_back(id, args);
        return S_OK;
    }
};

class Bag final : public IPropertyBag {
public:
    // Keys and values are UTF-8; every value the control writes is stored as text.
    std::map<std::string, std::string> values;
    HRESULT QueryInterface(REFIID riid, void** ppv) override {
        *ppv = riid == IID_IUnknown || riid == IID_IPropertyBag ? static_cast<IPropertyBag*>(this) : nullptr;
        return *ppv ? S_OK : E_NOINTERFACE;
    }
    ULONG AddRef() override { return 2; }
    ULONG Release() override { return 1; }
    HRESULT Read(LPCOLESTR name, VARIANT* v, IErrorLog*) override {
        auto it = values.find(Name(name));
        // An absent name fails with E_INVALIDARG, which the property-bag test uses to check
        // defaults.
        if (it == values.end()) return E_INVALIDARG;
        v->vt = VT_BSTR;
        v->bstrVal = qplatform::BstrFromUtf8(it->second);
        return S_OK;
    }
    HRESULT Write(LPCOLESTR name, VARIANT* v) override {
        VARIANT s;
        VariantInit(&s);
        // Any variant is converted to text before storing, so numbers are saved as their decimal
        // digits.
        VariantChangeType(&s, v, 0, VT_BSTR);
        values[Name(name)] = qplatform::Utf8FromBstr(s.bstrVal);
        VariantClear(&s);
        return S_OK;
    }
    static std::string Name(LPCOLESTR n) {
        BSTR b = SysAllocString(n);
        std::string s = qplatform::Utf8FromBstr(b);
        SysFreeString(b);
        return s;
    }
};

class ControlTest : public ::testing::Test {
protected:
    void SetUp() override {
        ASSERT_EQ(CoInitialize(nullptr), S_OK);
        // Loads the test control module and self-registers it; reg_ is constructed before SetUp
        // runs.
        HMODULE m = LoadLibraryA(TEST_CONTROL_PATH);
        ASSERT_NE(m, nullptr);
        auto reg = reinterpret_cast<LPFNREGISTERSERVER>(GetProcAddress(m, "DllRegisterServer"));
        ASSERT_EQ(reg(), S_OK);
        // The probe lives in the module and collects what the control did; it is reset so every
        // test starts from zero counts.
        probe_ = reinterpret_cast<TestControlProbeFn>(GetProcAddress(m, "QxTestProbe"))();
        *probe_ = TestControlProbe{};
        module_ = m;
    }
    void TearDown() override {
        // The object is released before the module is freed, because its code lives in that
        // module.
        if (disp_) disp_->Release();
        FreeLibrary(module_);
        CoUninitialize();
    }
    // The created object is held in disp_, which TearDown releases.
    IDispatch* Create() {
        EXPECT_EQ(CoCreateInstance(kTestCtrlClsid, nullptr, CLSCTX_INPROC_SERVER, IID_IDispatch,
                                   reinterpret_cast<void**>(&disp_)),
                  S_OK);
        return disp_;
    }
    template <class I>
    I* As(const IID& iid) {
        I* p = nullptr;
        EXPECT_EQ(disp_->QueryInterface(iid, reinterpret_cast<void**>(&p)), S_OK);
        // The extra reference is dropped at once, so the returned pointer stays valid only while
        // disp_ holds the object.
        if (p) p->Release();  // the test holds disp_
        return p;
    }
    DISPID Id(const char* name) {
        // The name is converted to UTF-16, since GetIDsOfNames takes wide names.
        std::u16string w = qplatform::WideFromAnsi(name);
        LPOLESTR n = reinterpret_cast<LPOLESTR>(w.data());
        DISPID id = 0;
        EXPECT_EQ(disp_->GetIDsOfNames(IID_NULL, &n, 1, 0, &id), S_OK) << name;
        return id;
    }
    HRESULT Put(const char* name, VARIANT v) {
        DISPID named = DISPID_PROPERTYPUT;
        // A property put needs DISPID_PROPERTYPUT as its one named argument.
        DISPPARAMS dp{&v, &named, 1, 1};
        HRESULT hr = disp_->Invoke(Id(name), IID_NULL, 0, DISPATCH_PROPERTYPUT, &dp, nullptr, nullptr, nullptr);
        // Put takes ownership of v, so a BSTR made by Text is freed here.
        VariantClear(&v);
        return hr;
    }
    VARIANT Get(const char* name) {
        VARIANT r;
        VariantInit(&r);
        DISPPARAMS dp{nullptr, nullptr, 0, 0};
        EXPECT_EQ(disp_->Invoke(Id(name), IID_NULL, 0, DISPATCH_PROPERTYGET, &dp, &r, nullptr, nullptr), S_OK);
        // The caller owns the returned variant; Str frees it.
        return r;
    }
    static VARIANT Num(double d) {
        VARIANT v;
        VariantInit(&v);
        // Numbers go in as doubles, so converting them to the parameter's type is the control's
        // job.
        v.vt = VT_R8;
        v.dblVal = d;
        return v;
    }
    static VARIANT Text(const char* s) {
        VARIANT v;
        VariantInit(&v);
        v.vt = VT_BSTR;
        v.bstrVal = qplatform::BstrFromUtf8(s);
        return v;
    }
    // Converts any variant to its text and frees both the copy and the argument, so it takes
    // ownership of v.
    static std::string Str(VARIANT v) {
        VARIANT s;
        VariantInit(&s);
        VariantChangeType(&s, &v, 0, VT_BSTR);
        std::string r = qplatform::Utf8FromBstr(s.bstrVal);
        VariantClear(&s);
        VariantClear(&v);
        return r;
    }

    TempRegistry reg_;
    HMODULE module_ = nullptr;
    IDispatch* disp_ = nullptr;
    TestControlProbe* probe_ = nullptr;
};

TEST_F(ControlTest, RegistrationWritesTheClassKeysAndUnregistrationRemovesThem) {
    std::string cls = "CLSID\\" + qplatform::GuidToString(kTestCtrlClsid);
    EXPECT_EQ(Key(cls), "Test Control");
    EXPECT_EQ(Key(cls + "\\InprocServer32"), TEST_CONTROL_PATH);
    EXPECT_EQ(Key(cls + "\\InprocServer32", "ThreadingModel"), "Apartment");
    EXPECT_EQ(Key(cls + "\\ProgID"), TEST_CTRL_PROGID);
    EXPECT_EQ(Key(TEST_CTRL_PROGID), "Test Control");
    EXPECT_EQ(Key(std::string(TEST_CTRL_PROGID) + "\\CLSID"), qplatform::GuidToString(kTestCtrlClsid));
    // The Control key exists with an empty value, which is why Key returns "" rather than
    // "<missing>".
    EXPECT_EQ(Key(cls + "\\Control"), "");
    EXPECT_EQ(Key(cls + "\\ToolboxBitmap32"), std::string(TEST_CONTROL_PATH) + ", 1");
    EXPECT_EQ(Key(cls + "\\MiscStatus"), "0");
    EXPECT_EQ(Key(cls + "\\MiscStatus\\1"), "131473");
    EXPECT_EQ(Key(cls + "\\TypeLib"), qplatform::GuidToString(kTestLibId));
    EXPECT_EQ(Key(cls + "\\Version"), "1.2");
    // The control is not registered as insertable.
    EXPECT_EQ(Key(cls + "\\Insertable"), "<missing>");
    std::string page = "CLSID\\" + qplatform::GuidToString(kTestPageClsid);
    EXPECT_EQ(Key(page), "Test Property Page");
    EXPECT_EQ(Key(page + "\\InprocServer32"), TEST_CONTROL_PATH);
    // The property page class has no threading model value.
    EXPECT_EQ(Key(page + "\\InprocServer32", "ThreadingModel"), "<missing>");
    std::string lib = "TypeLib\\" + qplatform::GuidToString(kTestLibId) + "\\1.2";
    EXPECT_EQ(Key(lib + "\\0\\win32"), TEST_CONTROL_PATH);
    EXPECT_EQ(Key("Interface\\" + qplatform::GuidToString(kTestDispIid)), "_DTest");
    EXPECT_EQ(qplatform::RegistrySubkeys(cls + "\\Implemented Categories").size(), 2u);
    // A key the module never wrote, used to check that unregistration leaves it alone.
    qplatform::SetRegistryText("Unrelated", nullptr, "stays");

    auto unreg = reinterpret_cast<LPFNREGISTERSERVER>(GetProcAddress(module_, "DllUnregisterServer"));
    ASSERT_EQ(unreg(), S_OK);
    HKEY h = nullptr;
    for (const std::string& k : {cls, page, std::string(TEST_CTRL_PROGID), lib,
                                 "Interface\\" + qplatform::GuidToString(kTestDispIid)})
        EXPECT_EQ(RegOpenKeyExA(HKEY_CLASSES_ROOT, k.c_str(), 0, KEY_READ, &h), ERROR_FILE_NOT_FOUND) << k;
    // The component category's description stays registered after the control's own keys are
    // removed.
    EXPECT_EQ(Key("Component Categories\\{7DD95801-9882-11CF-9FA9-00AA006C42C4}", "409"), "Controls safely scriptable!");
    EXPECT_EQ(Key("Unrelated"), "stays");
    // A second unregistration finds no type library.
    EXPECT_EQ(unreg(), SELFREG_E_TYPELIB);
}

TEST_F(ControlTest, DispatchByNameAndIdAgreesWithTheTypeInformation) {
    Create();
    // Names resolve without regard to case: "connect" gives the same DISPID 5 as "Connect".
    EXPECT_EQ(Id("connect"), 5);
    EXPECT_EQ(Id("BackColor"), DISPID_BACKCOLOR);
    EXPECT_EQ(Id("AboutBox"), DISPID_ABOUTBOX);
    ITypeInfo* info = nullptr;
    ASSERT_EQ(disp_->GetTypeInfo(0, 0, &info), S_OK);
    for (const char* name : {"Caption", "Level", "Path", "Connect", "GetText", "SetReady"}) {
        std::u16string w = qplatform::WideFromAnsi(name);
        LPOLESTR n = reinterpret_cast<LPOLESTR>(w.data());
        MEMBERID fromInfo = 0;
        ASSERT_EQ(info->GetIDsOfNames(&n, 1, &fromInfo), S_OK);
        EXPECT_EQ(fromInfo, Id(name)) << name;
    }
    info->Release();

    // A script's number and text reach a short and a BSTR parameter.
    VARIANT args[2] = {Num(8839), Text("127.0.0.1")};  // last first
    DISPPARAMS dp{args, nullptr, 2, 0};
    VARIANT r;
    VariantInit(&r);
    ASSERT_EQ(disp_->Invoke(5, IID_NULL, 0, DISPATCH_METHOD, &dp, &r, nullptr, nullptr), S_OK);
    EXPECT_EQ(r.vt, VT_BOOL);
    EXPECT_EQ(r.boolVal, VARIANT_TRUE);
    // Only the BSTR element needs freeing; the double owns nothing.
    VariantClear(&args[1]);
    // Connect stored its number as Level, so Level now reads as 8839.
    EXPECT_EQ(Str(Get("Level")), "8839");
    DISPPARAMS none{nullptr, nullptr, 0, 0};
    ASSERT_EQ(disp_->Invoke(Id("GetText"), IID_NULL, 0, DISPATCH_METHOD, &none, &r, nullptr, nullptr), S_OK);
    EXPECT_EQ(Str(r), "127.0.0.1");
    EXPECT_EQ(disp_->Invoke(5, IID_NULL, 0, DISPATCH_METHOD, &none, &r, nullptr, nullptr), DISP_E_BADPARAMCOUNT);
    VARIANT bad[2] = {Text("not a number"), Text("x")};
    DISPPARAMS badp{bad, nullptr, 2, 0};
    UINT argErr = 99;
    EXPECT_EQ(disp_->Invoke(5, IID_NULL, 0, DISPATCH_METHOD, &badp, &r, nullptr, &argErr), DISP_E_TYPEMISMATCH);
    // argErr is an rgvarg index, so 0 points at the last parameter, the short that received "not a
    // number".
    EXPECT_EQ(argErr, 0u);
    VariantClear(&bad[0]);
    VariantClear(&bad[1]);
    EXPECT_EQ(disp_->Invoke(77, IID_NULL, 0, DISPATCH_METHOD, &none, &r, nullptr, nullptr), DISP_E_MEMBERNOTFOUND);
    // 70000 is beyond a short's largest value of 32767, so the put fails with an overflow.
    EXPECT_EQ(Put("Level", Num(70000)), DISP_E_OVERFLOW);
    ASSERT_EQ(disp_->Invoke(DISPID_ABOUTBOX, IID_NULL, 0, DISPATCH_METHOD, &none, nullptr, nullptr, nullptr), S_OK);
    EXPECT_EQ(probe_->aboutBoxes, 1);
}

TEST_F(ControlTest, PropertyNotificationsMarkTheControlModified) {
    Create();
    auto* persist = As<IPersistStreamInit>(IID_IPersistStreamInit);
    ASSERT_EQ(persist->InitNew(), S_OK);
    // Straight after InitNew the control is not dirty.
    EXPECT_EQ(persist->IsDirty(), S_FALSE);
    ASSERT_EQ(Put("Level", Text("12")), S_OK);
    // The Level put raises one change notification, and that notification is what makes the
    // control dirty.
    EXPECT_EQ(probe_->levelChanges, 1);
    EXPECT_EQ(persist->IsDirty(), S_OK);
    EXPECT_EQ(Str(Get("Level")), "12");
    ASSERT_EQ(Put("BackColor", Num(0x00FF00)), S_OK);
    // 0x00FF00 reads back as its decimal value 65280.
    EXPECT_EQ(Str(Get("BackColor")), "65280");
}

TEST_F(ControlTest, EventsAndReadyStateReachAdvisedSinks) {
    Create();
    auto* cpc = As<IConnectionPointContainer>(IID_IConnectionPointContainer);
    IConnectionPoint* cp = nullptr;
    // The control offers a connection point only for its events interface, not for plain
    // IDispatch.
    EXPECT_EQ(cpc->FindConnectionPoint(IID_IDispatch, &cp), CONNECT_E_NOCONNECTION);
    ASSERT_EQ(cpc->FindConnectionPoint(kTestEventsIid, &cp), S_OK);
    Sink sink;
    DWORD cookie = 0;
    ASSERT_EQ(cp->Advise(&sink, &cookie), S_OK);
    VARIANT args[2] = {Num(1), Text("h")};
    DISPPARAMS dp{args, nullptr, 2, 0};
    ASSERT_EQ(disp_->Invoke(Id("Connect"), IID_NULL, 0, DISPATCH_METHOD, &dp, nullptr, nullptr, nullptr), S_OK);
    VariantClear(&args[1]);
    VARIANT state = Num(3);
    DISPPARAMS sp{&state, nullptr, 1, 0};
    ASSERT_EQ(disp_->Invoke(Id("SetReady"), IID_NULL, 0, DISPATCH_METHOD, &sp, nullptr, nullptr, nullptr), S_OK);
    // The second SetReady passes the same state 3, so it fires no event.
    ASSERT_EQ(disp_->Invoke(Id("SetReady"), IID_NULL, 0, DISPATCH_METHOD, &sp, nullptr, nullptr, nullptr), S_OK);
    ASSERT_EQ(sink.events.size(), 2u);  // the same state again fires nothing
    // Connect fired event 1 and the first SetReady fired ReadyStateChange with argument 3.
    EXPECT_EQ(sink.events[0].first, 1);
    EXPECT_EQ(sink.events[1].first, DISPID_READYSTATECHANGE);
    EXPECT_EQ(sink.events[1].second, std::vector<LONG>{3});
    ASSERT_EQ(cp->Unadvise(cookie), S_OK);
    // The cookie is no longer valid after the first Unadvise.
    EXPECT_EQ(cp->Unadvise(cookie), CONNECT_E_NOCONNECTION);
    cp->Release();
}

TEST_F(ControlTest, PropertyBagWithAndWithoutEntries) {
    Create();
    auto* bagPersist = As<IPersistPropertyBag>(IID_IPersistPropertyBag);
    Bag bag;
    // Values are text, as a page's parameters would be.
    bag.values = {{"Level", "7"}, {"ShowText", "1"}, {"SRC", "pictures.qlx"}};
    ASSERT_EQ(bagPersist->Load(&bag, nullptr), S_OK);
    EXPECT_EQ(Str(Get("Level")), "7");
    EXPECT_EQ(probe_->showText, 1);
    // Without entries: Level goes back to its default, ShowText (no default) stays.
    Bag empty;
    ASSERT_EQ(bagPersist->Load(&empty, nullptr), S_OK);
    // Level has a default, so its absence from the bag resets it to 0.
    EXPECT_EQ(Str(Get("Level")), "0");
    EXPECT_EQ(probe_->showText, 1);
    Bag saved;
    ASSERT_EQ(bagPersist->Save(&saved, TRUE, TRUE), S_OK);
    // MAKELONG(2, 1) is 2 + 1 * 65536 = 65538, stored as the text "65538".
    EXPECT_EQ(saved.values["_Version"], std::to_string(MAKELONG(2, 1)));
    EXPECT_EQ(saved.values["ShowText"], "1");
    // Saving writes the extent and stock property entries along with the control's own properties.
    EXPECT_TRUE(saved.values.count("_ExtentX") && saved.values.count("_StockProps") && saved.values.count("BackColor"));
}

TEST_F(ControlTest, StreamSaveAndLoadRoundTrip) {
    Create();
    auto* persist = As<IPersistStreamInit>(IID_IPersistStreamInit);
    persist->InitNew();
    Put("Level", Num(-5));
    Put("Caption", Text("unsaved"));
    IStream* stm = nullptr;
    ASSERT_EQ(CreateStreamOnHGlobal(nullptr, TRUE, &stm), S_OK);
    // Saving with fClearDirty TRUE leaves the control clean.
    ASSERT_EQ(persist->Save(stm, TRUE), S_OK);
    EXPECT_EQ(persist->IsDirty(), S_FALSE);
    Put("Level", Num(99));
    stm->Seek(0, STREAM_SEEK_SET, nullptr);
    // Loading from the start of the saved stream brings back -5 over the 99 set afterwards.
    ASSERT_EQ(persist->Load(stm), S_OK);
    EXPECT_EQ(Str(Get("Level")), "-5");
    // A damaged stream changes nothing.
    IStream* junk = nullptr;
    CreateStreamOnHGlobal(nullptr, TRUE, &junk);
    // Eight bytes that the control's loader rejects.
    junk->Write("QXPS\xff\xff\xff\x7f", 8, nullptr);
    junk->Seek(0, STREAM_SEEK_SET, nullptr);
    EXPECT_EQ(persist->Load(junk), E_FAIL);
    // The failed load left the earlier value in place.
    EXPECT_EQ(Str(Get("Level")), "-5");
    junk->Release();
    stm->Release();
}

class WindowedControlTest : public ControlTest {
protected:
    void SetUp() override {
        ControlTest::SetUp();
        WNDCLASSA wc{};
        wc.lpfnWndProc = DefWindowProcA;
        wc.lpszClassName = "ControlTestHost";
        RegisterClassA(&wc);
        // A visible top-level window stands in for the container's window; the site hands it out
        // as the parent.
        site_.parent = CreateWindowExA(0, "ControlTestHost", "", WS_VISIBLE, 0, 0, 200, 150, nullptr, nullptr,
                                       nullptr, nullptr);
        ASSERT_NE(site_.parent, nullptr);
        Create();
        // Set before SetClientSite, so every later size request from the control can be forwarded.
        site_.object = As<IOleInPlaceObject>(IID_IOleInPlaceObject);
        ole_ = As<IOleObject>(IID_IOleObject);
        ASSERT_EQ(ole_->SetClientSite(&site_), S_OK);
        As<IPersistStreamInit>(IID_IPersistStreamInit)->InitNew();
    }
    void TearDown() override {
        if (ole_) {
            // The control is closed and detached from the site before the parent goes, and both
            // happen before the base TearDown frees the module.
            ole_->Close(OLECLOSE_NOSAVE);
            ole_->SetClientSite(nullptr);
        }
        DestroyWindow(site_.parent);
        ControlTest::TearDown();
    }
    Site site_;
    IOleObject* ole_ = nullptr;
};

TEST_F(WindowedControlTest, InPlaceActivationCreatesAChildWindowThatPaintsThroughOnDraw) {
    RECT pos{10, 20, 90, 80};
    // The rectangle is in parent coordinates: a child 80 x 60 at (10, 20).
    ASSERT_EQ(ole_->DoVerb(OLEIVERB_INPLACEACTIVATE, nullptr, &site_, 0, site_.parent, &pos), S_OK);
    HWND child = nullptr;
    ASSERT_EQ(site_.object->GetWindow(&child), S_OK);
    EXPECT_EQ(GetParent(child), site_.parent);
    EXPECT_EQ(probe_->creates, 1);
    UpdateWindow(child);
    // Pumping delivers the paint, so OnDraw has run before the probe is read.
    qplatform::PumpPendingMessages();
    EXPECT_GE(probe_->draws, 1);
    EXPECT_EQ(probe_->lastBounds.right, 80);
    // The bounds passed to OnDraw are the child's client area, 80 x 60.
    EXPECT_EQ(probe_->lastBounds.bottom, 60);
    qplatform::Pixels px;
    ASSERT_TRUE(qplatform::ReadWindowPixels(site_.parent, &px));
    EXPECT_EQ(px.ColorAt(15, 25), RGB(255, 0, 0));
    // (89, 79) is the last pixel inside the child and (95, 85) lies outside it.
    EXPECT_EQ(px.ColorAt(89, 79), RGB(255, 0, 0));
    EXPECT_NE(px.ColorAt(95, 85), RGB(255, 0, 0));

    // Drawing on request goes to any DC and bounds.
    HDC mem = CreateCompatibleDC(nullptr);
    HBITMAP bmp = CreateCompatibleBitmap(mem, 40, 40);
    SelectObject(mem, bmp);
    RECT bounds{5, 5, 25, 25};
    // A lindex of -1 asks for the whole content, drawn into the memory DC at the given bounds.
    ASSERT_EQ(As<IViewObject>(IID_IViewObject)->Draw(DVASPECT_CONTENT, -1, nullptr, nullptr, nullptr, mem, &bounds,
                                                      nullptr, nullptr, 0),
              S_OK);
    EXPECT_EQ(probe_->lastBounds.left, 5);
    qplatform::Pixels bp;
    ASSERT_TRUE(qplatform::ReadBitmapPixels(bmp, &bp));
    EXPECT_EQ(bp.ColorAt(10, 10), RGB(255, 0, 0));
    // (30, 30) lies outside the 5 to 25 bounds, so it stays unpainted.
    EXPECT_NE(bp.ColorAt(30, 30), RGB(255, 0, 0));
    DeleteDC(mem);
    DeleteObject(bmp);

    ASSERT_EQ(site_.object->InPlaceDeactivate(), S_OK);
    // Deactivation destroys the child window.
    EXPECT_FALSE(IsWindow(child));
}

TEST_F(WindowedControlTest, OnCreateRefusingFailsTheActivation) {
    // The variable makes the control's window creation refuse; it is removed straight after so
    // later tests create windows normally.
    setenv("QXTEST_REFUSE_WINDOW", "1", 1);
    RECT pos{0, 0, 10, 10};
    EXPECT_EQ(ole_->DoVerb(OLEIVERB_INPLACEACTIVATE, nullptr, &site_, 0, site_.parent, &pos), E_FAIL);
    unsetenv("QXTEST_REFUSE_WINDOW");
    HWND child = nullptr;
    // No window exists after the refused activation.
    EXPECT_EQ(site_.object->GetWindow(&child), E_FAIL);
}

TEST_F(WindowedControlTest, SizeRequestsGrantedAndRefused) {
    RECT pos{0, 0, 50, 50};
    ASSERT_EQ(ole_->DoVerb(OLEIVERB_INPLACEACTIVATE, nullptr, &site_, 0, site_.parent, &pos), S_OK);
    HWND child = nullptr;
    site_.object->GetWindow(&child);
    SIZEL size{};
    ole_->GetExtent(DVASPECT_CONTENT, &size);
    // 50 pixels at 96 per inch are 50 * 2540 / 96 = 1322.9, rounded to 1323 HIMETRIC units.
    EXPECT_EQ(size.cx, 1323);  // 50 pixels in HIMETRIC
    auto resize = [&](double cx, double cy) {
        // Last parameter first: cx sits in args[1] and cy in args[0].
        VARIANT args[2] = {Num(cy), Num(cx)};
        DISPPARAMS dp{args, nullptr, 2, 0};
        VARIANT r;
        VariantInit(&r);
        EXPECT_EQ(disp_->Invoke(Id("Resize"), IID_NULL, 0, DISPATCH_METHOD, &dp, &r, nullptr, nullptr), S_OK);
        return r.boolVal == VARIANT_TRUE;
    };
    EXPECT_TRUE(resize(120, 90));
    RECT rc;
    GetClientRect(child, &rc);
    EXPECT_EQ(rc.right, 120);
    // The site granted the request, so the child is resized to 120 x 90.
    EXPECT_EQ(rc.bottom, 90);
    site_.refuseSize = true;
    EXPECT_FALSE(resize(30, 30));
    GetClientRect(child, &rc);
    EXPECT_EQ(rc.right, 120);
    // Both requests reached the site, the granted one and the refused one.
    EXPECT_EQ(site_.posChanges, 2);
}

TEST_F(ControlTest, DataPathDownloadsAFileInSeveralNotificationsOnTheControlThread) {
    Create();
    std::string path = reg_.dir() + "/data.bin";
    std::string content;
    // 50000 bytes of the low byte of i * 7, so misplaced or lost chunks show in the comparison.
    for (int i = 0; i < 50000; ++i) content.push_back((char)(i * 7));
    std::ofstream(path, std::ios::binary) << content;
    ASSERT_EQ(Put("Path", Text(path.c_str())), S_OK);
    // Notifications arrive through the message loop, so the test pumps it for up to about 2000
    // milliseconds until the control reports the stop.
    for (int i = 0; i < 2000 && !probe_->stopped; ++i) {
        qplatform::PumpPendingMessages();
        usleep(1000);
    }
    ASSERT_TRUE(probe_->stopped);
    EXPECT_EQ(probe_->stopResult, S_OK);
    EXPECT_EQ(probe_->data, content);
    EXPECT_EQ(probe_->lastSize, content.size());
    ASSERT_GE(probe_->notifications, 2);
    EXPECT_TRUE(probe_->flags[0] & BSCF_FIRSTDATANOTIFICATION);
    EXPECT_TRUE(probe_->flags[probe_->notifications - 1] & BSCF_LASTDATANOTIFICATION);
    // Every notification ran on the test's own thread.
    for (int i = 0; i < probe_->notifications; ++i) EXPECT_EQ(probe_->threads[i], GetCurrentThreadId());
    EXPECT_EQ(Str(Get("Path")), path);

    ASSERT_EQ(Put("Path", Text((reg_.dir() + "/missing.bin").c_str())), S_OK);
    // Cleared so the wait below sees only the stop of the second download.
    probe_->stopped = false;
    for (int i = 0; i < 2000 && !probe_->stopped; ++i) {
        qplatform::PumpPendingMessages();
        usleep(1000);
    }
    ASSERT_TRUE(probe_->stopped);
    EXPECT_NE(probe_->stopResult, S_OK);
    EXPECT_FALSE(probe_->stopReason.empty());
    ASSERT_GE(probe_->notifications, 1);
    // A failed download still ends with a last-data notification.
    EXPECT_TRUE(probe_->flags[probe_->notifications - 1] & BSCF_LASTDATANOTIFICATION);
}

TEST_F(ControlTest, DataPathDownloadsOverHttpAndReportsAnHttpError) {
    Create();
    LoopbackHttp server;
    std::string body;
    // 200000 bytes, large enough that the body arrives in several notifications.
    for (int i = 0; i < 200000; ++i) body.push_back((char)('a' + i % 26));
    server.Set("/images", {200, body, "application/octet-stream"});
    auto wait = [&] {
        probe_->stopped = false;
        // Up to about 5000 milliseconds of pumping for each download.
        for (int i = 0; i < 5000 && !probe_->stopped; ++i) {
            qplatform::PumpPendingMessages();
            usleep(1000);
        }
        return probe_->stopped;
    };
    ASSERT_EQ(Put("Path", Text(server.Url("/images").c_str())), S_OK);
    ASSERT_TRUE(wait());
    EXPECT_EQ(probe_->stopResult, S_OK);
    EXPECT_EQ(probe_->data, body);
    ASSERT_GE(probe_->notifications, 2);
    EXPECT_EQ(probe_->flags[0] & BSCF_FIRSTDATANOTIFICATION, (DWORD)BSCF_FIRSTDATANOTIFICATION);
    // No notification before the final one carries the last-data flag.
    for (int i = 0; i + 1 < probe_->notifications; ++i) EXPECT_FALSE(probe_->flags[i] & BSCF_LASTDATANOTIFICATION);
    EXPECT_TRUE(probe_->flags[probe_->notifications - 1] & BSCF_LASTDATANOTIFICATION);
    EXPECT_EQ(probe_->lastSize, body.size());

    ASSERT_EQ(Put("Path", Text(server.Url("/missing").c_str())), S_OK);
    ASSERT_TRUE(wait());
    EXPECT_NE(probe_->stopResult, S_OK);
    // Only /images is set on the server, so /missing answers 404 and the stop reason names that
    // status.
    EXPECT_NE(probe_->stopReason.find("404"), std::string::npos) << probe_->stopReason;
    EXPECT_TRUE(probe_->flags[probe_->notifications - 1] & BSCF_LASTDATANOTIFICATION);
}

TEST_F(WindowedControlTest, PropertiesVerbShowsThePageInAFrame) {
    auto& desktop = qplatform::GetHeadlessDesktop();
    desktop.Clear();
    // The scripted OK press closes the dialog, so DoVerb returns without anyone at the screen.
    desktop.QueueDialogScript({qplatform::DialogStep::PressButton(IDOK)});
    EXPECT_EQ(ole_->DoVerb(OLEIVERB_PROPERTIES, nullptr, &site_, 0, site_.parent, nullptr), S_OK);
    // Windows in the order they were shown, which the checks below depend on.
    auto shown = desktop.TakeShown();
    // The page (dialog 200) inside the frame, then the frame itself.
    ASSERT_EQ(shown.size(), 2u);
    EXPECT_EQ(shown[0].kind, "dialog");
    EXPECT_EQ(shown[1].caption, "Properties");
    EXPECT_EQ(shown[0].owner, shown[1].window);
    // The page is gone again: once the control goes too, the module may unload.
    auto can = reinterpret_cast<LPFNCANUNLOADNOW>(GetProcAddress(module_, "DllCanUnloadNow"));
    ole_->Close(OLECLOSE_NOSAVE);
    ole_->SetClientSite(nullptr);
    // Both pointers are cleared after release so TearDown does not close or release the control
    // again.
    ole_ = nullptr;
    disp_->Release();
    disp_ = nullptr;
    EXPECT_EQ(can(), S_OK);
}

TEST_F(ControlTest, ReleasingEveryObjectLetsTheModuleUnload) {
    Create();
    auto can = reinterpret_cast<LPFNCANUNLOADNOW>(GetProcAddress(module_, "DllCanUnloadNow"));
    // A live object keeps the module from unloading.
    EXPECT_EQ(can(), S_FALSE);
    IClassFactory* f = nullptr;
    auto get = reinterpret_cast<LPFNGETCLASSOBJECT>(GetProcAddress(module_, "DllGetClassObject"));
    ASSERT_EQ(get(kTestCtrlClsid, IID_IClassFactory, reinterpret_cast<void**>(&f)), S_OK);
    // The type library's ID is not a creatable class.
    EXPECT_EQ(get(kTestLibId, IID_IClassFactory, reinterpret_cast<void**>(&f)), CLASS_E_CLASSNOTAVAILABLE);
    disp_->Release();
    disp_ = nullptr;
    EXPECT_EQ(can(), S_OK);
    f = nullptr;
    get(kTestCtrlClsid, IID_IClassFactory, reinterpret_cast<void**>(&f));
    f->LockServer(TRUE);
    // A server lock keeps the module loaded with no objects alive, until it is unlocked.
    EXPECT_EQ(can(), S_FALSE);
    f->LockServer(FALSE);
    EXPECT_EQ(can(), S_OK);
    auto states = qplatform::UnloadServerModules();
    // One state is reported, for the single test control module loaded.
    ASSERT_EQ(states.size(), 1u);
    EXPECT_EQ(states[0].canUnloadNow, S_OK);
}

TEST(ControlModule, AFalseInitInstanceRefusesTheLoadAfterExitInstance) {
    // The variable makes the module's initialisation report failure.
    setenv("QXTEST_REFUSE_INIT", "1", 1);
    // Cleared first so a value left by an earlier run cannot satisfy the check below.
    unsetenv("QXTEST_EXITED");
    EXPECT_EQ(LoadLibraryA(TEST_CONTROL_PATH), nullptr);
    EXPECT_EQ(GetLastError(), (DWORD)ERROR_DLL_INIT_FAILED);
    // The module sets this variable when its exit code runs, so its presence shows exit ran even
    // though the load was refused.
    EXPECT_NE(getenv("QXTEST_EXITED"), nullptr);
    unsetenv("QXTEST_REFUSE_INIT");
}

}  // namespace
