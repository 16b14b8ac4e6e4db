// A control's persisted property stream (IPersistStreamInit::Load) from any bytes:
// parsing never reads past the input, and loading typed members from what was
// parsed never fails hard.
#include <cstddef>
#include <cstdint>
#include <string>

#include "mfc/prop_exchange.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    CBlobPropExchange px;
    if (!px.Parse(std::string(reinterpret_cast<const char*>(data), size))) return 0;
    short s = 1;
    long l = 2;
    BOOL b = FALSE;
    CString text;
    OLE_COLOR color = 0;
    DWORD version = 0;
    px.ExchangeVersion(version, 0x10002, TRUE);
    PX_Short(&px, "ShowText", s);
    PX_Short(&px, "ClientPullingDelay", s, 0);
    PX_Long(&px, "_ExtentX", l, 100);
    PX_Bool(&px, "Enabled", b, TRUE);
    PX_String(&px, "SRC", text, "");
    PX_Color(&px, "BackColor", color, 0x80000005);
    return 0;
}
