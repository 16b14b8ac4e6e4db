#include "view/common/frame_road.h"

#include <cstring>
#include <utility>

#include "view/common/frame_status.h"

namespace {

int TakeNextResponse(const FrameRoad& road, FrameRoadReactions* reactions) {
    ResMsg msg;
    const int n = reactions->ReadResponse(&msg, road.incoming);
    if (n < 0) return STATUS_NONE;
    *road.lastHeader = msg.header;
    const int result = TakeLiveResponse(msg, road.incoming, n, road.intake, road.olderServer, reactions, road.frame,
                                        road.qlxHeader);
    if (result != RESPONSE_DECODE_FRAME) return result;
    // Only now does the frame replace what a save would write: buffer, length and mark together.
    std::memcpy(road.recvBuf, road.incoming, size_t(n));
    *road.frameLength = n;
    *road.recvHoldsImage = 0;
    road.decompress->lpInput = road.recvBuf;
    return RESPONSE_DECODE_FRAME;
}

int TakeStoredImage(const FrameRoad& road, FrameRoadReactions* reactions) {
    // The image comes from outside: a short one is not read past its end.
    const int length = *road.frameLength;
    if (length < QLX_HEADER_SIZE) return STATUS_NONE;
    std::memcpy(road.qlxHeader, road.recvBuf, QLX_HEADER_SIZE);
    if (const int status = StoredImageStatus(*road.qlxHeader); status != STATUS_NONE) return status;
    const DWORD dataBytes = road.qlxHeader->info.biSizeImage;
    if (dataBytes == 0) return STATUS_NONE;
    const uint8_t* data = road.recvBuf + QLX_HEADER_SIZE;
    const int delivered = length - QLX_HEADER_SIZE;
    VitcInfo vitc;
    if (!GetVitcInfo(data, delivered, &vitc)) {
        reactions->FrameRefused(STATUS_BAD_VITC);
        return STATUS_BAD_VITC;
    }
    // The decoder must not read past the image that was delivered.
    if (dataBytes > (DWORD)delivered) return STATUS_NONE;
    const FrameFlags flags = ReadFrameFlags(vitc.ImageFlags, vitc.ImageFlags2);
    reactions->StoredResolution(flags.resolution);
    if (flags.resolution > 4) {
        reactions->FrameRefused(STATUS_BAD_RESOLUTION);
        return STATUS_EMPTY_FRAME;
    }
    road.frame->Keep(flags, &vitc);
    road.decompress->lpInput = data;
    return RESPONSE_DECODE_FRAME;
}

int DecodeFrame(HDC hdc, const FrameRoad& road, FrameRoadReactions* reactions) {
    // Without picture buffers there is nowhere to decode to: the frame is dropped.
    if (!*road.picture.picture || !*road.picture.scratch) return STATUS_NONE;
    DecompressParams* const params = road.decompress;
    // The frame goes into the scratch buffer and a copy of the header: the picture on
    // show stays whole until the decoder has given a picture that is taken.
    DecodedHeader decoded = *road.decoded;
    params->lpbiInput = &road.qlxHeader->info;
    params->lpbiOutput = &decoded.info;
    params->lpOutput = *road.picture.scratch + PICTURE_PIXELS_OFFSET;
    params->lpszKey = nullptr;

    if (road.frame->encrypted) {
        const char* pin = reactions->PinForFrame();
        if (!pin) return STATUS_ENCRYPTED;
        params->lpszKey = pin;
    }

    const int status = reactions->Decompress(params);
    params->lpbiOutput = &road.decoded->info;  // not left pointing at this frame's copy
    if (status != 0) {
        reactions->DecodeFailed(status);
        return road.frame->encrypted ? STATUS_ENCRYPTED : STATUS_BAD_VITC;
    }
    // A picture larger than any frame (its size is the frame's own) would be turned
    // past the image areas: refused like a frame the decoder could not read.
    if (!PictureFitsFrameRoad(decoded.info.biWidth, decoded.info.biHeight)) {
        reactions->PictureRefused();
        return road.frame->encrypted ? STATUS_ENCRYPTED : STATUS_BAD_VITC;
    }
    std::swap(*road.picture.picture, *road.picture.scratch);
    BYTE* const picture = *road.picture.picture;
    decoded.file.bfSize = decoded.info.biSizeImage + PICTURE_PIXELS_OFFSET;
    *road.decoded = decoded;
    *road.pictureFlags = *road.frame;
    TagDecodedSize(road.qlxHeader, decoded.file.bfSize);
    WriteFileHeader(picture, decoded.file);
    WriteInfoHeader(picture, decoded.info);
    std::memcpy(picture + PICTURE_INFO_OFFSET + sizeof(BITMAPINFOHEADER), decoded.extra, sizeof decoded.extra);

    // Geometry: PAL crop, the frame's turn, display size, stretch.
    const FrameState& frame = *road.frame;
    const FrameDisplay display = reactions->Display();
    const PictureTurn turn{picture, *road.picture.scratch, road.picture.width, road.picture.height};
    SIZE size = TurnAndSize(turn, frame.pal, frame.resolution, frame.rotation, display.expand);
    int previousMode = 0;
    if (display.fixedSize) {
        size.cx = display.fixedWidth;
        size.cy = display.fixedHeight;
        const int mode = reactions->FixedSizeStretchMode(display.fixedWidth, display.fixedHeight,
                                                         *road.picture.width, *road.picture.height);
        previousMode = mode ? SetStretchBltMode(hdc, mode) : 0;
    } else {
        reactions->ResizeWindow(size.cx, size.cy);
    }
    StretchPicture(hdc, picture, size.cx, size.cy);
    if (previousMode) SetStretchBltMode(hdc, previousMode);

    if (display.showText && display.overlayItems) {
        const OverlayFrame overlay{frame.time,
                                   frame.milliseconds,
                                   frame.channel,
                                   (uint8_t)display.overlayItems,
                                   *road.olderServer || display.srcGiven,
                                   display.cameraTitle};
        road.overlay->DrawFrameOverlay(hdc, road.overlayText, frame.hasTime ? &overlay : nullptr,
                                       reactions->OverlayAddition(), size.cx, road.fontHeight, road.fontWidth,
                                       display.textColor);
    }
    return STATUS_FRAME_DRAWN;
}

}  // namespace

int DecodeAndDrawFrame(HDC hdc, int stored, const FrameRoad& road, FrameRoadReactions* reactions) {
    const int result = stored ? TakeStoredImage(road, reactions) : TakeNextResponse(road, reactions);
    if (result != RESPONSE_DECODE_FRAME) return result;
    return DecodeFrame(hdc, road, reactions);
}
