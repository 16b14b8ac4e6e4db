// The module side of the class library's component support: the application object
// of a control module (InitInstance/ExitInstance run by the module's entry at load and
// unload), the count of live objects and locks, and Windows Sockets start-up.
#pragma once

#include "mfc/socket.h"  // AfxSocketInit
#include "mfc/cstring.h"
#include "mfc/wnd.h"

class CWinApp : public CCmdTarget {
public:
    // The name is a malloc'd copy of the module's name; InitInstance may free and replace it.
    explicit CWinApp(LPCSTR lpszAppName = nullptr);
    ~CWinApp() override;

    virtual BOOL InitInstance();
    virtual int ExitInstance();

    LPCSTR m_pszAppName = nullptr;
    HINSTANCE m_hInstance = nullptr;
};

class COleControlModule : public CWinApp {
public:
    COleControlModule();
    BOOL InitInstance() override;
    int ExitInstance() override;
};

// The module's application object (null in a module without one).
CWinApp* AfxGetApp();

// Live objects and server locks of the module; DllCanUnloadNow answers from them.
void AfxOleLockApp();
void AfxOleUnlockApp();
LONG AfxOleObjectCount();

