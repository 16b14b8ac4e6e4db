// The exports of the plug-in module.
#pragma once

#include "desktop/resources.h"
#include "npapi/npapi.h"
#include "plugin_class_glue.h"

NPQUELIX_EXPORT NPError NP_GetEntryPoints(NPPluginFuncs* funcs);
NPQUELIX_EXPORT NPError NP_Initialize(NPNetscapeFuncs* funcs);
NPQUELIX_EXPORT NPError NP_Shutdown();
// The module's version data (MIME type, extensions, open-file name, product, version) for a browser's registration.
NPQUELIX_EXPORT const qplatform::VersionResource* NP_GetVersionResource();
