/*
 * Registers and builds the control's property page: its factory writes or removes the page's class
 * entry, and the page binds its dialog and caption resources. Its data exchange only runs the
 * framework's post-processing, so no value moves between page and control.
 */
#include "audioctl/quelixaudioppg.h"

#include "mfc/module_state.h"
#include "res/quelixaudio_ids.h"
#include "res/quelixaudio_resource.h"

IMPLEMENT_DYNCREATE(CQuelixAudioPropPage, COlePropertyPage)
QUELIXAUDIO_IMPLEMENT_OLECREATE(CQuelixAudioPropPage, "QUELIXAUDIO.QuelixAudioPropPage.1", QUELIXAUDIO_PPG_CLSID_PARTS)

BOOL CQuelixAudioPropPage::CQuelixAudioPropPageFactory::UpdateRegistry(BOOL bRegister) {
    if (bRegister) return AfxOleRegisterPropertyPageClass(AfxGetInstanceHandle(), m_clsid, IDS_QUELIXAUDIO_PPG, 0);
    return AfxOleUnregisterClass(m_clsid, nullptr);
}

CQuelixAudioPropPage::CQuelixAudioPropPage()
    : COlePropertyPage(IDD_PROPPAGE_QUELIXAUDIO, IDS_QUELIXAUDIO_PPG_CAPTION) {}

void CQuelixAudioPropPage::DoDataExchange(CDataExchange* pDX) { DDP_PostProcessing(pDX); }
