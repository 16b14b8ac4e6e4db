// Asynchronous URL files and the data-path properties of controls: a download runs
// on a worker thread; its data notifications and the reading of the data happen on
// the control's thread, from the message loop.
#pragma once

#include <memory>
#include <string>

#include "com/com.h"
#include "mfc/cstring.h"
#include "mfc/object.h"

#define BSCF_FIRSTDATANOTIFICATION 0x01
#define BSCF_INTERMEDIATEDATANOTIFICATION 0x02
#define BSCF_LASTDATANOTIFICATION 0x04
#define INET_E_DOWNLOAD_FAILURE ((HRESULT)0x800C0008L)

class COleControl;
namespace qplatform {
class UrlFetcher;
}

class CAsyncMonikerFile : public CObject {
public:
    CAsyncMonikerFile();
    ~CAsyncMonikerFile() override;

    // Starts the download of a file or http(s) URL (closing one in progress).
    virtual BOOL Open(LPCSTR lpszURL);
    // Stops the download; no notification follows.
    virtual void Close();
    BOOL IsOpen() const { return m_download != 0; }
    // Bytes that have arrived and were not read yet; may return fewer than asked.
    UINT Read(void* lpBuf, UINT nCount);

    // dwSize: all bytes that arrived so far; bscfFlag: BSCF_ flags. The last
    // notification comes with the final bytes (or none, when the download failed).
    virtual void OnDataAvailable(DWORD dwSize, DWORD bscfFlag);
    // After the last notification: S_OK, or a failure with its reason.
    virtual void OnStopBinding(HRESULT hresult, LPCSTR szError);
    // The reason the last download failed; empty when it did not.
    const CString& GetBindError() const { return m_strBindError; }

protected:
    // Where the download's bytes come in, in order: they join what is there to read and
    // the data notification follows; last: the download ends with them.
    void Receive(const char* data, size_t size, bool last);

private:
    void Notify(bool last);

    std::unique_ptr<qplatform::UrlFetcher> m_fetcher;  // made at the first Open
    int m_download = 0;                                 // the fetcher's id of the running download
    int m_generation = 0;
    std::string m_held;  // the latest piece, given out with the next one or at the end
    std::string m_data;
    size_t m_readPos = 0;
    DWORD m_dwTotal = 0;
    bool m_bFirst = true;
    CString m_strBindError;
};

class CDataPathProperty : public CAsyncMonikerFile {
public:
    explicit CDataPathProperty(COleControl* pControl = nullptr) : m_pControl(pControl) {}
    CDataPathProperty(LPCSTR lpszPath, COleControl* pControl) : m_pControl(pControl), m_strPath(lpszPath) {}

    void SetControl(COleControl* pControl) { m_pControl = pControl; }
    COleControl* GetControl() const { return m_pControl; }
    void SetPath(LPCSTR lpszPath) { m_strPath = lpszPath; }
    CString GetPath() const { return m_strPath; }
    // Opens the path set, or sets the path given and opens it.
    BOOL Open();
    BOOL Open(LPCSTR lpszPath) override;
    // Forgets what was received (the derived class's buffers); the base does nothing.
    virtual void ResetData();

protected:
    COleControl* m_pControl;
    CString m_strPath;
};
