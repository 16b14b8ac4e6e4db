/*
 * The control's property page, which OLE can create under its ProgID; its factory registers the
 * page class or removes its CLSID, and its data exchange only finishes DDP handling and binds no
 * controls.
 */
#include "videoctl/quelixppg.h"

#include "mfc/module_state.h"
#include "res/quelix_ids.h"
#include "res/quelix_resource.h"

IMPLEMENT_DYNCREATE(CQuelixPropPage, COlePropertyPage)
QUELIX_IMPLEMENT_OLECREATE(CQuelixPropPage, "QUELIX.QuelixPropPage.1", QUELIX_PPG_CLSID_PARTS)

BOOL CQuelixPropPage::CQuelixPropPageFactory::UpdateRegistry(BOOL bRegister) {
    if (bRegister) return AfxOleRegisterPropertyPageClass(AfxGetInstanceHandle(), m_clsid, IDS_QUELIX_PPG, 0);
    return AfxOleUnregisterClass(m_clsid, nullptr);
}

CQuelixPropPage::CQuelixPropPage() : COlePropertyPage(IDD_PROPPAGE_QUELIX, IDS_QUELIX_PPG_CAPTION) {}

void CQuelixPropPage::DoDataExchange(CDataExchange* pDX) { DDP_PostProcessing(pDX); }
