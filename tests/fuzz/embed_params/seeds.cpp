// Seeds for the EMBED attribute harness: a page's attributes in mixed case with repeats,
// numbers and flags, null entries, an element without attributes, and a long ascending run.
#include <string>

#include "embed_script.h"
#include "fuzz_input.h"
#include "seed_writer.h"

using namespace embed_fuzz;
using fuzzing::ScriptWriter;

namespace {

// Writes a text as the harness's Text reads it: one length byte, then that many bytes, so a text
// here must stay under 256 bytes.
ScriptWriter& Str(ScriptWriter& s, const std::string& text) {
    s.Byte(static_cast<uint8_t>(text.size()));
    return s.Bytes(std::vector<uint8_t>(text.begin(), text.end()));
}

// One kAttribute op: the op byte, then the name and the value, each in Str's form.
ScriptWriter& Attr(ScriptWriter& s, const std::string& name, const std::string& value) {
    s.Byte(kAttribute);
    Str(s, name);
    return Str(s, value);
}

}  // namespace

int main(int argc, char** argv) {
    fuzzing::SeedWriter out(argc, argv);
    {
        ScriptWriter s;
        // "Width" repeats "WIDTH" in another case, so 360 must win; " -8839" gives leading space
        // and a sign, "2x" stops at its first non-digit, "99999999999" is held at INT32_MAX, and
        // "TRUE" is not "true", so GetBool must give false.
        Attr(s, "WIDTH", "360");
        Attr(s, "height", "243");
        Attr(s, "Width", "999");
        Attr(s, "IMG_RESOLUTION", "2");
        Attr(s, "IP_ADDR", "192.168.0.20");
        Attr(s, "TCP_PORT", " -8839");
        Attr(s, "SRC", "http://Camera/Live.QLX");
        Attr(s, "ShowText", "true");
        Attr(s, "IMG_EXPAND", "TRUE");
        Attr(s, "CAM_NUM", "2x");
        Attr(s, "\xC9T\xE9", "\x82\xA0");
        Attr(s, "BIG", "99999999999");
        s.Byte(kAsk);
        Str(s, "tcp_port");
        s.Byte(kAsk);
        Str(s, "missing");
        out.Write("page", s.Get());
    }
    {
        ScriptWriter s;
        // Which byte 0 makes the value null; which byte 1 makes the name null.
        s.Byte(kMissing).Byte(0).Byte(kMissing).Byte(1);
        Attr(s, "", "empty name");
        out.Write("null-entries", s.Get());
    }
    {
        ScriptWriter s;
        // With no attributes the list stores one empty attribute, so "SRC" must come back empty.
        s.Byte(kAsk);
        Str(s, "SRC");
        out.Write("no-attributes", s.Get());
    }
    {
        ScriptWriter s;
        // Prefix byte 0 gives 'A': 2000 names "A000000" to "A001999". "A000100" repeats one of
        // them, so "100" must win over "again". Prefix byte 25 gives a run of 300 names starting
        // with 'Z'.
        s.Byte(kSequence).U16(2000).Byte(0);
        Attr(s, "A000100", "again");
        s.Byte(kSequence).U16(300).Byte(25);
        out.Write("ascending-names", s.Get());
    }
    return 0;
}
