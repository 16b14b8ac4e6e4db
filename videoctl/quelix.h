// The video control module: its application object, its process-wide decoder lock
// and the registration helpers for component categories.
#pragma once

#include "com/comcat.h"
#include "mfc/ole_module.h"
#include "win/system.h"

class CQuelixApp : public COleControlModule {
public:
    BOOL InitInstance() override;
    int ExitInstance() override;
};

// Every control of the process decodes one frame at a time under it.
extern CRITICAL_SECTION g_csDecompress;

HRESULT AddComponentCategory(const CATID& catid, const OLECHAR* description);
HRESULT AddClassToCategory(REFCLSID clsid, const CATID& catid);
HRESULT RemoveClassFromCategory(REFCLSID clsid, const CATID& catid);
