// The control's property page: dialog 200 with one line of text; it exchanges nothing.
#pragma once

#include "mfc/ole_property_page.h"

class CQuelixPropPage : public COlePropertyPage {
    DECLARE_DYNCREATE(CQuelixPropPage)
    DECLARE_OLECREATE_EX(CQuelixPropPage)
public:
    CQuelixPropPage();

protected:
    void DoDataExchange(CDataExchange* pDX) override;
};
