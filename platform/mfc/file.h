// Files and file exceptions of the class library. Failures of the constructor that
// opens, of Write and of Close are thrown as CFileException* (the catcher calls Delete).
#pragma once

#include "mfc/cstring.h"
#include "mfc/object.h"

class CException : public CObject {
public:
    // Frees an exception the class library allocated.
    void Delete();

protected:
    CException() = default;
    bool m_bAutoDelete = true;
};

class CFileException : public CException {
public:
    enum {
        none = 0,
        genericException,
        fileNotFound,
        badPath,
        tooManyOpenFiles,
        accessDenied,
        invalidFile,
        removeCurrentDir,
        directoryFull,
        badSeek,
        hardIO,
        sharingViolation,
        lockViolation,
        diskFull,
        endOfFile
    };
    explicit CFileException(int cause = none, LONG lOsError = -1, LPCSTR lpszFileName = nullptr)
        : m_cause(cause), m_lOsError(lOsError), m_strFileName(lpszFileName) {}

    int m_cause;
    LONG m_lOsError;  // errno
    CString m_strFileName;

    static int ErrnoToCause(int err);
};

[[noreturn]] void AfxThrowFileException(int cause, LONG lOsError = -1, LPCSTR lpszFileName = nullptr);

class CFile : public CObject {
public:
    enum OpenFlags {
        modeRead = 0x0000,
        modeWrite = 0x0001,
        modeReadWrite = 0x0002,
        shareCompat = 0x0000,
        shareExclusive = 0x0010,
        shareDenyWrite = 0x0020,
        shareDenyRead = 0x0030,
        shareDenyNone = 0x0040,
        modeNoInherit = 0x0080,
        modeCreate = 0x1000,  // creates, or truncates an existing file
        modeNoTruncate = 0x2000,
        typeText = 0x4000,
        typeBinary = 0x8000
    };

    CFile() = default;
    CFile(LPCSTR lpszFileName, UINT nOpenFlags);  // throws CFileException* on failure
    ~CFile() override;                            // closes quietly

    BOOL Open(LPCSTR lpszFileName, UINT nOpenFlags, CFileException* pError = nullptr);
    UINT Read(void* lpBuf, UINT nCount);
    void Write(const void* lpBuf, UINT nCount);
    void Close();
    void Abort();  // closes without reporting errors
    ULONG GetLength() const;
    CString GetFilePath() const { return m_strFileName; }

    int m_hFile = -1;

protected:
    CString m_strFileName;
};
