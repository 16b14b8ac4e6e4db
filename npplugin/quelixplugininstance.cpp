#include "npplugin/quelixplugininstance.h"

#include "mfc/module_state.h"
#include "view/winquelixview.h"
#include "win/system.h"

CQuelixPluginInstance::CQuelixPluginInstance(NPP npp, uint16 mode, CEmbedParams* params)
    : CPluginInstanceBase(npp, mode, params), m_npp(npp) {
    // The module has no application object: this is what lets the view find its
    // menus, dialogs and strings in the plug-in's file.
    HINSTANCE module = GetModuleHandleA("NPQuelix.dll");
    AfxGetModuleState()->m_hCurrentInstanceHandle = module;
    AfxSetResourceHandle(module);
}

NPError CQuelixPluginInstance::Destroy(NPSavedData**) { return NPERR_NO_ERROR; }

NPBool CQuelixPluginInstance::HandleEvent(void*) { return false; }

CPluginWindowBase* CQuelixPluginInstance::CreateWindowObject() {
    CWinQuelixView* view = new (std::nothrow) CWinQuelixView(this);
    return view ? static_cast<CPluginWindow*>(view) : nullptr;
}

CWinQuelixView* CQuelixPluginInstance::GetView() const {
    return m_pWindow ? static_cast<CWinQuelixView*>(static_cast<CPluginWindow*>(m_pWindow)) : nullptr;
}
