/*
 * Parses the command line into a Settings record and writes the help text, both driven by the
 * kSettings table. Each entry names a setting, says whether it takes an argument and whether that
 * argument is a number with a range, and applies it through a function that writes the record.
 * ParseSettings looks each argument up in the table, checks numbers with ParseInt, then calls the
 * entry's apply. The password file depends on --auth-user, so it is only recorded in Parse and
 * handled after every argument has been read. HelpText walks the same table, so a new entry
 * appears in both.
 */
#include "settings.h"

#include <charconv>
#include <optional>

#include "help_lines.h"
#include "input_files.h"
#include "pictures.h"

namespace camserver {

namespace {

// What a setting is being parsed into: the record, and what is only known at the end.
struct Parse {
    // The record being filled; each apply writes into it directly.
    Settings* s;
    // Set by --auth-password-file and read only after the loop, so --auth-user may come before or
    // after it on the command line.
    std::optional<std::string> passwordFile;
    // Shared with the caller: an apply that fails writes its message here before returning false.
    std::string* error;
};

// A setting of the command line: its name, its argument ("" for a switch; a number
// argument is shown as its range), the range of a number, its help text (continuation
// lines start with '\n'), and what it does.
struct Setting {
    const char* name;
    // An empty string marks a switch: ParseSettings then takes no value and passes apply an empty
    // text and 0.
    const char* argument;
    // Inclusive bounds, used only when number is set.
    int low, high;
    bool number;
    const char* help;
    // Receives the raw argument text and, for numbers, the parsed value; returning false stops
    // parsing.
    bool (*apply)(Parse& p, const std::string& text, int value);
};

// The size limit passed to ReadInputFile for the PIN and password files.
constexpr size_t kMaxSecretFile = 4096;

// The first line of a small file (without its line end); false with a message.
bool ReadFirstLine(const std::string& path, const char* what, std::string* line, std::string* error) {
    std::string content, why;
    if (!ReadInputFile(path, kMaxSecretFile, &content, &why)) {
        *error = std::string("cannot read the ") + what + " file " + path + ": " + why;
        return false;
    }
    *line = content.substr(0, content.find('\n'));
    // A trailing carriage return is stripped so CRLF files give the same line: "abc\r\nxyz" yields
    // abc. A file without a newline gives its whole content, and an empty file gives an empty
    // line.
    if (!line->empty() && line->back() == '\r') line->pop_back();
    return true;
}

// The table's order is the order of the help text, and ParseSettings finds entries by exact name.
// A setting given twice is applied twice, so the last value wins, except for --image, which
// appends.
const Setting kSettings[] = {
    {"--port", "N", 0, 65535, true,
     "TCP port (default 8839); 0 picks a free port. The port in use is printed\n"
     "as \"camserver listening on 127.0.0.1:N\".",
     [](Parse& p, const std::string&, int v) { p.s->port = static_cast<uint16_t>(v); return true; }},
    {"--audio-port", "N", 0, 65535, true,
     "UDP port of the audio service (default 8839); 0 picks a free port. The port\n"
     "in use is printed as \"camserver audio on 127.0.0.1:N\".",
     [](Parse& p, const std::string&, int v) { p.s->audioPort = static_cast<uint16_t>(v); return true; }},
    {"--version-byte", "N", 0, 255, true,
     "protocol version byte of every response (default 0x12 = 1.2; 0x prefix\n"
     "for hex)",
     [](Parse& p, const std::string&, int v) { p.s->version = static_cast<uint8_t>(v); return true; }},
    {"--pal", "", 0, 0, false, "PAL frame sizes (default NTSC)",
     [](Parse& p, const std::string&, int) { p.s->pal = true; return true; }},
    {"--no-vitc", "", 0, 0, false, "frames without the VitcInfo block (the header's flags carry IMG_VALID)",
     [](Parse& p, const std::string&, int) { p.s->vitc = false; return true; }},
    {"--rotation", "N", 0, 3, true, "rotation code in ImageFlags2 (default 0)",
     [](Parse& p, const std::string&, int v) { p.s->rotation = v; return true; }},
    {"--channel", "N", 0, 7, true, "channel number in ImageFlags2 (default 0)",
     [](Parse& p, const std::string&, int v) { p.s->channel = v; return true; }},
    {"--no-pantilt", "", 0, 0, false, "announce a camera without pan/tilt device",
     [](Parse& p, const std::string&, int) { p.s->noPanTilt = true; return true; }},
    {"--no-zoom", "", 0, 0, false, "announce a camera without zoom device",
     [](Parse& p, const std::string&, int) { p.s->noZoom = true; return true; }},
    {"--pin-file", "FILE", 0, 0, false,
     "seal every frame under the PIN on the first line of FILE (1-11 characters)",
     [](Parse& p, const std::string& path, int) {
         std::string pin;
         if (!ReadFirstLine(path, "PIN", &pin, p.error)) return false;
         // The length is checked after the line end is stripped, so a carriage return does not
         // count toward the 11.
         if (pin.empty() || pin.size() > 11) {
             *p.error = "the PIN must have 1 to 11 characters";
             return false;
         }
         p.s->pin = pin;
         return true;
     }},
    {"--image", "FILE", 0, 0, false,
     "serve this JPEG file, at most 8192 pixels wide and high (repeatable; served\n"
     "in turn, scaled to the requested resolution); without it a moving test pattern\n"
     "is served",
     [](Parse& p, const std::string& path, int) {
         // The file is read and its header checked now, so a bad path fails while parsing; only
         // the path is stored.
         if (!CheckPictureFile(path, p.error)) return false;
         p.s->images.push_back(path);
         return true;
     }},
    {"--quality", "N", 0, 9, true, "the camera's starting quality level (default 5)",
     [](Parse& p, const std::string&, int v) { p.s->quality = v; return true; }},
    {"--focus", "N", 0, 9, true, "the camera's starting focus level (default 4)",
     [](Parse& p, const std::string&, int v) { p.s->focus = v; return true; }},
    {"--ambient", "N", 1, 5, true, "the camera's starting ambient level (default 3)",
     [](Parse& p, const std::string&, int v) { p.s->ambient = v; return true; }},
    {"--overlay", "N", 0, 255, true, "overlay flags of the parameters (bit 0 time, 1 channel, 2 caption; default 7)",
     [](Parse& p, const std::string&, int v) { p.s->overlayFlags = static_cast<uint8_t>(v); return true; }},
    {"--white-text", "", 0, 0, false, "text colour 1 (white on black) in the parameters",
     [](Parse& p, const std::string&, int) { p.s->textColor = 1; return true; }},
    {"--caption", "TEXT", 0, 0, false,
     "camera title, at most 128 bytes; numeric character references such as\n"
     "&#12459; are passed through as written",
     [](Parse& p, const std::string& text, int) {
         // The limit is in bytes of the text as given, so a reference like &#12459; costs its 8
         // bytes.
         if (text.size() > 128) {
             *p.error = "the caption has room for 128 bytes";
             return false;
         }
         p.s->caption = text;
         return true;
     }},
    {"--auth-user", "NAME", 0, 0, false,
     "demand REQ_AUTH: frame and parameter requests are answered with\n"
     "RES_AUTH_REQUIRED until a REQ_AUTH carries this user and the password",
     [](Parse& p, const std::string& text, int) { p.s->authUser = text; return true; }},
    {"--auth-password-file", "FILE", 0, 0, false,
     "the password, first line of FILE (needs --auth-user; empty when absent)",
     [](Parse& p, const std::string& path, int) { p.passwordFile = path; return true; }},
    {"--ask-login", "", 0, 0, false,
     "ask each connection to log in once: frame and parameter requests are answered\n"
     "with RES_AUTH_REQUIRED until a REQ_AUTH comes (any account without --auth-user);\n"
     "a viewer asks for the parameters as it logs in, which sets its menu's marks",
     [](Parse& p, const std::string&, int) { p.s->askLogin = true; return true; }},
    {"--report-changes", "", 0, 0, false,
     "answer a request that changes a camera setting (quality, focus, QBOX, ambient,\n"
     "video source) with the parameters, so a viewer's marks follow the change",
     [](Parse& p, const std::string&, int) { p.s->reportChanges = true; return true; }},
    {"--no-video-right", "", 0, 0, false,
     "answer camera settings (quality, focus, QBOX, ambient, video source) with\nRES_NO_VIDEO_RIGHT",
     [](Parse& p, const std::string&, int) { p.s->noVideoRight = true; return true; }},
    {"--no-ptz-right", "", 0, 0, false, "answer REQ_SET_PTZ with RES_NO_PTZ_RIGHT",
     [](Parse& p, const std::string&, int) { p.s->noPtzRight = true; return true; }},
    {"--status", "NAME", 0, 0, false,
     "answer frame requests with a status: no-video, unauthorized-ip, server-full or\nchannel-disabled",
     [](Parse& p, const std::string& text, int) {
         // A name's index in kNames is the status code stored, from 0 for no-video to 3 for
         // channel-disabled, so reordering the list changes the codes.
         static const char* const kNames[] = {"no-video", "unauthorized-ip", "server-full", "channel-disabled"};
         for (uint8_t code = 0; code < 4; ++code)
             if (text == kNames[code]) {
                 p.s->status = code;
                 return true;
             }
         *p.error = "unknown status \"" + text + "\"";
         return false;
     }},
    {"--ptz-form", "auto|short|long", 0, 0, false,
     "how a request of type 0x90 is delimited. auto (default): after 0x90 and two\n"
     "bytes the server waits up to --ptz-wait ms (default 30) for three more; when they\n"
     "arrive it is the 6-byte form, otherwise the 3-byte form. A 3-byte form followed\n"
     "within that time by another request is misread; choose short or long when a\n"
     "client mixes them fast.",
     [](Parse& p, const std::string& text, int) {
         if (text == "auto") p.s->ptzForm = PtzForm::kAuto;
         else if (text == "short") p.s->ptzForm = PtzForm::kShort;
         else if (text == "long") p.s->ptzForm = PtzForm::kLong;
         else {
             *p.error = "--ptz-form is auto, short or long";
             return false;
         }
         return true;
     }},
    {"--ptz-wait", "MS", 0, 10000, true, "see --ptz-form",
     [](Parse& p, const std::string&, int v) { p.s->ptzWaitMs = v; return true; }},
    {"--verbose", "", 0, 0, false, "print every request received (type and bytes; passwords masked)",
     [](Parse& p, const std::string&, int) { p.s->verbose = true; return true; }},
};

// Accepts decimal or, after a 0x or 0X prefix, hexadecimal. The whole text must be digits and the
// value must lie in [low, high]: "0x12" gives 18, while "12a" and a value beyond int fail.
bool ParseInt(const std::string& text, int low, int high, int* value) {
    int base = 10;
    std::string_view digits = text;
    // Only a prefix followed by at least one more character counts as hex; "0x" alone is read as
    // decimal and fails on the x.
    if (digits.size() > 2 && digits[0] == '0' && (digits[1] == 'x' || digits[1] == 'X')) {
        base = 16;
        digits.remove_prefix(2);
    }
    int v = 0;
    auto [end, ec] = std::from_chars(digits.data(), digits.data() + digits.size(), v, base);
    // ec catches an empty string and overflow, and the end check catches trailing characters.
    if (ec != std::errc() || end != digits.data() + digits.size() || v < low || v > high) return false;
    *value = v;
    return true;
}

}  // namespace

// Each setting adds one help entry with its name and argument on the left. Numeric settings get an
// extra line with their range, such as "N: 0 to 65535" for --port.
std::string HelpText() {
    std::string out =
        "camserver: a camera server for the Quelix client's tests and demos, on 127.0.0.1 only.\n\n"
        "Usage: camserver [settings]\n\n";
    for (const Setting& setting : kSettings) {
        std::string left = setting.name;
        if (*setting.argument) left += std::string(" ") + setting.argument;
        std::string text = setting.help;
        if (setting.number)
            text += "\n" + std::string(setting.argument) + ": " + std::to_string(setting.low) + " to " +
                    std::to_string(setting.high);
        host::AddHelpLine(&out, left, text);
    }
    // --help is not in the table because ParseSettings handles it before the table lookup.
    host::AddHelpLine(&out, "--help", "this text");
    out += "\nExit status: 0 when stopped, 1 when the server cannot listen, 2 when a setting or a\n"
           "file it names is refused (the message says why).\n\n";
    out += R"(Requests are read by their fixed sizes (REQ_ONE_FRAME 2 bytes, REQ_PARAMETERS 5, ...). A request
of an unknown type cannot be delimited: it is logged and the connection closed. REQ_DISCONNECT
closes the connection. REQ_SELECT_CAMERA_VTX makes the server act as the relay of the named
camera: frames then carry the named channel (no connection is made to the host).
The parameters response keeps the video source in its reserved int32 (offset 13) and the QBOX
rectangle in its reserved 8 bytes (offset 17, four int16). Frame requests for codes 5-7 are
served at code 4. The camera's quality level sets the JPEG quality; a picture that does not fit
one response body (131,072 bytes) at that quality is coded at a lower one.

Commands on standard input, one per line, for failure tests:
  drop            close every connection
  stall           read and log requests but answer none
  resume          answer again
  unknown-type    the next frame answer is a header of type 0x77 with no body
  oversize        the next frame answer announces and sends 200,000 body bytes
  damaged-frame   the next frame answer has a damaged payload
  bad-resolution  the next frame answer announces resolution code 6
  garbage         the next frame answer is 256 bytes of noise, no response
  audio-short     a 10-byte datagram to the audio client
  audio-foreign   an audio packet from 127.0.0.2 instead of the service's address
  audio-disorder  the last audio packet's sequence number again
  audio-oversize  a 3000-byte datagram (more than the client's 2048-byte buffer)
  audio-bad-size  an audio packet whose size field claims more than it carries
  quit            stop the server

The audio service answers AUDIO_CMD_START with a stream of audio packets at TrueSpeech's real rate
(two 32-byte blocks every 60 ms) until AUDIO_CMD_STOP. No TrueSpeech encoder exists here: the
blocks cycle through a fixed bank of 2,048 pseudo-random 32-byte blocks (a minute of sound), which
decode to noise.
Keep-alive and volume commands are logged (printed with --verbose).
)";
    return out;
}

// Walks the arguments left to right and applies each setting as it comes. A failure returns at
// once, and the settings before it stay written into *s.
bool ParseSettings(const std::vector<std::string>& args, Settings* s, bool* help, std::string* error) {
    *help = false;
    Parse p{s, std::nullopt, error};
    for (size_t i = 0; i < args.size(); ++i) {
        const std::string& name = args[i];
        // --help or -h ends parsing with success wherever it appears, and the arguments after it
        // are not looked at.
        if (name == "--help" || name == "-h") {
            *help = true;
            return true;
        }
        const Setting* setting = nullptr;
        for (const Setting& candidate : kSettings)
            if (name == candidate.name) setting = &candidate;
        if (!setting) {
            *error = "unknown setting \"" + name + "\" (see --help)";
            return false;
        }
        std::string text;
        int value = 0;
        // A setting with an argument takes the next element even if it starts with --. If there is
        // no next element, that is an error.
        if (*setting->argument) {
            if (i + 1 >= args.size()) {
                *error = name + " needs a value";
                return false;
            }
            text = args[++i];
            // A non-number argument is passed on as text, with value 0.
            if (setting->number && !ParseInt(text, setting->low, setting->high, &value)) {
                *error = name + " wants a number from " + std::to_string(setting->low) + " to " +
                         std::to_string(setting->high) + ", not \"" + text + "\"";
                return false;
            }
        }
        if (!setting->apply(p, text, value)) return false;
    }
    // The password file is read last, only when one was named, and only if --auth-user appeared
    // anywhere in the arguments.
    if (p.passwordFile) {
        if (!s->authUser) {
            *error = "--auth-password-file needs --auth-user";
            return false;
        }
        // The file's first line, with any carriage return stripped, becomes the password.
        if (!ReadFirstLine(*p.passwordFile, "password", &s->authPassword, error)) return false;
    }
    return true;
}

}  // namespace camserver
