// The audio control module's application object.
#pragma once

#include "mfc/ole_module.h"

class CQuelixAudioApp : public COleControlModule {
public:
    BOOL InitInstance() override;
};
