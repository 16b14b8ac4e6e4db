// What a control saves into its host's property bag, in the order written.
#pragma once

#include <string>
#include <utility>
#include <vector>

#include "com/oleauto.h"
#include "com/olectl.h"

class SavedBag final : public IPropertyBag {
public:
    ~SavedBag() {
        for (auto& [name, v] : values) VariantClear(&v);
    }
    HRESULT QueryInterface(REFIID, void**) override { return E_NOINTERFACE; }
    ULONG AddRef() override { return 2; }
    ULONG Release() override { return 1; }
    HRESULT Read(LPCOLESTR, VARIANT*, IErrorLog*) override { return E_INVALIDARG; }
    HRESULT Write(LPCOLESTR name, VARIANT* v) override {
        VARIANT copy;
        VariantInit(&copy);
        VariantCopy(&copy, v);
        std::string ascii;
        for (const OLECHAR* c = name; *c; ++c) ascii += char(*c);
        names.push_back(ascii);
        values.emplace_back(names.back(), copy);
        return S_OK;
    }
    // The number saved under `name` (a short or a long), or -99999 when there is none.
    long Number(const std::string& name) const {
        for (const auto& [n, v] : values)
            if (n == name) return v.vt == VT_I2 ? v.iVal : v.vt == VT_I4 ? v.lVal : v.vt == VT_UI4 ? (long)v.ulVal : -99999;
        return -99999;
    }
    std::vector<std::string> names;
    std::vector<std::pair<std::string, VARIANT>> values;
};
