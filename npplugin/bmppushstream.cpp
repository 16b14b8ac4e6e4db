#include "bmppushstream.h"

#include <new>

#include "mfc/module_state.h"

CBmpPushStream::CBmpPushStream(const char* type, NPStream* stream, NPBool seekable, uint16 stype,
                               CBmpPushTarget* instance)
    : CPluginStreamBase(type, stream, seekable, stype),
      m_pInstance(instance),
      m_pRing(new (std::nothrow) CMyStreamBuf(RING_SIZE)) {}

CBmpPushStream::~CBmpPushStream() { delete m_pRing; }

int32 CBmpPushStream::WriteReady() {
    // Without a ring every delivery is taken and dropped.
    if (!m_pRing) return RING_SIZE - WRITE_RESERVE;
    int32 free = m_pRing->GetFree();
    return free > WRITE_RESERVE ? free - WRITE_RESERVE : free;
}

int32 CBmpPushStream::Append(int32 len, const void* data) {
    if (!m_pRing) return len;  // nothing can be shown; the stream is accepted
    if (len > m_pRing->GetFree()) return -1;
    if (m_pRing->Write(data, len) < len) return -2;
    return len;
}

int32 CBmpPushStream::Write(int32, int32 len, void* buffer) {
    if (m_pStream && m_pStream->end == 0) m_pStream->end = RING_SIZE;
    int32 result = Append(len, buffer);
    if (result < 0) {
        AfxMessageBox("AppendData Error -- Resync the buffer.", MB_OK);
        if (m_pRing) m_pRing->Clear();
        return result;
    }
    // Every whole image is taken now: left for later deliveries, a fast stream would
    // fill the ring and be cut in the middle of an image.
    while (ExtractImage()) {
    }
    return len;
}

NPError CBmpPushStream::DestroyStream(NPReason) { return m_pInstance ? 0 : 1; }

bool CBmpPushStream::ExtractImage() {
    int32_t length = 0;
    switch (CutImage(m_pRing, m_image, &length)) {
    case CutResult::BadFormat:
        if (m_pInstance) m_pInstance->Status(BMP_STREAM_BAD_FORMAT_TEXT);
        return false;
    case CutResult::Image:
        if (m_pInstance) m_pInstance->ShowBmpFrame(m_image, length, 0);
        return true;
    case CutResult::Waiting:
    case CutResult::TooLarge:
    case CutResult::Empty: return false;
    }
    return false;
}
