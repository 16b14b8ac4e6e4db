/*
 * Holds the application object's link to the module state and the module-wide count behind
 * AfxOleLockApp, AfxOleUnlockApp and AfxOleObjectCount.
 */
#include "mfc/ole_module.h"

#include <atomic>
#include <cstdlib>
#include <cstring>

#include "mfc/module_state.h"
#include "win/system.h"

namespace {
std::atomic<LONG> g_objects{0};
}  // namespace

CWinApp::CWinApp(LPCSTR lpszAppName) {
    // The name is a strdup copy released with free in the destructor; the most recently
    // constructed CWinApp becomes current.
    m_pszAppName = strdup(lpszAppName ? lpszAppName : AfxGetAppName());
    AfxGetModuleState()->m_pCurrentWinApp = this;
}

CWinApp::~CWinApp() {
    free(const_cast<char*>(m_pszAppName));
    m_pszAppName = nullptr;
    // Clears the module's pointer only if no later application object has replaced it.
    if (AfxGetModuleState()->m_pCurrentWinApp == this) AfxGetModuleState()->m_pCurrentWinApp = nullptr;
}

BOOL CWinApp::InitInstance() { return TRUE; }
int CWinApp::ExitInstance() { return 0; }

CWinApp* AfxGetApp() { return AfxGetModuleState()->m_pCurrentWinApp; }

void AfxOleLockApp() { ++g_objects; }
void AfxOleUnlockApp() { --g_objects; }
LONG AfxOleObjectCount() { return g_objects.load(); }

