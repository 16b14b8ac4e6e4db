/*
 * Wraps POSIX file descriptors in the class library's CFile and reports failures as CFileException
 * with a cause mapped from errno. Open reports through an optional exception object, while the
 * opening constructor, Read, Write and Close throw a heap-allocated CFileException*. Abort and the
 * destructor close without reporting. m_hFile is -1 whenever no file is open.
 */
#include "mfc/file.h"

#include <fcntl.h>
#include <sys/file.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>

void CException::Delete() {
    if (m_bAutoDelete) delete this;
}

// Errors not listed here become genericException; EWOULDBLOCK from a refused lock becomes
// sharingViolation.
int CFileException::ErrnoToCause(int err) {
    switch (err) {
    case ENOENT: return fileNotFound;
    case ENOTDIR:
    case ENAMETOOLONG:
    case ELOOP: return badPath;
    case EMFILE:
    case ENFILE: return tooManyOpenFiles;
    case EACCES:
    case EPERM:
    case EROFS:
    case EISDIR: return accessDenied;
    case EBADF: return invalidFile;
    case ENOSPC:
    case EDQUOT: return diskFull;
    case EWOULDBLOCK: return sharingViolation;
    case EIO: return hardIO;
    default: return genericException;
    }
}

// Thrown as a pointer to a new object; the catcher must call Delete to free it.
void AfxThrowFileException(int cause, LONG lOsError, LPCSTR lpszFileName) {
    throw new CFileException(cause, lOsError, lpszFileName);
}

CFile::CFile(LPCSTR lpszFileName, UINT nOpenFlags) {
    CFileException error;
    if (!Open(lpszFileName, nOpenFlags, &error)) AfxThrowFileException(error.m_cause, error.m_lOsError, lpszFileName);
}

// Abort is used rather than Close so that a failing close does not throw from the destructor.
CFile::~CFile() { Abort(); }

BOOL CFile::Open(LPCSTR lpszFileName, UINT nOpenFlags, CFileException* pError) {
    auto fail = [&](int err) {
        if (pError) {
            pError->m_cause = CFileException::ErrnoToCause(err);
            pError->m_lOsError = err;
            pError->m_strFileName = lpszFileName;
        }
        return FALSE;
    };
    // Opening an object that is already open is reported as EBADF, which maps to invalidFile.
    if (m_hFile >= 0) return fail(EBADF);
    if (!lpszFileName || !*lpszFileName) return fail(ENOENT);
    int flags = O_CLOEXEC;
    // Only the two low bits choose the access mode; the value 3 falls back to read-only.
    switch (nOpenFlags & 3) {
    case modeWrite: flags |= O_WRONLY; break;
    case modeReadWrite: flags |= O_RDWR; break;
    default: flags |= O_RDONLY; break;
    }
    // modeCreate truncates unless modeNoTruncate is also given; without modeCreate a missing file
    // fails with ENOENT.
    if (nOpenFlags & modeCreate) flags |= O_CREAT | ((nOpenFlags & modeNoTruncate) ? 0 : O_TRUNC);
    int fd = ::open(lpszFileName, flags, 0666);
    if (fd < 0) return fail(errno);
    // shareCompat and shareDenyNone take no lock. The other sharing modes take a non-blocking
    // exclusive flock, which is advisory and only conflicts with other flock holders.
    UINT share = nOpenFlags & 0x70;
    if (share == shareExclusive || share == shareDenyWrite || share == shareDenyRead) {
        // Another holder of the file refuses us, as a sharing violation.
        if (flock(fd, LOCK_EX | LOCK_NB) != 0) {
            int err = errno;
            ::close(fd);
            return fail(err);
        }
    }
    m_hFile = fd;
    m_strFileName = lpszFileName;
    return TRUE;
}

UINT CFile::Read(void* lpBuf, UINT nCount) {
    if (m_hFile < 0) AfxThrowFileException(CFileException::invalidFile, EBADF, m_strFileName);
    size_t done = 0;
    // Loops over partial reads and EINTR; it returns fewer than nCount bytes only at end of file.
    while (done < nCount) {
        ssize_t n = ::read(m_hFile, static_cast<char*>(lpBuf) + done, nCount - done);
        if (n < 0 && errno == EINTR) continue;
        if (n < 0) AfxThrowFileException(CFileException::ErrnoToCause(errno), errno, m_strFileName);
        if (n == 0) break;
        done += (size_t)n;
    }
    return (UINT)done;
}

void CFile::Write(const void* lpBuf, UINT nCount) {
    if (m_hFile < 0) AfxThrowFileException(CFileException::invalidFile, EBADF, m_strFileName);
    size_t done = 0;
    while (done < nCount) {
        ssize_t n = ::write(m_hFile, static_cast<const char*>(lpBuf) + done, nCount - done);
        if (n < 0 && errno == EINTR) continue;
        // A write of zero bytes is reported as ENOSPC so that the loop cannot spin.
        if (n <= 0) AfxThrowFileException(CFileException::ErrnoToCause(n < 0 ? errno : ENOSPC), n < 0 ? errno : ENOSPC,
                                          m_strFileName);
        done += (size_t)n;
    }
}

void CFile::Close() {
    if (m_hFile < 0) return;
    int fd = m_hFile;
    // The object is marked closed before close runs, so after a failed close it is not closed
    // again.
    m_hFile = -1;
    if (::close(fd) != 0) AfxThrowFileException(CFileException::ErrnoToCause(errno), errno, m_strFileName);
}

void CFile::Abort() {
    if (m_hFile >= 0) ::close(m_hFile);
    m_hFile = -1;
}

// Returns 0 for a closed file and when fstat fails.
ULONG CFile::GetLength() const {
    struct stat st {};
    if (m_hFile < 0 || fstat(m_hFile, &st) != 0) return 0;
    return (ULONG)st.st_size;
}
