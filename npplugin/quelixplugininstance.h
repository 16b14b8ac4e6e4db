// The product's plug-in instance, one per EMBED element: it creates the video
// view as its window object and writes the status line for itself and the view.
#pragma once

#include "browserfuncs.h"
#include "pluginbase.h"

class CWinQuelixView;

class CQuelixPluginInstance : public CPluginInstanceBase {
public:
    CQuelixPluginInstance(NPP npp, uint16 mode, CEmbedParams* params);
    ~CQuelixPluginInstance() override = default;

    NPError Destroy(NPSavedData** save) override;
    NPBool HandleEvent(void* event) override;
    CPluginWindowBase* CreateWindowObject() override;

    // The browser's status line.
    void Status(const char* text) {
        if (m_npp) NPN_Status(m_npp, text);
    }
    NPP GetNPP() const { return m_npp; }
    // The whole view behind the window object; null before the first window.
    CWinQuelixView* GetView() const;

protected:
    NPP m_npp;
};
