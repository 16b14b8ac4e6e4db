// The decoder lock of the plug-in module: every view of the process decodes one
// frame at a time. Created and deleted by the module's entry.
#pragma once

#include "win/system.h"

extern CRITICAL_SECTION g_csDecompress;
