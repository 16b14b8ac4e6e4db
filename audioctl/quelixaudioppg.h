// The audio control's property page: dialog 200 with one line of text; it exchanges nothing.
#pragma once

#include "mfc/ole_property_page.h"

class CQuelixAudioPropPage : public COlePropertyPage {
    DECLARE_DYNCREATE(CQuelixAudioPropPage)
    DECLARE_OLECREATE_EX(CQuelixAudioPropPage)
public:
    CQuelixAudioPropPage();

protected:
    void DoDataExchange(CDataExchange* pDX) override;
};
