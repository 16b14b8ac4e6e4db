// The control module's application object and the module entry that runs it; a
// module without a COleControlModule links neither.
#include "mfc/module_state.h"
#include "mfc/ole_module.h"
#include "win/system.h"

COleControlModule::COleControlModule() = default;
BOOL COleControlModule::InitInstance() { return CWinApp::InitInstance(); }
int COleControlModule::ExitInstance() { return CWinApp::ExitInstance(); }

// The module's entry, exported so that LoadLibrary runs the application object.
extern "C" __attribute__((visibility("default"))) BOOL DllMain(HINSTANCE hInstance, DWORD reason, LPVOID) {
    CWinApp* app = AfxGetApp();
    if (reason == DLL_PROCESS_ATTACH) {
        AfxGetModuleState()->m_hCurrentInstanceHandle = hInstance;
        if (!app) return TRUE;
        app->m_hInstance = hInstance;
        if (!app->InitInstance()) {
            app->ExitInstance();
            return FALSE;
        }
    } else if (reason == DLL_PROCESS_DETACH && app) {
        app->ExitInstance();
    }
    return TRUE;
}
