// The module around the audio control: application object, self-registration and
// the four exports.
#include "audioctl/quelixaudio.h"

#include "com/comcat.h"
#include "mfc/component_categories.h"
#include "mfc/module_state.h"
#include "mfc/ole_factory.h"
#include "res/quelixaudio_ids.h"

// Gives the four entry points C linkage and default visibility, so they are exported under their
// plain names.
#define QUELIXAUDIO_EXPORT extern "C" __attribute__((visibility("default")))

// The module's one application object; the framework's module startup calls its InitInstance.
CQuelixAudioApp theApp;

BOOL CQuelixAudioApp::InitInstance() {
    // Socket setup runs only after the base initialization succeeds, and its own result is
    // ignored, so the return value is the base's alone.
    BOOL bInit = COleControlModule::InitInstance();
    // Without sockets every player simply fails to open; the module still loads.
    if (bInit) AfxSocketInit();
    return bInit;
}

QUELIXAUDIO_EXPORT HRESULT DllRegisterServer() {
    // Steps run in order: type library, then every factory's class entries, then the two
    // categories. The first failure returns at once and leaves the earlier steps registered. Each
    // category is created before the class is added to it.
    if (!AfxOleRegisterTypeLib(AfxGetInstanceHandle(), LIBID_QUELIXAUDIOLib)) return SELFREG_E_TYPELIB;
    if (!COleObjectFactoryEx::UpdateRegistryAll(TRUE)) return SELFREG_E_CLASS;
    HRESULT hr = AddComponentCategory(CATID_SafeForScripting, u"Controls safely scriptable!");
    if (FAILED(hr)) return hr;
    hr = AddClassToCategory(CLSID_QuelixAudioCtrl, CATID_SafeForScripting);
    if (FAILED(hr)) return hr;
    hr = AddComponentCategory(CATID_SafeForInitializing, u"Controls safely initializable from persistent data!");
    if (FAILED(hr)) return hr;
    hr = AddClassToCategory(CLSID_QuelixAudioCtrl, CATID_SafeForInitializing);
    if (FAILED(hr)) return hr;
    return S_OK;
}

QUELIXAUDIO_EXPORT HRESULT DllUnregisterServer() {
    // Undoes registration in the same order, giving the type library's version. The categories
    // themselves stay; only the class's membership in them is removed.
    if (!AfxOleUnregisterTypeLib(LIBID_QUELIXAUDIOLib, QUELIXAUDIO_TLIB_MAJOR, QUELIXAUDIO_TLIB_MINOR, 0))
        return SELFREG_E_TYPELIB;
    if (!COleObjectFactoryEx::UpdateRegistryAll(FALSE)) return SELFREG_E_CLASS;
    HRESULT hr = RemoveClassFromCategory(CLSID_QuelixAudioCtrl, CATID_SafeForScripting);
    if (FAILED(hr)) return hr;
    hr = RemoveClassFromCategory(CLSID_QuelixAudioCtrl, CATID_SafeForInitializing);
    if (FAILED(hr)) return hr;
    return S_OK;
}

// Class objects for both the control and its property page come from the framework's factory list.
QUELIXAUDIO_EXPORT HRESULT DllGetClassObject(REFCLSID rclsid, REFIID riid, LPVOID* ppv) {
    return AfxDllGetClassObject(rclsid, riid, ppv);
}

QUELIXAUDIO_EXPORT HRESULT DllCanUnloadNow() { return AfxDllCanUnloadNow(); }
