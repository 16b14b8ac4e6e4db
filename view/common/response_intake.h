// What one camera response means to a video window before any decoding: the
// server version test (once per connection), the status responses, the
// authentication exchange, the refused rights, and for a frame the flags it
// carries and its compressed-frame header. The window's own reactions (its
// message boxes, its frame timer, its camera parameters, its status texts) are
// the module's.
#pragma once

#include <cstdint>

#include "quelixnet/quelixmsg.h"
#include "view/common/frame_info.h"

// Per connection; cleared when a connection is made.
struct ConnectionIntake {
    int versionAccepted = 0;
    int versionMsgShown = 0;
    int authSent = 0;
    int authRequired = 0;  // RES_AUTH_REQUIRED answers counted
};

class LiveResponseReactions {
public:
    virtual void StopFrames() = 0;
    // Once per connection, after StopFrames.
    virtual void ShowVersionRefused(const ResMsgHeader& header) = 0;
    // The user name and password, then the camera parameters.
    virtual void RequestAuth() = 0;
    virtual void ShowNoVideoRight() = 0;
    virtual void ShowNoPtzRight() = 0;
    virtual void TakeParameters(const ResMsg& msg) = 0;
    // STATUS_BAD_RESOLUTION or STATUS_BAD_VITC of a frame.
    virtual void FrameRefused(int status) { (void)status; }

protected:
    ~LiveResponseReactions() = default;
};

// The answer for a frame that goes on to the decoder.
inline constexpr int RESPONSE_DECODE_FRAME = 1000;

// Acts on a response read from the client (body of n bytes): a STATUS_ result,
// or RESPONSE_DECODE_FRAME with the frame's header written to qlxHeader. A frame's
// flags go to frame, also those of a frame refused for its VITC information.
// olderServer is set by the first accepted version other than 1.2.
int TakeLiveResponse(const ResMsg& msg, uint8_t* body, int n, ConnectionIntake* intake, int* olderServer,
                     LiveResponseReactions* reactions, FrameState* frame, QlxFileHeader* qlxHeader);

// The status a stored or URL image announces in bfReserved2, or STATUS_NONE for
// an image to decode.
int StoredImageStatus(const QlxFileHeader& header);
