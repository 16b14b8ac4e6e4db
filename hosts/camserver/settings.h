// What the camera server simulator is told to be: one record, from the command line
// (the program) or filled in by a test (the library).
#pragma once

#include <cstdint>
#include <functional>
#include <optional>
#include <string>
#include <vector>

namespace camserver {

// How a REQ_SET_PTZ is delimited: the type byte 0x90 comes in a 6-byte and a 3-byte form.
enum class PtzForm { kAuto, kShort, kLong };

struct Settings {
    uint16_t port = 8839;       // 0: any free port (Port() tells which)
    uint16_t audioPort = 8839;  // UDP port of the audio service; 0: any free port
    uint8_t version = 0x12;     // version byte of every response header
    bool pal = false;
    bool vitc = true;           // frames open with a VitcInfo block
    int rotation = 0;           // ImageFlags2 bits 0-1
    int channel = 0;            // ImageFlags2 bits 3-5, until a VTX selection names another
    bool noPanTilt = false;
    bool noZoom = false;
    std::optional<std::string> pin;  // frames sealed under it (1-11 characters)
    std::vector<std::string> images;  // JPEG files served in turn; empty: the moving test pattern

    // Camera state, reported by REQ_PARAMETERS and changed by the REQ_SET_ requests.
    int quality = 5;
    int focus = 4;
    int ambient = 3;
    uint8_t overlayFlags = 0x07;
    uint8_t textColor = 0;
    std::string caption = "Quelix Camera";

    // REQ_AUTH demanded when a user is set; never a built-in account.
    std::optional<std::string> authUser;
    std::string authPassword;
    // Each connection is asked to log in once (RES_AUTH_REQUIRED), also without a user:
    // then any REQ_AUTH admits. A viewer asks for the parameters when it logs in.
    bool askLogin = false;
    // A REQ_SET_ request that changes a camera setting is answered with the parameters.
    bool reportChanges = false;
    bool noVideoRight = false;  // camera settings answered with RES_NO_VIDEO_RIGHT
    bool noPtzRight = false;    // REQ_SET_PTZ answered with RES_NO_PTZ_RIGHT
    // Frame requests answered with this status response instead (RES_NO_VIDEO_INPUT .. RES_CHANNEL_DISABLED).
    std::optional<uint8_t> status;

    PtzForm ptzForm = PtzForm::kAuto;
    int ptzWaitMs = 30;
    bool verbose = false;  // print every request (passwords masked)

    // Milliseconds since 1970 for VitcInfo; tests pin it.
    std::function<int64_t()> clock;
};

// The text of --help, made from the table of settings that the parser reads.
std::string HelpText();

// Parses the program's arguments (without argv[0]), reading the files they name (a PIN,
// a password) and checking the pictures. False with a message on bad input or a file
// refused; *help is set when --help was asked for.
bool ParseSettings(const std::vector<std::string>& args, Settings* settings, bool* help, std::string* error);

}  // namespace camserver
