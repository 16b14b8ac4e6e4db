#include "mfc/data_path.h"

#include <algorithm>
#include <cstring>

CAsyncMonikerFile::~CAsyncMonikerFile() { m_download.reset(); }

BOOL CAsyncMonikerFile::Open(LPCSTR lpszURL) {
    Close();
    m_data.clear();
    m_readPos = 0;
    m_dwTotal = 0;
    m_bFirst = true;
    m_strBindError = "";
    if (!lpszURL || !*lpszURL) return FALSE;
    m_download = qplatform::UrlDownload::Start(lpszURL, this);
    return m_download != nullptr;
}

void CAsyncMonikerFile::Close() { m_download.reset(); }

UINT CAsyncMonikerFile::Read(void* lpBuf, UINT nCount) {
    size_t n = std::min<size_t>(nCount, m_data.size() - m_readPos);
    if (n && lpBuf) memcpy(lpBuf, m_data.data() + m_readPos, n);
    m_readPos += n;
    if (m_readPos == m_data.size()) {
        m_data.clear();
        m_readPos = 0;
    }
    return (UINT)n;
}

void CAsyncMonikerFile::OnDataAvailable(DWORD, DWORD) {}
void CAsyncMonikerFile::OnStopBinding(HRESULT, LPCSTR) {}

void CAsyncMonikerFile::OnUrlData(const char* data, size_t size, bool last) {
    if (size) m_data.append(data, size);
    m_dwTotal += (DWORD)size;
    DWORD flags = m_bFirst ? BSCF_FIRSTDATANOTIFICATION : BSCF_INTERMEDIATEDATANOTIFICATION;
    if (last) flags = (flags & BSCF_FIRSTDATANOTIFICATION) | BSCF_LASTDATANOTIFICATION;
    m_bFirst = false;
    OnDataAvailable(m_dwTotal, flags);
}

void CAsyncMonikerFile::OnUrlDone(bool ok, const std::string& reason) {
    m_strBindError = ok ? "" : reason.c_str();
    OnStopBinding(ok ? S_OK : INET_E_DOWNLOAD_FAILURE, ok ? nullptr : (LPCSTR)m_strBindError);
}

BOOL CDataPathProperty::Open() { return CAsyncMonikerFile::Open(m_strPath); }

BOOL CDataPathProperty::Open(LPCSTR lpszPath) {
    m_strPath = lpszPath;
    return CAsyncMonikerFile::Open(lpszPath);
}

void CDataPathProperty::ResetData() {}
