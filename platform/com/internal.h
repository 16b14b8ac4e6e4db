// What the files of the component layer share among themselves.
#pragma once

#include <atomic>

#include "com/com.h"

namespace qplatform {

// An object of the layer with one interface I (besides IUnknown), freed with its
// last reference.
template <class I>
class ComObject : public I {
public:
    HRESULT QueryInterface(REFIID riid, void** ppv) override {
        if (!ppv) return E_POINTER;
        if (riid == IID_IUnknown || riid == iid_) {
            *ppv = static_cast<I*>(this);
            AddRef();
            return S_OK;
        }
        *ppv = nullptr;
        return E_NOINTERFACE;
    }
    ULONG AddRef() override { return ++refs_; }
    ULONG Release() override {
        ULONG n = --refs_;
        if (n == 0) delete this;
        return n;
    }

protected:
    explicit ComObject(const IID& iid) : iid_(iid) {}
    virtual ~ComObject() = default;

private:
    std::atomic<ULONG> refs_{1};
    const IID& iid_;
};

// The platform's own classes, set up with the run time's table.
IClassFactory* CategoriesManagerFactory();

}  // namespace qplatform
