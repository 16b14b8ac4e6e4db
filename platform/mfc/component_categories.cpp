/*
 * Registers and unregisters COM component categories. Each public function hands a lambda to
 * WithCatRegister, which creates the standard categories manager in-process, runs the lambda on it
 * and releases it. It returns the lambda's result, or the creation failure when no manager could
 * be made.
 */
#include "mfc/component_categories.h"

#include <cstring>

namespace {
template <class Call>
HRESULT WithCatRegister(Call call) {
    ICatRegister* pcr = nullptr;
    HRESULT hr = CoCreateInstance(CLSID_StdComponentCategoriesMgr, nullptr, CLSCTX_INPROC_SERVER, IID_ICatRegister,
                                  reinterpret_cast<void**>(&pcr));
    if (FAILED(hr)) return hr;
    hr = call(pcr);
    pcr->Release();
    return hr;
}
}  // namespace

HRESULT AddComponentCategory(const CATID& catid, const OLECHAR* description) {
    return WithCatRegister([&](ICatRegister* pcr) {
        CATEGORYINFO info{};
        info.catid = catid;
        info.lcid = 0x409;
        // At most 127 characters are copied, leaving room for the terminator written after them,
        // so a 200-character description is cut to 127.
        size_t len = 0;
        while (description[len] && len < 127) ++len;
        std::memcpy(info.szDescription, description, len * sizeof(OLECHAR));
        info.szDescription[len] = 0;
        return pcr->RegisterCategories(1, &info);
    });
}

HRESULT AddClassToCategory(REFCLSID clsid, const CATID& catid) {
    return WithCatRegister([&](ICatRegister* pcr) {
        CATID ids[1] = {catid};
        return pcr->RegisterClassImplCategories(clsid, 1, ids);
    });
}

HRESULT RemoveClassFromCategory(REFCLSID clsid, const CATID& catid) {
    return WithCatRegister([&](ICatRegister* pcr) {
        CATID ids[1] = {catid};
        return pcr->UnRegisterClassImplCategories(clsid, 1, ids);
    });
}
