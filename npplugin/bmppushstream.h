// The reader of every stream the browser delivers to a plug-in instance: it buffers
// the BMP-framed image stream and hands every whole image to the instance as soon as
// a delivery completes it.
#pragma once

#include "pluginbase.h"
#include "quelixnet/mystreambuf.h"
#include "view/common/image_cutter.h"

// What the stream needs of the instance that made it.
class CBmpPushTarget {
public:
    // The browser's status line.
    virtual void Status(const char* message) = 0;
    // One whole image; the data is the stream's and is not kept.
    virtual void ShowBmpFrame(BYTE* data, int32 length, int flag) = 0;

protected:
    ~CBmpPushTarget() = default;
};

class CBmpPushStream : public CPluginStreamBase {
public:
    static constexpr int32 RING_SIZE = 0x80000;
    static constexpr int32 WRITE_RESERVE = 32768;  // kept free beyond what the browser is offered

    CBmpPushStream(const char* type, NPStream* stream, NPBool seekable, uint16 stype,
                   CBmpPushTarget* instance);
    ~CBmpPushStream() override;

    int32 WriteReady() override;
    int32 Write(int32 offset, int32 len, void* buffer) override;
    NPError DestroyStream(NPReason reason) override;
    // -1: more than the free space; -2: the ring refused it (it keeps one byte free).
    virtual int32 Append(int32 len, const void* data);

    // Cuts the image at the head of the ring and hands it on; false when none was whole.
    bool ExtractImage();

private:
    CBmpPushTarget* m_pInstance;
    BYTE m_image[BMP_STREAM_IMAGE_MAX];
    CMyStreamBuf* m_pRing;
};
