#include "settings.h"

#include <charconv>
#include <fstream>

namespace camserver {

const char kHelpText[] =
    R"(camserver: a camera server for the Quelix client's tests and demos, on 127.0.0.1 only.

Usage: camserver [settings]

  --port N              TCP port (default 8839); 0 picks a free port. The port in use is
                        printed as "camserver listening on 127.0.0.1:N".
  --version-byte N      protocol version byte of every response, 0-255 (default 0x12 = 1.2;
                        0x prefix for hex)
  --pal                 PAL frame sizes (default NTSC)
  --no-vitc             frames without the VitcInfo block (the header's flags carry IMG_VALID)
  --rotation N          rotation code 0-3 in ImageFlags2
  --channel N           channel number 0-7 in ImageFlags2
  --no-pantilt          announce a camera without pan/tilt device
  --no-zoom             announce a camera without zoom device
  --pin-file FILE       seal every frame under the PIN on the first line of FILE (1-11 characters)
  --image FILE          serve this JPEG file (repeatable; served in turn, scaled to the requested
                        resolution); without it a moving test pattern is served
  --quality N, --focus N (0-9), --ambient N (1-5)
                        the camera's starting levels
  --overlay N           overlay flags of the parameters (bit 0 time, 1 channel, 2 caption)
  --white-text          text colour 1 (white on black) in the parameters
  --caption TEXT        camera title, at most 128 bytes; numeric character references
                        such as &#12459; are passed through as written
  --auth-user NAME      demand REQ_AUTH: frame and parameter requests are answered with
                        RES_AUTH_REQUIRED until a REQ_AUTH carries this user and the password
  --auth-password-file FILE
                        the password, first line of FILE (needs --auth-user; empty when absent)
  --no-video-right      answer camera settings (quality, focus, QBOX, ambient, video source)
                        with RES_NO_VIDEO_RIGHT
  --no-ptz-right        answer REQ_SET_PTZ with RES_NO_PTZ_RIGHT
  --status NAME         answer frame requests with a status: no-video, unauthorized-ip,
                        server-full or channel-disabled
  --ptz-form auto|short|long
                        how a request of type 0x90 is delimited. auto (default): after 0x90
                        and two bytes the server waits up to --ptz-wait ms (default 30) for
                        three more; when they arrive it is the 6-byte form, otherwise the
                        3-byte form. A 3-byte form followed within that time by another
                        request is misread; choose short or long when a client mixes them fast.
  --ptz-wait MS         see --ptz-form
  --verbose             print every request received (type and bytes; passwords masked)
  --help                this text

Requests are read by their fixed sizes (REQ_ONE_FRAME 2 bytes, REQ_PARAMETERS 5, ...). A request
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
  quit            stop the server
)";

namespace {

bool ParseInt(const std::string& text, int low, int high, int* value) {
    int base = 10;
    std::string_view digits = text;
    if (digits.size() > 2 && digits[0] == '0' && (digits[1] == 'x' || digits[1] == 'X')) {
        base = 16;
        digits.remove_prefix(2);
    }
    int v = 0;
    auto [end, ec] = std::from_chars(digits.data(), digits.data() + digits.size(), v, base);
    if (ec != std::errc() || end != digits.data() + digits.size() || v < low || v > high) return false;
    *value = v;
    return true;
}

bool ReadFirstLine(const std::string& path, std::string* line) {
    std::ifstream in(path);
    if (!in) return false;
    std::getline(in, *line);
    if (!line->empty() && line->back() == '\r') line->pop_back();
    return true;
}

}  // namespace

bool ParseSettings(const std::vector<std::string>& args, Settings* s, bool* help, std::string* error) {
    *help = false;
    std::optional<std::string> passwordFile;
    for (size_t i = 0; i < args.size(); ++i) {
        const std::string& name = args[i];
        auto value = [&](std::string* out) {
            if (i + 1 >= args.size()) {
                *error = name + " needs a value";
                return false;
            }
            *out = args[++i];
            return true;
        };
        auto number = [&](int low, int high, int* out) {
            std::string text;
            if (!value(&text)) return false;
            if (!ParseInt(text, low, high, out)) {
                *error = name + " wants a number from " + std::to_string(low) + " to " + std::to_string(high) +
                         ", not \"" + text + "\"";
                return false;
            }
            return true;
        };
        int n = 0;
        std::string text;
        if (name == "--help" || name == "-h") {
            *help = true;
            return true;
        } else if (name == "--port") {
            if (!number(0, 65535, &n)) return false;
            s->port = static_cast<uint16_t>(n);
        } else if (name == "--version-byte") {
            if (!number(0, 255, &n)) return false;
            s->version = static_cast<uint8_t>(n);
        } else if (name == "--pal") {
            s->pal = true;
        } else if (name == "--no-vitc") {
            s->vitc = false;
        } else if (name == "--rotation") {
            if (!number(0, 3, &s->rotation)) return false;
        } else if (name == "--channel") {
            if (!number(0, 7, &s->channel)) return false;
        } else if (name == "--no-pantilt") {
            s->noPanTilt = true;
        } else if (name == "--no-zoom") {
            s->noZoom = true;
        } else if (name == "--pin-file") {
            if (!value(&text)) return false;
            std::string pin;
            if (!ReadFirstLine(text, &pin)) {
                *error = "cannot read the PIN file " + text;
                return false;
            }
            if (pin.empty() || pin.size() > 11) {
                *error = "the PIN must have 1 to 11 characters";
                return false;
            }
            s->pin = pin;
        } else if (name == "--image") {
            if (!value(&text)) return false;
            s->images.push_back(text);
        } else if (name == "--quality") {
            if (!number(0, 9, &s->quality)) return false;
        } else if (name == "--focus") {
            if (!number(0, 9, &s->focus)) return false;
        } else if (name == "--ambient") {
            if (!number(1, 5, &s->ambient)) return false;
        } else if (name == "--overlay") {
            if (!number(0, 255, &n)) return false;
            s->overlayFlags = static_cast<uint8_t>(n);
        } else if (name == "--white-text") {
            s->textColor = 1;
        } else if (name == "--caption") {
            if (!value(&s->caption)) return false;
            if (s->caption.size() > 128) {
                *error = "the caption has room for 128 bytes";
                return false;
            }
        } else if (name == "--auth-user") {
            if (!value(&text)) return false;
            s->authUser = text;
        } else if (name == "--auth-password-file") {
            if (!value(&text)) return false;
            passwordFile = text;
        } else if (name == "--no-video-right") {
            s->noVideoRight = true;
        } else if (name == "--no-ptz-right") {
            s->noPtzRight = true;
        } else if (name == "--status") {
            if (!value(&text)) return false;
            if (text == "no-video") s->status = 0x00;
            else if (text == "unauthorized-ip") s->status = 0x01;
            else if (text == "server-full") s->status = 0x02;
            else if (text == "channel-disabled") s->status = 0x03;
            else {
                *error = "unknown status \"" + text + "\"";
                return false;
            }
        } else if (name == "--ptz-form") {
            if (!value(&text)) return false;
            if (text == "auto") s->ptzForm = PtzForm::kAuto;
            else if (text == "short") s->ptzForm = PtzForm::kShort;
            else if (text == "long") s->ptzForm = PtzForm::kLong;
            else {
                *error = "--ptz-form is auto, short or long";
                return false;
            }
        } else if (name == "--ptz-wait") {
            if (!number(0, 10000, &s->ptzWaitMs)) return false;
        } else if (name == "--verbose") {
            s->verbose = true;
        } else {
            *error = "unknown setting \"" + name + "\" (see --help)";
            return false;
        }
    }
    if (passwordFile) {
        if (!s->authUser) {
            *error = "--auth-password-file needs --auth-user";
            return false;
        }
        if (!ReadFirstLine(*passwordFile, &s->authPassword)) {
            *error = "cannot read the password file " + *passwordFile;
            return false;
        }
    }
    return true;
}

}  // namespace camserver
