// Device contexts and drawing objects of the class library, over the GDI layer.
#pragma once

#include "mfc/geometry.h"
#include "mfc/object.h"
#include "win/win.h"

class CWnd;

class CDC : public CObject {
public:
    CDC() = default;
    ~CDC() override;

    HDC m_hDC = nullptr;

    HDC GetSafeHdc() const { return m_hDC; }
    operator HDC() const { return m_hDC; }  // NOLINT: implicit as in the class library

    // A temporary object for a handle, valid until the next call on this thread.
    static CDC* FromHandle(HDC hdc);
    BOOL Attach(HDC hdc);
    HDC Detach();

protected:
    bool m_bOwned = false;  // the object deletes its DC (memory DCs it created)
};

CDC* AfxDCFromHandle(HDC hdc);
