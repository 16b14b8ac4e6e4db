/*
 * Keeps the class library's per-module state and answers instance handle, resource handle and
 * application name from it, each falling back to a default when unset.
 */
#include "mfc/module_state.h"

#include <dlfcn.h>

#include <string>

#include "desktop/desktop.h"
#include "mfc/cstring.h"
#include "mfc/ole_module.h"
#include "win/system.h"

namespace {

// The file name of the module this copy of the class library is linked into.
std::string ModuleBaseName() {
    Dl_info info{};
    // The anchor lives in this module, so dladdr names the file this copy of the library is in,
    // not the program.
    static const int anchor = 0;
    std::string path;
    if (dladdr(&anchor, &info) && info.dli_fname) path = info.dli_fname;
    size_t slash = path.rfind('/');
    std::string name = slash == std::string::npos ? path : path.substr(slash + 1);
    // For example "/opt/app/libviewer.so.2" becomes "libviewer.so.2", then "viewer.so.2", then
    // "viewer"; a program's own file, with no ".so", keeps its whole name.
    if (name.rfind("lib", 0) == 0 && name.find(".so") != std::string::npos) name = name.substr(3);
    size_t dot = name.find(".so");
    if (dot != std::string::npos) name.resize(dot);
    return name;
}

}  // namespace

AFX_MODULE_STATE* AfxGetModuleState() {
    // A function-local static, so it is built on first use and each module's copy of this function
    // has its own.
    static AFX_MODULE_STATE state;
    return &state;
}

HINSTANCE AfxGetInstanceHandle() {
    AFX_MODULE_STATE* s = AfxGetModuleState();
    return s->m_hCurrentInstanceHandle ? s->m_hCurrentInstanceHandle : GetModuleHandleA(nullptr);
}

HINSTANCE AfxGetResourceHandle() {
    AFX_MODULE_STATE* s = AfxGetModuleState();
    return s->m_hCurrentResourceHandle ? s->m_hCurrentResourceHandle : AfxGetInstanceHandle();
}

void AfxSetResourceHandle(HINSTANCE hInstResource) { AfxGetModuleState()->m_hCurrentResourceHandle = hInstResource; }

LPCSTR AfxGetAppName() {
    AFX_MODULE_STATE* s = AfxGetModuleState();
    // The application object's name comes first, then a name set in the state, and last the file
    // name, computed once.
    if (s->m_pCurrentWinApp && s->m_pCurrentWinApp->m_pszAppName) return s->m_pCurrentWinApp->m_pszAppName;
    if (s->m_lpszCurrentAppName) return s->m_lpszCurrentAppName;
    static const std::string name = ModuleBaseName();
    return name.c_str();
}

int AfxMessageBox(LPCSTR lpszText, UINT nType, UINT) { return MessageBoxA(nullptr, lpszText, AfxGetAppName(), nType); }

int AfxMessageBox(UINT nIDPrompt, UINT nType, UINT) {
    CString text;
    text.LoadString(nIDPrompt);
    return AfxMessageBox(text, nType);
}
