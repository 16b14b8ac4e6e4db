// Type library QUELIXAUDIOLib 1.0 of the audio control module (TYPELIB 1). Property 2
// is "Volumn" here; the control's own dispatch table calls it "Volume".
#include "com/typelib.h"
#include "res/quelixaudio_ids.h"
#include "res/quelixaudio_resource.h"

namespace quelixaudio_res {

namespace {
using P = qplatform::TypeLibParam;
using M = qplatform::TypeLibMember;

// Connect takes an address string and a 32-bit port (VT_I4), whereas the video control's Connect
// takes a 16-bit tcp_port.
const P kConnect[] = {{"Address", VT_BSTR}, {"Port", VT_I4}};
// Dispatch ids run 1 to 3: the Mute and Volumn properties, then Connect, which returns a BOOL.
const M kMembers[] = {
    {"Mute", 1, M::Property, VT_BOOL, nullptr, 0, nullptr},
    {"Volumn", 2, M::Property, VT_I2, nullptr, 0, nullptr},
    {"Connect", 3, M::Method, VT_BOOL, kConnect, 2, nullptr},
};

// The event interface is declared with no members, hence the nullptr and 0.
const qplatform::TypeLibInterface kInterfaces[] = {
    {"_DQuelixAudio", DIID__DQuelixAudio, TYPEFLAG_FHIDDEN | TYPEFLAG_FDISPATCHABLE,
     "Dispatch interface for QuelixAudio Control", kMembers, sizeof kMembers / sizeof kMembers[0]},
    {"_DQuelixAudioEvents", DIID__DQuelixAudioEvents, TYPEFLAG_FDISPATCHABLE,
     "Event interface for QuelixAudio Control", nullptr, 0},
};
// _DQuelixAudio is the default interface, and _DQuelixAudioEvents is the default source that
// containers connect to.
const qplatform::TypeLibImpl kImpls[] = {{DIID__DQuelixAudio, IMPLTYPEFLAG_FDEFAULT},
                                         {DIID__DQuelixAudioEvents, IMPLTYPEFLAG_FDEFAULT | IMPLTYPEFLAG_FSOURCE}};
const qplatform::TypeLibCoclass kCoclasses[] = {
    {"QuelixAudio", CLSID_QuelixAudioCtrl, TYPEFLAG_FCANCREATE | TYPEFLAG_FCONTROL, "QuelixAudio Control", kImpls, 2}};
// Version 1.0 comes from the ids header, with locale 0x409. The 2 and the 1 count kInterfaces and
// kCoclasses.
const qplatform::TypeLibraryData kTypeLib = {
    "QUELIXAUDIOLib", LIBID_QUELIXAUDIOLib, QUELIXAUDIO_TLIB_MAJOR, QUELIXAUDIO_TLIB_MINOR, 0x409, LIBFLAG_FCONTROL,
    "QuelixAudio ActiveX Control module", "QuelixAudio.hlp", kInterfaces, 2, kCoclasses, 1};
}  // namespace

// Returns a namespace-scope constant, so the reference stays valid while the module is loaded.
const qplatform::TypeLibraryData& TypeLibrary() { return kTypeLib; }

}  // namespace quelixaudio_res
