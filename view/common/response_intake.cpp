/*
 * Sorts one camera response before any decoding. It checks the version once per connection,
 * returns status answers as they come, and hands authentication and rights answers to the window's
 * reactions. A frame is checked for resolution and VITC before its compressed-file header is
 * filled. ConnectionIntake carries, between calls, what must happen only once per connection.
 * StoredImageStatus reads the status a stored image carries in its file header.
 */
#include "view/common/response_intake.h"

#include "view/common/frame_status.h"

int TakeLiveResponse(const ResMsg& msg, uint8_t* body, int n, ConnectionIntake* intake, int* olderServer,
                     LiveResponseReactions* reactions, FrameState* frame, QlxFileHeader* qlxHeader) {
    const ResMsgHeader& header = msg.header;
    if (!intake->versionAccepted) {
        const VersionCheck check = CheckServerVersion(VersionByte(header.nMajorVersion, header.nMinorVersion));
        if (check == VersionCheck::kRefused) {
            reactions->StopFrames();
            if (!intake->versionMsgShown) {
                // Set first: the box is modal, and paints while it is open must not show another.
                intake->versionMsgShown = 1;
                reactions->ShowVersionRefused(header);
            }
            return STATUS_VERSION_MISMATCH;
        }
        // Only the first accepted response can set olderServer, because later ones skip the whole
        // check.
        if (check == VersionCheck::kOlder) *olderServer = 1;
        intake->versionAccepted = 1;
    }

    switch (header.nType) {
    case RES_NO_VIDEO_INPUT:
    case RES_UNAUTHORIZED_IP:
    case RES_SERVER_FULL:
    case RES_CHANNEL_DISABLED:
        return header.nType;
    case RES_AUTH_REQUIRED:
        ++intake->authRequired;
        // Credentials are sent once; a second request means they were refused, and it is reported
        // as an unauthorised user.
        if (intake->authSent) return STATUS_UNAUTHORIZED_USER;
        reactions->RequestAuth();
        intake->authSent = 1;
        return STATUS_NONE;
    case RES_NO_VIDEO_RIGHT:
        reactions->ShowNoVideoRight();
        return STATUS_NONE;
    case RES_NO_PTZ_RIGHT:
        reactions->ShowNoPtzRight();
        return STATUS_NONE;
    case RES_PARAMETERS:
        reactions->TakeParameters(msg);
        return STATUS_NONE;
    default:
        break;
    }
    // Any other type is a frame, and an empty body goes no further.
    if (n == 0) return STATUS_EMPTY_FRAME;

    const LiveFrameFlags live = ReadLiveFrameFlags(header, body, n);
    // Resolution codes above 4 have no crop or scale, so the frame is refused before its flags are
    // kept.
    if (live.frame.resolution > 4) {
        reactions->FrameRefused(STATUS_BAD_RESOLUTION);
        return STATUS_BAD_RESOLUTION;
    }
    frame->Keep(live.frame, live.hasVitc ? &live.vitc : nullptr);
    // A cut block still goes to the decoder, which refuses it as it refuses any bad frame.
    if (!live.hasVitc && !live.cutVitc && !(live.flags & IMG_VALID)) {
        reactions->FrameRefused(STATUS_BAD_VITC);
        return STATUS_BAD_VITC;
    }
    SetLiveFrameHeader(qlxHeader, n, live.flags);
    return RESPONSE_DECODE_FRAME;
}

int StoredImageStatus(const QlxFileHeader& header) {
    switch (header.file.bfReserved2) {
    case 1: return STATUS_NO_VIDEO_INPUT;
    case 2: return STATUS_UNAUTHORIZED_IP;
    case 3: return STATUS_CHANNEL_DISABLED;
    case 64: return STATUS_UNAUTHORIZED_USER;
    default: return STATUS_NONE;
    }
}
