/*
 * Implements the product instance on top of the object layer. The constructor points the class
 * library's module state and resources at this module. The first SetWindow makes a CWinQuelixView
 * as the window object, and GetView casts back to it. Every script operation forwards to the view
 * only when one exists, and Play and Stop then write a status line. Each stream becomes a
 * CBmpPushStream that reports frames back through ShowBmpFrame.
 */
#include "npplugin/quelixplugininstance.h"

#include <new>

#include "mfc/module_state.h"
#include "view/winquelixview.h"
#include "win/system.h"

// m_npp is kept apart from the base so that Status can reach the browser's status line.
CQuelixPluginInstance::CQuelixPluginInstance(NPP npp, uint16 mode, CEmbedParams* params)
    : CPluginInstanceBase(npp, mode, params), m_npp(npp) {
    // The module has no application object: this is what lets the view's menus,
    // dialogs and strings load from this module.
    HINSTANCE module = GetModuleHandleA("NPQuelix.dll");
    // GetModuleHandleA answers null when no module of that name is loaded, and then both handles
    // are set to null.
    AfxGetModuleState()->m_hCurrentInstanceHandle = module;
    AfxSetResourceHandle(module);
}

// Keeps no saved data for the browser.
NPError CQuelixPluginInstance::Destroy(NPSavedData**) { return NPERR_NO_ERROR; }

NPBool CQuelixPluginInstance::HandleEvent(void*) { return false; }

CPluginStreamBase* CQuelixPluginInstance::NewStream(const char* type, NPStream* stream, NPBool seekable,
                                                    uint16 stype) {
    // The reader gets this instance as its CBmpPushTarget, so its frames and status texts come
    // back to ShowBmpFrame and Status.
    return new CBmpPushStream(type, stream, seekable, stype, this);
}

CPluginWindowBase* CQuelixPluginInstance::CreateWindowObject() {
    CWinQuelixView* view = new (std::nothrow) CWinQuelixView(this);
    // The cast goes through CPluginWindow, the base the view has beside its window class, so the
    // pointer points at that base and not at the start of the view.
    return view ? static_cast<CPluginWindow*>(view) : nullptr;
}

CWinQuelixView* CQuelixPluginInstance::GetView() const {
    // The reverse path of CreateWindowObject; it holds only because every window object of this
    // class is made there as a CWinQuelixView.
    return m_pWindow ? static_cast<CWinQuelixView*>(static_cast<CPluginWindow*>(m_pWindow)) : nullptr;
}

void CQuelixPluginInstance::Connect(const char* host, int32 port) {
    if (auto* v = GetView()) v->Connect(host, port);
}

void CQuelixPluginInstance::ConnectVtx(const char* relayHost, int32 relayPort, const char* cameraHost,
                                       int32 cameraPort, int32 camera) {
    if (auto* v = GetView()) v->ConnectVtx(relayHost, relayPort, cameraHost, cameraPort, camera);
}

void CQuelixPluginInstance::Disconnect() {
    if (auto* v = GetView()) v->Disconnect();
}

void CQuelixPluginInstance::Play() {
    auto* v = GetView();
    if (!v) return;
    v->Play();
    // The status text follows only a call that reached a view.
    Status("Played");
}

void CQuelixPluginInstance::Stop() {
    auto* v = GetView();
    if (!v) return;
    v->Stop();
    Status("Stoped");
}

// The path is not passed on; the answer is true whenever a view exists.
NPBool CQuelixPluginInstance::SaveImage(const char*) {
    auto* v = GetView();
    if (!v) return false;
    v->SaveImage();
    return true;
}

void CQuelixPluginInstance::SetAuthInfo(const char* user, const char* password) {
    if (auto* v = GetView()) v->SetAuthInfo(user, password);
}

void CQuelixPluginInstance::SetFixedWinSize(int32 width, int32 height) {
    if (auto* v = GetView()) v->SetFixedWinSize(width, height);
}

void CQuelixPluginInstance::SetImageResolution(int32 code) {
    if (auto* v = GetView()) v->SetImageResolution(code);
}

void CQuelixPluginInstance::SetImageExpand(int32 factor) {
    if (auto* v = GetView()) v->SetImageExpand(factor);
}

void CQuelixPluginInstance::SetImageQuality(int32 level) {
    if (auto* v = GetView()) v->SetImageQuality(level);
}

void CQuelixPluginInstance::SetVideoSource(int32 camera) {
    if (auto* v = GetView()) v->SetVideoSource(camera);
}

void CQuelixPluginInstance::SetFrameRate(int32 rate) {
    if (auto* v = GetView()) v->SetFrameRate(rate);
}

void CQuelixPluginInstance::ShowText(int32 value) {
    if (auto* v = GetView()) v->ShowText(value);
}

void CQuelixPluginInstance::Width(int32 value) {
    if (auto* v = GetView()) v->Width(value);
}

void CQuelixPluginInstance::Height(int32 value) {
    if (auto* v = GetView()) v->Height(value);
}

void CQuelixPluginInstance::SetGrayMode(uint8_t flag) {
    if (auto* v = GetView()) v->SetGrayMode(flag);
}

void CQuelixPluginInstance::SetProgressiveMode(uint8_t flag) {
    if (auto* v = GetView()) v->SetProgressiveMode(flag);
}

void CQuelixPluginInstance::SetSingleShotMode(uint8_t flag) {
    if (auto* v = GetView()) v->SetSingleShotMode(flag);
}

void CQuelixPluginInstance::SetVCFactor(int32 begin, int32 end) {
    if (auto* v = GetView()) v->SetVCFactor(begin, end);
}

void CQuelixPluginInstance::ControlQBOX(uint8_t enable, int32 left, int32 top, int32 right, int32 bottom,
                                        int32 ambient) {
    if (auto* v = GetView()) v->ControlQBOX(enable, left, top, right, bottom, ambient);
}

void CQuelixPluginInstance::ControlPTZ(int32 a, int32 b) {
    if (auto* v = GetView()) v->ControlPTZ(a, b);
}

void CQuelixPluginInstance::ControlPTZ2(int32 a, int32 b, int32 c, int32 d, int32 e) {
    if (auto* v = GetView()) v->ControlPTZ2(a, b, c, d, e);
}

void CQuelixPluginInstance::ShowBmpFrame(BYTE* data, int32 length, int flag) {
    // Frames arriving before the first window are dropped.
    if (auto* v = GetView()) v->ShowBmpFrame(data, length, flag);
}

// The text is ignored.
void CQuelixPluginInstance::PrintToStdout(const char*) {}
