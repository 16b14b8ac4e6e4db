// The video control module: its application object and its process-wide decoder lock;
// its registration uses the class library's component-category helpers.
#pragma once

#include "mfc/component_categories.h"
#include "mfc/ole_module.h"
#include "win/system.h"

class CQuelixApp : public COleControlModule {
public:
    BOOL InitInstance() override;
    int ExitInstance() override;
};

// Every control of the process decodes one frame at a time under it.
extern CRITICAL_SECTION g_csDecompress;

