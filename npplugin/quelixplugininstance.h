// The product's plug-in instance, one per EMBED element: it creates the video
// view as its window object and a pushed-image stream reader for every stream,
// forwards the script operations to the view, and writes the status line for
// itself, the view and the stream reader.
#pragma once

#include "bmppushstream.h"
#include "browserfuncs.h"
#include "pluginbase.h"

class CWinQuelixView;

class CQuelixPluginInstance : public CPluginInstanceBase, public CBmpPushTarget {
public:
    CQuelixPluginInstance(NPP npp, uint16 mode, CEmbedParams* params);
    ~CQuelixPluginInstance() override = default;

    NPError Destroy(NPSavedData** save) override;
    NPBool HandleEvent(void* event) override;
    CPluginStreamBase* NewStream(const char* type, NPStream* stream, NPBool seekable, uint16 stype) override;
    CPluginWindowBase* CreateWindowObject() override;

    // The browser's status line.
    void Status(const char* text) override {
        if (m_npp) NPN_Status(m_npp, text);
    }
    NPP GetNPP() const { return m_npp; }
    // The whole view behind the window object; null before the first window.
    CWinQuelixView* GetView() const;

    // Script operations; each does nothing without a view. Texts are used only
    // during the call; the view copies what it keeps.
    void Connect(const char* host, int32 port);
    void ConnectVtx(const char* relayHost, int32 relayPort, const char* cameraHost, int32 cameraPort,
                    int32 camera);
    void Disconnect();
    void Play();
    void Stop();
    NPBool SaveImage(const char* path);
    void SetAuthInfo(const char* user, const char* password);
    void SetFixedWinSize(int32 width, int32 height);
    void SetImageResolution(int32 code);
    void SetImageExpand(int32 factor);
    void SetImageQuality(int32 level);
    void SetVideoSource(int32 camera);
    void SetFrameRate(int32 rate);
    void ShowText(int32 value);
    void Width(int32 value);
    void Height(int32 value);
    void SetGrayMode(uint8_t flag);
    void SetProgressiveMode(uint8_t flag);
    void SetSingleShotMode(uint8_t flag);
    void SetVCFactor(int32 begin, int32 end);
    void ControlQBOX(uint8_t enable, int32 left, int32 top, int32 right, int32 bottom, int32 ambient);
    void ControlPTZ(int32 a, int32 b);
    void ControlPTZ2(int32 a, int32 b, int32 c, int32 d, int32 e);
    void ShowBmpFrame(BYTE* data, int32 length, int flag) override;
    void PrintToStdout(const char* text);

protected:
    NPP m_npp;
};
