/*
 * Runs an asynchronous download through a UrlFetcher and turns its data and done callbacks into
 * the class library's notifications. Each piece is held back until the next one arrives, so the
 * final notification carries the last bytes. Arrived bytes pile up in m_data for Read. A
 * generation counter keeps callbacks of a superseded download from touching state once Open has
 * started another.
 */
#include "mfc/data_path.h"

#include <algorithm>
#include <cstring>

#include "urlmon/url_fetcher.h"

CAsyncMonikerFile::CAsyncMonikerFile() = default;

CAsyncMonikerFile::~CAsyncMonikerFile() {
    Close();
    m_fetcher.reset();
}

BOOL CAsyncMonikerFile::Open(LPCSTR lpszURL) {
    Close();
    m_data.clear();
    m_readPos = 0;
    m_dwTotal = 0;
    m_bFirst = true;
    m_held.clear();
    m_strBindError = "";
    if (!lpszURL || !*lpszURL) return FALSE;
    std::string url = lpszURL;
    url = qplatform::DownloadUrl(url);  // a path is a local file, a relative one beside the page
    if (!m_fetcher) m_fetcher = std::make_unique<qplatform::UrlFetcher>();
    qplatform::FetchHandlers h;
    int generation = ++m_generation;  // a notification may open the next download
    h.data = [this, generation](const char* data, size_t size) {
        // Each piece waits for the next (or the end), so that the last notification
        // carries the last bytes.
        if (!m_held.empty()) Notify(false);
        // Only the current download keeps its piece, so a stale callback that arrives after a
        // newer Open cannot overwrite that download's held data.
        if (generation == m_generation) m_held.assign(data, size);
    };
    h.done = [this, generation](bool ok, const std::string& error) {
        m_download = 0;
        if (!ok && !m_held.empty()) Notify(false);  // what came before the failure
        if (generation != m_generation) return;
        Notify(true);
        // The notification may itself have called Open, so the check is repeated before the end of
        // a download that is no longer current is reported.
        if (generation != m_generation) return;
        m_strBindError = ok ? "" : error.c_str();
        OnStopBinding(ok ? S_OK : INET_E_DOWNLOAD_FAILURE, ok ? nullptr : (LPCSTR)m_strBindError);
    };
    m_download = m_fetcher->Fetch(url, std::move(h));
    return TRUE;
}

void CAsyncMonikerFile::Notify(bool last) {
    std::string piece;
    piece.swap(m_held);  // a notification may open the next download, which empties m_held
    Receive(piece.data(), piece.size(), last);
}

void CAsyncMonikerFile::Receive(const char* data, size_t size, bool last) {
    m_data.append(data, size);
    m_dwTotal += (DWORD)size;
    DWORD flags = m_bFirst ? BSCF_FIRSTDATANOTIFICATION : BSCF_INTERMEDIATEDATANOTIFICATION;
    // The last notification keeps the first flag when nothing came before it: a single-piece
    // download gets 0x01|0x04 = 0x05.
    if (last) flags = (flags & BSCF_FIRSTDATANOTIFICATION) | BSCF_LASTDATANOTIFICATION;
    m_bFirst = false;
    OnDataAvailable(m_dwTotal, flags);
}

void CAsyncMonikerFile::Close() {
    if (m_download && m_fetcher) m_fetcher->Cancel(m_download);
    m_download = 0;
    m_held.clear();
}

UINT CAsyncMonikerFile::Read(void* lpBuf, UINT nCount) {
    size_t n = std::min<size_t>(nCount, m_data.size() - m_readPos);
    if (n && lpBuf) memcpy(lpBuf, m_data.data() + m_readPos, n);
    m_readPos += n;
    // Once everything has been read the buffer is emptied, so it does not keep growing for the
    // whole download.
    if (m_readPos == m_data.size()) {
        m_data.clear();
        m_readPos = 0;
    }
    return (UINT)n;
}

void CAsyncMonikerFile::OnDataAvailable(DWORD, DWORD) {}
void CAsyncMonikerFile::OnStopBinding(HRESULT, LPCSTR) {}

BOOL CDataPathProperty::Open() { return CAsyncMonikerFile::Open(m_strPath); }

BOOL CDataPathProperty::Open(LPCSTR lpszPath) {
    m_strPath = lpszPath;
    return CAsyncMonikerFile::Open(lpszPath);
}

void CDataPathProperty::ResetData() {}
