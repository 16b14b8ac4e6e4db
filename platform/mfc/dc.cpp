#include "mfc/dc.h"

#include <memory>

CDC::~CDC() = default;

CDC* CDC::FromHandle(HDC hdc) {
    if (!hdc) return nullptr;
    thread_local std::unique_ptr<CDC> temp;
    if (!temp) temp.reset(new CDC);
    temp->m_hDC = hdc;
    return temp.get();
}

BOOL CDC::Attach(HDC hdc) {
    if (m_hDC || !hdc) return FALSE;
    m_hDC = hdc;
    return TRUE;
}

HDC CDC::Detach() {
    HDC h = m_hDC;
    m_hDC = nullptr;
    m_bOwned = false;
    return h;
}

CDC* AfxDCFromHandle(HDC hdc) { return CDC::FromHandle(hdc); }
