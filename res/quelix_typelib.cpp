// Type library QUELIXLib 1.2 of the video control module (TYPELIB 1).
#include "com/typelib.h"
#include "res/quelix_ids.h"
#include "res/quelix_resource.h"

namespace quelix_res {

namespace {
using P = qplatform::TypeLibParam;
using M = qplatform::TypeLibMember;

// Parameter lists for the methods below, each entry a name and a variant type. A member's
// parameter count must equal the length of the array it points at, e.g. ControlQBOX names kQbox
// with 6.
const P kConnect[] = {{"ip_addr", VT_BSTR}, {"tcp_port", VT_I2}};
const P kVCFactor[] = {{"begin", VT_I4}, {"end", VT_I4}};
const P kQbox[] = {{"qbox_on", VT_I2}, {"left", VT_I2},   {"top", VT_I2},
                   {"right", VT_I2},   {"bottom", VT_I2}, {"ambient", VT_I2}};
const P kPtz[] = {{"oper", VT_I2}, {"param1", VT_I2}};
const P kPtz2[] = {{"oper", VT_I2}, {"param1", VT_I2}, {"param2", VT_I2}, {"param3", VT_I2}, {"param4", VT_I2}};
const P kVtx[] = {{"vtx_ipaddr", VT_BSTR}, {"vtx_port", VT_I2}, {"cam_ipaddr", VT_BSTR}, {"cam_port", VT_I2},
                  {"cam_vchan", VT_I2}};
const P kAuth[] = {{"user_name", VT_BSTR}, {"user_passwd", VT_BSTR}};
const P kFixed[] = {{"width", VT_I2}, {"height", VT_I2}};

// Members of _DQuelix: properties have dispatch ids 1 to 13 and methods 14 to 27, followed by the
// stock BackColor and AboutBox at their standard DISPIDs. Callers that bind by dispatch id depend
// on these numbers, so an id cannot be reused for another member.
const M kMembers[] = {
    {"QuelixIPAddr", 1, M::Property, VT_BSTR, nullptr, 0, nullptr},
    {"QuelixTcpPort", 2, M::Property, VT_I2, nullptr, 0, nullptr},
    {"ImgResolution", 3, M::Property, VT_I2, nullptr, 0, nullptr},
    {"imgExpand", 4, M::Property, VT_I2, nullptr, 0, nullptr},
    {"imgQuality", 5, M::Property, VT_I2, nullptr, 0, nullptr},
    {"FrameRate", 6, M::Property, VT_I2, nullptr, 0, nullptr},
    {"ProgressiveMode", 7, M::Property, VT_BOOL, nullptr, 0, nullptr},
    {"SingleShotMode", 8, M::Property, VT_BOOL, nullptr, 0, nullptr},
    {"GrayMode", 9, M::Property, VT_BOOL, nullptr, 0, nullptr},
    {"VideoSource", 10, M::Property, VT_I2, nullptr, 0, nullptr},
    {"ClientPullingDelay", 11, M::Property, VT_I2, nullptr, 0, nullptr},
    {"ShowText", 12, M::Property, VT_I2, nullptr, 0, nullptr},
    {"ImagePath", 13, M::Property, VT_BSTR, nullptr, 0, nullptr},
    {"Connect", 14, M::Method, VT_BOOL, kConnect, 2, nullptr},
    {"Disconnect", 15, M::Method, VT_VOID, nullptr, 0, nullptr},
    {"Play", 16, M::Method, VT_VOID, nullptr, 0, nullptr},
    {"Stop", 17, M::Method, VT_VOID, nullptr, 0, nullptr},
    {"SaveImage", 18, M::Method, VT_VOID, nullptr, 0, nullptr},
    {"SetVCFactor", 19, M::Method, VT_VOID, kVCFactor, 2, nullptr},
    {"ControlQBOX", 20, M::Method, VT_VOID, kQbox, 6, nullptr},
    {"GetStatusMsg", 21, M::Method, VT_BSTR, nullptr, 0, nullptr},
    {"GetVITCMsg", 22, M::Method, VT_BSTR, nullptr, 0, nullptr},
    {"ControlPTZ", 23, M::Method, VT_VOID, kPtz, 2, nullptr},
    {"ControlPTZ2", 24, M::Method, VT_VOID, kPtz2, 5, nullptr},
    {"ConnectVtx", 25, M::Method, VT_VOID, kVtx, 5, nullptr},
    {"SetAuthInfo", 26, M::Method, VT_VOID, kAuth, 2, nullptr},
    {"SetFixedWinSize", 27, M::Method, VT_VOID, kFixed, 2, nullptr},
    {"BackColor", DISPID_BACKCOLOR, M::Property, VT_UI4, nullptr, 0, nullptr},
    {"AboutBox", DISPID_ABOUTBOX, M::Method, VT_VOID, nullptr, 0, nullptr},
};
// The event interface carries a single event, onConnect, with id 1 and no parameters. The literal
// count 1 in kInterfaces below must match this table.
const M kEvents[] = {{"onConnect", 1, M::Method, VT_VOID, nullptr, 0, nullptr}};

// The dispatch interface is flagged hidden, so type browsers show the coclass rather than it. Its
// member count is derived by sizeof, while the event count is a literal.
const qplatform::TypeLibInterface kInterfaces[] = {
    {"_DQuelix", DIID__DQuelix, TYPEFLAG_FHIDDEN | TYPEFLAG_FDISPATCHABLE, "Dispatch interface for Quelix Control",
     kMembers, sizeof kMembers / sizeof kMembers[0]},
    {"_DQuelixEvents", DIID__DQuelixEvents, TYPEFLAG_FDISPATCHABLE, "Event interface for Quelix Control", kEvents, 1},
};
// _DQuelix is the coclass's default interface, and _DQuelixEvents is its default source, the
// outgoing interface containers connect to for events.
const qplatform::TypeLibImpl kImpls[] = {{DIID__DQuelix, IMPLTYPEFLAG_FDEFAULT},
                                         {DIID__DQuelixEvents, IMPLTYPEFLAG_FDEFAULT | IMPLTYPEFLAG_FSOURCE}};
// A single creatable control coclass, Quelix, registered under CLSID_QuelixCtrl; the 2 is the
// length of kImpls.
const qplatform::TypeLibCoclass kCoclasses[] = {
    {"Quelix", CLSID_QuelixCtrl, TYPEFLAG_FCANCREATE | TYPEFLAG_FCONTROL, "Quelix Control", kImpls, 2}};
// The library version is 1.2, taken from QUELIX_TLIB_MAJOR and QUELIX_TLIB_MINOR, with locale
// 0x409 (US English). The 2 and the 1 are the lengths of kInterfaces and kCoclasses.
const qplatform::TypeLibraryData kTypeLib = {
    "QUELIXLib", LIBID_QUELIXLib, QUELIX_TLIB_MAJOR, QUELIX_TLIB_MINOR, 0x409, LIBFLAG_FCONTROL,
    "Quelix ActiveX Control module", "Quelix.hlp", kInterfaces, 2, kCoclasses, 1};
}  // namespace

// Returns a namespace-scope constant, so the reference stays valid as long as the module is
// loaded.
const qplatform::TypeLibraryData& TypeLibrary() { return kTypeLib; }

}  // namespace quelix_res
