/*
 * Builds a loadable control module for the tests, out of the same class-library parts a real
 * control uses. Its resource tables (strings, one dialog and a type library) are registered when
 * the module is loaded. The application object, a control with dispatch and event maps, a data
 * path property and a property page sit on top of them. Every handler writes into g_probe, which
 * the tests read through the exported QxTestProbe. The environment variables QXTEST_REFUSE_INIT
 * and QXTEST_REFUSE_WINDOW force initialization or window creation to fail, and ExitInstance
 * leaves QXTEST_EXITED behind. The exported Dll functions register, unregister and hand out the
 * class factories.
 */
#include "test_control.h"

#include <cstdlib>
#include <cstring>

#include "com/comcat.h"
#include "desktop/resources.h"
#include "mfc/data_path.h"
#include "mfc/mfc.h"
#include "mfc/ole_control.h"
#include "mfc/ole_module.h"
#include "mfc/ole_property_page.h"
#include "win/system.h"

// C linkage and default visibility let the loader find the entry points by their plain names.
#define EXPORT extern "C" __attribute__((visibility("default")))

namespace {
// The one shared record. Counters only grow until ResetData clears the download fields.
TestControlProbe g_probe;
}  // namespace

EXPORT TestControlProbe* QxTestProbe() { return &g_probe; }

// ---- resources ----
namespace {
// String 200 gives the caption for dialog 200, and the property page is built from both (200,
// 200). String 2 names the page when it is registered.
const qplatform::StringResource kStrings[] = {
    {1, "Test Control"}, {2, "Test Property Page"}, {200, "General"}};
// One static text item with id -1, so no data exchange targets it.
const qplatform::DialogItemResource kPageItems[] = {
    {"Static", "Nothing to set here.", -1, WS_CHILD | WS_VISIBLE, 0, 10, 10, 200, 8}};
const qplatform::DialogResource kDialogs[] = {
    {200, WS_CHILD | DS_SETFONT, 0, 0, 0, 250, 62, "", "MS Sans Serif", 8, kPageItems, 1}};
// These parameter types match the dispatch map's VTS_BSTR VTS_I2 for Connect and VTS_I4 for
// SetReady.
const qplatform::TypeLibParam kConnectParams[] = {{"ip_addr", VT_BSTR}, {"tcp_port", VT_I2}};
const qplatform::TypeLibParam kReadyParams[] = {{"state", VT_I4}};
using M = qplatform::TypeLibMember;
// Dispatch ids 1 to 7 follow the listed order. The count of 9 given in kInterfaces must equal this
// array's length.
const M kMembers[] = {
    {"Caption", 1, M::Property, VT_BSTR, nullptr, 0, nullptr},
    {"Level", 2, M::Property, VT_I2, nullptr, 0, nullptr},
    {"ShowText", 3, M::Property, VT_I2, nullptr, 0, nullptr},
    {"Path", 4, M::Property, VT_BSTR, nullptr, 0, nullptr},
    {"Connect", 5, M::Method, VT_BOOL, kConnectParams, 2, "Fires onConnect"},
    {"GetText", 6, M::Method, VT_BSTR, nullptr, 0, nullptr},
    {"SetReady", 7, M::Method, VT_VOID, kReadyParams, 1, nullptr},
    {"BackColor", DISPID_BACKCOLOR, M::Property, VT_UI4, nullptr, 0, nullptr},
    {"AboutBox", DISPID_ABOUTBOX, M::Method, VT_VOID, nullptr, 0, nullptr},
};
// Event id 1 is the one that Connect fires with FireEvent(1, ...).
const M kEvents[] = {{"onConnect", 1, M::Method, VT_VOID, nullptr, 0, nullptr}};
const qplatform::TypeLibInterface kInterfaces[] = {
    {"_DTest", kTestDispIid, TYPEFLAG_FHIDDEN | TYPEFLAG_FDISPATCHABLE, "Dispatch interface for Test Control", kMembers,
     9},
    {"_DTestEvents", kTestEventsIid, TYPEFLAG_FDISPATCHABLE, "Event interface for Test Control", kEvents, 1}};
// Marks the dispatch interface as the default and the events interface as the default source.
const qplatform::TypeLibImpl kImpls[] = {{kTestDispIid, IMPLTYPEFLAG_FDEFAULT},
                                         {kTestEventsIid, IMPLTYPEFLAG_FDEFAULT | IMPLTYPEFLAG_FSOURCE}};
const qplatform::TypeLibCoclass kCoclasses[] = {
    {"Test", kTestCtrlClsid, TYPEFLAG_FCANCREATE | TYPEFLAG_FCONTROL, "Test Control", kImpls, 2}};
// Version 1.2 must agree with IMPLEMENT_OLETYPELIB, the control's registration and
// AfxOleUnregisterTypeLib(kTestLibId, 1, 2).
const qplatform::TypeLibraryData kTypeLib = {"QXTESTLib", kTestLibId, 1, 2, 0x409, LIBFLAG_FCONTROL,
                                             "Test ActiveX Control module", "Test.hlp", kInterfaces, 2,
                                             kCoclasses, 1};
// Each count must equal the length of its array (3 strings, 1 dialog), because only the pointer
// and the count are handed over.
qplatform::ResourceSet MakeSet() {
    qplatform::ResourceSet set;
    set.strings = kStrings;
    set.stringCount = 3;
    set.dialogs = kDialogs;
    set.dialogCount = 1;
    set.typeLibrary = &kTypeLib;
    return set;
}
// kSet is defined before g_resources in the same unit, so it is already built when the
// registration takes its address during static initialization.
const qplatform::ResourceSet kSet = MakeSet();
qplatform::ResourceRegistration g_resources(&kSet);
}  // namespace

// ---- the application object ----
class CTestApp : public COleControlModule {
public:
    // The base initialization runs first, then sockets, and either failure gives FALSE. The
    // refusal variable overrides success. The application name is replaced in every case.
    BOOL InitInstance() override {
        BOOL ok = COleControlModule::InitInstance();
        if (ok && !AfxSocketInit()) ok = FALSE;
        if (getenv("QXTEST_REFUSE_INIT")) ok = FALSE;
        // The old name is freed with free before strdup puts the replacement in its place.
        free(const_cast<char*>(m_pszAppName));
        m_pszAppName = strdup("Test Server");
        return ok;
    }
    int ExitInstance() override {
        // The flag overwrites any earlier value, so a test can see that the module's exit ran.
        setenv("QXTEST_EXITED", "1", 1);
        return COleControlModule::ExitInstance();
    }
};
CTestApp theApp;

// ---- the data path property ----
// Records every notification; the control shows its progress as its ready state.
class CTestPath : public CDataPathProperty {
public:
    void OnDataAvailable(DWORD dwSize, DWORD bscfFlag) override;
    void OnStopBinding(HRESULT hr, LPCSTR reason) override;
    // Clears only the download's records. Draw, create and level counts survive.
    void ResetData() override {
        g_probe.notifications = 0;
        g_probe.data.clear();
        g_probe.stopped = false;
    }
};

// ---- the control ----
class CTestCtrl : public COleControl {
    DECLARE_DYNCREATE(CTestCtrl)
    DECLARE_OLECREATE_EX(CTestCtrl)
    DECLARE_OLETYPELIB(CTestCtrl)
    DECLARE_PROPPAGEIDS(CTestCtrl)
    DECLARE_OLECTLTYPE(CTestCtrl)
public:
    // The ready state starts uninitialized. Data notifications raise it to interactive, and a
    // successful stop raises it to complete.
    CTestCtrl() {
        InitializeIIDs(&kTestDispIid, &kTestEventsIid);
        m_lReadyState = READYSTATE_UNINITIALIZED;
    }
    // Counts each paint and keeps the last bounds, so tests can check that drawing happened and at
    // what size.
    void OnDraw(CDC* pdc, const CRect& rcBounds, const CRect&) override {
        ++g_probe.draws;
        g_probe.lastBounds = rcBounds;
        CBrush red(RGB(255, 0, 0));
        pdc->FillRect(&rcBounds, &red);
    }
    // ExchangeVersion comes first, then the base properties, then SRC, Level (default 0) and
    // ShowText, which has no default. showText is copied after each exchange so tests see the
    // loaded or saved value.
    void DoPropExchange(CPropExchange* pPX) override {
        ExchangeVersion(pPX, MAKELONG(2, 1));
        COleControl::DoPropExchange(pPX);
        PX_String(pPX, "SRC", m_src, "");
        PX_Short(pPX, "Level", m_level, 0);
        PX_Short(pPX, "ShowText", m_showText);
        g_probe.showText = m_showText;
    }

    CString m_caption;
    short m_level = 0;
    short m_showText = 0;
    CString m_src;
    CTestPath m_path;

protected:
    // Only Level's handler counts changes. Each handler marks the control modified.
    void OnCaptionChanged() { SetModifiedFlag(); }
    void OnLevelChanged() {
        ++g_probe.levelChanges;
        SetModifiedFlag();
    }
    void OnShowTextChanged() { SetModifiedFlag(); }
    // Converts the property's ANSI path to a BSTR for the caller.
    BSTR GetPath() { return qplatform::BstrFromAnsi(m_path.GetPath()); }
    // Setting Path starts a load into m_path. Its notifications arrive in CTestPath below.
    void SetPath(LPCSTR url) { Load(url, m_path); }
    // Assigns the fields directly, not through the dispatch map, so the change handlers do not run
    // and levelChanges stays the same. It fires event 1 with no arguments.
    BOOL Connect(LPCSTR ip, short port) {
        m_caption = ip;
        m_level = port;
        FireEvent(1, EVENT_PARAM(VTS_NONE));
        return TRUE;
    }
    // The BSTR is allocated here for the caller to free.
    BSTR GetText() { return m_caption.AllocSysString(); }
public:
    // Public so that CTestPath can raise the ready state through its cast of GetControl.
    void SetReady(long state) { InternalSetReadyState(state); }

protected:
    void AboutBox() { ++g_probe.aboutBoxes; }
    BOOL Resize(short cx, short cy) { return SetControlSize(cx, cy); }
    // Counts every attempt, including refused ones. Returning -1 refuses the window, and any other
    // base result becomes 0.
    int OnCreate(CREATESTRUCTA* cs) {
        ++g_probe.creates;
        if (getenv("QXTEST_REFUSE_WINDOW")) return -1;
        return COleControl::OnCreate(cs) == -1 ? -1 : 0;
    }

    DECLARE_DISPATCH_MAP()
    DECLARE_EVENT_MAP()
    DECLARE_MESSAGE_MAP()
};

// The first-data flag clears the previous download before this notification is counted. Only the
// first 64 notifications go into flags and threads, while the count keeps rising. Read is called
// until it returns 0: 2500 available bytes would be read as 1024, 1024 and 452.
void CTestPath::OnDataAvailable(DWORD dwSize, DWORD bscfFlag) {
    if (bscfFlag & BSCF_FIRSTDATANOTIFICATION) ResetData();
    int i = g_probe.notifications++;
    if (i < 64) {
        g_probe.flags[i] = bscfFlag;
        g_probe.threads[i] = GetCurrentThreadId();
    }
    g_probe.lastSize = dwSize;
    char buf[1024];
    UINT n;
    while ((n = Read(buf, sizeof buf)) > 0) g_probe.data.append(buf, n);
    // GetControl may be null. The cast takes the owner to be this module's control.
    if (auto* ctl = static_cast<CTestCtrl*>(GetControl())) ctl->SetReady(READYSTATE_INTERACTIVE);
}

// A null reason is stored as an empty string. The ready state becomes complete only when hr shows
// success.
void CTestPath::OnStopBinding(HRESULT hr, LPCSTR reason) {
    g_probe.stopped = true;
    g_probe.stopResult = hr;
    g_probe.stopReason = reason ? reason : "";
    if (auto* ctl = static_cast<CTestCtrl*>(GetControl()); ctl && SUCCEEDED(hr)) ctl->SetReady(READYSTATE_COMPLETE);
}

// The class id fields in IMPLEMENT_OLECREATE_EX repeat kTestCtrlClsid from the header, and the
// page's repeat kTestPageClsid. Both pairs must stay in step.
IMPLEMENT_DYNCREATE(CTestCtrl, COleControl)
IMPLEMENT_OLECREATE_EX(CTestCtrl, TEST_CTRL_PROGID, 0x5A1E0004, 0x1111, 0x4222, 0x83, 0x33, 0x44, 0x44, 0x55, 0x55, 0x66, 0x01)
IMPLEMENT_OLETYPELIB(CTestCtrl, kTestLibId, 1, 2)
IMPLEMENT_OLECTLTYPE(CTestCtrl, 1, 0x20191)
BEGIN_PROPPAGEIDS(CTestCtrl, 1)
PROPPAGEID(kTestPageClsid)
END_PROPPAGEIDS(CTestCtrl)

BEGIN_MESSAGE_MAP(CTestCtrl, COleControl)
ON_WM_CREATE()
ON_OLEVERB(AFX_IDS_VERB_PROPERTIES, OnProperties)
END_MESSAGE_MAP()

BEGIN_DISPATCH_MAP(CTestCtrl, COleControl)
DISP_PROPERTY_NOTIFY(CTestCtrl, "Caption", m_caption, OnCaptionChanged, VT_BSTR)
DISP_PROPERTY_NOTIFY(CTestCtrl, "Level", m_level, OnLevelChanged, VT_I2)
DISP_PROPERTY_NOTIFY(CTestCtrl, "ShowText", m_showText, OnShowTextChanged, VT_I2)
DISP_PROPERTY_EX(CTestCtrl, "Path", GetPath, SetPath, VT_BSTR)
DISP_FUNCTION(CTestCtrl, "Connect", Connect, VT_BOOL, VTS_BSTR VTS_I2)
DISP_FUNCTION(CTestCtrl, "GetText", GetText, VT_BSTR, VTS_NONE)
DISP_FUNCTION(CTestCtrl, "SetReady", SetReady, VT_EMPTY, VTS_I4)
DISP_FUNCTION(CTestCtrl, "Resize", Resize, VT_BOOL, VTS_I2 VTS_I2)
DISP_STOCKPROP_BACKCOLOR()
DISP_FUNCTION_ID(CTestCtrl, "AboutBox", DISPID_ABOUTBOX, AboutBox, VT_EMPTY, VTS_NONE)
END_DISPATCH_MAP()

BEGIN_EVENT_MAP(CTestCtrl, COleControl)
EVENT_CUSTOM("onConnect", FireonConnect, VTS_NONE)
END_EVENT_MAP()

BOOL CTestCtrl::CTestCtrlFactory::UpdateRegistry(BOOL bRegister) {
    // Registers the class with apartment threading, the same 0x20191 as IMPLEMENT_OLECTLTYPE, and
    // type library version 1.2.
    if (bRegister)
        return AfxOleRegisterControlClass(AfxGetInstanceHandle(), m_clsid, m_lpszProgID, 1, 1,
                                          afxRegApartmentThreading, 0x20191, kTestLibId, 1, 2);
    return AfxOleUnregisterClass(m_clsid, m_lpszProgID);
}

// ---- the property page ----
class CTestPage : public COlePropertyPage {
    // The page has no properties to set. Its dialog shows only the static text.
    DECLARE_DYNCREATE(CTestPage)
    DECLARE_OLECREATE_EX(CTestPage)
public:
    CTestPage() : COlePropertyPage(200, 200) {}

protected:
    // Runs only the post-processing step, since the dialog has nothing to exchange.
    void DoDataExchange(CDataExchange* pDX) override { DDP_PostProcessing(pDX); }
};
IMPLEMENT_DYNCREATE(CTestPage, COlePropertyPage)
IMPLEMENT_OLECREATE_EX(CTestPage, "QXTEST.TestPage.1", 0x5A1E0005, 0x1111, 0x4222, 0x83, 0x33, 0x44, 0x44, 0x55, 0x55, 0x66, 0x01)
BOOL CTestPage::CTestPageFactory::UpdateRegistry(BOOL bRegister) {
    // String id 2 supplies the page's registered name. Unregistering passes no ProgID because none
    // was registered.
    if (bRegister) return AfxOleRegisterPropertyPageClass(AfxGetInstanceHandle(), m_clsid, 2);
    return AfxOleUnregisterClass(m_clsid, nullptr);
}

// ---- exports ----
namespace {
// For each of the two categories, creates a fresh category manager and releases it before moving
// on. Adding registers the category description and then the control's membership. Removing drops
// only the membership. The first failure stops the loop, so changes made for an earlier category
// stay.
HRESULT WithCategories(bool add) {
    ICatRegister* cr = nullptr;
    CATID ids[] = {CATID_SafeForScripting, CATID_SafeForInitializing};
    const char* texts[] = {"Controls safely scriptable!", "Controls safely initializable from persistent data!"};
    for (int i = 0; i < 2; ++i) {
        HRESULT hr = CoCreateInstance(CLSID_StdComponentCategoriesMgr, nullptr, CLSCTX_INPROC_SERVER, IID_ICatRegister,
                                      reinterpret_cast<void**>(&cr));
        if (FAILED(hr)) return hr;
        if (add) {
            CATEGORYINFO info{};
            info.catid = ids[i];
            info.lcid = 0x409;
            // info{} zeroed the description, so copying at most 127 characters keeps a terminator.
            // Each byte is widened as it stands.
            for (int k = 0; texts[i][k] && k < 127; ++k) info.szDescription[k] = (OLECHAR)texts[i][k];
            hr = cr->RegisterCategories(1, &info);
            if (SUCCEEDED(hr)) hr = cr->RegisterClassImplCategories(kTestCtrlClsid, 1, &ids[i]);
        } else {
            hr = cr->UnRegisterClassImplCategories(kTestCtrlClsid, 1, &ids[i]);
        }
        cr->Release();
        if (FAILED(hr)) return hr;
    }
    return S_OK;
}
}  // namespace

// Type library, then factories, then categories. Each failure returns its own SELFREG code and
// skips the later steps.
EXPORT HRESULT DllRegisterServer() {
    if (!AfxOleRegisterTypeLib(AfxGetInstanceHandle(), kTestLibId)) return SELFREG_E_TYPELIB;
    if (!COleObjectFactoryEx::UpdateRegistryAll(TRUE)) return SELFREG_E_CLASS;
    return WithCategories(true);
}

EXPORT HRESULT DllUnregisterServer() {
    // Undoes registration in the same order, with the version given in kTypeLib.
    if (!AfxOleUnregisterTypeLib(kTestLibId, 1, 2)) return SELFREG_E_TYPELIB;
    if (!COleObjectFactoryEx::UpdateRegistryAll(FALSE)) return SELFREG_E_CLASS;
    return WithCategories(false);
}

EXPORT HRESULT DllGetClassObject(REFCLSID rclsid, REFIID riid, LPVOID* ppv) {
    return AfxDllGetClassObject(rclsid, riid, ppv);
}

EXPORT HRESULT DllCanUnloadNow() { return AfxDllCanUnloadNow(); }
