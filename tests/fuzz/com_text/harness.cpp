// Text a page hands a control: class ids ("clsid:{...}") and PARAM values coerced to
// the types of the control's properties.
#include <cstddef>
#include <cstdint>
#include <string>

#include "com/oleauto.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    std::string text(reinterpret_cast<const char*>(data), size);
    GUID g;
    if (qplatform::GuidFromString(text.c_str(), &g)) {
        GUID back;
        if (!qplatform::GuidFromString(qplatform::GuidToString(g).c_str(), &back) || back != g) __builtin_trap();
    }
    VARIANT src;
    VariantInit(&src);
    src.vt = VT_BSTR;
    src.bstrVal = qplatform::BstrFromUtf8(text);
    for (VARTYPE vt : {VT_I2, VT_I4, VT_UI4, VT_BOOL, VT_R8, VT_BSTR}) {
        VARIANT out;
        VariantInit(&out);
        VariantChangeType(&out, &src, 0, vt);
        VariantClear(&out);
    }
    VariantClear(&src);
    return 0;
}
