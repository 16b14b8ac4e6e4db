// The class library's state of one module: each module links its own copy of the
// class library, so each has its own instance handle, resource handle and name.
#pragma once

#include "desktop/desktop.h"
#include "win/win.h"

class CWinApp;

struct AFX_MODULE_STATE {
    HINSTANCE m_hCurrentInstanceHandle = nullptr;  // null: the program itself
    HINSTANCE m_hCurrentResourceHandle = nullptr;  // null: the instance handle
    LPCSTR m_lpszCurrentAppName = nullptr;         // null: the module's file name without "lib" and suffix
    CWinApp* m_pCurrentWinApp = nullptr;           // a control module's application object
};

AFX_MODULE_STATE* AfxGetModuleState();
HINSTANCE AfxGetInstanceHandle();
HINSTANCE AfxGetResourceHandle();
void AfxSetResourceHandle(HINSTANCE hInstResource);
// The default caption of the module's message boxes.
LPCSTR AfxGetAppName();

// A modal message box through the desktop; caption: the module's name.
int AfxMessageBox(LPCSTR lpszText, UINT nType = 0, UINT nIDHelp = 0);
// The text is string resource nIDPrompt; a missing string shows an empty text.
int AfxMessageBox(UINT nIDPrompt, UINT nType = 0, UINT nIDHelp = (UINT)-1);
